#pragma once
// The mobile number input: a country button (flag, dial code) and the national number, regrouped
// with spaces while the member types at its end. It validates nothing: the caller passes the error.
#include "app/core/auth/phone_number.h"
#include "app/core/ui/fields/text_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AuthField;
class AuthErrorLine;

// Regroups the national number while the caret stands at the end of it; anything it cannot group
// without changing the digits is left as typed.
[[nodiscard]] TextValue nationalNumberFormat(const PhoneCountry& country, const TextValue& old, const TextValue& next);

// The country sheet the country button opens: (context, current, suggested) -> the chosen country.
using CountryPicker =
    std::function<QCoro::Task<std::optional<PhoneCountry>>(QWidget*, PhoneCountry, QList<PhoneCountry>)>;
void setCountryPicker(CountryPicker picker);
[[nodiscard]] const CountryPicker& countryPicker();

class PhoneNumberField : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    QString hint;
    TextController* controller = nullptr;  // the caller's
    PhoneCountry country;
    std::function<void(const PhoneCountry&)> onCountry;
    std::optional<QString> error;
    std::optional<QString> errorDetail;
    std::function<void()> onSubmit;
    bool autofocus = false;
    bool enabled = true;
  };
  explicit PhoneNumberField(Options options, QWidget* parent = nullptr);

  void setCountry(const PhoneCountry& country);
  void setError(std::optional<QString> error, std::optional<QString> detail = {});
  void setFieldEnabled(bool enabled);
  [[nodiscard]] const PhoneCountry& country() const { return o_.country; }
  [[nodiscard]] BoundLineEdit* input() const { return input_; }
  [[nodiscard]] QWidget* countryButton() const { return countryButton_; }
  // Opens the country sheet; a chosen country (the same one too) goes to the caller.
  QCoro::Task<void> pickCountry();

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void applyFormatters();

  Options o_;
  AuthField* field_;
  BoundLineEdit* input_;
  QWidget* countryButton_;
  QWidget* detail_;
  bool focusedOnce_ = false;
};

}  // namespace app
