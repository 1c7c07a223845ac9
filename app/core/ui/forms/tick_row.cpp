/*
 * Draws on/off marks whose look follows one eased number, and builds a tappable row and a password
 * checklist on that idea. A TickAmount belongs to the widget that paints it: set() flips its
 * target at once, the animation then moves the value and asks for repaints, and paintEvent turns
 * the value into colours and opacity. A tap on a row only goes out through the callback; the mark
 * moves when the owner answers with setTicked(). The checklist works out both rules again whenever
 * either text controller reports a change.
 */
#include "app/core/ui/forms/tick_row.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// A pale warm grey for unticked marks.
QColor offBorder() { return AppTheme::colors().strongHairline; }

// One rule of the password checklist.
class Rule : public QWidget {
 public:
  Rule(const QString& key, QString text, QWidget* parent = nullptr)
      : QWidget(parent), amount_(new TickAmount(false, this)), text_(std::move(text)) {
    setObjectName(key);
    setMinimumHeight(28);
    setAccessibleRole(this, QAccessible::CheckBox);
    setAccessibleName(text_);
  }
  void setMet(bool met) {
    // on() is the target, not the value drawn, so keystrokes that leave the result as it was
    // neither restart the animation nor touch the accessibility state.
    if (met == amount_->on()) return;
    amount_->set(met);
    setAccessibleChecked(this, met);
    setProperty("met", met);
  }
  [[nodiscard]] QSize sizeHint() const override {
    // 32 is the mark's 22 plus a gap of 10, the offset paintEvent gives the text. The font must
    // stay the one drawn there, since the text does not wrap.
    return {int(32 + textWidth(AppType::style(400, 15), text_)), 28};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double t = amount_->value();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF mark(rtl ? width() - 22 : 0, (height() - 22) / 2.0, 22, 22);
    // Disc and ring cross-fade: at t 0.25 the disc and its tick have a quarter of their opacity
    // and the ring three quarters. At either end only one of the two is drawn.
    if (t > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::alpha(c.ink, t));
      p.drawEllipse(mark);
      LumoIcon::paint(p, mark.adjusted(4, 4, -4, -4), LumoGlyph::tickBold, AppTheme::alpha(c.gold, t), 14, 2.2);
    }
    if (t < 1) {
      QPen pen(AppTheme::alpha(offBorder(), 1 - t), 1.6);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // Half of the 1.6 pen falls outside the outline it follows, so the 0.8 inset keeps the ring
      // within the mark.
      p.drawEllipse(mark.adjusted(0.8, 0.8, -0.8, -0.8));
    }
    const QRectF textBox = rtl ? QRectF(0, 0, width() - 32, height()) : QRectF(32, 0, width() - 32, height());
    drawText(p, textBox, AppType::style(400, 15, mix(c.muted, c.inkText, t)), text_,
             {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false});
  }

 private:
  TickAmount* amount_;
  QString text_;
};

}  // namespace

TickAmount::TickAmount(bool on, QWidget* owner)
    : QObject(owner), owner_(owner), anim_(new QVariantAnimation(this)), on_(on), value_(on ? 1 : 0) {
  anim_->setEasingCurve(Curves::easeOutCubic());
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    owner_->update();
  });
}

void TickAmount::set(bool on) {
  if (on == on_) return;
  on_ = on;
  anim_->stop();
  // Starts from the value now shown, so a change of mind midway does not jump: switched off at
  // 0.4, the mark runs from 0.4 to 0, still over the full duration.
  anim_->setStartValue(value_);
  anim_->setEndValue(on ? 1.0 : 0.0);
  anim_->setDuration(PobiMotion::of(owner_).quick);
  anim_->start();
}

