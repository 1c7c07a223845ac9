/*
 * Builds the pieces of the housekeeping board, from its date pill, summary and search field to its
 * sheets, out of plain widgets, layouts and painted backgrounds. What the user does leaves through
 * callbacks or, in the sheets, as the value handed to popSheet; the pieces do not carry out the
 * choice themselves. The pill, the summary card and the search field look their callbacks up at
 * the moment of a tap, so new options take effect without new widgets. The summary card and the
 * whole-day sheet empty their body and fill it again when their data changes, so no pointer into
 * such a body may be kept across a rebuild.
 */
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// Holds an optional day. refreshBoardDays reads it to learn which day to wait for, and waits for
// none when it is unset.
const pobi::NotifierProvider<BoardShownDay> boardShownDayProvider{QStringLiteral("boardShownDayProvider")};
// The switch in WholeDaySheet only flips this value; the sheet redraws because its render()
// watches it.
const pobi::NotifierProvider<WholeDayHideReady> wholeDayHideReadyProvider{QStringLiteral("wholeDayHideReadyProvider")};

namespace {

namespace L = FlatWorkLook;
// A function and not a constant, so the colour is taken from the theme each time it is asked for.
QColor kBpBrass() { return AppTheme::colors().accent; }

// A small tappable glyph, keyboard operable, ringed on keyboard focus.
class BpTapGlyph : public QWidget {
 public:
  // box is the tap target and size the glyph within it, such as 17 in 32 by 40. The tip doubles as
  // the accessible name, since a bare glyph has no text to read out.
  BpTapGlyph(LumoGlyph glyph, double size, QSize box, const QString& tip, std::function<void()> onTap)
      : glyph_(glyph), size_(size), onTap_(std::move(onTap)) {
    setFixedSize(box);
    setToolTip(tip);
    setAccessibleName(tip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }
  // Changes the look and blocks the action, but leaves the QWidget itself enabled, so the glyph
  // keeps its tooltip and its place in the tab order. The mouse and key handlers therefore have to
  // test enabled_ themselves.
  void setEnabledLook(bool enabled) {
    enabled_ = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  QColor color = AppTheme::colors().inkText;
  // Meant to be set right after construction, as the clear buttons do. Nothing repaints for a
  // later change, which would need its own update().
  bool disc = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (disc) fillRounded(p, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, AppTheme::colors().sand);
    LumoIcon::paint(p, rect(), glyph_, enabled_ ? color : L::boardNotStarted(), size_, std::nullopt, layoutDirection());
    paintFocusRing(p, this, QRectF(rect()), height() / 2.0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Only a release inside the box counts, so sliding off before letting go cancels the tap.
    if (enabled_ && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (enabled_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override { QWidget::focusInEvent(e), update(); }
  void focusOutEvent(QFocusEvent* e) override { QWidget::focusOutEvent(e), update(); }

 private:
  LumoGlyph glyph_;
  double size_;
  std::function<void()> onTap_;
  bool enabled_ = true;
};

// Returns the wrapper, which is what the caller has to place in a layout; key names the wrapper
// and not the child. The radius should follow the corners the child paints, as 16 does for a link
// row on a white card of radius 16.
QWidget* bpTappable(QWidget* child, std::function<void()> onTap, const QString& key, double radius) {
  auto* press = new PressFeedback(child, PressKind::card);
  press->setBorderRadius(radius);
  press->setOnTap(std::move(onTap));
  press->setObjectName(key);
  return press;
}

// A Monday the 3rd of March reads "Mon 3 Mar" in English. The sheets put it in upper case
// themselves for the small line above their title.
QString bpDayLabel(const QDate& day, const AppLocalizations& t) {
  return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
}

// Takes every view out of the layout and its inner layouts, to be deleted.
void bpClear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deletion is deferred because a rebuild can start in the tap handler of a view that is being
    // removed, as with the "comes to" row of the whole-day sheet. Hiding it at once keeps the old
    // view from showing beside the new one until then.
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    // For a nested layout the item is the layout itself, so it must be emptied before the delete
    // below; deleting it first would leave its views behind on the parent widget.
    if (QLayout* inner = item->layout()) bpClear(inner);
    delete item;
  }
}

// A white rounded card with a soft border, painted behind its children.
void bpWhiteCard(QWidget* w, double radius) {
  paintBehind(w, [radius](QPainter& p, QWidget& self) {
    // Half a pixel of inset puts the middle of the 1 px border on pixel centres, which keeps the
    // line sharp and inside the widget.
    const QRectF r = QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, radius, AppTheme::colors().surface);
    strokeRounded(p, r, radius, AppTheme::colors().hairline, 1);
  });
}

}  // namespace

// ---- date pill

ClockDatePill::ClockDatePill(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("clock-date-pill"));
  const AppLocalizations& t = uiTexts(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(0);
  // The taps read o_ when they happen, so setOptions can swap the callbacks without touching the
  // buttons.
  auto* prev = new BpTapGlyph(LumoGlyph::chevronBack, 17, QSize(32, 40), t.dayPrevious(), [this] {
    if (o_.onPrevious) o_.onPrevious();
  });
  prev->setObjectName(QStringLiteral("clock-day-prev"));
  row->addWidget(prev);
  auto* middle = new QWidget;
  auto* col = new QVBoxLayout(middle);
  col->setContentsMargins(4, 2, 4, 2);
  col->setSpacing(1);
  label_ = new StyledText(QString(), [] { return AppType::style(600, 14, AppTheme::colors().inkText); });
  label_->setAlignment(Qt::AlignHCenter);
  label_->setNoWrap(true);
  label_->setShrinkToFit(true);
  line_ = new StyledText(QString(), [] { return AppType::style(400, 11, AppTheme::colors().muted, 1.2, 0.3); });
  line_->setAlignment(Qt::AlignHCenter);
  line_->setNoWrap(true);
  line_->setShrinkToFit(true);
  col->addWidget(label_);
  col->addWidget(line_);
  // The middle takes all the spare width, while the arrows on both sides stay at 32.
  row->addWidget(bpTappable(middle, [this] { if (o_.onPick) o_.onPick(); }, QStringLiteral("clock-day-pick"), 10), 1);
  auto* next = new BpTapGlyph(LumoGlyph::chevronNext, 17, QSize(32, 40), t.dayNext(), [this] {
    // Asks again at the tap, besides the switched-off look that setOptions gives the glyph.
    if (canGoForward() && o_.onNext) o_.onNext();
  });
  next->setObjectName(QStringLiteral("clock-day-next"));
  next_ = next;
  row->addWidget(next);
  // Has to come last, as it writes to label_, line_ and next_.
  setOptions(std::move(options));
}

void ClockDatePill::setOptions(Options options) {
  o_ = std::move(options);
  label_->setText(o_.label);
  line_->setText(o_.line);
  setAccessibleName(o_.label);
  // The cast relies on the constructor having stored a BpTapGlyph in next_, a type known only
  // inside this source.
  static_cast<BpTapGlyph*>(next_)->setEnabledLook(canGoForward());
}

void ClockDatePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, 12, AppTheme::colors().surface);
  strokeRounded(p, r, 12, AppTheme::colors().hairline, 1);
}

