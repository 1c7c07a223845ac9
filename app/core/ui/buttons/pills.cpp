/*
 * Builds the small rounded controls of the app: buttons, filters, toggles, a date stepper, a
 * floating foot button and the mark on a selected row. Most of them paint a face with a function,
 * wrap it in a PressFeedback that takes the taps, and put that into a layout without margins.
 * Faces that capture their inputs by value stay as they were built, so a new state needs a new
 * widget. The ink pill instead reads its options live and refreshes, the foot pill follows the
 * toasts, and the row mark follows the selection of its detail pane. The widths in the size hints
 * repeat the insets used in painting, so the two must be changed together.
 */
#include "app/core/ui/buttons/pills.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A view drawn by a function, with a fixed natural size.
class Painted : public QWidget {
 public:
  using Paint = std::function<void(QPainter&, const QWidget*)>;
  // Both functions are kept for the widget's life, so what they capture must live as long. The
  // paint function is handed the widget to read its current size and layout direction.
  Painted(Paint paint, std::function<QSize()> hint) : paint_(std::move(paint)), hint_(std::move(hint)) {}
  [[nodiscard]] QSize sizeHint() const override { return hint_(); }
  // The least width is 40 or the natural width if that is smaller, so a tight layout may squeeze
  // the face sideways, while its height is never given up.
  [[nodiscard]] QSize minimumSizeHint() const override { return {std::min(hint_().width(), 40), hint_().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, this);
  }

 private:
  Paint paint_;
  std::function<QSize()> hint_;
};

// A glyph and a label in one row, scaled down as a whole when the room is too narrow, centred in `box`.
void paintGlyphLabel(QPainter& p, const QRectF& box, std::optional<LumoGlyph> glyph, double glyphSize, QColor glyphColor,
                     double gap, const TextStyle& style, const QString& label, Qt::LayoutDirection dir,
                     Qt::Alignment align = Qt::AlignCenter) {
  // Measures glyph, gap and label at full size, then draws them in a painter moved to the row's
  // left end and scaled there. A row of 125 in a box of 100 is drawn at 0.8, and there is no
  // smallest size, so a very narrow box gives very small text.
  const double labelW = textWidth(style, label);
  const double natural = (glyph ? glyphSize + gap : 0) + labelW;
  const double scale = natural > box.width() && natural > 0 ? box.width() / natural : 1.0;
  p.save();
  double left = box.left();
  // The painter is not scaled yet, so the row's width on screen is natural times scale. After the
  // scale call below, positions are in unscaled units.
  if (align & Qt::AlignHCenter) left = box.center().x() - natural * scale / 2;
  else if ((align & Qt::AlignTrailing) != (dir == Qt::RightToLeft)) left = box.right() - natural * scale;
  p.translate(left, box.center().y());
  p.scale(scale, scale);
  const bool rtl = dir == Qt::RightToLeft;
  // Right to left, x starts at the row's right end and moves left. With a glyph of 17, a gap of 8
  // and a label of 75, the row is 100 wide: the glyph lands at 83, x drops to 75 and the label
  // starts at 0.
  double x = rtl ? natural : 0;
  if (glyph) {
    const double gx = rtl ? x - glyphSize : x;
    LumoIcon::paint(p, QRectF(gx, -glyphSize / 2, glyphSize, glyphSize), *glyph, glyphColor, glyphSize, {}, dir);
    x = rtl ? x - glyphSize - gap : x + glyphSize + gap;
  }
  const double tx = rtl ? x - labelW : x;
  // The position already allows for the direction, so the alignment is absolute and must not be
  // mirrored again. The box is 2 wider than the measured text to leave it some slack.
  drawText(p, QRectF(tx, -style.lineHeight() / 2, labelW + 2, style.lineHeight()), style, label,
           {.align = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, .wrap = false});
  p.restore();
}

// Installs the layout on the widget as well as returning it. A Qt widget holds one layout, so call
// this once for each widget and change the returned row if it needs margins.
QHBoxLayout* bare(QWidget* w) {
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

// The radius is meant to be the face's own corner radius, so that the press shape matches what is
// painted. An empty tap is not set at all; InkPillButton passes none and sets it later in
// refresh().
PressFeedback* pillPress(QWidget* face, std::function<void()> onTap, double radius) {
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setPressedScale(0.97);
  press->setPressedOpacity(0.85);
  press->setSoften(true);
  press->setBorderRadius(radius);
  if (onTap) press->setOnTap(std::move(onTap));
  return press;
}

// These are functions, so a face that calls them while painting gets the theme's colours of that
// moment.
QColor paleWarmGrey() { return AppTheme::colors().strongHairline; }
QColor paleGold() { return AppTheme::alpha(AppTheme::colors().gold, 0.28); }
QColor darkBrown() { return QColor(92, 64, 26); }

}  // namespace

