/*
 * Shows a day's assigned count as a painted bar, and the full totals as a panel in a sheet. The
 * bar asks its input's totalsFor function for the numbers; until that yields some, the bar shows a
 * waiting text and neither click nor key opens it. The two switches, hiding finished flats and
 * unfolding the linen items, live in the bar. The panel only reports a press: the bar flips its
 * flag, and a queued rebuild replaces the panel with one built from fresh totals.
 */
#include "app/features/day_list/ui/widgets/day_totals_bar.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace L = DayListLook;

namespace {

constexpr int kHeight = 68;
constexpr int kWell = 40;
constexpr double kRadius = 22;

// The style function holds its own copies of weight, size and colour, so it can be called after
// the caller's variables are gone. Without a key the object name stays unset.
QWidget* label(const QString& text, int weight, double size, QColor color, const QString& key = {}) {
  auto* w = new StyledText(text, [weight, size, color] { return AppType::style(weight, size, color); });
  if (!key.isEmpty()) w->setObjectName(key);
  return w;
}

// One line of a totals card: an optional glyph, the label and the count at the end.
QWidget* ledgerRow(const TotalLine& line, std::optional<LumoGlyph> glyph, bool compact) {
  const AppColorRoles& c = AppTheme::colors();
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  // Compact rows are indented to 24 and set tighter, so they read as details of the rows above
  // them.
  l->setContentsMargins(compact ? 24 : 12, compact ? 2 : 8, 12, compact ? 2 : 8);
  l->setSpacing(10);
  if (glyph) l->addWidget(new LumoIcon(*glyph, 18, c.accent));
  // c is a reference, but capturing it by value copies the colour roles into the style function.
  auto* name = new StyledText(line.label, [compact, c] { return AppType::style(compact ? 400 : 500, compact ? 13 : 15, compact ? c.muted : c.inkText); });
  name->setMaxLines(1);
  // The stretch gives the name all spare width, which pushes the count to the end of the row.
  l->addWidget(name, 1);
  l->addWidget(label(QString::number(line.count), 650, compact ? 13 : 15, compact ? c.muted : c.inkText));
  return row;
}

// A white card holding rows.
class LedgerCard : public QWidget {
 public:
  LedgerCard() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(0);
  }
  // Adding through the layout makes the card the widget's parent, and so its owner.
  void add(QWidget* w) { layout()->addWidget(w); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    // Half a pixel of inset keeps the outline of width 1 wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), L::kCardRadius, L::kCardRadius);
  }
};

}  // namespace