// ---- summary card

BoardSummaryCard::BoardSummaryCard(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget;
  // Passing body_ to the constructor installs the layout on it. build() casts body_->layout() back
  // to QVBoxLayout, so the kind of layout here and there must agree.
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  body_->layout()->setSpacing(10);
  l->addWidget(new DarkGlassCard(body_, QMargins(18, 16, 18, 14), QStringLiteral("board-summary")));
  build();
}

void BoardSummaryCard::setOptions(Options options) {
  // The board feeds the card on every change of the day; most changes leave its figures alone.
  const bool same = options.counts == o_.counts && options.isToday == o_.isToday && options.isPast == o_.isPast &&
                    options.sheetOpen == o_.sheetOpen && options.needBothOn == o_.needBothOn &&
                    bool(options.onOpen) == bool(o_.onOpen) && bool(options.onCleaning) == bool(o_.onCleaning) &&
                    bool(options.onMaintenance) == bool(o_.onMaintenance) && bool(options.onNeedBoth) == bool(o_.onNeedBoth);
  // The comparison above has to run before this move. It looks at callbacks only as present or
  // absent, since std::function has no equality; a different callback of the same presence is
  // stored here and used by the next tap without a rebuild.
  o_ = std::move(options);
  if (!same) build();
}

// Fills the card from o_ from scratch. Whatever is read here from the options must also be part of
// the comparison in setOptions, or a change of it would not reach the screen.
void BoardSummaryCard::build() {
  namespace D = dark_glass;
  const AppLocalizations& t = uiTexts(this);
  auto* col = static_cast<QVBoxLayout*>(body_->layout());
  bpClear(col);
  // Missing counts mean the day is still loading, which is not the same as a day with zero flats:
  // figures then show as dim dashes and not as 0.
  const bool loading = !o_.counts;
  // Zeros stand in while loading, so the sums below need no checks of their own.
  const BoardCounts c = o_.counts.value_or(BoardCounts{});
  // Head line.
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  if (o_.isToday) {
    auto* dot = new QWidget;
    dot->setObjectName(QStringLiteral("board-summary-live"));
    dot->setFixedSize(6, 6);
    paintBehind(dot, [](QPainter& p, QWidget& self) { fillRounded(p, QRectF(self.rect()), 3, D::kGold); });
    head->addWidget(dot, 0, Qt::AlignVCenter);
  }
  head->addWidget(new StyledText((o_.isPast ? t.boardThatDaysBoard() : t.boardTodaysBoard()).toUpper(),
                                 [] { return AppType::style(700, 11, D::withAlpha(D::kCream, 170), 1.3, 1.4); }),
                  1);
  // While loading, the pill shows even without an action, dimmed and not tappable. Once the counts
  // are there it shows only if there is something to open.
  if (o_.onOpen || loading) {
    auto* pill = new QWidget;
    auto* pr = new QHBoxLayout(pill);
    pr->setContentsMargins(10, 4, 8, 4);
    pr->setSpacing(4);
    const QColor gold = loading ? D::withAlpha(D::kGold, 90) : D::kGold;
    pr->addWidget(new StyledText(t.listViewSummary(), [gold] { return AppType::style(600, 12, gold); }));
    pr->addWidget(new LumoIcon(o_.sheetOpen ? LumoGlyph::chevronDown : LumoGlyph::chevronUp, 12, gold));
    // The border has half the opacity of the text: the alpha of 90 used while loading becomes 45.
    paintBehind(pill, [gold](QPainter& p, QWidget& self) {
      strokeRounded(p, QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5), self.height() / 2.0, D::withAlpha(gold, gold.alpha() / 2), 1);
    });
    pill->setAccessibleName(t.listViewSummary());
    head->addWidget(o_.onOpen && !loading ? bpTappable(pill, [this] { if (o_.onOpen) o_.onOpen(); }, QStringLiteral("board-summary-open"), 14) : pill, 0,
                    Qt::AlignVCenter);
  }
  col->addLayout(head);
  // The figure.
  auto* figureRow = new QHBoxLayout;
  figureRow->setSpacing(10);
  auto* figure = new StyledText(loading ? QStringLiteral("\u2014") : QString::number(c.assigned), [loading] {
    return AppType::style(600, 44, loading ? D::withAlpha(D::kCream, 90) : D::kCream, 1.0, -1.0);
  });
  // The name differs while loading, so a pending figure can be told from a real one by its object
  // name.
  figure->setObjectName(loading ? QStringLiteral("board-summary-count-pending") : QStringLiteral("board-summary-count"));
  figureRow->addWidget(figure, 0, Qt::AlignBottom);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new StyledText(t.boardFlatsAssigned(c.assigned), [] { return AppType::style(600, 15, D::kCream); }));
  // With 12 assigned and 9 ready, 3 are left. More ready than assigned would make this negative,
  // which the bar below allows for.
  const int rest = c.assigned - c.ready;
  words->addWidget(new StyledText(
      loading ? QStringLiteral("\u2014") : o_.isPast ? t.boardFinishedLeftUnfinished(c.ready, rest) : t.boardFinishedToGo(c.ready, rest),
      [loading] { return AppType::style(400, 13, D::withAlpha(D::kCream, loading ? 90 : 170)); }));
  figureRow->addLayout(words, 1);
  col->addLayout(figureRow);
  // The bar.
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("board-summary-bar"));
  bar->setFixedHeight(7);
  // Painting happens long after build() has returned, so the figures are captured by value.
  paintBehind(bar, [loading, ready = c.ready, rest](QPainter& p, QWidget& self) {
    const QRectF r(self.rect());
    // With nothing ready and nothing left the share below would divide zero by zero, so a plain
    // bar is drawn instead.
    if (loading || (ready < 1 && rest < 1)) {
      fillRounded(p, r, 4, L::boardRestBar());
      return;
    }
    const double gap = ready >= 1 && rest >= 1 ? 3 : 0;
    // At a width of 203 with 3 ready and 1 left, the gap is 3 and the ready part 200 * 3 / 4 =
    // 150; the rest starts at 153 and takes 50. The gap exists only when both parts do, and a
    // negative rest counts as 0, which gives the whole bar to the ready part.
    const double readyW = (r.width() - gap) * ready / double(ready + std::max(rest, 0));
    const bool rtl = self.layoutDirection() == Qt::RightToLeft;
    QRectF a(r.left(), r.top(), readyW, r.height());
    QRectF b(r.left() + readyW + gap, r.top(), r.width() - readyW - gap, r.height());
    // Right-to-left swaps the sides but keeps both widths, so the ready part still comes first in
    // reading order.
    if (rtl) a.moveRight(r.right()), b.moveLeft(r.left());
    if (ready >= 1) fillRounded(p, a, 4, L::boardReadyBar());
    if (rest >= 1) fillRounded(p, b, 4, L::boardRestBar());
  });
  col->addWidget(bar);
  // The figures row.
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  paintBehind(rule, [](QPainter& p, QWidget& self) { p.fillRect(self.rect(), D::withAlpha(D::kCream, 30)); });
  col->addWidget(rule);
  auto* stats = new QHBoxLayout;
  stats->setSpacing(14);
  struct Stat {
    int value;
    QString label;
    QString key;
    // Names a member of Options instead of holding a function, so one loop can serve all three
    // figures and still look the callback up in o_.
    std::function<void()> Options::*action;
    bool warm;
  };
  // Taps go through the options of the moment: a later feed may bring new actions to the same figures.
  const Stat all[] = {{c.cleanings, t.adminTabCleaning(), QStringLiteral("board-stat-cleaning"), &Options::onCleaning, false},
                      {c.jobs, t.tileMaintenance(), QStringLiteral("board-stat-maintenance"), &Options::onMaintenance, false},
                      {c.needBoth, t.boardNeedBoth(), QStringLiteral("board-stat-both"), &Options::onNeedBoth, o_.needBothOn}};
  bool first = true;
  for (const Stat& s : all) {
    // Separators stand between figures only, so the first one gets none before it.
    if (!first) {
      auto* sep = new QWidget;
      sep->setFixedWidth(1);
      paintBehind(sep, [](QPainter& p, QWidget& self) { p.fillRect(self.rect(), D::withAlpha(D::kCream, 30)); });
      stats->addWidget(sep);
    }
    first = false;
    auto* box = new QWidget;
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(0, 4, 0, 0);
    b->setSpacing(2);
    b->addWidget(new StyledText(loading ? QStringLiteral("\u2014") : QString::number(s.value), [loading, warm = s.warm] {
      // Gold wins over the dimming, so a figure whose filter is on stays at full strength even
      // while its value is loading.
      return AppType::style(600, 24, warm ? D::kGold : D::withAlpha(D::kCream, loading ? 90 : 255));
    }));
    auto* label = new StyledText(s.label, [] { return AppType::style(400, 13, D::withAlpha(D::kCream, 150)); });
    label->setMinimumHeight(34);
    b->addWidget(label);
    box->setAccessibleName(s.label);
    // Whether there is an action decides here if the figure is a tap target, which is why
    // setOptions compares that presence and rebuilds when it changes. Without an action the box
    // takes the key itself, so the figure is found under the same name either way.
    if (o_.*s.action)
      stats->addWidget(bpTappable(box, [this, action = s.action] { if (o_.*action) (o_.*action)(); }, s.key, 8), 1);
    else {
      box->setObjectName(s.key);
      stats->addWidget(box, 1);
    }
  }
  col->addLayout(stats);
}