// Sizes step up above a height of 40, and the last one again from 56. A height of 40 gives 14, 15,
// 6 and 14, a height of 48 gives 16, 17, 9 and 16, and a height of 56 gives 16, 17, 9 and 17.
InkPillSizes inkPillSizes(double height) {
  const bool tall = height > 40;
  return {tall ? 16.0 : 14.0, tall ? 17.0 : 15.0, tall ? 9.0 : 6.0, height >= 56 ? 17.0 : (tall ? 16.0 : 14.0)};
}

// Holds no state of its own: size and paint both read the owner's options, so after a change the
// owner only has to ask for a new layout or a repaint.
class InkPillButton::Face : public QWidget {
 public:
  explicit Face(InkPillButton* owner) : QWidget(owner), owner_(owner) {}
  [[nodiscard]] QSize sizeHint() const override {
    const auto s = inkPillSizes(owner_->o_.height);
    // Busy is not looked at here, so the width the pill asks for stays the same when the waiting
    // view takes the label's place.
    const double w = 2 * s.inset + s.glyph + s.gap + textWidth(AppType::style(600, s.label), owner_->o_.label);
    return {int(std::ceil(w)), int(owner_->o_.height)};
  }
  // At its narrowest the pill is as wide as it is high, a circle, and the label is scaled down to
  // what is left.
  [[nodiscard]] QSize minimumSizeHint() const override { return {int(owner_->o_.height), int(owner_->o_.height)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const InkPillButton::Options& o = owner_->o_;
    // Set before anything is drawn, so the fill, the border and the label fade alike.
    p.setOpacity(owner_->dimOpacity());
    const QRectF box(rect());
    const double r = box.height() / 2;
    fillRounded(p, box, r, owner_->fillColor());
    if (o.light) {
      const AppColorRoles& c = AppTheme::colors();
      const QColor border = o.danger ? AppTheme::alpha(c.danger, 0.35)
                                     : (o.tone ? AppTheme::alpha(*o.tone, 0.45) : paleWarmGrey());
      // The line is 1 wide and drawn around its path, so the path is half a unit further in and
      // its radius half a unit smaller to run parallel to the fill's edge.
      strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, border, 1);
    }
    // The waiting view is a child in this face's layout. Painting the label as well would put two
    // texts on top of each other.
    if (o.busy) return;
    const auto s = inkPillSizes(o.height);
    paintGlyphLabel(p, box.adjusted(s.inset, 0, -s.inset, 0), o.glyph, s.glyph, owner_->glyphColor(), s.gap,
                    AppType::style(600, s.label, owner_->labelColor()), o.label, layoutDirection());
  }

 private:
  InkPillButton* owner_;
};

InkPillButton::InkPillButton(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  face_ = new Face(this);
  face_->setFixedHeight(int(o_.height));
  // The press starts without a tap; refresh() at the end of the constructor decides whether it
  // gets one.
  press_ = pillPress(face_, {}, o_.height / 2);
  press_->setObjectName(QStringLiteral("ink-pill-press"));
  setAccessibleRole(press_, QAccessible::Button);
  press_->setAccessibleName(o_.label);
  bare(this)->addWidget(press_);
  // The face's layout stays empty until refresh() puts the waiting view into it.
  auto* busyRow = bare(face_);
  busyRow->setContentsMargins(12, 0, 12, 0);
  // Must be set before refresh(), which tests this pointer to decide whether a waiting view has to
  // be built.
  busy_ = nullptr;
  refresh();
}

double InkPillButton::widthOf(const QWidget* place, const QString& label) { return InkPillMetrics::widthOf(place, label); }

// A disabled ink pill wears the sheet buttons' pale look, so that it never reads as ready.
bool InkPillButton::paleOff() const { return !o_.light && !enabledButton() && !o_.busy; }

// The order decides: the pale disabled look wins over everything, an ink pill is cream whatever
// its tone, and on a light pill danger wins over a tone.
QColor InkPillButton::labelColor() const {
  const AppColorRoles& c = AppTheme::colors();
  if (paleOff()) return c.disabledText;
  if (!o_.light) return c.cream;
  if (o_.danger) return c.danger;
  return o_.tone.value_or(c.inkText);
}

// A glyph colour chosen by the caller gives way to the disabled look, so a pill that is off has no
// bright part left.
QColor InkPillButton::glyphColor() const {
  if (paleOff()) return AppTheme::colors().disabledText;
  if (o_.glyphColor) return *o_.glyphColor;
  return o_.light ? labelColor() : AppTheme::colors().gold;
}

