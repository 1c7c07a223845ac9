/*
 * Builds the phone input from a tappable country face, a divider and a line edit, set inside an
 * AuthField with a detail line below. What the member types passes through the formatters, the
 * last of which regroups the digits for the current country, and lands in the caller's controller.
 * A tap on the country face awaits the process-wide picker and reports the choice through
 * onCountry only; the field shows the new country once setCountry is called. The constructor
 * creates the child widgets first, then applies formatters, error and enabled state through the
 * same methods that later changes use.
 */
#include "app/core/ui/fields/phone_number_field.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/glyphs/country_flag.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace app {

namespace {

// One picker for the whole process, empty until setCountryPicker fills it. A static inside a
// function is built at first use, so the order of static initialisation elsewhere does not matter.
CountryPicker& pickerSlot() {
  static CountryPicker picker;
  return picker;
}

class CountryFace : public QWidget {
 public:
  CountryFace() {
    auto* row = new QHBoxLayout(this);
    setStartEndMargins(this, row, QMargins(14, 0, 10, 0));
    row->setSpacing(8);
    flag_ = new CountryFlag(QString(), 24);
    code_ = new QLabel;
    code_->setLayoutDirection(Qt::LeftToRight);
    applyTextStyle(code_, AppType::style(600, 17));
    row->addWidget(flag_);
    row->addWidget(code_);
    row->addWidget(new LumoIcon(LumoGlyph::chevronDown, 16, AppTheme::colors().muted));
    setFixedHeight(56);
  }
  // U+2066 and U+2069 isolate the code from its surroundings, so right-to-left text cannot move
  // the plus sign behind the digits.
  void setCountry(const PhoneCountry& country) {
    flag_->setCode(country.code);
    // "+" and the dial code read left to right in every language.
    code_->setText(QStringLiteral("\u2066+") + dialCodeOf(country) + QStringLiteral("\u2069"));
  }

 private:
  CountryFlag* flag_;
  QLabel* code_;
};

class Divider : public QWidget {
 public:
  Divider() { setFixedSize(1, 30); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::colors().hairline); }
};

}  // namespace

void setCountryPicker(CountryPicker picker) { pickerSlot() = std::move(picker); }
const CountryPicker& countryPicker() { return pickerSlot(); }

// Regrouping puts the caret at the end, so it runs only when the caret is already there with
// nothing selected; an edit in the middle is kept as typed. Text with a plus sign is left alone
// too, as it is not a national number.
TextValue nationalNumberFormat(const PhoneCountry& country, const TextValue&, const TextValue& next) {
  if (!next.collapsed()) return next;
  if (next.extent != next.text.size()) return next;
  if (next.text.contains(QLatin1Char('+'))) return next;
  // An international prefix, also after leading blanks.
  int lead = 0;
  while (lead < next.text.size() && next.text.at(lead).isSpace()) ++lead;
  // Two blanks followed by 0049 give lead = 2 and stop here; a single leading zero, as in 0170,
  // goes on to be grouped.
  if (QStringView(next.text).mid(lead).startsWith(QStringLiteral("00"))) return next;
  QString digits = next.text;
  digits.remove(QLatin1Char(' '));
  if (digits.isEmpty()) return {};
  QString grouped;
  // A failure while grouping must not cost the member the typed text.
  try {
    grouped = spacedNsn(digits, country);
  } catch (...) {
    return next;
  }
  // Grouping may only add separators: should 0170 come back as 170, the digits differ and the
  // typed text stays.
  QString groupedDigits;
  for (QChar c : grouped)
    if (c.isDigit()) groupedDigits += c;
  if (groupedDigits != digits) return next;
  return TextValue::caretAtEnd(grouped);
}