// ---- filter line and link row

BoardFilterLine::BoardFilterLine(const QString& text, std::function<void()> onClear, const QString& clearKey,
                                 QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(new StyledText(text, [] { return AppType::style(500, 14, AppTheme::colors().muted); }), 1);
  auto* clear = new BpTapGlyph(LumoGlyph::close, 12, QSize(28, 28), uiTexts(this).commonClear(), [onClear] {
    AppHaptics::tick();
    if (onClear) onClear();
  });
  clear->disc = true;
  clear->setObjectName(clearKey);
  row->addWidget(clear);
}

BoardLinkRow::BoardLinkRow(Options o, QWidget* parent) : QWidget(parent) {
  auto* card = new QWidget;
  bpWhiteCard(card, 16);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 14, 12);
  row->setSpacing(12);
  auto* tile = new QWidget;
  tile->setFixedSize(40, 40);
  // The options end with the constructor, so the painter keeps its own copy of the glyph and its
  // size.
  paintBehind(tile, [glyph = o.lead, size = o.leadSize](QPainter& p, QWidget& self) {
    fillRounded(p, QRectF(self.rect()), 12, AppTheme::colors().warmWell);
    LumoIcon::paint(p, self.rect(), glyph, kBpBrass(), size, std::nullopt, self.layoutDirection());
  });
  row->addWidget(tile);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new StyledText(o.title, [] { return AppType::style(600, 15, AppTheme::colors().inkText); }));
  words->addWidget(new StyledText(o.subtitle, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  row->addLayout(words, 1);
  row->addWidget(new LumoIcon(o.trail, 14, AppTheme::colors().faint));
  card->setAccessibleName(o.title);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(bpTappable(card, o.onTap, o.key, 16));
}

// ---- search field

BoardSearchField::BoardSearchField(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("board-search-box"));
  setFixedHeight(46);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 0, 10, 0);
  row->setSpacing(8);
  glyph_ = new LumoIcon(LumoGlyph::search, 18, AppTheme::colors().faint);
  row->addWidget(glyph_);
  input_ = new QLineEdit;
  input_->setObjectName(o_.fieldKey);
  input_->setFrame(false);
  input_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Lets the rounded box that paintEvent draws on the parent show through the field.
  input_->setStyleSheet(QStringLiteral("background: transparent;"));
  input_->setFont(fieldFont(AppType::style(400, 15)));
  // Needs input_, and writes both the placeholder and the accessible name.
  sayHint();
  // Gaining and losing focus are events of the inner field, which this widget would not hear of
  // without the filter.
  input_->installEventFilter(this);
  row->addWidget(input_, 1);
  // The button does not empty the field; that is left to onClear. It can be seen only while there
  // is text, see sync().
  auto* clear = new BpTapGlyph(LumoGlyph::close, 11, QSize(24, 24), uiTexts(this).commonClear(), [this] {
    if (o_.onClear) o_.onClear();
  });
  clear->disc = true;
  clear->setObjectName(QStringLiteral("board-search-clear"));
  clear_ = clear;
  row->addWidget(clear_);
  // textEdited fires only for the user's own edits, while textChanged also fires for setText(). So
  // a text set from outside updates the look but is not reported back as if it had been typed,
  // which could send the same text round in a circle.
  connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (o_.onChanged) o_.onChanged(text);
  });
  connect(input_, &QLineEdit::textChanged, this, [this] { sync(); });
  if (o_.autofocus) input_->setFocus();
  sync();
}