QColor InkPillButton::fillColor() const {
  if (o_.light) return AppTheme::colors().surface;
  return paleOff() ? AppTheme::colors().disabledFill : AppTheme::colors().ink;
}

// Light pills show that they are off by fading to half, ink pills by paleOff(). Both test
// o_.light, so a pill never gets the two together, and a busy pill gets neither.
double InkPillButton::dimOpacity() const { return o_.light && !enabledButton() && !o_.busy ? 0.5 : 1.0; }

void InkPillButton::setBusy(bool busy) {
  o_.busy = busy;
  refresh();
}

// The colours depend on enabledButton() too, so the change goes through refresh(), which repaints,
// and is not just passed to the press.
void InkPillButton::setOnTap(std::function<void()> onTap) {
  o_.onTap = std::move(onTap);
  refresh();
}

// The button's own size hint is the face's, so both have to tell their layouts that the width may
// have changed; the repaint alone would squeeze a longer label into the old width.
void InkPillButton::setLabel(const QString& label) {
  if (label == o_.label) return;
  o_.label = label;
  press_->setAccessibleName(label);
  face_->updateGeometry();
  updateGeometry();
  face_->update();
}

// Can be called at any time and repeatedly: the tap is set anew each time, while the waiting view
// is built or deleted only when it does not match the busy flag.
void InkPillButton::refresh() {
  press_->setOnTap(enabledButton() ? o_.onTap : std::function<void()>());
  if (o_.busy && !busy_) {
    const auto s = inkPillSizes(o_.height);
    PatientBusyOptions bo;
    bo.verb = o_.busyVerb;
    bo.spinnerSize = 18;
    // The busy flag is already set here, so paleOff() is false and the words get the colour of a
    // ready pill. The colour is taken once, when the view is built.
    bo.color = labelColor();
    if (o_.danger) bo.accent = AppTheme::colors().danger;
    bo.maxTextWidth = 180;
    (void)s;
    busy_ = new PatientBusy(bo);
    // The cast holds because the constructor gave the face its row through bare().
    static_cast<QHBoxLayout*>(face_->layout())->addWidget(busy_, 1, Qt::AlignCenter);
  } else if (!o_.busy && busy_) {
    // Deleting a widget also takes it out of its layout, so the row is empty again for the next
    // wait.
    delete busy_;
    busy_ = nullptr;
  }
  face_->update();
}

QSize InkPillButton::sizeHint() const { return face_->sizeHint(); }

// Nothing is drawn here because the face paints the whole pill.
void InkPillButton::paintEvent(QPaintEvent*) {}

ActionPill::ActionPill(const QString& label, std::function<void()> onTap, LumoGlyph glyph, bool light, QWidget* parent)
    : QWidget(parent) {
  // In the width hint, 32 is the two insets of 16 and 25 is the glyph of 17 with its gap of 8. The
  // radius of 22 is half the height of 44, which gives fully round ends.
  auto* face = new Painted(
      [label, glyph, light](QPainter& p, const QWidget* w) {
        const AppColorRoles& c = AppTheme::colors();
        const QRectF box(w->rect());
        fillRounded(p, box, 22, light ? c.surface : c.ink);
        if (light) strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 21.5, c.hairline, 1);
        paintGlyphLabel(p, box.adjusted(16, 0, -16, 0), glyph, 17, light ? c.inkText : c.gold, 8,
                        AppType::style(600, 15, light ? c.inkText : c.onInk), label, w->layoutDirection());
      },
      [label] { return QSize(int(32 + 25 + textWidth(AppType::style(600, 15), label)), 44); });
  face->setFixedHeight(44);
  auto* press = pillPress(face, std::move(onTap), 22);
  setAccessibleRole(press, QAccessible::Button);
  press->setAccessibleName(label);
  bare(this)->addWidget(press);
}

TextButton::TextButton(const QString& label, std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
  // There is no fill or border, only the words. Without a glyph the row is just the label, and the
  // 20 in the hint is the two insets of 10.
  auto* face = new Painted(
      [label](QPainter& p, const QWidget* w) {
        paintGlyphLabel(p, QRectF(w->rect()).adjusted(10, 0, -10, 0), std::nullopt, 0, {}, 0,
                        AppType::style(600, 14.5, AppTheme::colors().deepBrass), label, w->layoutDirection());
      },
      [label] { return QSize(int(std::ceil(20 + textWidth(AppType::style(600, 14.5), label))), 40); });
  face->setFixedHeight(40);
  auto* press = pillPress(face, std::move(onTap), 20);
  setAccessibleRole(press, QAccessible::Button);
  press->setAccessibleName(label);
  bare(this)->addWidget(press);
}