DayTotalsBar::DayTotalsBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("list-totals-bar"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Replaces the data but not the switches, so a new day keeps the user's choice to hide finished
// flats.
void DayTotalsBar::setInput(Input input) {
  in_ = std::move(input);
  recount();
}

void DayTotalsBar::recount() {
  // A missing function and one that returns nothing are treated alike: assigned_ becomes empty,
  // which makes opens() false.
  const std::optional<DayTotals> totals = in_.totalsFor ? in_.totalsFor(excludeReady_) : std::nullopt;
  assigned_ = totals ? std::optional<int>(totals->rowCount) : std::nullopt;
  const AppLocalizations& t = uiTexts(this);
  // Uses the same functions as the painted lines, so what is read out and what is seen can't drift
  // apart. Call recount() after each change to the input or to excludeReady_, or both go stale.
  setAccessibleName(headline(t, assigned_, in_.buildings, excludeReady_));
  setAccessibleDescription(contextLine(t, assigned_, in_.buildings, in_.total, excludeReady_));
  update();
}

// The order of the checks matters. Zero flats with finished ones hidden means all is done, even if
// there are buildings; zero without hiding names the buildings, if any, and only then says that
// nobody is assigned. So 0 flats and 2 buildings gives the building count, or "everything done"
// with the switch on.
QString DayTotalsBar::headline(const AppLocalizations& t, std::optional<int> assigned, int buildings, bool excludeReady) {
  if (!assigned) return t.listWorkingItOut();
  if (*assigned == 0 && excludeReady) return t.listEverythingDone();
  if (*assigned == 0 && buildings > 0) return t.dayBuildingCount(buildings);
  if (*assigned == 0) return t.listNobodyAssigned();
  return t.listFlatsAssigned(*assigned);
}

QString DayTotalsBar::contextLine(const AppLocalizations& t, std::optional<int> assigned, int buildings, int total,
                                  bool excludeReady) {
  QString line = excludeReady ? t.listOfTotalReadyHidden(total) : t.listOfTotal(total);
  // Buildings are added only beside a count above zero; at zero without hiding, the headline
  // already names them.
  if (buildings > 0 && assigned && *assigned > 0) line += QStringLiteral(" · ") + t.dayBuildingCount(buildings);
  return line;
}

std::optional<double> DayTotalsBar::fraction(std::optional<int> assigned, int total) {
  // No value means no progress line at all. Testing for a zero total also prevents a division by
  // zero.
  if (!assigned || total == 0) return std::nullopt;
  // 3 of 12 gives 0.25; 15 of 12 is held at 1, so the line can't run past its track.
  return std::clamp(double(*assigned) / total, 0.0, 1.0);
}

QString DayTotalsBar::headlineText() const { return headline(uiTexts(this), assigned_, in_.buildings, excludeReady_); }
QString DayTotalsBar::contextText() const {
  return contextLine(uiTexts(this), assigned_, in_.buildings, in_.total, excludeReady_);
}

QSize DayTotalsBar::sizeHint() const { return {L::kBarMaxWide, kHeight}; }
QSize DayTotalsBar::minimumSizeHint() const { return {200, kHeight}; }

void DayTotalsBar::paintEvent(QPaintEvent*) {
  const AppColorRoles& c = AppTheme::colors();
  const AppLocalizations& t = uiTexts(this);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The bottom gives up 2.5 so that the shadow, the same box moved down by 2, still fits. At
  // height 68 the box ends at 65.5 and its shadow at 67.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::alpha(c.shadeBrown, 0.10));
  p.drawRoundedRect(box.translated(0, 2), kRadius, kRadius);
  p.setPen(QPen(c.rimSand, 1));
  // The hover colour appears only when a click would open something.
  p.setBrush(hovered_ && opens() ? c.popoverCream : c.glassCream);
  p.drawRoundedRect(box, kRadius, kRadius);

  // Positions are worked out left to right and mirrored here. In a bar 400 wide, a box from 14 to
  // 54 lands at 346 to 386.
  const auto flip = [&](QRectF r) { return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r; };
  const QRectF well = flip(QRectF(14, (box.height() - kWell) / 2, kWell, kWell));
  p.setPen(Qt::NoPen);
  p.setBrush(c.warmWell);
  p.drawRoundedRect(well, 12, 12);
  LumoIcon::paint(p, well, LumoGlyph::clipboardList, c.accent, 20);

  // The summary pill at the end.
  const TextStyle pillText = AppType::style(600, 13, c.onInk);
  const TextStyle head = AppType::style(650, 15, c.inkText);
  const TextStyle line = AppType::style(400, 12, c.muted);
  const double textStart = 14 + kWell + 12;
  // Rounded up plus one, so the label isn't clipped by fractions of a pixel.
  const double labelW = std::ceil(QFontMetricsF(pillText.font).horizontalAdvance(t.listViewSummary())) + 1;
  const double needed = std::max(QFontMetricsF(head.font).horizontalAdvance(headlineText()),
                                 QFontMetricsF(line.font).horizontalAdvance(contextText()));
  // A narrow bar keeps its lines whole: the pill then shows only its chevron.
  const bool compact = width() - textStart - 14 - (labelW + 44) - 12 < needed;
  const double pillW = compact ? 34 : labelW + 44;
  const QRectF pill = flip(QRectF(width() - 14 - pillW, (box.height() - 34) / 2, pillW, 34));
  p.setBrush(opens() ? c.ink : c.disabledFill);
  p.drawRoundedRect(pill, 17, 17);
  if (!compact) {
    p.setFont(fontFor(pillText, t.listViewSummary()));
    p.setPen(opens() ? c.onInk : c.disabledText);
    // The 26 at the trailing side is kept free for the chevron. AlignAbsolute stops Qt from
    // swapping left and right again, since the direction is already handled here.
    p.drawText(pill.adjusted(rtl ? 26 : 14, 0, rtl ? -14 : -26, 0),
               Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, t.listViewSummary());
  }
  // Centred when it stands alone, otherwise 8 in from the pill's outer edge: 22 less its own width
  // of 14.
  const QRectF chev = compact ? QRectF(pill.center().x() - 7, pill.center().y() - 7, 14, 14)
                              : QRectF(rtl ? pill.left() + 8 : pill.right() - 22, pill.center().y() - 7, 14, 14);
  LumoIcon::paint(p, chev, LumoGlyph::chevronNext, opens() ? c.onInk : c.disabledText, 14, {}, layoutDirection());

  // Takes off the pill width really used, so the text gains the room a compact pill frees. It
  // never falls below 40.
  const double textWidth = std::max(40.0, width() - textStart - 14 - pillW - 12);
  const QRectF headBox = flip(QRectF(textStart, 12, textWidth, 20));
  const QRectF lineBox = flip(QRectF(textStart, 32, textWidth, 16));
  const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
  const QFont headFont = fontFor(head, headlineText());
  p.setFont(headFont);
  p.setPen(head.color);
  // Even beside a compact pill the text may be too long, so it is cut with an ellipsis at the
  // width of its box.
  p.drawText(headBox, int(align), QFontMetrics(headFont).elidedText(headlineText(), Qt::ElideRight, int(textWidth)));
  const QFont lineFont = fontFor(line, contextText());
  p.setFont(lineFont);
  p.setPen(line.color);
  p.drawText(lineBox, int(align), QFontMetrics(lineFont).elidedText(contextText(), Qt::ElideRight, int(textWidth)));
  // While the count is unknown or the total is zero, the track is left out; a known count of zero
  // still draws it, but empty.
  if (const auto f = fraction(assigned_, in_.total)) {
    const QRectF track = flip(QRectF(textStart, 52, textWidth, L::kBarHeight));
    p.setPen(Qt::NoPen);
    p.setBrush(c.sand);
    p.drawRoundedRect(track, 2, 2);
    const double w = track.width() * *f;
    p.setBrush(L::accent());
    // In right-to-left layouts the filled part grows from the right edge.
    p.drawRoundedRect(rtl ? QRectF(track.right() - w, track.top(), w, track.height())
                          : QRectF(track.left(), track.top(), w, track.height()),
                      2, 2);
  }
  FocusRing::paint(p, this, box, kRadius);
}

void DayTotalsBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && opens()) {
    // Dropping the returned task is fine for a QCoro coroutine: it starts at once and runs on
    // without its handle.
    [[maybe_unused]] auto opening = open();
  }
}