// The hint is a function of the localizations and not a fixed string, so it can be asked again
// after a change of language. Without one the general search hint is used.
void BoardSearchField::sayHint() {
  const AppLocalizations& t = uiTexts(this);
  input_->setPlaceholderText(o_.hint ? o_.hint(t) : t.boardSearchHint());
  input_->setAccessibleName(input_->placeholderText());
}

void BoardSearchField::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) sayHint();
}

bool BoardSearchField::active() const { return !input_->text().isEmpty() || input_->hasFocus(); }

void BoardSearchField::setText(const QString& text) {
  // QLineEdit::setText moves the cursor to the end even for an equal text. Without this test, an
  // owner that feeds each typed text back would make the cursor jump while the user edits in the
  // middle.
  if (input_->text() != text) input_->setText(text);
}

// Brings the glyph colour, the clear button and the painted frame in line with the field. It runs
// on each change of text and of focus, the two things active() depends on.
void BoardSearchField::sync() {
  glyph_->setColor(active() ? kBpBrass() : AppTheme::colors().faint);
  clear_->setVisible(!input_->text().isEmpty());
  update();
}

bool BoardSearchField::eventFilter(QObject* watched, QEvent* e) {
  // Qt has already moved the focus when this event arrives, so active() gives the new state. The
  // event is only observed and still reaches the field.
  if (watched == input_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) sync();
  return QWidget::eventFilter(watched, e);
}