ActionBox::ActionBox(LumoGlyph glyph, UiWords label, std::function<void()> onTap, bool dark,
                     std::optional<int> count, QWidget* parent)
    : QWidget(parent), count_(count) {
  auto* face = new Painted(
      [glyph, dark, count](QPainter& p, const QWidget* w) {
        const AppColorRoles& c = AppTheme::colors();
        const QRectF box(0, 0, 44, 44);
        fillRounded(p, box, 14, dark ? c.ink : c.surface);
        if (!dark) strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, c.hairline, 1);
        LumoIcon::paint(p, QRectF(12, 12, 20, 20), glyph, dark ? c.gold : c.inkText, 20, {}, w->layoutDirection());
        // A count of zero or below draws no badge, the same as no count.
        if (count && *count >= 1) {
          const QString n = QString::number(*count);
          const TextStyle s = AppType::style(700, 11, c.onInk, 1.0, 0);
          // The badge is as wide as it is high for a short number and grows for a long one: text 7
          // wide stays at 18, while text 20 wide gives 30.
          const double bw = std::max(18.0, textWidth(s, n) + 10);
          const QRectF badge(44 - bw + 4, -4, bw, 18);
          fillRounded(p, badge, 9, c.danger);
          drawText(p, badge, s, n, {.align = Qt::AlignCenter, .wrap = false});
        }
      },
      [] { return QSize(48, 48); });
  face->setFixedSize(48, 48);
  face->setContentsMargins(0, 4, 4, 0);
  auto* press = pillPress(face, std::move(onTap), 14);
  setAccessibleRole(press, QAccessible::Button);
  nameWith(press, std::move(label), true);
  bare(this)->addWidget(press);
}

AppPill::AppPill(const QString& label, QColor color, std::optional<QColor> background, QIcon icon, bool dense,
                 QWidget* parent)
    : QWidget(parent), label_(label), color_(color), background_(background), icon_(std::move(icon)), dense_(dense) {
  // A label rather than a button: it has no press, and assistive tools are told that it is plain
  // text.
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(label);
  // The natural width is the most it takes, so a layout may narrow it but does not stretch it.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize AppPill::sizeHint() const {
  const QSizeF inset = dense_ ? QSizeF(8, 2) : QSizeF(10, 4);
  const TextStyle s = AppType::style(600, 12, color_, 1.2, 0.3);
  // The 18 is the icon's 14 and a gap of 4, the same step by which paintEvent() moves the text
  // aside.
  const double w = 2 * inset.width() + (icon_.isNull() ? 0 : 18) + textWidth(s, label_);
  return {int(std::ceil(w)), int(std::ceil(2 * inset.height() + s.lineHeight()))};
}

// Only the side insets and the icon are held back, so the text can lose all of its width in a
// crowded row.
QSize AppPill::minimumSizeHint() const { return {int(dense_ ? 16 : 20) + (icon_.isNull() ? 0 : 18), sizeHint().height()}; }

void AppPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  // Without a background of its own the pill takes a tenth-strength tint of its text colour.
  fillRounded(p, box, box.height() / 2, background_.value_or(AppTheme::alpha(color_, 0.10)));
  const double ix = dense_ ? 8 : 10;
  QRectF inner = box.adjusted(ix, 0, -ix, 0);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (!icon_.isNull()) {
    const QRectF ir(rtl ? inner.right() - 14 : inner.left(), box.center().y() - 7, 14, 14);
    icon_.paint(&p, ir.toRect());
    // The room for icon and gap comes off the side where the icon stands: the right one in
    // right-to-left layouts, otherwise the left.
    inner = rtl ? inner.adjusted(0, 0, -18, 0) : inner.adjusted(18, 0, 0, 0);
  }
  drawText(p, inner, AppType::style(600, 12, color_, 1.2, 0.3), label_,
           {.align = Qt::AlignVCenter | Qt::AlignLeading, .maxLines = 1, .wrap = false});
}

