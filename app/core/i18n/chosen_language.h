#pragma once
// The language picked on this device, before or without a profile language, and the rows of the
// language sheet.

#include "platform/state/provider.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace app {

class AppLocalizations;

inline constexpr const char* kChosenLanguageKey = "chosen_language";

// The code stored under "chosen_language" when it is one the app speaks; none otherwise, also when
// the store cannot be read. Not per member: it counts before sign-in.
class ChosenLanguage : public pobi::Notifier<std::optional<QString>> {
 public:
  std::optional<QString> build() override;
  // Takes effect at once; the store is written (or the key removed for none) without waiting.
  void set(const std::optional<QString>& code);
};

inline const pobi::NotifierProvider<ChosenLanguage> chosenLanguageProvider{QStringLiteral("chosenLanguageProvider")};

// A language's own name ("Deutsch", "العربية"); any other code is given back as it is.
[[nodiscard]] QString languageName(const QString& code);

// The language sheet: the phone's own language first, then the seven languages.
struct LanguageSheetRow {
  std::optional<QString> code;  // none: the phone's language
  QString first;
  QString second;  // empty: shown alone
  bool selected = false;
  bool operator==(const LanguageSheetRow&) const = default;
};
// `current`: the profile's language when there is one, else the device's choice.
[[nodiscard]] std::vector<LanguageSheetRow> languageSheetRows(const std::optional<QString>& current,
                                                              const AppLocalizations& texts);

// One sheet's pick: only the first tap counts, however quickly another row is tapped.
class LanguagePick {
 public:
  // True for the first row tapped in this sheet.
  bool take() { return !std::exchange(taken_, true); }

 private:
  bool taken_ = false;
};

}  // namespace app