void BoardSearchField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool on = active();
  // The box stays 4 px inside the widget to leave room for the halo. The halo covers the full
  // widget with a radius of 18, which is 14 + 4, so the two outlines run parallel round the
  // corners. At a height of 46 the box itself is 38 high.
  const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
  if (on) fillRounded(p, box.adjusted(-4, -4, 4, 4), 18, AppTheme::alpha(kBpBrass(), 0.10));
  fillRounded(p, box, 14, AppTheme::colors().surface);
  strokeRounded(p, box, 14, on ? kBpBrass() : AppTheme::colors().hairline, on ? 1.5 : 1.0);
}

// ---- refresh

namespace {

// Marks the day data as stale and then waits for the rounds and jobs of the shown day. Ratings and
// pauses are marked too but not waited for, so the task can end before they have arrived.
QCoro::Task<void> refreshBoardDays(pobi::ProviderContainer* providers) {
  const std::optional<QDate> day = providers->read(boardShownDayProvider);
  // The providers are named without a day here, so the refresh is not tied to the shown day,
  // unlike the reads below.
  providers->invalidate(dayAssignmentsProvider);
  providers->invalidate(maintenanceDayProvider);
  providers->invalidate(dayRatingsProvider);
  providers->invalidate(dayWorkPausesProvider);
  // Without a shown day there is nothing to wait for, but the data has been marked as stale all
  // the same.
  if (!day) co_return;
  try {
    // The two reads are awaited one after the other. If the first one throws, the second is not
    // waited for.
    auto rounds = providers->future(dayAssignmentsProvider(*day));
    (void)co_await std::move(rounds);
    auto jobs = providers->future(maintenanceDayProvider(*day));
    (void)co_await std::move(jobs);
  } catch (...) {
    // A read that failed shows on the board itself.
  }
}

}  // namespace

// The refresh action keeps a pointer to the container, which therefore has to outlive the button.
BoardRefreshButton::BoardRefreshButton(pobi::ProviderContainer& providers, QWidget* parent)
    : RefreshSquare([p = &providers] { return refreshBoardDays(p); }, QStringLiteral("board-refresh"),
                    &AppLocalizations::commonRefresh, LumoGlyph::refreshArc, RefreshSquareLook::square, kBpBrass(),
                    parent) {}

// ---- empty day

BoardEmptyDay::BoardEmptyDay(int flatCount, bool isPast, std::function<void()> onPlan, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("board-empty"));
  const AppLocalizations& t = uiTexts(this);
  bpWhiteCard(this, 20);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 28, 24, 24);
  col->setSpacing(10);
  auto* well = new QWidget;
  well->setFixedSize(64, 64);
  paintBehind(well, [](QPainter& p, QWidget& self) {
    fillRounded(p, QRectF(self.rect()), 32, AppTheme::colors().warmWell);
    LumoIcon::paint(p, self.rect(), LumoGlyph::broom, kBpBrass(), 28);
  });
  col->addWidget(well, 0, Qt::AlignHCenter);
  auto* title = new StyledText(t.boardNothingTitle(), [] { return AppType::style(600, 19, AppTheme::colors().inkText); });
  title->setAlignment(Qt::AlignHCenter);
  col->addWidget(title);
  // The flat count goes into the sentence, whose wording differs between a past day and today.
  auto* line = new StyledText(isPast ? t.boardEmptyThatDay(flatCount) : t.boardEmptyToday(flatCount),
                              [] { return AppType::style(400, 14, AppTheme::colors().muted, 1.4); });
  line->setAlignment(Qt::AlignHCenter);
  col->addWidget(line);
  // Without a plan action the card ends after the text, with no button left to look dead.
  if (onPlan) {
    col->addSpacing(10);
    auto* button = new QWidget;
    button->setFixedHeight(48);
    auto* b = new QHBoxLayout(button);
    b->setContentsMargins(22, 0, 22, 0);
    b->setSpacing(8);
    b->addStretch(1);
    b->addWidget(new LumoIcon(LumoGlyph::calendar, 18, dark_glass::kGold));
    b->addWidget(new StyledText(t.boardPlanThisDay(), [] { return AppType::style(600, 15, dark_glass::kCream); }));
    b->addStretch(1);
    // The radius of 24 is half the fixed height of 48, which makes the ends fully round; the tap
    // wrapper gets the same radius.
    paintBehind(button, [](QPainter& p, QWidget& self) { fillRounded(p, QRectF(self.rect()), 24, AppTheme::colors().ink); });
    button->setAccessibleName(t.boardPlanThisDay());
    col->addWidget(bpTappable(button, std::move(onPlan), QStringLiteral("board-plan-day"), 24));
  }
}

// ---- plan-day sheet

