#include "app/l10n/app_localizations.h"

#include <QFuture>

namespace app {

// Made by the generator for the languages that have a catalogue file; nullptr for the others.
std::unique_ptr<AppLocalizations> makeAppLocalizationsWithTexts(QStringView language);

namespace {
// The app has one language at a time, set by its root; screens read it through of().
std::shared_ptr<const AppLocalizations>& l10nCurrentCatalogue()
{
    static std::shared_ptr<const AppLocalizations> current;
    return current;
}
} // namespace

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const L10nLocale& locale)
{
    const QString& language = locale.languageCode();
    if (!isL10nSupportedLanguage(language))
        throw UnsupportedLocaleError(locale);
    if (auto catalogue = makeAppLocalizationsWithTexts(language))
        return catalogue;
    // Until every supported language has its texts, the others speak English so the app runs.
    return makeAppLocalizationsWithTexts(u"en");
}

const AppLocalizations* AppLocalizations::maybeOf(const QObject* /*context*/)
{
    return l10nCurrentCatalogue().get();
}

const AppLocalizations& AppLocalizations::of(const QObject* context)
{
    const AppLocalizations* catalogue = maybeOf(context);
    if (!catalogue)
        throw MissingLocalizationsError();
    return *catalogue;
}

void AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations> catalogue)
{
    l10nCurrentCatalogue() = std::move(catalogue);
}

std::shared_ptr<const AppLocalizations> AppLocalizations::current()
{
    return l10nCurrentCatalogue();
}

bool AppLocalizationsDelegate::isSupported(const L10nLocale& locale) const
{
    return isL10nSupportedLanguage(locale.languageCode());
}

QFuture<std::shared_ptr<const AppLocalizations>> AppLocalizationsDelegate::load(const L10nLocale& locale) const
{
    return QtFuture::makeReadyFuture(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(locale)));
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate& /*old*/) const
{
    return false;
}

} // namespace app
