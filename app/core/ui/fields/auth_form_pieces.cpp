/*
 * Builds a labelled field whose frame reacts to focus and errors, an error banner, and a card that
 * offers another phone country. In the field, focus changes arrive through an event filter and
 * errors through setError, and the box paints from both. The banner and the card each leave a
 * strip unpainted at the top, which their layout margins must allow for.
 */
#include "app/core/ui/fields/auth_form_pieces.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace app {

// The frame around the input. It paints the surface and border itself and leaves the shadow and
// ring to an underlay. The error is read from the owner at paint time, so after a change the owner
// only has to call refresh, which repaints both layers.
class AuthField::Box : public QWidget {
 public:
  explicit Box(AuthField* owner) : QWidget(owner), owner_(owner), focus_(new TickAmount(false, this)) {
    setFixedHeight(56);
    // The drop shadow and the focus ring lie outside the box, so the box itself fills the column.
    shadow_ = ShadowUnderlay::cast(this, 8, [this](QPainter& p, const QRectF& box) {
      const AppColorRoles& c = AppTheme::colors();
      const double f = shownFocus();
      // The shadow fades out as the ring fades in: at a focus of 0.25 both have an alpha of 0.03.
      // At either end only one of them is drawn.
      if (f < 1) paintShadows(p, box, 16, softShadow(this, {{AppTheme::alpha(c.shadeBrown, 0.04 * (1 - f)), {0, 1}, 2, 0}}), true);
      if (f > 0) strokeRounded(p, box.adjusted(-2, -2, 2, 2), 18, AppTheme::alpha(c.accent, 0.12 * f), 4);
    });
  }
  void setFocused(bool on) { focus_->set(on); }
  void refresh() {
    update();
    shadow_->update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF box = QRectF(rect());
    const bool error = owner_->o_.error.has_value();
    const double f = shownFocus();
    if (f != paintedFocus_) {  // the focus is easing: the ring under the box follows
      paintedFocus_ = f;
      shadow_->update();
    }
    fillRounded(p, box, 16, c.surface);
    // Width and colour switch at the midpoint of the easing instead of blending. An error outranks
    // focus, giving the danger colour and the wider border whatever the focus is.
    const double w = error || f > 0.5 ? 1.5 : 1;
    const QColor border = error ? c.danger : (f > 0.5 ? c.accent : c.hairline);
    // The inset of half the stroke keeps the border inside the box, and the radius shrinks with
    // it: a width of 1.5 gives an inset of 0.75 and a radius of 15.25.
    strokeRounded(p, box.adjusted(w / 2, w / 2, -w / 2, -w / 2), 16 - w / 2, border, w);
  }

 private:
  // An error shows the drop shadow, never the focus ring.
  [[nodiscard]] double shownFocus() const { return owner_->o_.error ? 0 : focus_->value(); }
  AuthField* owner_;
  TickAmount* focus_;
  ShadowUnderlay* shadow_;
  double paintedFocus_ = 0;
};

AuthField::AuthField(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* label = new StyledText(o_.label, [] { return AppType::style(600, 13.5, AppTheme::colors().muted); });
  label->setContentsMargins(4, 0, 4, 0);
  column->addWidget(label);
  column->addSpacing(7);
  box_ = new Box(this);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(o_.sidePadding, 0, o_.sidePadding, 0);
  row->setSpacing(0);
  if (o_.input) {
    row->addWidget(o_.input, 1);
    watchFocus(o_.input);
    KeyboardDismiss::focusOnTap(box_, o_.input);
  }
  column->addWidget(box_);
  // This comes last because setError refreshes box_ and appends its line to the end of the column,
  // which must already hold the label and the box.
  setError(o_.error);
}

QWidget* AuthField::box() const { return box_; }

// Covers the input and the descendants it has at this moment, so a composite input should have its
// inner widgets in place before it is handed to the field.
void AuthField::watchFocus(QWidget* w) {
  w->installEventFilter(this);
  for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool AuthField::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) focusMayHaveChanged();
  return QWidget::eventFilter(watched, e);
}

// Asks where the focus is now instead of trusting the event's type. A move between two widgets
// inside the input sends an out and an in event, yet the answer stays true, so the comparison with
// focused_ keeps onFocusChange quiet.
void AuthField::focusMayHaveChanged() {
  QWidget* f = QApplication::focusWidget();
  const bool inside = f && o_.input && (f == o_.input || o_.input->isAncestorOf(f));
  if (inside == focused_) return;
  focused_ = inside;
  box_->setFocused(inside);
  if (o_.onFocusChange) o_.onFocusChange(inside);
}

void AuthField::setError(std::optional<QString> error) {
  o_.error = std::move(error);
  // Deleting the widget also takes it out of the layout, and on the first call the pointer may be
  // null. An empty string still counts as an error and gets a line; only a missing value clears
  // it.
  delete errorLine_;
  errorLine_ = nullptr;
  if (o_.error) {
    errorLine_ = new FieldErrorLine(*o_.error, o_.errorKey, 7, this);
    layout()->addWidget(errorLine_);
  }
  box_->refresh();
}