PlanDaySheet::PlanDaySheet(QDate day, bool offerMaintenance, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("plan-day-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);  // the sheet gives the inset
  col->setSpacing(10);
  col->addWidget(new GlassSheetHeader({.title = t.boardPlanThisDay(),
                                       .eyebrow = bpDayLabel(day, t).toUpper(),
                                       .closeKey = QStringLiteral("plan-day-close")}));
  // A tap closes the sheet with a PlanDayKind in a QVariant as its result. Nothing is planned
  // here, so the kind is all that the opener learns.
  col->addWidget(new GlassDestinationCard({.label = t.adminTabCleaning(),
                                           .line = t.boardPlanCleaningLine(),
                                           .glyph = LumoGlyph::houseFlats,
                                           .onTap = [this] { popSheet(this, QVariant::fromValue(PlanDayKind::cleaning)); },
                                           .key = QStringLiteral("plan-day-cleaning")}));
  // Offered on request only; without it the sheet holds just the cleaning card.
  if (offerMaintenance)
    col->addWidget(new GlassDestinationCard({.label = t.tileMaintenance(),
                                             .line = t.boardPlanMaintenanceLine(),
                                             .glyph = LumoGlyph::maintenance,
                                             .onTap = [this] { popSheet(this, QVariant::fromValue(PlanDayKind::maintenance)); },
                                             .key = QStringLiteral("plan-day-maintenance")}));
}

// ---- reopen sheet

namespace {

// "Finished" filled with a tick, or "Not started" in a dashed outline.
class BpStatePill : public QWidget {
 public:
  BpStatePill(const QString& label, bool done) : label_(label), done_(done) {
    setFixedHeight(30);
    // Covers what paintEvent takes off: 28 of side padding, 1.5 of border inset and, when done, 18
    // for the tick and its gap. That makes 47.5 of the 54 or 29.5 of the 34, and the rest is spare
    // for rounding.
    setMinimumWidth(int(textWidth(style(), label) + (done ? 54 : 34)));
    setAccessibleName(label);
  }
  [[nodiscard]] QSize sizeHint() const override { return {minimumWidth(), 30}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.5 px dashed pen, so that the outline is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (done_) fillRounded(p, r, r.height() / 2, L::chipFinished());
    else {
      fillRounded(p, r, r.height() / 2, AppTheme::colors().surface);
      QPainterPath path;
      path.addRoundedRect(r, r.height() / 2, r.height() / 2);
      QPen pen(L::boardDash(), 1.5);
      // Qt counts dashes in pen widths, so the division by 1.5 gives dashes of 4 px with gaps of 3
      // px.
      pen.setDashPattern({4 / 1.5, 3 / 1.5});
      p.setPen(pen);
      p.drawPath(path);
    }
    QRectF text = r.adjusted(14, 0, -14, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (done_) {
      // The tick stands at the reading start, on the right for right-to-left. The text then gives
      // up 18 px on that same side: 14 for the tick and 4 for the gap.
      const QRectF tick = rtl ? QRectF(text.right() - 14, text.top(), 14, text.height()) : QRectF(text.left(), text.top(), 14, text.height());
      LumoIcon::paint(p, tick, LumoGlyph::tickBold, AppTheme::colors().inkText, 13);
      text = rtl ? text.adjusted(0, 0, -18, 0) : text.adjusted(18, 0, 0, 0);
    }
    const TextStyle s = style();
    p.setFont(fontFor(s, label_));
    p.setPen(s.color);
    // The side is already chosen from the layout direction. Without AlignAbsolute Qt would swap
    // left and right once more for right-to-left text.
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, label_);
  }

 private:
  // Used for measuring in the constructor and for painting, so the reserved width fits the drawn
  // label.
  static TextStyle style() { return AppType::style(600, 13, AppTheme::colors().inkText); }
  QString label_;
  bool done_;
};

QWidget* bpConsequence(LumoGlyph glyph, const QString& text) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(10);
  // Aligned to the top so the glyph stays beside the first line when the text wraps.
  row->addWidget(new LumoIcon(glyph, 18, kBpBrass()), 0, Qt::AlignTop);
  row->addWidget(new StyledText(text, [] { return AppType::style(400, 14, AppTheme::colors().softInk, 1.35); }), 1);
  return w;
}

}  // namespace

ReopenFlatSheet::ReopenFlatSheet(const AssignmentFlat& flat, const std::optional<QString>& workerName, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reopen-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  // The sheet gives the inset; a margin here would stand inside it a second time.
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  // The close button and Cancel pop false and the confirm button pops true. The sheet itself
  // reopens nothing; it only hands back the answer.
  col->addWidget(new GlassSheetHeader({.title = t.boardReopenTitle(),
                                       .eyebrow = t.jobReopen().toUpper(),
                                       .closeKey = QStringLiteral("reopen-close"),
                                       .onClose = [this] { popSheet(this, QVariant(false)); }}));
  auto* panel = new QWidget;
  auto* p = new QVBoxLayout(panel);
  p->setContentsMargins(0, 0, 0, 0);
  p->setSpacing(12);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* place = new StyledText(flat.placeName(t), [] { return AppType::titleSmall(); });
  place->setObjectName(QStringLiteral("reopen-place"));
  top->addWidget(place);
  // The occupancy shows only for a flat without a buildingOptionId.
  if (!flat.buildingOptionId) {
    auto* occupancy = new StyledText(OccupancyX::label(flat.occupancy, t), [] { return AppType::style(500, 12, AppTheme::colors().muted); });
    occupancy->setObjectName(QStringLiteral("reopen-occupancy"));
    occupancy->setContentsMargins(8, 2, 8, 2);
    paintBehind(occupancy, [](QPainter& pp, QWidget& self) {
      strokeRounded(pp, QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5), self.height() / 2.0, AppTheme::colors().strongHairline, 1);
    });
    top->addWidget(occupancy, 0, Qt::AlignVCenter);
  }
  top->addStretch(1);
  // A missing name and one made only of spaces both end up empty here, and then no worker label is
  // added.
  const QString who = workerName.value_or(QString()).trimmed();
  if (!who.isEmpty()) {
    auto* worker = new StyledText(who, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    worker->setObjectName(QStringLiteral("reopen-worker"));
    worker->setNoWrap(true);
    top->addWidget(worker, 0, Qt::AlignVCenter);
  }
  p->addLayout(top);
  auto* change = new QHBoxLayout;
  change->setSpacing(8);
  auto* from = new BpStatePill(t.boardFinishedLabel(), true);
  from->setObjectName(QStringLiteral("reopen-from"));
  auto* to = new BpStatePill(t.progressNotStarted(), false);
  to->setObjectName(QStringLiteral("reopen-to"));
  change->addWidget(from);
  change->addWidget(new LumoIcon(LumoGlyph::arrowForward, 16, AppTheme::colors().faint));
  change->addWidget(to);
  change->addStretch(1);
  p->addLayout(change);
  col->addWidget(new GlassPanel(panel, QMargins(16, 14, 16, 14)));
  col->addWidget(bpConsequence(LumoGlyph::checklistTick, t.reopenChecklistStays()));
  col->addWidget(bpConsequence(LumoGlyph::person, t.reopenPickUpAgain()));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // The last arguments are stretch factors: 240 px to share would give Cancel 100 and the confirm
  // button 140, as far as their minimum widths allow.
  buttons->addWidget(new GlassSheetButton({.label = t.commonCancel(),
                                           .onPressed = [this] { popSheet(this, QVariant(false)); },
                                           .key = QStringLiteral("reopen-cancel")}),
                     10);
  buttons->addWidget(new GlassSheetButton({.label = t.jobReopen(),
                                           .onPressed = [this] { popSheet(this, QVariant(true)); },
                                           .primary = true,
                                           .glyph = LumoGlyph::reopen,
                                           .key = QStringLiteral("reopen-confirm")}),
                     14);
  col->addLayout(buttons);
}