void DayTotalsBar::keyPressEvent(QKeyEvent* e) {
  // While there are no totals, these keys go to the base class like any other.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && opens()) {
    [[maybe_unused]] auto opening = open();
    return;
  }
  QWidget::keyPressEvent(e);
}

void DayTotalsBar::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void DayTotalsBar::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

QCoro::Task<void> DayTotalsBar::open() {
  QPointer<DayTotalsBar> self(this);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("list-totals-sheet"));
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(20, 20, 20, 20);
  // The rebuild can run from the event queue after the bar or the sheet's content has gone, so
  // both are held by guarded pointers and checked first.
  QPointer<QWidget> holderPtr(holder);
  // The sheet works on the bar's switches, so the bar behind it follows and remembers them.
  auto rebuild = std::make_shared<std::function<void()>>();
  *rebuild = [self, holderPtr, rebuild] {
    if (!self || !holderPtr) return;
    QLayout* lay = holderPtr->layout();
    // takeAt() hands over the layout item but not its widget, so each has to be freed. The widget
    // goes through deleteLater(), which keeps it alive until control is back in the event loop.
    while (QLayoutItem* item = lay->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    // Asks anew on each rebuild, because the answer depends on the switch that may just have been
    // flipped.
    const std::optional<DayTotals> totals = self->in_.totalsFor ? self->in_.totalsFor(self->excludeReady_) : std::nullopt;
    if (!totals) return;
    // The panel gets plain copies of the bar's state. It can't change that state itself, only ask
    // for it through the two callbacks.
    lay->addWidget(new DayTotalsPanel({.totals = *totals,
                                       .day = self->in_.day,
                                       .buildings = self->in_.buildings,
                                       .buildingCleans = self->in_.buildingCleans,
                                       .buildingJobs = self->in_.buildingJobs,
                                       .excludeReady = self->excludeReady_,
                                       .itemsOpen = self->itemsOpen_,
                                       .onToggleReady =
                                           [self, rebuild] {
                                             if (!self) return;
                                             // The flag has to flip before recount() and the
                                             // rebuild, as both read it.
                                             self->excludeReady_ = !self->excludeReady_;
                                             self->recount();
                                             // Queued, because this runs inside a handler of the
                                             // panel about to be replaced; the swap waits until
                                             // that has returned.
                                             QMetaObject::invokeMethod(self, [rebuild] { (*rebuild)(); }, Qt::QueuedConnection);
                                           },
                                       .onToggleItems =
                                           [self, rebuild] {
                                             if (!self) return;
                                             // Folding changes no numbers, so the bar needs no
                                             // recount.
                                             self->itemsOpen_ = !self->itemsOpen_;
                                             QMetaObject::invokeMethod(self, [rebuild] { (*rebuild)(); }, Qt::QueuedConnection);
                                           }}));
  };
  (*rebuild)();
  // The first panel is built before this line, so the sheet opens with its content in place. The
  // bar may be gone when the wait ends, and nothing after it uses the bar.
  co_await showLiquidGlassSheetResult(this, holder);
  Q_UNUSED(self);
}