TickBox::TickBox(bool ticked, double size, bool round, QWidget* parent)
    : QWidget(parent), amount_(new TickAmount(ticked, this)), size_(size), round_(round) {
  setFixedSize(int(size), int(size));
  // Lets presses through to the widget beneath, so a tap on the mark counts as a tap on its row.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TickBox::setTicked(bool ticked) { amount_->set(ticked); }

void TickBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const double t = amount_->value();
  const QRectF r = QRectF(rect()).adjusted(0.9, 0.9, -0.9, -0.9);
  // Corners keep their proportion to a box of 28: radius 9 there, about 7.1 at 22. A round mark
  // takes half the inset height, which makes it a circle.
  const double radius = round_ ? r.height() / 2 : size_ * 9 / 28;
  fillRounded(p, r, radius, mix(c.surface, c.ink, t));
  strokeRounded(p, r, radius, mix(offBorder(), c.ink, t), 1.8);
  if (t > 0) {
    const double g = size_ * 17 / 28;
    LumoIcon::paint(p, QRectF((size_ - g) / 2, (size_ - g) / 2, g, g), LumoGlyph::tickLight,
                    AppTheme::alpha(c.gold, t), g, 2.6);
  }
}

TickRow::TickRow(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(o_.inset);
  row->setSpacing(12);
  box_ = new TickBox(o_.ticked, o_.compact ? 22 : 28, o_.radio);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  const bool compact = o_.compact, strike = o_.strike;
  // The callback reads o_.ticked when it is called rather than a copy, which is why setTicked()
  // stores the new value before it updates the title.
  title_ = new StyledText(o_.title, [this, compact, strike] {
    TextStyle s = compact ? AppType::style(400, 15) : AppType::style(500, 16, {}, 1.35);
    if (strike && o_.ticked) {
      s.color = AppTheme::colors().muted;
      s.font.setStrikeOut(true);
    }
    return s;
  });
  column->addWidget(title_);
  if (o_.subtitle)
    column->addWidget(new StyledText(*o_.subtitle, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.4); }));
  row->addWidget(box_, 0, o_.subtitle ? Qt::AlignTop : Qt::AlignVCenter);
  row->addLayout(column, 1);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setOnTap([this] { tapped(); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
  setAccessibleRole(press, o_.radio ? QAccessible::RadioButton : QAccessible::CheckBox);
  press->setAccessibleName(o_.title);
  setAccessibleChecked(press, o_.ticked);
}

void TickRow::setTicked(bool ticked) {
  o_.ticked = ticked;
  box_->setTicked(ticked);
  title_->update();
}

void TickRow::tapped() {
  // Reports the wanted value and leaves o_.ticked alone. A radio reports true even when it is
  // ticked already, so a tap cannot clear it.
  if (o_.onChanged) o_.onChanged(o_.radio ? true : !o_.ticked);
}

PasswordRuleState passwordRuleState(const QString& password, const QString& repeat) {
  // "abc" twice gives a match without the length; two empty fields give neither, since an empty
  // repeat does not count as a match.
  return {password.size() >= 8, !repeat.isEmpty() && repeat == password};
}

bool PasswordRules::allMet(const QString& password, const QString& repeat) {
  const PasswordRuleState s = passwordRuleState(password, repeat);
  return s.length && s.match;
}

PasswordRules::PasswordRules(TextController* password, TextController* repeat, QWidget* parent)
    : QWidget(parent), password_(password), repeat_(repeat) {
  setObjectName(QStringLiteral("password-rules"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(6);
  length_ = new Rule(QStringLiteral("pw-rule-length"), t.pwRuleLength());
  match_ = new Rule(QStringLiteral("pw-rule-match"), t.pwRuleMatch());
  column->addWidget(length_);
  column->addWidget(match_);
  // Either controller may be null: it is not connected here, and refresh() reads it as empty text,
  // as it does one destroyed later.
  for (TextController* c : {password, repeat})
    if (c) connect(c, &TextController::changed, this, &PasswordRules::refresh);
  refresh();
}

void PasswordRules::refresh() {
  state_ = passwordRuleState(password_ ? password_->text() : QString(), repeat_ ? repeat_->text() : QString());
  // Both fields are declared as plain QWidget because Rule is local to this source; the
  // constructor puts nothing else in them, which the casts rely on.
  static_cast<Rule*>(length_)->setMet(state_.length);
  static_cast<Rule*>(match_)->setMet(state_.match);
}

}  // namespace app
