/*
 * Draws and runs the small controls of the sign-in screens: text buttons, the identity pill, the
 * legal paragraph, the divider, the social discs and marks, and the password eye. The widgets
 * paint themselves from theme colours and hand-set measures, so the numbers in a size hint and in
 * the matching paint code have to agree. Actions come in as callbacks, and a missing callback
 * generally means a disabled or absent control. Where text and controls sit side by side, the
 * paint code mirrors positions by hand for right-to-left layouts. The legal paragraph goes further
 * and does its own text layout, hit testing and focus walk.
 */
#include "app/features/auth/ui/auth_doors.h"

#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/auth/sign_in_picture.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/widgets/legal/legal_doc_screen.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace app {

// --- AuthTextDoor ---------------------------------------------------------------------------------

namespace {
TextStyle doorStyle(QColor color) { return AppType::style(600, 15, color, 1.2); }
}  // namespace

AuthTextDoor::AuthTextDoor(const QString& label, std::function<void()> action, QColor color, int minHeight,
                           DoorAlign align, QWidget* parent)
    : QAbstractButton(parent), color_(color), minHeight_(minHeight), align_(align) {
  setText(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Reads action_ at the time of the click, so setAction() can swap it without connecting again.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
  setAction(std::move(action));
}

void AuthTextDoor::setAction(std::function<void()> action) {
  action_ = std::move(action);
  // A door without an action is a disabled door: passing nullptr greys the text and stops clicks.
  setEnabled(bool(action_));
  update();
}

void AuthTextDoor::setColor(QColor color) {
  color_ = color;
  update();
}

// The side the door is aligned to gets 2 and the other 12, so the text sits close to the edge it
// lines up with while the clickable area still reaches past it. The values are for left-to-right;
// paintEvent() swaps them otherwise.
QMargins AuthTextDoor::padding() const {
  switch (align_) {
    case DoorAlign::start: return {2, 0, 12, 0};
    case DoorAlign::end: return {12, 0, 2, 0};
    case DoorAlign::centre: return {12, 0, 12, 0};
  }
  return {};
}

QSize AuthTextDoor::sizeHint() const {
  const QMargins m = padding();
  const double w = textWidth(doorStyle(color_), text());
  // The width is rounded up so the box is never narrower than the text: 70.2 wide with start
  // alignment gives 71 + 2 + 12 = 85. The height stays at 24 or more even for a smaller minHeight.
  return {int(std::ceil(w)) + m.left() + m.right(), std::max(minHeight_, 24)};
}

void AuthTextDoor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QMargins m = padding();
  if (layoutDirection() == Qt::RightToLeft) m = QMargins(m.right(), m.top(), m.left(), m.bottom());
  const QRectF box = QRectF(rect()).marginsRemoved(m);
  QColor c = isEnabled() ? color_ : AppTheme::colors().disabledText;
  // Pressed wins over hovered, 0.6 against 0.8. A disabled door skips both and keeps its flat
  // grey.
  if (isEnabled() && (underMouse() || isDown())) c = AppTheme::alpha(c, isDown() ? 0.6 : 0.8);
  TextLayoutOptions o;
  o.align = Qt::AlignCenter;
  o.wrap = false;
  o.maxLines = 1;
  const QSizeF size = measureText(doorStyle(c), text(), box.width(), o);
  // The focus ring is drawn around this box, so it hugs the words and not the whole clickable
  // height.
  QRectF textBox(0, 0, std::min(size.width(), box.width()), size.height());
  textBox.moveCenter(box.center());
  drawText(p, textBox, doorStyle(c), text(), o);
  paintFocusRing(p, this, textBox.adjusted(-7, -5, 7, 5), 9);
}

// --- AuthIdentityChip -------------------------------------------------------------------------------

namespace {
constexpr int kChipHeight = 40;
TextStyle chipStyle() {
  TextStyle s = AppType::style(400, 15, AppTheme::colors().inkText, 1.2);
  s.tabularFigures = true;
  return s;
}
}  // namespace

