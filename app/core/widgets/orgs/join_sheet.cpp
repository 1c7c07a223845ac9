/*
 * Draws the confirmation sheet for an invite: the organisation's initial, the question, the chips
 * for what the member joins as, and the ways out. The sheet does not join by itself: it awaits the
 * caller's onJoin, and tells the caller through onCheckCode that the code should be looked at
 * again. While a join runs, busy_ blocks the button, the link, the close disc and Escape alike.
 * The badge, chip and link paint their own text, so they measure it with the same text helpers
 * they draw with.
 */
#include "app/core/widgets/orgs/join_sheet.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace join_view {

constexpr double kJoinBadge = 76;
constexpr int kJoinChipHeight = 34;

// Used for both measuring and painting a chip, so the two agree; the colour is read from the theme
// at each call.
TextStyle joinChipStyle() { return AppType::style(600, 14, AppTheme::colors().inkText); }

// "Not your company? Check the code." with the second sentence in the accent colour.
class CheckCodeLink : public QAbstractButton {
 public:
  CheckCodeLink(QString lead, QString link, QWidget* parent = nullptr)
      : QAbstractButton(parent), lead_(std::move(lead)), link_(std::move(link)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The text is painted by hand, so assistive tools would find nothing to read without this
    // name.
    setAccessibleName(lead_ + QLatin1Char(' ') + link_);
    setMinimumHeight(44);
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {int(std::ceil(textWidth(style(false), lead_ + QLatin1Char(' ') + link_))) + 8, 44};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The space between the sentences belongs to the lead, so the link's rectangle starts exactly
    // at its first letter.
    const double lead = textWidth(style(false), lead_ + QLatin1Char(' '));
    const double full = lead + textWidth(style(true), link_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Both parts are centred as one line. In a width of 300 with a lead of 180 and a link of 80, x
    // is 20: left to right the lead starts at 20 and the link at 200; right to left the link
    // starts at 20 and the lead at 100.
    double x = (width() - full) / 2;
    TextLayoutOptions o;
    o.wrap = false;
    // AlignAbsolute keeps left as left in right-to-left layouts; the rectangles below are already
    // swapped for them, and mirroring again would shift the text.
    o.align = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    const QRectF first(rtl ? x + full - lead : x, 0, lead, height());
    const QRectF second(rtl ? x : x + lead, 0, full - lead, height());
    drawText(p, first, style(false), lead_, o);
    drawText(p, second, style(true), link_, o);
    paintFocusRing(p, this, QRectF(rect()), 9);
  }

 private:
  static TextStyle style(bool link) {
    return AppType::style(link ? 600 : 500, 14.5, link ? AppTheme::colors().accent : AppTheme::colors().muted);
  }
  QString lead_, link_;
};

}  // namespace join_view

using namespace join_view;

// "  acme " gives "A", and a blank name gives "?", so the badge is not left empty.
QString orgInitialOf(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // One user-perceived character, so an accent or an emoji is not cut in half.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  // The finder returns -1 when there is no further boundary; the fallback then takes one code
  // unit, since left() with a negative length would return the whole name.
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

InitialBadge::InitialBadge(QString initial, double side, double fontSize, QWidget* parent)
    : QWidget(parent), initial_(std::move(initial)), fontSize_(fontSize) {
  setFixedSize(int(side), int(side));
  // Purely decorative, so clicks pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InitialBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().ink);
  p.drawEllipse(QRectF(rect()));
  TextLayoutOptions o;
  o.wrap = false;
  o.align = Qt::AlignCenter;
  drawText(p, QRectF(rect()), AppType::style(700, fontSize_, AppTheme::colors().gold), initial_, o);
}

JoinChip::JoinChip(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
  setFixedHeight(kJoinChipHeight);
  setAccessibleName(label);
}

// The 28 px are 4 more than paintEvent() keeps free, so a chip at its preferred width does not
// shrink its text: a text of 100 asks for 128, which leaves room for 104.
QSize JoinChip::sizeHint() const { return {int(std::ceil(textWidth(joinChipStyle(), label_))) + 28, kJoinChipHeight}; }

void JoinChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(AppTheme::colors().surface);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // Scaled down to fit one line rather than cut.
  const TextStyle s = joinChipStyle();
  const double room = width() - 24;
  const double need = textWidth(s, label_);
  p.save();
  if (need > room && need > 0) {
    // Scales around the centre of the chip. With a width of 124 the room is 100, so a text of 200
    // is drawn at half size and stays centred.
    const double k = room / need;
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(k, k);
    p.translate(-width() / 2.0, -height() / 2.0);
  }
  TextLayoutOptions o;
  o.wrap = false;
  o.align = Qt::AlignCenter;
  // The rectangle is widened by the text's width on both sides so that the layout has space for
  // the unscaled line; its centre does not move.
  drawText(p, QRectF(rect()).adjusted(-need, 0, need, 0), s, label_, o);
  p.restore();
}