FilterPill::FilterPill(Options o, QWidget* parent) : QWidget(parent) {
  const double h = o.large ? 38 : 34;
  // The label and count joined by a space serve as the spoken name and as the text that
  // shownText() returns. Painting draws the two apart, since they differ in style.
  const QString text = o.count ? o.label + QLatin1Char(' ') + QString::number(*o.count) : o.label;
  setProperty("shownText", text);
  // The styles are functions so that measuring and painting use the same ones, each time with the
  // theme's current colours.
  auto labelStyle = [o] {
    const AppColorRoles& c = AppTheme::colors();
    return AppType::style(o.large || o.selected ? 600 : 500, o.large ? 14.5 : 14, o.selected ? c.cream : c.inkText);
  };
  auto countStyle = [] { return AppType::style(600, 12.5, AppTheme::colors().accent); };
  // The count is measured with its leading space, as in the painting below; the 32 is the two
  // insets of 16.
  auto naturalW = [o, labelStyle, countStyle] {
    return 32 + textWidth(labelStyle(), o.label) + (o.count ? textWidth(countStyle(), QLatin1Char(' ') + QString::number(*o.count)) : 0);
  };
  auto* face = new Painted(
      [o, h, labelStyle, countStyle, naturalW](QPainter& p, const QWidget* w) {
        const AppColorRoles& c = AppTheme::colors();
        const QRectF box(w->rect());
        fillRounded(p, box, h / 2, o.selected ? c.ink : c.surface);
        if (!o.selected) strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), h / 2 - 0.5, c.hairline, 1);
        const QRectF inner = box.adjusted(16, 0, -16, 0);
        const double natural = naturalW() - 32;
        // Only a pill made to fit shrinks its text: 100 of text in 80 of room is drawn at 0.8. The
        // others have a fixed width policy and are meant to get their natural width.
        const double scale = o.fit && natural > inner.width() ? inner.width() / natural : 1.0;
        p.save();
        const bool rtl = w->layoutDirection() == Qt::RightToLeft;
        p.translate(inner.center().x() - natural * scale / 2, inner.center().y());
        p.scale(scale, scale);
        // The count's box holds its leading space; the digits sit at the box's far side from the
        // label, so the space stays between them in either direction.
        const QString number = o.count ? QString::number(*o.count) : QString();
        const double lw = textWidth(labelStyle(), o.label),
                     cw = number.isEmpty() ? 0 : textWidth(countStyle(), QLatin1Char(' ') + number);
        // With a label 60 wide and a count box of 20, left to right puts the label at 0 and the
        // count at 60. Right to left puts the count at 0 and the label at 20.
        const double lx = rtl ? cw : 0, cx = rtl ? 0 : lw;
        drawText(p, QRectF(lx, -h / 2, lw + 1, h), labelStyle(), o.label, {.align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, .wrap = false});
        if (!number.isEmpty())
          drawText(p, QRectF(cx, -h / 2, cw, h), countStyle(), number,
                   {.align = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight),
                    .wrap = false,
                    .direction = Qt::LeftToRight});
        p.restore();
      },
      [naturalW, h] { return QSize(int(std::ceil(naturalW())), int(h)); });
  face->setFixedHeight(int(h));
  // The face and the pill around it have to agree: a fitting pill may stretch with its row, while
  // any other stays at its natural width, which is why the outer policy is fixed below.
  face->setSizePolicy(o.fit ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* press = pillPress(face, o.onTap, h / 2);
  setAccessibleRole(press, QAccessible::Button);
  press->setAccessibleName(text);
  setAccessibleSelected(press, o.selected);
  bare(this)->addWidget(press);
  if (!o.fit) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FilterPill::shownText() const { return property("shownText").toString(); }

// The width hint adds the insets of 12 and 14, then the glyph of 16 with its gap of 6. Being on
// shows in the gold fill, the stronger border and the brown text.
QWidget* TogglePill::face(LumoGlyph glyph, const QString& label, bool on) {
  auto* face = new Painted(
      [glyph, label, on](QPainter& p, const QWidget* w) {
        const AppColorRoles& c = AppTheme::colors();
        const QRectF box(w->rect());
        fillRounded(p, box, 18, on ? paleGold() : c.surface);
        strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 17.5, on ? AppTheme::alpha(c.accent, 0.45) : paleWarmGrey(), 1);
        paintGlyphLabel(p, box.adjusted(12, 0, -14, 0), glyph, 16, c.accent, 6,
                        AppType::style(600, 14, on ? darkBrown() : c.inkText), label, w->layoutDirection());
      },
      [label] { return QSize(int(26 + 22 + textWidth(AppType::style(600, 14), label)), 36); });
  face->setFixedHeight(36);
  return face;
}

