#pragma once

#include <QLocale>
#include <QString>
#include <stdexcept>

namespace app {

// A locale as the catalogue sees it: language, optional script and country codes.
// The language code is kept in its current form ("iw" is held as "he").
class L10nLocale {
public:
    L10nLocale() = default;
    // "en", "en_GB", "pt-BR", "zh_Hans_CN".
    explicit L10nLocale(const QString& tag);
    L10nLocale(const QString& language, const QString& script, const QString& country);
    static L10nLocale fromQLocale(const QLocale& locale);

    const QString& languageCode() const { return language_; }
    const QString& scriptCode() const { return script_; }
    const QString& countryCode() const { return country_; }
    // The codes joined by underscores: "en_GB", "zh_Hans_CN".
    QString toString() const;

private:
    QString language_;
    QString script_;
    QString country_;
};

// Deprecated language codes map to their current ones ("iw" -> "he", "in" -> "id");
// every other code is returned unchanged.
QString currentLanguageCode(const QString& code);

// The seven languages the app speaks, in the order the lookup tries them.
inline constexpr const char* kL10nSupportedLanguages[] = {"ar", "de", "en", "es", "fr", "it", "pt"};
bool isL10nSupportedLanguage(const QString& languageCode);

class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const L10nLocale& locale);
    const L10nLocale& locale() const { return locale_; }

private:
    L10nLocale locale_;
};

// Asking for the catalogue where none is current is a programming error.
class MissingLocalizationsError : public std::logic_error {
public:
    MissingLocalizationsError();
};

} // namespace app
