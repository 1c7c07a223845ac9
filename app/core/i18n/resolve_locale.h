#pragma once
// Which of the app's seven languages the interface speaks, and the locale that formats its numbers
// and dates.

#include "app/l10n/l10n_locale.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The profile's language, then the device's choice, then the first of the platform's preferred
// locales the app speaks, then English. Only a language code, never a region.
[[nodiscard]] L10nLocale resolveLocale(const std::optional<QString>& chosen, const QStringList& platformLocales,
                                       const std::optional<QString>& profileLanguage);

// The locale that formats numbers and dates for an interface language. Every language writes the
// digits 0-9: Arabic takes a region whose own digits are those, with the usual month names.
[[nodiscard]] QLocale formattingLocaleFor(const QString& languageCode);

// The language the interface speaks, given its catalogue's language: a language without texts yet
// speaks through the English catalogue, so the formatting locale the app set with it names it.
[[nodiscard]] QString interfaceLanguage(const QString& catalogueLanguage);

}  // namespace app