PhoneNumberField::PhoneNumberField(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("phone-number-field"));
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* face = new CountryFace;
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(QStringLiteral("phone-country"));
  press->setBorderRadius(16);
  press->setAccessibleName(QStringLiteral("+") + dialCodeOf(o_.country));
  press->setOnTap([this] { pickCountry(); });
  setAccessibleRole(press, QAccessible::Button);
  countryButton_ = press;
  row->addWidget(press);
  row->addWidget(new Divider, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  // The formatters come later, from applyFormatters; text the controller already holds is shown
  // without passing through them.
  input_ = new BoundLineEdit(o_.controller, {}, nullptr);
  input_->setObjectName(QStringLiteral("phone-national"));
  input_->setPlaceholderText(o_.hint);
  input_->setFrame(false);
  input_->setLayoutDirection(Qt::LeftToRight);
  // AlignAbsolute keeps left as left; without it Qt mirrors the alignment in a right-to-left
  // layout.
  input_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  input_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  input_->setAccessibleName(o_.label);
  {
    const TextStyle s = AppType::style(500, 17, {}, {}, 0.17);
    input_->setFont(fieldFont(s));
    QPalette pal = input_->palette();
    pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
    pal.setColor(QPalette::Base, Qt::transparent);
    input_->setPalette(pal);
  }
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    if (o_.onSubmit) o_.onSubmit();
  });
  row->addWidget(input_, 1);
  // The number reads left to right in every language; right to left it meets the box's far edge,
  // which wants the same room as the divider side.
  row->addSpacing(12);
  static_cast<CountryFace*>(face)->setCountry(o_.country);
  field_ = new AuthField({.label = o_.label, .input = content, .error = o_.error, .sidePadding = 0});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(field_);
  auto* detail = new QLabel;
  detail->setObjectName(QStringLiteral("auth-error-detail"));
  detail->setWordWrap(true);
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  detail->setContentsMargins(4, 4, 4, 0);
  applyTextStyle(detail, AppType::style(400, 13, AppTheme::colors().muted, 1.4));
  alignByLayout(detail);
  detail_ = detail;
  column->addWidget(detail_);
  applyFormatters();
  setError(o_.error, o_.errorDetail);
  setFieldEnabled(o_.enabled);
}

// The formatter holds its own copy of the country, so this must run again whenever the country
// changes. Order matters: the grouping sees only digits, plus signs and spaces, 20 units at most.
void PhoneNumberField::applyFormatters() {
  const PhoneCountry country = o_.country;
  input_->setFormatters({allowOnly(QRegularExpression(QStringLiteral("^[0-9+ ]$"))), maxLength(20),
                         [country](const TextValue& old, const TextValue& next) {
                           return nationalNumberFormat(country, old, next);
                         }});
}

// Text already in the field keeps its grouping until the next edit, and onCountry is not called.
void PhoneNumberField::setCountry(const PhoneCountry& country) {
  o_.country = country;
  static_cast<CountryFace*>(static_cast<PressFeedback*>(countryButton_)->child())->setCountry(country);
  countryButton_->setAccessibleName(QStringLiteral("+") + dialCodeOf(country));
  applyFormatters();
}

void PhoneNumberField::setError(std::optional<QString> error, std::optional<QString> detail) {
  o_.error = error;
  o_.errorDetail = detail;
  field_->setError(error);
  static_cast<QLabel*>(detail_)->setText(detail.value_or(QString()));
  // A detail without an error stays hidden.
  detail_->setVisible(error.has_value() && detail.has_value());
}

void PhoneNumberField::setFieldEnabled(bool enabled) {
  o_.enabled = enabled;
  KeyboardDismiss::setEnabledHoldingFocus(this, {input_, countryButton_}, enabled);
}

QCoro::Task<void> PhoneNumberField::pickCountry() {
  if (!o_.enabled || !pickerSlot()) co_return;
  // The field may be destroyed while the picker is open, so this pointer is tested before any
  // member is touched again.
  QPointer<PhoneNumberField> self(this);
  const std::optional<PhoneCountry> chosen = co_await pickerSlot()(this, o_.country, pinnedPhoneCountries());
  if (!self || !chosen) co_return;
  if (o_.onCountry) o_.onCountry(*chosen);
}

void PhoneNumberField::showEvent(QShowEvent*) {
  if (focusedOnce_ || !o_.autofocus) return;
  focusedOnce_ = true;
  QTimer::singleShot(0, input_, [in = QPointer<BoundLineEdit>(input_)] {
    if (in && in->isEnabled()) in->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace app