TogglePill::TogglePill(LumoGlyph glyph, const QString& label, bool on, std::function<void(bool)> onChanged,
                       UiWords tooltip, const QString& key, QWidget* parent)
    : QWidget(parent) {
  // A tap reports the opposite of the state the pill was built with and does not change the pill.
  // Built as off, it reports true on each tap until the caller replaces it with one that is on.
  auto* press = pillPress(face(glyph, label, on), [on, onChanged = std::move(onChanged)] {
    AppHaptics::tick();
    if (onChanged) onChanged(!on);
  }, 18);
  if (!key.isEmpty()) press->setObjectName(key);
  setAccessibleRole(press, QAccessible::CheckBox);
  setAccessibleChecked(press, on);
  press->setAccessibleName(label);
  if (tooltip) tipWith(press, std::move(tooltip));
  bare(this)->addWidget(press);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SelectAllPill::SelectAllPill(std::function<void()> onTap, bool allSelected, const QString& key, QWidget* parent)
    : QWidget(parent) {
  // The words are looked up once, here, and the face keeps its own copy. Both the text and the
  // glyph name what a tap will do, not the present state.
  const AppLocalizations& t = uiTexts(this);
  const QString text = allSelected ? t.commonClear() : t.commonSelectAll();
  const LumoGlyph glyph = allSelected ? LumoGlyph::close : LumoGlyph::tick;
  auto* face = new Painted(
      [text, glyph](QPainter& p, const QWidget* w) {
        const AppColorRoles& c = AppTheme::colors();
        const QRectF box(w->rect());
        fillRounded(p, box, box.height() / 2, c.surface);
        strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2 - 0.5, paleWarmGrey(), 1);
        // Given more width than it needs, this row keeps to the leading edge instead of the
        // centre, so it lines up with the start of the content.
        paintGlyphLabel(p, box.adjusted(12, 0, -12, 0), glyph, 15, c.accent, 6, AppType::style(600, 13.5, c.accent),
                        text, w->layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter);
      },
      [text] { return QSize(int(24 + 21 + textWidth(AppType::style(600, 13.5), text)), 34); });
  face->setFixedHeight(34);
  auto* press = pillPress(face, std::move(onTap), 17);
  if (!key.isEmpty()) press->setObjectName(key);
  setAccessibleRole(press, QAccessible::Button);
  press->setAccessibleName(text);
  bare(this)->addWidget(press);
}

FootPill::FootPill(const QString& label, std::function<void()> onTap, LumoGlyph glyph, const QString& key,
                   std::optional<bool> centred, QWidget* parent)
    : QWidget(parent), centred_(centred), hasTap_(bool(onTap)) {
  // Whether there is a tap was noted in the initialiser list, since the function itself is moved
  // away further down.
  const bool active = hasTap_;
  auto* face = new Painted(
      [label, glyph, active, this](QPainter& p, const QWidget* w) {
        // Read at each paint, so every step of the fade shows on the face.
        p.setOpacity(opacity_);
        const AppColorRoles& c = AppTheme::colors();
        // The pill is smaller than its widget: 2 off the top and 12 off the bottom leave 50 of the
        // 64, so the radius of 25 gives round ends.
        const QRectF box = QRectF(w->rect()).adjusted(8, 2, -8, -12);
        fillRounded(p, box, 25, active ? c.ink : c.darkGrey);
        paintGlyphLabel(p, box.adjusted(18, 0, -20, 0), glyph, 18, c.gold, 8, AppType::style(600, 16, c.cream), label,
                        w->layoutDirection());
      },
      [label] { return QSize(int(16 + 38 + 26 + textWidth(AppType::style(600, 16), label)), 64); });
  face->setFixedHeight(64);
  pill_ = face;
  // The shadow reaches far past the face; painted inside it, it would show as a square box.
  const Shadows lift{{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.18), {0, 6}, 16, 0}};
  // The shadow is painted by another widget, so it has to repeat the face's insets and opacity. If
  // they differ, it slips out from under the pill or stays behind when the pill fades.
  shadow_ = ShadowUnderlay::cast(face, ShadowUnderlay::reachOf(lift), [this, face, lift](QPainter& p, const QRectF& box) {
    p.setOpacity(opacity_);
    paintShadows(p, box.adjusted(8, 2, -8, -12), 25, softShadow(face, lift));
  });
  press_ = pillPress(face, std::move(onTap), 25);
  if (!key.isEmpty()) press_->setObjectName(key);
  // A toast stands above the pill, not over it.
  ToastHost::standAbove(press_);
  setAccessibleRole(press_, QAccessible::Button);
  press_->setAccessibleName(label);
  auto* strip = new QWidget;
  auto* row = bare(strip);
  row->addWidget(press_);
  auto* page = new PageWidth(strip, std::nullopt, true);
  page->setObjectName(QStringLiteral("foot-pill-fade"));
  // Kept so that paintEvent() can find where the page column lies and draw the band only that
  // wide.
  column_ = strip;
  bare(this)->addWidget(page);
  fade_ = new QVariantAnimation(this);
  fade_->setEasingCurve(Curves::easeOut());
  // Three widgets paint with this opacity: this one the band, the face the pill and the underlay
  // the shadow. Each needs its own repaint, or the parts would fade out of step.
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
    pill_->update();
    if (shadow_) shadow_->update();
  });
  connect(&AppFeedback::showing(), &ToastShowing::changed, this, &FootPill::toastShowing);
  // Built while a toast is up, the pill starts out invisible. With the opacity at 0 first, the
  // fade runs from 0 to 0 and the pill does not flash up. This has to come after fade_ is created.
  if (AppFeedback::showing().value()) {
    opacity_ = 0;
    toastShowing(true);
  }
}