QString JoinOrgSheet::initialOf(const QString& orgName) { return orgInitialOf(orgName); }

// Object names and keys start with keyPrefix, so two callers of this sheet can be told apart.
// button_, link_ and closeDisc_ must be set before the closing refresh(), which uses all three.
JoinOrgSheet::JoinOrgSheet(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(o_.keyPrefix + QStringLiteral("-join-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->addStretch(1);
  auto* close = new GlassCloseDisc([this] { this->close(); }, o_.keyPrefix + QStringLiteral("-join-close"));
  close->setObjectName(o_.keyPrefix + QStringLiteral("-join-close"));
  closeDisc_ = close;
  top->addWidget(close);
  column->addLayout(top);

  column->addWidget(new InitialBadge(initialOf(o_.peek.orgName), kJoinBadge, 32), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* question = SheetLook::keyedText(t.inviteJoinQuestion(o_.peek.orgName.trimmed()),
                                        [] { return AppType::style(700, 24, AppTheme::colors().inkText, 1.15); });
  question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(question);
  column->addSpacing(18);

  auto* card = new QWidget;
  card->setObjectName(o_.keyPrefix + QStringLiteral("-join-card"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 14, 16, 14);
  cardColumn->setSpacing(10);
  auto* labelRow = new QHBoxLayout;
  labelRow->setSpacing(8);
  auto* glyph = new LumoIcon(LumoGlyph::person, 18, AppTheme::colors().muted);
  labelRow->addWidget(glyph);
  labelRow->addWidget(SheetLook::keyedText(t.inviteJoinAsLabel(),
                                           [] { return AppType::style(600, 14, AppTheme::colors().muted); }),
                      1);
  cardColumn->addLayout(labelRow);
  auto* chips = new QWidget;
  chips->setObjectName(o_.keyPrefix + QStringLiteral("-join-role"));
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(6);
  for (int i = 0; i < o_.chips.size(); ++i) {
    auto* chip = new JoinChip(o_.chips[i]);
    // The index goes into the name, so chips with equal labels still have different names.
    chip->setObjectName(o_.keyPrefix + QStringLiteral("-join-chip-%1").arg(i));
    chipRow->addWidget(chip);
  }
  // Takes up the spare width, so the chips keep their size and gather at the leading edge.
  chipRow->addStretch(1);
  cardColumn->addWidget(chips);
  column->addWidget(card);
  column->addSpacing(18);

  button_ = new GlassSheetButton({});
  button_->setObjectName(o_.keyPrefix + QStringLiteral("-join"));
  column->addWidget(button_);
  column->addSpacing(6);
  auto* link = new CheckCodeLink(t.inviteNotYours(), t.inviteCheckCode());
  link->setObjectName(o_.keyPrefix + QStringLiteral("-check-code"));
  connect(link, &QAbstractButton::clicked, this, [this] {
    if (busy_) return;
    // The callback runs before the sheet closes, so a caller waiting for the close finds its flag
    // already set.
    if (o_.onCheckCode) o_.onCheckCode();
    popSheet(this);
  });
  link_ = link;
  column->addWidget(link);
  refresh();
}

// Call it after changing busy_; the button, the link and the disc do not follow it by themselves.
void JoinOrgSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  GlassSheetButton::Options b{.label = t.inviteJoin(),
                              .primary = true,
                              .glyph = LumoGlyph::arrowGo,
                              .glyphAfter = true,
                              .key = o_.keyPrefix + QStringLiteral("-join")};
  if (busy_) b.busy = BusyVerb::work;
  else b.onPressed = [this] { join(); };
  button_->setOptions(b);
  link_->setEnabled(!busy_);
  closeDisc_->setEnabled(!busy_);
}

// Hides QWidget::close(), which is not virtual: a close through a QWidget pointer does not come
// here and skips the busy check.
void JoinOrgSheet::close() {
  if (!busy_) popSheet(this);
}

void JoinOrgSheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape is accepted even when close() refuses because of a running join, so the key does not
    // travel on to a parent.
    close();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Without an onJoin callback the button does nothing. busy_ is set before the await, so a second
// press during the join returns at once.
QCoro::Task<void> JoinOrgSheet::join() {
  if (busy_ || !o_.onJoin) co_return;
  QPointer<JoinOrgSheet> self(this);
  busy_ = true;
  refresh();
  const bool joined = co_await o_.onJoin();
  // The sheet can be destroyed while the join runs; past this check, this and o_ are valid again.
  // A failed join closes the sheet, and a successful one does so only with closeOnSuccess.
  if (!self) co_return;
  // Busy stays: the sheet closes, or the screen behind it moves on.
  if (!joined || o_.closeOnSuccess) popSheet(this);
}

}  // namespace app