AuthIdentityChip::AuthIdentityChip(const QString& text, bool isPhone, std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), text_(text), isPhone_(isPhone) {
  setObjectName(QStringLiteral("auth-identity-chip"));
  setAccessibleName(text);
  setFixedHeight(kChipHeight);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Without a callback there is no "Change" door at all. change_ then stays null, which the size,
  // resize and paint code each test for.
  if (onChange) {
    // A text button's own padding on both sides keeps "Change" off the pill's rounded end.
    change_ = new AuthTextDoor(uiTexts(this).commonChange(), std::move(onChange), AppTheme::colors().accent, kChipHeight,
                               DoorAlign::centre, this);
    change_->setObjectName(QStringLiteral("password-change"));
  }
}

void AuthIdentityChip::setChangeEnabled(bool enabled) {
  // Only the enabled state changes; the door keeps its action, so enabling it again is enough to
  // restore it.
  if (change_) change_->setEnabled(enabled);
}

QSize AuthIdentityChip::sizeHint() const {
  const double textW = textWidth(chipStyle(), text_);
  // Inset 14, glyph 16 and gap 8 come before the text. With text 100.3 wide and no door the hint
  // is 38 + 101 + 14 = 153; with a door 60 wide it is 38 + 101 + 18 + 60 = 217. paintEvent() uses
  // the same figures, so change both together.
  int w = 14 + 16 + 8 + int(std::ceil(textW));
  w += change_ ? 8 + 10 + change_->sizeHint().width() : 14;
  return {w, kChipHeight};
}

// No layout manages the door, so it is placed by hand on each resize: flush with the trailing
// edge, which is the left one in right-to-left.
void AuthIdentityChip::resizeEvent(QResizeEvent*) {
  if (!change_) return;
  const int w = change_->sizeHint().width();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  change_->setGeometry(rtl ? 0 : width() - w, 0, w, kChipHeight);
}

void AuthIdentityChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // Inset by half a pixel so the outline, one pixel wide and centred on this edge, stays inside
  // the widget and lands on whole pixels.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, pill, kChipHeight / 2.0, c.surface);
  strokeRounded(p, pill, kChipHeight / 2.0, c.hairline, 1);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double changeW = change_ ? change_->width() + 8 + 10 : 14;
  const QRectF glyph(rtl ? width() - 14 - 16 : 14, (kChipHeight - 16) / 2.0, 16, 16);
  LumoIcon::paint(p, glyph, isPhone_ ? LumoGlyph::phone : LumoGlyph::person, c.accent, 16);
  const double textX0 = 14 + 16 + 8;
  const double textW = std::max(0.0, width() - textX0 - changeW);
  const QRectF textBox(rtl ? width() - textX0 - textW : textX0, 0, textW, kChipHeight);
  TextStyle style = chipStyle();
  const double natural = textWidth(style, text_);
  if (natural > textW && natural > 0) {  // shrunk to fit
    // Text 200 wide in a room of 150 is scaled by 0.75. Both the style's size and its font carry
    // the size, so both are scaled. The loop below stops after eight steps, at about 0.78 of the
    // scaled size, so text that still does not fit cannot hold up painting.
    const double scale = textW / natural;
    style.size *= scale;
    style.font.setPointSizeF(style.font.pointSizeF() * scale);  // theme fonts are sized in points
    // Glyph widths do not scale exactly with the size: a few small steps more until it fits.
    for (int step = 0; step < 8 && textWidth(style, text_) > textW; ++step) {
      style.size *= 0.97;
      style.font.setPointSizeF(style.font.pointSizeF() * 0.97);
    }
  }
  TextLayoutOptions o;
  o.align = Qt::AlignLeading | Qt::AlignVCenter;
  o.wrap = false;
  o.maxLines = 1;
  // A phone number reads left to right in every language, or its plus and digit groups could be
  // reordered. With the direction fixed, the leading side no longer follows the layout, so the
  // next line picks the side next to the glyph by hand.
  o.direction = isPhone_ ? Qt::LeftToRight : layoutDirection();
  if (isPhone_) o.align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  drawText(p, textBox, style, text_, o);
  if (change_) {
    // The dot is 6 wide and sits 4 from the door, which with the 8 on its far side makes up the 18
    // reserved above. QRect::right() is one less than the true edge, hence the extra 1 in
    // right-to-left.
    const double dotX = rtl ? change_->geometry().right() + 1 + 4 : change_->x() - 10;
    TextLayoutOptions d;
    d.align = Qt::AlignCenter;
    d.wrap = false;
    drawText(p, QRectF(dotX, 0, 6, kChipHeight), AppType::style(600, 15, c.faint, 1.2), QStringLiteral("\u00b7"), d);
  }
}