// ---- whole-day sheet

QString typeGroupLine(const TypeGroup& group) {
  // A single line gives its label alone, because the row it goes into already shows the total.
  // Several lines carry their counts: Studio with 2 and Loft with 1 read "Studio 2 · Loft 1".
  if (group.lines.isEmpty()) return {};
  if (group.lines.size() == 1) return group.lines.first().label;
  QStringList parts;
  for (const TotalLine& l : group.lines) parts << l.label + QLatin1Char(' ') + QString::number(l.count);
  return parts.join(QStringLiteral(" \u00b7 "));
}

namespace {

QWidget* bpCountRow(const QString& label, int count, const QString& second = {}, const QString& key = {}) {
  auto* w = new QWidget;
  if (!key.isEmpty()) w->setObjectName(key);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(14, 10, 14, 10);
  auto* words = new QVBoxLayout;
  words->setSpacing(1);
  words->addWidget(new StyledText(label, [] { return AppType::style(500, 15, AppTheme::colors().inkText); }));
  if (!second.isEmpty())
    words->addWidget(new StyledText(second, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  row->addLayout(words, 1);
  row->addWidget(new StyledText(QString::number(count), [] { return AppType::numeric(); }), 0, Qt::AlignVCenter);
  // Joins the label and the figure, which are separate texts on screen, into one spoken name.
  w->setAccessibleName(label + QLatin1Char(' ') + QString::number(count));
  return w;
}

// Puts a rule between neighbouring rows but not before the first or after the last. The callers
// pass at least one row; an empty list would leave a bare panel.
QWidget* bpPanelOf(const QList<QWidget*>& rows) {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) col->addWidget(new GlassRule);
    col->addWidget(rows[i]);
  }
  return new GlassPanel(inner);
}

}  // namespace

WholeDaySheet::WholeDaySheet(pobi::ProviderContainer& providers, QList<DayListRow> rows, QDate day, QWidget* parent)
    : QWidget(parent), providers_(providers), rows_(std::move(rows)), day_(day) {
  setObjectName(QStringLiteral("whole-day-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  // The sheet gives the inset, as for the reopen sheet.
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = t.boardWhatToPrepare(),
                                       .eyebrow = t.boardWholeDay(bpDayLabel(day_, t)).toUpper(),
                                       .closeKey = QStringLiteral("whole-day-close")}));
  body_ = new QWidget;
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  body_->layout()->setSpacing(10);
  col->addWidget(body_);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render is started by hand, after watch_ has been assigned, because render() itself
  // reads through watch_. It also needs body_ and its layout.
  watch_->rebuildNow();
}