// Asks the toast state itself and not the opacity, so the answer changes at once and does not wait
// for the fade.
bool FootPill::takesTaps() const { return hasTap_ && !AppFeedback::showing().value(); }

void FootPill::toastShowing(bool showing) {
  // Taps stop as soon as the toast shows, not when the fade ends. Being transparent lets the mouse
  // reach what lies below; being disabled also keeps the keyboard out.
  press_->setAttribute(Qt::WA_TransparentForMouseEvents, showing);
  press_->setEnabled(!showing);
  fade_->stop();
  // Starts from the opacity reached so far, so a toast that closes early turns the fade around
  // without a jump: stopped at 0.4, it runs from 0.4 back to 1.
  fade_->setStartValue(opacity_);
  fade_->setEndValue(showing ? 0.0 : 1.0);
  fade_->setDuration(PobiMotion::of(this).quick);
  fade_->start();
}

// Lays the pill across the bottom of its parent by hand, outside any layout. It does nothing
// without a parent, and it places the pill for the parent's present size only, so it must be
// called again when that changes.
void FootPill::pinToFoot() {
  QWidget* host = parentWidget();
  if (!host) return;
  const int reserve = int(std::ceil(FootReserve::of(host)));
  // The margins come first because the height asked for on the next line includes them. The bottom
  // one also holds the foot reserve, rounded up to whole pixels.
  layout()->setContentsMargins(0, kFadeAbove, 0, kGapBelow + reserve);
  const int h = sizeHint().height();
  setGeometry(0, host->height() - h, host->width(), h);
  raise();
  // Toasts stand above this pill, so they are placed again once it has its new position.
  if (ToastHost* toasts = ToastHost::of(this, false)) toasts->place();
}

void FootPill::paintEvent(QPaintEvent*) {
  if (opacity_ <= 0) return;
  // The band under the pill: rows scrolled under it fade out instead of showing around the pill.
  QPainter p(this);
  p.setOpacity(opacity_);
  // The column sits several widgets deep, so its corner is mapped into this widget's coordinates
  // before the band is drawn.
  const QRect column(column_->mapTo(this, QPoint(0, 0)), column_->size());
  const QColor page = AppTheme::colors().page;
  // Over the first kFadeAbove pixels the page colour goes from clear to solid, and the second
  // rectangle carries it on solid to the bottom edge.
  QLinearGradient g(0, 0, 0, kFadeAbove);
  g.setColorAt(0, AppTheme::alpha(page, 0));
  g.setColorAt(1, page);
  p.fillRect(QRect(column.left(), 0, column.width(), kFadeAbove), g);
  p.fillRect(QRect(column.left(), kFadeAbove, column.width(), height() - kFadeAbove), page);
}

void FootPill::resizeEvent(QResizeEvent*) {
  // A choice made by the caller wins; without one the pill is centred on the desktop and stands at
  // the trailing side elsewhere. It is settled again at each resize.
  const bool centred = centred_.value_or(pobi::Desktop::of(this));
  // The press sits in the strip, whose layout came from bare(), so the cast holds.
  auto* row = static_cast<QHBoxLayout*>(press_->parentWidget()->layout());
  row->setAlignment(press_, centred ? Qt::AlignHCenter : Qt::AlignTrailing);
  // The side margins of 14 keep a trailing pill off the edge; a centred one has none, so they
  // cannot narrow its room.
  row->setContentsMargins(centred ? 0 : 14, 0, centred ? 0 : 14, 0);
}

