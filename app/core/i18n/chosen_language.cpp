/*
 * Keeps the language picked on this device and builds the rows that offer the choice. build()
 * reads the stored code when the notifier starts, and set() changes the state first and the store
 * second, so a store that is absent or throws never blocks a pick. languageSheetRows() depends
 * only on its arguments and marks the row matching the code it is given.
 */
#include "app/core/i18n/chosen_language.h"

#include "app/core/session/app_providers.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

namespace app {

namespace {

// Turns a preferences provider that throws into null, which both callers take as "no store".
pobi::Prefs* prefsOf(pobi::Ref& ref) {
  try {
    return ref.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::optional<QString> ChosenLanguage::build() {
  pobi::Prefs* prefs = prefsOf(ref());
  if (!prefs) return std::nullopt;
  try {
    const auto stored = prefs->getString(QString::fromLatin1(kChosenLanguageKey));
    // An unsupported stored code is ignored but not removed from the store.
    if (stored && isL10nSupportedLanguage(*stored)) return stored;
  } catch (...) {
  }
  return std::nullopt;
}

void ChosenLanguage::set(const std::optional<QString>& code) {
  setState(code);
  pobi::Prefs* prefs = prefsOf(ref());
  if (!prefs) return;
  try {
    if (code) prefs->setString(QString::fromLatin1(kChosenLanguageKey), *code);
    else prefs->remove(QString::fromLatin1(kChosenLanguageKey));
  } catch (...) {
    // The choice holds for this run.
  }
}

QString languageName(const QString& code) {
  static const QHash<QString, QString> kNames{
      {QStringLiteral("en"), QStringLiteral("English")},   {QStringLiteral("fr"), QStringLiteral("Français")},
      {QStringLiteral("es"), QStringLiteral("Español")},   {QStringLiteral("it"), QStringLiteral("Italiano")},
      {QStringLiteral("pt"), QStringLiteral("Português")}, {QStringLiteral("de"), QStringLiteral("Deutsch")},
      {QStringLiteral("ar"), QStringLiteral("العربية")},
  };
  return kNames.value(code, code);
}

std::vector<LanguageSheetRow> languageSheetRows(const std::optional<QString>& current, const AppLocalizations& t) {
  std::vector<LanguageSheetRow> rows;
  rows.push_back({std::nullopt, t.langComputer(), QString(), !current});
  const std::pair<const char*, QString> languages[] = {
      {"en", t.langNameEnglish()}, {"de", t.langNameGerman()},     {"es", t.langNameSpanish()},
      {"fr", t.langNameFrench()},  {"it", t.langNameItalian()},    {"pt", t.langNamePortuguese()},
      {"ar", t.langNameArabic()},
  };
  for (const auto& [code, inInterface] : languages) {
    const QString own = languageName(QString::fromLatin1(code));
    // The second text is dropped when it would repeat the first: "Deutsch" against "deutsch"
    // leaves it empty, "Deutsch" against "German" keeps "German".
    const QString second = own.compare(inInterface, Qt::CaseInsensitive) == 0 ? QString() : inInterface;
    // An empty optional equals no code, so with no current language only the first row is
    // selected.
    rows.push_back({QString::fromLatin1(code), own, second, current == QLatin1String(code)});
  }
  return rows;
}

}  // namespace app