// Empties the body and builds it again from rows_ and the watched providers. It runs on a change
// of watched data and directly when the "comes to" row is tapped. The rows are those handed over
// at opening; only the watched values can differ between runs.
void WholeDaySheet::render() {
  const AppLocalizations& t = uiTexts(this);
  auto* col = static_cast<QVBoxLayout*>(body_->layout());
  bpClear(col);
  const bool hideReady = watch_->watch(wholeDayHideReadyProvider);
  auto* hide = new GlassSwitchRow({.title = t.listHideReady(),
                                   .line = t.boardHideReadySub(),
                                   .value = hideReady,
                                   .onChanged = [this](bool) { providers_.notifier(wholeDayHideReadyProvider).flip(); },
                                   .tapKey = QStringLiteral("whole-day-hide-ready")});
  col->addWidget(new GlassPanel(hide));
  int needCleaning = 0, checked = 0, open = 0;
  // Counts over all rows, whatever the hide switch says, so these figures stay put when ready
  // flats are hidden.
  for (const DayListRow& row : rows_) {
    needCleaning += row.needsCleaning() ? 1 : 0;
    checked += row.cleaningChecked() ? 1 : 0;
    open += row.hasOpenRemarks() ? 1 : 0;
  }
  // With no flat to clean, both figures are left out instead of showing as 0.
  if (needCleaning > 0) {
    col->addWidget(new GlassSectionLabel(t.flatCheckDaySection()));
    col->addWidget(bpPanelOf({bpCountRow(t.flatCheckDayChecked(), checked, {}, QStringLiteral("whole-day-checked")),
                            bpCountRow(t.flatCheckDayRemarksOpen(), open, {}, QStringLiteral("whole-day-remarks-open"))}));
  }
  // All four are watched before any is tested. If an early return came in between, the later ones
  // would not be watched in that run and their arrival could not bring the sheet up to date.
  const auto rules = watch_->watch(linenRulesProvider);
  const auto ownLinen = watch_->watch(flatLinenProvider);
  const auto sets = watch_->watch(linenSetsProvider);
  const auto options = watch_->watch(flatOptionsByIdProvider);
  // A failed read has no value either, so it shows the same busy sign as one still loading. The
  // switch and the check figures above stay in place meanwhile.
  if (!rules.hasValue() || !ownLinen.hasValue() || !sets.hasValue() || !options.hasValue()) {
    col->addWidget(new PatientBusy(PatientBusyOptions{}), 0, Qt::AlignHCenter);
    return;
  }
  // Contents and stock that are missing or failed count as empty: the sets then show as without contents.
  const auto contents = watch_->watch(linenSetContentsProvider);
  const auto stock = watch_->watch(stockItemsProvider);
  // Keyed by id for the lookup of set contents; if an id came twice, the later item would replace
  // the earlier one.
  QHash<QString, StockItem> stockById;
  if (stock.hasValue())
    for (const StockItem& item : stock.value()) stockById.insert(item.id, item);
  const DayTotals totals = buildDayTotals({.hideReady = hideReady,
                                           .options = options.value(),
                                           .flatLinen = ownLinen.value(),
                                           .rows = rows_,
                                           .rules = rules.value(),
                                           .setContents = contents.hasValue() ? contents.value() : LinenSetContents{},
                                           .sets = sets.value(),
                                           .stockItems = stockById},
                                          t);
  if (totals.isEmpty()) {
    // An empty result has two meanings: with the switch on the rest may be finished and hidden,
    // otherwise nobody has been assigned yet.
    col->addWidget(new StyledText(hideReady ? t.listAllFinished() : t.listAssignSomebody(),
                                  [] { return AppType::bodySmall(); }));
    return;
  }
  auto note = [&](const QString& text) {
    col->addWidget(new StyledText(text, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  };
  if (!totals.linenSets.isEmpty()) {
    int setCount = 0;
    // The heading shows the sum over all kinds of sets: lines of 4 and 3 give 7.
    for (const TotalLine& line : totals.linenSets) setCount += line.count;
    auto* head = new QHBoxLayout;
    head->addWidget(new GlassSectionLabel(t.flatMenuLinen()), 1);
    head->addWidget(new StyledText(t.boardSetsCount(setCount), [] { return AppType::style(500, 13, AppTheme::colors().muted); }),
                    0, Qt::AlignBottom);
    col->addLayout(head);
    QList<QWidget*> lines;
    for (const TotalLine& line : totals.linenSets) lines << bpCountRow(line.label, line.count);
    if (!totals.linenItems.isEmpty()) {
      auto* comes = new QWidget;
      auto* comesRow = new QHBoxLayout(comes);
      comesRow->setContentsMargins(14, 12, 14, 12);
      comesRow->addWidget(new StyledText(t.boardComesTo(), [] { return AppType::style(500, 15, AppTheme::colors().inkText); }), 1);
      comesRow->addWidget(new LumoIcon(unfolded_ ? LumoGlyph::chevronUp : LumoGlyph::chevronDown, 14, AppTheme::colors().faint));
      // render() clears the very row that was tapped, which works because bpClear defers the
      // deletion until after the handler. unfolded_ is a member, so the unfolded state also
      // outlasts rebuilds caused by the providers.
      QWidget* tap = bpTappable(comes, [this] { unfolded_ = !unfolded_, render(); }, QStringLiteral("whole-day-comes-to"), 0);
      tap->setAccessibleName(t.boardComesTo());
      lines << tap;
      if (unfolded_)
        for (const TotalLine& line : totals.linenItems) lines << bpCountRow(line.label, line.count);
    }
    col->addWidget(bpPanelOf(lines));
    // Tells that the unfolded item counts do not cover these sets, since their contents are
    // unknown.
    if (totals.setsWithoutContents > 0) note(t.totalsSetsNoContents(totals.setsWithoutContents));
  }
  // Stands outside the linen section, so flats without a rule are mentioned even when no set was
  // counted at all.
  if (totals.withoutLinenRule > 0) note(t.totalsFlatsNoLinenRule(totals.withoutLinenRule));
  const QList<TypeGroup>& groups = totals.typeGroups;
  if (groups.isEmpty()) return;
  col->addWidget(new GlassSectionLabel(t.boardFlatTypes()));
  QList<QWidget*> rows;
  // Each row shows the group's total at the end, with the split by type on the second line when
  // the group has any lines.
  for (const TypeGroup& g : groups) rows << bpCountRow(g.label, g.total, typeGroupLine(g));
  col->addWidget(bpPanelOf(rows));
}

}  // namespace app
