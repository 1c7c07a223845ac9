#pragma once
// Pieces of the sign-in pages that the account pages share: the labelled field box, the error line
// under a form and the card that suggests another country for a typed number.
#include "app/core/auth/phone_number.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class StyledText;
class TickAmount;

// A label above a 56-high white box that frames an input row; its border shows focus and error.
class AuthField : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    QWidget* input = nullptr;  // taken over
    std::optional<QString> error;
    QString errorKey{};
    int sidePadding = 16;
    std::function<void(bool)> onFocusChange;
  };
  explicit AuthField(Options options, QWidget* parent = nullptr);

  void setError(std::optional<QString> error);
  [[nodiscard]] const std::optional<QString>& error() const { return o_.error; }
  [[nodiscard]] bool focusInside() const { return focused_; }
  [[nodiscard]] QWidget* box() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Box;
  void watchFocus(QWidget* w);
  void focusMayHaveChanged();

  Options o_;
  Box* box_;
  QWidget* errorLine_ = nullptr;
  bool focused_ = false;
};

// Nothing without a message; else a pale red box with an alert glyph, the message and a detail
// that can be selected and copied.
class AuthErrorLine : public QWidget {
  Q_OBJECT
 public:
  explicit AuthErrorLine(std::optional<QString> message = {}, std::optional<QString> detail = {},
                         QWidget* parent = nullptr);
  void setMessage(std::optional<QString> message, std::optional<QString> detail = {});
  [[nodiscard]] const std::optional<QString>& message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<QString> message_;
  StyledText* text_;
  QWidget* detail_;
};

// The country's name in a language, or its code when the language has none for it.
[[nodiscard]] QString phoneCountryName(const PhoneCountry& country, const QString& language);

// "It fits +20 (Egypt)." with a dark pill that switches the field to that country.
class PhoneCountrySwitch : public QWidget {
  Q_OBJECT
 public:
  PhoneCountrySwitch(PhoneCountry country, std::function<void(const PhoneCountry&)> onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