// --- LegalLine ---------------------------------------------------------------------------------------

// One centred paragraph with two underlined links; a link takes the clicking pointer, Tab stops at
// each and Enter opens it.
class LegalLine::Text : public QWidget {
 public:
  explicit Text(LegalLine* owner) : QWidget(owner), owner_(owner) {
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("login-legal"));
    setAccessibleName(plainText());
  }

  // What a screen reader is given. It must be put together from the same pieces as the text in
  // build(), or the spoken and the drawn sentence drift apart.
  [[nodiscard]] QString plainText() const {
    const AppLocalizations& t = uiTexts(this);
    return t.authLegalLead() + QLatin1Char(' ') + t.authTerms() + QLatin1Char(' ') + t.authAnd() + QLatin1Char(' ') +
           t.legalPrivacyLink() + QLatin1Char('.');
  }

  int heightFor(int width) const {
    QTextLayout layout;
    // 36 is the margin of 18 on both sides, so a width of 360 leaves 324 for the text. Painting
    // and hit testing take off the same amount; otherwise the lines would break elsewhere than
    // measured here.
    build(layout, std::max(1, width - 36));
    return int(std::ceil(layout.boundingRect().height()));
  }
  // The line's layout asks these, not the line itself.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return heightFor(width); }
  [[nodiscard]] QSize sizeHint() const override { return {360, heightFor(360)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QTextLayout layout;
    build(layout, std::max(1, width() - 36));
    layout.draw(&p, QPointF(18, 0));
    if (hasFocus()) {
      // The rectangle is in text coordinates, so it is moved by the same 18 that the paragraph is
      // drawn at.
      const QRectF r = linkRect(layout, focusedLink_);
      if (!r.isEmpty()) paintFocusRing(p, this, r.translated(18, 0).adjusted(-5, -3, 5, 3), 7);
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    setCursor(linkAt(e->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // Away from both links linkAt() gives -1, which open() ignores.
    open(linkAt(e->position()));
  }
  bool focusNextPrevChild(bool next) override {
    // Tab walks from the first link to the second before leaving the line.
    if (next && focusedLink_ == 0) {
      focusedLink_ = 1;
      update();
      return true;
    }
    // Shift+Tab walks back the same way. Returning true tells Qt that the move was handled here,
    // so focus stays on this widget; from the outer links the base class moves it on.
    if (!next && focusedLink_ == 1) {
      focusedLink_ = 0;
      update();
      return true;
    }
    return QWidget::focusNextPrevChild(next);
  }
  void focusInEvent(QFocusEvent* e) override {
    // Arriving by Shift+Tab starts at the second link, so going backwards visits both. Every other
    // way in, a click included, starts at the first.
    focusedLink_ = e->reason() == Qt::BacktabFocusReason ? 1 : 0;
    update();
  }
  void focusOutEvent(QFocusEvent*) override { update(); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
      open(focusedLink_);
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  struct Spans {
    int termsStart, termsLength, privacyStart, privacyLength;
  };

  // Measuring, painting and hit testing all come through here, so for one width they agree on
  // every line break. Returns where the two links lie in the text.
  Spans build(QTextLayout& layout, int width) const {
    const AppLocalizations& t = uiTexts(this);
    const QString lead = t.authLegalLead() + QLatin1Char(' ');
    const QString terms = t.authTerms();
    const QString mid = QLatin1Char(' ') + t.authAnd() + QLatin1Char(' ');
    const QString privacy = t.legalPrivacyLink();
    const QString text = lead + terms + mid + privacy + QLatin1Char('.');
    // Offsets come from the lengths of the pieces and not from a search, so a translation that
    // repeats a link's words elsewhere does no harm. With a lead of 10, terms of 5 and a middle of
    // 5 characters, the links start at 10 and 20.
    const Spans spans{int(lead.size()), int(terms.size()), int(lead.size() + terms.size() + mid.size()),
                      int(privacy.size())};
    const TextStyle base = AppType::style(400, 13.5, AppTheme::colors().muted, 1.5);
    layout.setText(text);
    layout.setFont(fontFor(base, text));
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QTextCharFormat link;
    QFont bold = fontFor(base, text);
    bold.setWeight(QFont::DemiBold);
    bold.setUnderline(true);
    link.setFont(bold);
    link.setUnderlineColor(AppTheme::colors().accent);
    link.setForeground(AppTheme::colors().inkText);
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat plain;
    plain.setForeground(base.color);
    formats.append({0, int(text.size()), plain});
    formats.append({spans.termsStart, spans.termsLength, link});
    formats.append({spans.privacyStart, spans.privacyLength, link});
    // Set before the lines are created, because the bolder link font changes word widths and so
    // where lines break.
    layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    const double lineHeight = base.lineHeight();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
      y += lineHeight;
    }
    layout.endLayout();
    return spans;
  }

  // Gives the bounding box of one link, in text coordinates without the 18 margin. It is empty
  // when no line holds any of the link.
  QRectF linkRect(const QTextLayout& layout, int which) const {
    QTextLayout copy;
    const Spans s = build(copy, std::max(1, width() - 36));
    const int start = which == 0 ? s.termsStart : s.privacyStart;
    const int length = which == 0 ? s.termsLength : s.privacyLength;
    QRectF out;
    for (int i = 0; i < copy.lineCount(); ++i) {
      const QTextLine line = copy.lineAt(i);
      // Cuts the link to the part on this line. For a link over characters 10 to 25 and a break at
      // 18, the first line gives 10 to 18 and the second 18 to 25, and the result spans both.
      const int a = std::max(start, line.textStart()), b = std::min(start + length, line.textStart() + line.textLength());
      if (a >= b) continue;
      const double x1 = line.cursorToX(a), x2 = line.cursorToX(b);
      // In right-to-left text the end of the range can lie left of its start, so the left edge is
      // the smaller x and the width is taken without its sign.
      out = out.united(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height()));
    }
    Q_UNUSED(layout);
    return out;
  }

  int linkAt(const QPointF& pos) const {
    QTextLayout layout;
    build(layout, std::max(1, width() - 36));
    // Takes the margin off, since linkRect() answers in text coordinates. Each link gets 2 pixels
    // of slack, and where the two boxes overlap the first link wins.
    const QPointF local = pos - QPointF(18, 0);
    for (int which = 0; which < 2; ++which)
      if (linkRect(layout, which).adjusted(-2, -2, 2, 2).contains(local)) return which;
    return -1;
  }

  void open(int which) {
    if (which == 0) owner_->openTerms();
    if (which == 1) owner_->openPrivacy();
  }

  LegalLine* owner_;
  // 0 is the terms and 1 the privacy link, the same numbering that linkRect(), linkAt() and open()
  // use.
  int focusedLink_ = 0;
};

LegalLine::LegalLine(QWidget* parent) : QWidget(parent), text_(new Text(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The paragraph needs more lines as it gets narrower, so the layouts have to ask for a height
  // per width. Both this widget and the text inside it carry the policy, since each is asked by a
  // different layout.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  text_->setSizePolicy(policy);
}

int LegalLine::heightForWidth(int width) const { return text_->heightFor(width); }

QSize LegalLine::sizeHint() const { return {360, heightForWidth(360)}; }

void LegalLine::openTerms() {
  (void)pushAuthPage(this, new LegalDocScreen(&AppLocalizations::authTerms, QStringLiteral("assets/legal/terms.md")),
                     QStringLiteral("legal-doc"));
}

void LegalLine::openPrivacy() {
  (void)pushAuthPage(this, new LegalDocScreen(&AppLocalizations::legalPrivacyLink, QStringLiteral("assets/legal/privacy.md")),
                     QStringLiteral("legal-doc"));
}

// --- OrLine ------------------------------------------------------------------------------------------

OrLine::OrLine(const QString& text, QWidget* parent) : QWidget(parent), text_(text) { setFixedHeight(20); }

void OrLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  TextStyle style = AppType::style(400, 14, c.muted, 1.2);
  // Keeps 44 free on each side, so even the widest text leaves a gap of 12 and a rule of 32.
  const double room = std::max(0.0, width() - 88.0);
  double w = textWidth(style, text_);
  if (w > room && w > 0) {
    const double scale = room / w;
    style.size *= scale;
    style.font.setPointSizeF(style.font.pointSizeF() * scale);  // theme fonts are sized in points
    w = room;
  }
  const double mid = height() / 2.0;
  // At a width of 300 with text 40 wide, the text starts at 130, the left rule runs from 0 to 118
  // and the right one from 182 to 300.
  const double textLeft = (width() - w) / 2.0;
  p.fillRect(QRectF(0, mid - 0.5, std::max(0.0, textLeft - 12), 1), c.hairline);
  p.fillRect(QRectF(textLeft + w + 12, mid - 0.5, std::max(0.0, width() - textLeft - w - 12), 1), c.hairline);
  TextLayoutOptions o;
  o.align = Qt::AlignCenter;
  o.wrap = false;
  drawText(p, QRectF(textLeft, 0, w, height()), style, text_, o);
}

// --- SocialRow -----------------------------------------------------------------------------------------

namespace {

// Paints the disc and holds its action, but handles no clicks itself: discWithPress() wraps it and
// calls run() on a tap.
class SocialDisc : public QWidget {
 public:
  SocialDisc(bool google, std::function<void()> action, QWidget* parent) : QWidget(parent), google_(google) {
    setFixedSize(58, 58);
    setObjectName(google ? QStringLiteral("login-google") : QStringLiteral("login-apple"));
    setAccessibleName(google ? QStringLiteral("Google") : QStringLiteral("Apple"));
    setAccessibleRole(this, QAccessible::Button);
    enabled_ = bool(action);
    action_ = std::move(action);
  }
  [[nodiscard]] bool active() const { return enabled_; }
  void run() {
    if (action_) action_();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled_) p.setOpacity(0.5);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (google_) {
      p.setPen(QPen(c.hairline, 1));
      p.setBrush(c.surface);
      p.drawEllipse(disc);
      GoogleMark::paint(p, QRectF(disc.center().x() - 11.5, disc.center().y() - 11.5, 23, 23));
    } else {
      // A fixed near-black in place of a theme colour, because the mark on it is always white and
      // needs the contrast in each theme.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x11, 0x11, 0x11));
      p.drawEllipse(disc);
      LumoIcon::paint(p, QRectF(disc.center().x() - 12, disc.center().y() - 12, 24, 24), LumoGlyph::appleMark,
                      Qt::white, 24);
    }
  }

 private:
  bool google_;
  bool enabled_;
  std::function<void()> action_;
};

// The wrapper takes the disc's object name, so a lookup by name can meet either widget. Its radius
// of 29 is half the disc's 58, which makes the press shape a circle.
QWidget* discWithPress(bool google, std::function<void()> action, QWidget* parent) {
  auto* disc = new SocialDisc(google, action, nullptr);
  auto* press = new PressFeedback(disc, PressKind::pill, parent);
  press->setObjectName(disc->objectName());
  press->setBorderRadius(29);
  if (action) press->setOnTap([disc] { disc->run(); });
  press->setEnabled(bool(action));
  return press;
}

}  // namespace

SocialRow::SocialRow(std::function<void()> onApple, std::function<void()> onGoogle, bool enabled, QWidget* parent)
    : QWidget(parent) {
  const SocialDoors doors = socialDoors();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // With neither provider on offer the row shrinks to nothing and gets no discs, so it takes no
  // room in the screen.
  if (!doors.any()) {
    setFixedSize(0, 0);
    return;
  }
  layout->addStretch();
  // A row that is not enabled passes no action on, so the disc stays in place, drawn at half
  // opacity and without a tap handler.
  if (doors.apple) layout->addWidget(discWithPress(false, enabled ? onApple : nullptr, this));
  if (doors.apple && doors.google) layout->addSpacing(18);
  if (doors.google) layout->addWidget(discWithPress(true, enabled ? onGoogle : nullptr, this));
  layout->addStretch();
}

// 134 is two discs of 58 and the space of 18 between them. With one provider the hint stays the
// same and the stretches centre the single disc.
QSize SocialRow::sizeHint() const { return socialDoors().any() ? QSize(134, 58) : QSize(0, 0); }

// --- ProviderMark ------------------------------------------------------------------------------------------

ProviderMark::ProviderMark(bool google, bool onButton, QWidget* parent)
    : QWidget(parent), google_(google), onButton_(onButton) {
  setObjectName(google ? QStringLiteral("provider-mark-google") : QStringLiteral("provider-mark-apple"));
  // Lets the mouse through to the widget underneath, so pressing on the mark counts as pressing
  // what it sits on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QSize s = sizeHint();
  setFixedSize(s);
}

QSize ProviderMark::sizeHint() const {
  if (google_) return {28, 28};
  return onButton_ ? QSize(22, 22) : QSize(32, 32);
}

void ProviderMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  if (google_) {
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(onButton_ ? QPen(Qt::NoPen) : QPen(c.hairline, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    GoogleMark::paint(p, QRectF(disc.center().x() - 8, disc.center().y() - 8, 16, 16));
    return;
  }
  if (onButton_) {
    // In the widget of 22 an icon of 19 is centred across by 1.5, while -0.5 lifts it 2 above the
    // vertical centre. The larger variant below is centred both ways, 6 on each side of 20.
    LumoIcon::paint(p, QRectF(1.5, -0.5, 19, 19), LumoGlyph::appleMark, Qt::white, 19);
  } else {
    LumoIcon::paint(p, QRectF(6, 6, 20, 20), LumoGlyph::appleMark, QColor(0x11, 0x11, 0x11), 20);
  }
}

// --- PasswordEye -----------------------------------------------------------------------------------------

PasswordEye::PasswordEye(bool shown, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), shown_(shown) {
  setObjectName(QStringLiteral("password-eye"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(44, 44);
  setAccessibleName(uiTexts(this).passwordFieldHint());
  // A tap only calls back; shown_ does not change by itself. The owner has to answer with
  // setShown(), or the icon stays as it was.
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

void PasswordEye::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  update();
}

void PasswordEye::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (isDown() || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::hoverTint());
    p.drawEllipse(box.center(), 22, 22);
  }
  // The icon stands for what a tap will do: with the password shown it is the crossed eye, which
  // hides it.
  LumoIcon::paint(p, QRectF(box.center().x() - 10, box.center().y() - 10, 20, 20),
                  shown_ ? LumoGlyph::eyeOff : LumoGlyph::eye, AppTheme::colors().muted, 20);
  // The ring's box of 38 stays 3 pixels inside the widget's 44, clear of the edge where it could
  // be cut off.
  paintFocusRing(p, this, QRectF(box.center().x() - 19, box.center().y() - 19, 38, 38), 19);
}

}  // namespace app