// Everything is built once from the input and there are no setters; a changed switch means a new
// panel.
DayTotalsPanel::DayTotalsPanel(Input in, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("list-totals-panel"));
  const AppLocalizations& t = uiTexts(this);
  const AppColorRoles& c = AppTheme::colors();
  // Refers into the constructor's own parameter, so it is valid only until the constructor ends.
  // The button handlers below therefore keep copies of their callbacks.
  const DayTotals& d = in.totals;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);

  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(label(in.excludeReady ? t.listStillToDo() : t.listWholeDay(), 700, 20, c.inkText, QStringLiteral("totals-title")));
  titles->addWidget(label(formatWallPattern(WallTime(in.day), QStringLiteral("EEE d MMM"), t.localeName()), 400, 13, c.muted));
  head->addLayout(titles, 1);
  // The state the pill reports is ignored, since the owner flips its own flag. A missing callback
  // makes the press do nothing.
  head->addWidget(new TogglePill(LumoGlyph::eyeOff, t.listHideReady(), in.excludeReady,
                                 [f = in.onToggleReady](bool) { if (f) f(); }, {}, QStringLiteral("totals-hide-ready")),
                  0, Qt::AlignTop);
  col->addLayout(head);

  const auto section = [&](const QString& text) {
    auto* w = label(text.toUpper(), 600, 11, c.faint);
    col->addSpacing(4);
    col->addWidget(w);
  };
  const auto note = [&](const QString& text, QColor color) {
    auto* w = new StyledText(text, [color] { return AppType::style(400, 13, color); });
    col->addWidget(w);
  };
  // Work in flats and work on buildings are shown as one sum: 5 flat cleanings and 2 building
  // cleans read as 7.
  const int cleanings = d.cleanings + in.buildingCleans;
  const int jobs = d.jobs + in.buildingJobs;
  // Kinds with a count of zero get no row, and with both at zero the heading and card are left out
  // too.
  if (cleanings > 0 || jobs > 0) {
    section(t.dayTotalsWork());
    auto* card = new LedgerCard;
    if (cleanings > 0) card->add(ledgerRow({t.adminTabCleaning(), cleanings}, LumoGlyph::bucket, false));
    if (jobs > 0) card->add(ledgerRow({t.tileMaintenance(), jobs}, LumoGlyph::wrenchSoft, false));
    col->addWidget(card);
    // Sits inside the work block, so the note can appear only under that card.
    if (d.needBoth >= 1) note(t.totalsFlatsNeedBoth(d.needBoth), c.muted);
  }
  if (in.buildings > 0) {
    section(t.totalsBuildingsLabel());
    auto* card = new LedgerCard;
    card->add(ledgerRow({t.totalsBuildingsLabel(), in.buildings}, LumoGlyph::buildingOffice, false));
    col->addWidget(card);
  }
  // Looks at the flat totals alone, so this note can also stand below a card of buildings. With
  // finished flats hidden, empty means the work is done; otherwise it means nobody has been
  // assigned.
  if (d.isEmpty()) note(in.excludeReady ? t.listAllFinished() : t.listAssignSomebody(), c.muted);
  if (!d.linenSets.isEmpty()) {
    section(t.flatMenuLinen());
    auto* card = new LedgerCard;
    for (const TotalLine& line : d.linenSets) card->add(ledgerRow(line, LumoGlyph::bed, false));
    // The items belong to the sets' card, so they are offered only when there are linen sets as
    // well.
    if (!d.linenItems.isEmpty()) {
      auto* fold = new QWidget;
      fold->setObjectName(QStringLiteral("totals-comes-to"));
      fold->setCursor(Qt::PointingHandCursor);
      auto* fl = new QHBoxLayout(fold);
      fl->setContentsMargins(12, 6, 12, 6);
      // The chevron and the wording both follow the fold state the panel was built with; a press
      // leads to a new panel and doesn't change this one.
      auto* tap = new TogglePill(in.itemsOpen ? LumoGlyph::chevronUp : LumoGlyph::chevronDown,
                                 in.itemsOpen ? t.listComesTo() : t.listComesToClosed(), in.itemsOpen,
                                 [f = in.onToggleItems](bool) { if (f) f(); }, {}, QStringLiteral("totals-items-fold"));
      fl->addWidget(tap);
      fl->addStretch(1);
      card->add(fold);
      // While folded, the item rows aren't created at all, not merely hidden.
      if (in.itemsOpen)
        for (const TotalLine& line : d.linenItems) card->add(ledgerRow(line, std::nullopt, true));
    }
    col->addWidget(card);
    if (d.setsWithoutContents >= 1) note(t.totalsSetsNoContents(d.setsWithoutContents), c.amber);
  }
  // Outside the linen block on purpose of its condition: flats without a linen rule are reported
  // even when there are no linen sets to list.
  if (d.withoutLinenRule > 0) note(t.totalsFlatsNoLinenRule(d.withoutLinenRule), c.amber);
  if (!d.flatCombos.isEmpty()) {
    section(t.checklistTargetFlats());
    auto* card = new LedgerCard;
    for (const TotalLine& line : d.flatCombos) card->add(ledgerRow(line, LumoGlyph::houseOutline, false));
    col->addWidget(card);
  }
  // Takes up the spare height, so the sections stay together at the top.
  col->addStretch(1);
}

}  // namespace app
