#pragma once
// The language sheet (the phone's own language or one of the seven) and the pill that shows the
// interface's language and opens it.

#include "app/core/i18n/chosen_language.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

class PressFeedback;

// The sheet's content: the rows of languageSheetRows; a tap calls `onPick` once for the sheet.
class LanguageSheet : public QWidget {
  Q_OBJECT
 public:
  using Pick = std::function<void(const std::optional<QString>& code)>;
  LanguageSheet(const std::optional<QString>& current, bool signedIn, Pick onPick, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* rowFor(const std::optional<QString>& code) const;

 private:
  std::vector<std::pair<std::optional<QString>, PressFeedback*>> rows_;
  LanguagePick pick_;
};

// Reads the profile, the device's choice and the profile's language setter once, and opens the sheet;
// completes when it has closed. A pick sets the device's choice at once and the profile's without
// waiting.
QCoro::Task<void> showLanguageSheet(QWidget* context, pobi::ProviderContainer& container);

class LanguagePill : public QWidget {
  Q_OBJECT
 public:
  explicit LanguagePill(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

}  // namespace app