DatePill::DatePill(QDate day, std::function<void()> onPrevious, std::function<void()> onNext,
                   std::function<void()> onPick, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  dayText_ = formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
  auto* row = bare(this);
  row->setContentsMargins(4, 2, 4, 2);
  // Both arrows share this builder, a fixed 40 by 40 touch area around an icon of 18. The tip is
  // also the spoken name, because the icon has no words.
  auto arrow = [](LumoGlyph g, const QString& tip, std::function<void()> fn) {
    auto* icon = new LumoIcon(g, 18, AppTheme::colors().inkText);
    icon->setLayoutDirection(Qt::LeftToRight);  // the arrows keep their look in every language
    auto* holder = new QWidget;
    holder->setFixedSize(40, 40);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(icon, 0, Qt::AlignCenter);
    auto* press = pillPress(holder, std::move(fn), 20);
    press->setToolTip(tip);
    press->setAccessibleName(tip);
    setAccessibleRole(press, QAccessible::Button);
    return press;
  };
  row->addWidget(arrow(LumoGlyph::chevronBack, t.dayPrevious(), std::move(onPrevious)));
  // A local copy lets the face keep the text itself instead of a pointer to this widget.
  const QString text = dayText_;
  // The insets of 12, the glyph of 16 and the gap of 7 make 35. The hint asks for 40, so at its
  // natural width the date is not scaled down.
  auto* date = new Painted(
      [text](QPainter& p, const QWidget* w) {
        const AppColorRoles& c = AppTheme::colors();
        paintGlyphLabel(p, QRectF(w->rect()).adjusted(6, 0, -6, 0), LumoGlyph::calendar, 16, c.muted, 7,
                        AppType::style(600, 15), text, w->layoutDirection());
      },
      [text] { return QSize(int(40 + textWidth(AppType::style(600, 15), text)), 40); });
  date->setFixedHeight(40);
  auto* datePress = new PressFeedback(date, PressKind::row);
  datePress->setBorderRadius(12);
  datePress->setObjectName(QStringLiteral("date-pill-day"));
  // Without a pick action the date gets no tap, though it still has its press wrapper and spoken
  // name.
  if (onPick) datePress->setOnTap(std::move(onPick));
  datePress->setAccessibleName(text);
  // The stretch gives the date all the width left between the two fixed arrows.
  row->addWidget(datePress, 1);
  row->addWidget(arrow(LumoGlyph::chevronNext, t.dayNext(), std::move(onNext)));
}

void DatePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 16, AppTheme::colors().surface);
  strokeRounded(p, box, 16, AppTheme::colors().hairline, 1);
}

namespace {

class MarkBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::colors().accent); }
};

}  // namespace

// Adding the child to the layout makes this widget its parent and owner. The bar is created after
// it and stays hidden until the row is selected.
SelectedRowMark::SelectedRowMark(QString rowId, QWidget* child, bool card, double radius, QWidget* parent)
    : QWidget(parent), rowId_(std::move(rowId)), child_(child), card_(card), radius_(radius) {
  bare(this)->addWidget(child_);
  bar_ = new MarkBar(this);
  bar_->setObjectName(QStringLiteral("selected-row-") + rowId_);
  // The bar lies over the row's edge, so it must let taps through to the child.
  bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bar_->hide();
}

// A row is often built before it is put into its page, when no pane can be found yet. So the
// search runs on each change of parent and each show until it succeeds.
bool SelectedRowMark::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) attach();
  return QWidget::event(e);
}

void SelectedRowMark::attach() {
  if (attached_) return;
  DetailPane* pane = DetailPane::maybeOf(this);
  // Leaving here keeps attached_ false, so a later event tries again. A row in a deeper pane is
  // never marked.
  if (!pane || pane->deeper() || !pane->host()) return;
  attached_ = true;
  DetailHost* host = pane->host();
  // With this widget as the context, Qt drops the connection when the row is destroyed. An invalid
  // key stands for no selection, so it clears the mark.
  link_ = connect(host, &DetailHost::selectionChanged, this,
                  [this](const QVariant& key) { setMarked(key.isValid() && key.toString() == rowId_); });
  // The signal reports later changes only, so a row shown after the selection was made has to read
  // the present one itself.
  const QVariant now = host->selection();
  setMarked(now.isValid() && now.toString() == rowId_);
}

void SelectedRowMark::setMarked(bool on) {
  if (on == marked_) return;
  marked_ = on;
  bar_->setVisible(on);
  // The child may have come to lie above the bar since, so the bar is brought to the front. The
  // update is for the card, which paintEvent() draws only while marked.
  bar_->raise();
  update();
}

void SelectedRowMark::resizeEvent(QResizeEvent*) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The bar is 3 wide at the leading edge: in a row 300 wide it starts at 0, or at 297 right to
  // left.
  bar_->setGeometry(rtl ? width() - 3 : 0, 0, 3, height());
}

void SelectedRowMark::paintEvent(QPaintEvent*) {
  // A row that is not a card shows its selection by the bar alone. For a card, the surface and
  // outline are painted behind the child, so they show only where the child leaves them uncovered.
  if (!marked_ || !card_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, radius_, AppTheme::colors().surface);
  strokeRounded(p, box, radius_, AppTheme::colors().hairline, 1);
}

}  // namespace app
