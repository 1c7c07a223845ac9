#include "app/core/i18n/resolve_locale.h"

namespace app {

namespace {

// The profile and the device store bare codes; anything else counts as none.
std::optional<QString> spokenCode(const std::optional<QString>& code) {
  if (!code || !isL10nSupportedLanguage(*code)) return std::nullopt;
  return code;
}

// A platform locale ("pt-BR", "en_GB", "DE") by its language code in canonical form.
std::optional<QString> spokenLanguageOf(const QString& tag) {
  return spokenCode(L10nLocale(tag.trimmed().toLower()).languageCode());
}

}  // namespace

L10nLocale resolveLocale(const std::optional<QString>& chosen, const QStringList& platformLocales,
                         const std::optional<QString>& profileLanguage) {
  if (auto code = spokenCode(profileLanguage)) return L10nLocale(*code);
  if (auto code = spokenCode(chosen)) return L10nLocale(*code);
  for (const QString& tag : platformLocales) {
    if (auto code = spokenLanguageOf(tag)) return L10nLocale(*code);
  }
  return L10nLocale(QStringLiteral("en"));
}

QLocale formattingLocaleFor(const QString& languageCode) {
  // Plain "ar" is Egypt's Arabic with Arabic-Indic digits; the Emirates' has Latin digits and the
  // same month names.
  if (languageCode == QLatin1String("ar")) return QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates);
  return QLocale(languageCode);
}

QString interfaceLanguage(const QString& catalogueLanguage) {
  if (catalogueLanguage != QLatin1String("en")) return catalogueLanguage;
  const QString formatting = QLocale::languageToCode(QLocale().language(), QLocale::ISO639Part1);
  return isL10nSupportedLanguage(formatting) ? formatting : catalogueLanguage;
}

}  // namespace app