AuthErrorLine::AuthErrorLine(std::optional<QString> message, std::optional<QString> detail, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("auth-error-line"));
  auto* outer = new QHBoxLayout(this);
  // The first 12 of the top margin is the gap above the painted box, the second the padding inside
  // it.
  outer->setContentsMargins(14, 12 + 12, 14, 12);
  outer->setSpacing(10);
  outer->addWidget(new LumoIcon(LumoGlyph::alertCircle, 18, AppTheme::colors().danger), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  text_ = new StyledText({}, [] { return AppType::style(500, 14.5, AppTheme::colors().danger); });
  text_->setObjectName(QStringLiteral("auth-error"));
  column->addWidget(text_);
  auto* detailLabel = new QLabel;
  detailLabel->setObjectName(QStringLiteral("auth-error-detail"));
  detailLabel->setWordWrap(true);
  detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  applyTextStyle(detailLabel, AppType::style(400, 13, AppTheme::colors().muted));
  alignByLayout(detailLabel);
  detail_ = detailLabel;
  column->addWidget(detail_);
  outer->addLayout(column, 1);
  setLiveRegion(this);
  // Called once text_ and detail_ exist, since it fills both. A message given at construction is
  // therefore announced as well.
  setMessage(std::move(message), std::move(detail));
}

// Without a message the whole line hides, even if a detail is given, because the detail only adds
// to a message. The announcement comes last, when the text and the accessible name are already the
// new ones.
void AuthErrorLine::setMessage(std::optional<QString> message, std::optional<QString> detail) {
  message_ = std::move(message);
  setVisible(message_.has_value());
  text_->setText(message_.value_or(QString()));
  // The cast holds because the constructor stores a QLabel in detail_.
  static_cast<QLabel*>(detail_)->setText(detail.value_or(QString()));
  detail_->setVisible(detail.has_value() && message_.has_value());
  setAccessibleName(message_.value_or(QString()));
  if (message_) announce(this);
}

void AuthErrorLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // The half pixels put the 1 px outline on whole pixels; the other 12 at the top is the gap.
  const QRectF box = QRectF(rect()).adjusted(0.5, 12.5, -0.5, -0.5);
  fillRounded(p, box, 14, c.dangerWell);
  strokeRounded(p, box, 14, AppTheme::alpha(c.danger, 0.25), 1);
}

// Asks ICU for the region's name in the given language: DE with "en" gives Germany. ICU may answer
// with the code itself when it knows no name, and an empty answer also falls back to the code.
QString phoneCountryName(const PhoneCountry& country, const QString& language) {
  const icu::Locale region("", country.code.toLatin1().constData());
  const icu::Locale in(language.toLatin1().constData());
  icu::UnicodeString name;
  region.getDisplayCountry(in, name);
  // ICU and Qt both hold UTF-16, so the buffer is copied as it stands, by length, without needing
  // a terminator.
  const QString out = QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
  return out.isEmpty() || out == country.code ? country.code : out;
}

PhoneCountrySwitch::PhoneCountrySwitch(PhoneCountry country, std::function<void(const PhoneCountry&)> onTap,
                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("phone-switch-card"));
  const AppLocalizations& t = uiTexts(this);
  const QString code = QStringLiteral("+") + dialCodeOf(country);
  const QString sentence = t.phoneFitsCountry(code, phoneCountryName(country, t.localeName()));
  auto* row = new QHBoxLayout(this);
  setStartEndMargins(this, row, QMargins(14, 10 + 10, 10, 10));
  row->setSpacing(10);
  // The dial code in the sentence is set bold, when the sentence holds it as written.
  QString rich = sentence.toHtmlEscaped();
  // Each piece is escaped on its own, because escaping first could shift the position found. In
  // "Fits +49 numbers" the code is at 5, so the parts are "Fits ", the bold "+49" and the rest
  // from 8. Only the first occurrence turns bold.
  if (const int at = sentence.indexOf(code); at >= 0)
    rich = sentence.left(at).toHtmlEscaped() + QStringLiteral("<b>") + code.toHtmlEscaped() + QStringLiteral("</b>") +
           sentence.mid(at + code.size()).toHtmlEscaped();
  auto* text = new QLabel(rich);
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  applyTextStyle(text, AppType::style(400, 14.5));
  alignByLayout(text);
  row->addWidget(text, 1);
  auto* pillText = new StyledText(t.phoneSwitchTo(code), [] { return AppType::style(600, 14, AppTheme::colors().onInk); });
  pillText->setShrinkToFit(true);
  pillText->setAlignment(Qt::AlignCenter);
  auto* pill = new QWidget;
  pill->setAutoFillBackground(false);
  auto* pillRow = new QHBoxLayout(pill);
  pillRow->setContentsMargins(14, 0, 14, 0);
  pillRow->addWidget(pillText);
  pill->setFixedHeight(36);
  // The side margins take 28 of these 160, so a long label has 132 to shrink into.
  pill->setMaximumWidth(160);
  pill->setProperty("pobiInkPill", true);
  paintBehind(pill, [](QPainter& p, QWidget& w) { fillRounded(p, w.rect(), 18, AppTheme::colors().ink); });
  auto* press = new PressFeedback(pill, PressKind::pill);
  press->setObjectName(QStringLiteral("phone-switch-country"));
  press->setAccessibleName(t.phoneSwitchTo(code));
  // The closure holds its own callback and country, since it runs long after the constructor's
  // arguments are gone.
  press->setOnTap([onTap = std::move(onTap), country] {
    if (onTap) onTap(country);
  });
  setAccessibleRole(press, QAccessible::Button);
  row->addWidget(press, 0, Qt::AlignVCenter);
}

void PhoneCountrySwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // The unpainted 10 at the top matches the first 10 of the layout's top margin, leaving the other
  // 10 as padding inside the card.
  const QRectF box = QRectF(rect()).adjusted(0.5, 10.5, -0.5, -0.5);
  fillRounded(p, box, 14, c.warmWell);
  strokeRounded(p, box, 14, AppTheme::alpha(c.accent, 0.35), 1);
}

}  // namespace app
