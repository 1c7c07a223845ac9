/*
 * Checks how a locale tag becomes a text catalogue and how messages are formatted for a language.
 * A tag is parsed into an L10nLocale, its language code picks the catalogue or raises
 * UnsupportedLocaleError, and the delegate exposes the same choice with a finished load. Further
 * down, the plural chooser and the message formatter are called directly, so a failure there
 * points at the rule and not at a translated text. The current catalogue is shared static state,
 * which its test clears before and after use.
 */
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace app {
namespace {

// Opens with the closing quote of the locale, so a full expected message is the fixed prefix, the
// locale text and this tail.
const QString kUnsupportedTail = QStringLiteral(
    "\". This is likely an issue with the localizations generation tool. Please file an issue on GitHub with a "
    "reproducible sample app and the gen-l10n configuration that was used.");

// Returns the error text, or a marker when the lookup succeeds, so an unexpected success shows up
// as a readable mismatch in the caller's comparison.
QString unsupportedText(const L10nLocale& locale)
{
    try {
        lookupAppLocalizations(locale);
    } catch (const UnsupportedLocaleError& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("(no error)");
}

TEST(CatalogueLookup, OnlyTheLanguageCodeCounts)
{
    for (const char* tag : {"en", "en_GB", "en_US", "en-AU"}) {
        SCOPED_TRACE(tag);
        const auto catalogue = lookupAppLocalizations(L10nLocale(QString::fromLatin1(tag)));
        // The cast checks the concrete class, since the locale name alone is also "en" for a
        // supported language that falls back to English texts.
        EXPECT_NE(dynamic_cast<const AppLocalizationsEn*>(catalogue.get()), nullptr);
        EXPECT_EQ(catalogue->localeName(), u"en");
        EXPECT_EQ(catalogue->commonCancel(), u"Cancel");
    }
    EXPECT_EQ(lookupAppLocalizations(L10nLocale::fromQLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)))
                  ->localeName(),
              u"en");
}

TEST(CatalogueLookup, UnsupportedLanguagesFailWithTheLocaleInTheText)
{
    // The two columns differ where a language code is deprecated: "in_ID" must be reported as
    // "id_ID", with the region kept.
    const struct {
        const char* tag;
        const char* shown;
    } cases[] = {
        {"nl", "nl"},
        {"nl_BE", "nl_BE"},
        {"zh_Hant_TW", "zh_Hant_TW"},
        {"iw", "he"},   // the deprecated code is replaced before anything else
        {"in_ID", "id_ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(unsupportedText(L10nLocale(QString::fromLatin1(c.tag))),
                  QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"")
                      + QString::fromLatin1(c.shown) + kUnsupportedTail);
    }
}

TEST(CatalogueLookup, SupportedLanguagesSpeakTheirTextsOrEnglish)
{
    for (const char* tag : {"ar", "de_DE", "es", "fr_CA", "it", "pt_BR"}) {
        SCOPED_TRACE(tag);
        const L10nLocale locale(QString::fromLatin1(tag));
        const auto catalogue = lookupAppLocalizations(locale);
        // The expected branch comes from the table itself, so a language added to it must at once
        // return its own catalogue here. Matching uses the bare language code: "pt_BR" is looked
        // up as "pt".
        const bool hasTexts = std::any_of(std::begin(kL10nLanguagesWithTexts), std::end(kL10nLanguagesWithTexts),
                                          [&](const char* l) { return locale.languageCode() == QLatin1String(l); });
        if (hasTexts) {
            EXPECT_EQ(catalogue->localeName(), locale.languageCode());
            EXPECT_EQ(dynamic_cast<const AppLocalizationsEn*>(catalogue.get()), nullptr);
        } else {
            // English texts need English plural rules, so the stand-in reports itself as English.
            EXPECT_EQ(catalogue->localeName(), u"en");
            EXPECT_EQ(catalogue->attachTakenCount(0), u"0 taken");
        }
    }
}

TEST(CatalogueDelegate, SupportsTheSevenLanguagesLoadsAtOnceNeverReloads)
{
    const AppLocalizationsDelegate delegate;
    // "iw" is listed beside "he" because both name the same unsupported language once the old code
    // has been replaced.
    const struct {
        const char* tag;
        bool supported;
    } cases[] = {
        {"ar", true}, {"de", true}, {"en", true}, {"es", true}, {"fr", true}, {"it", true}, {"pt", true},
        {"pt_BR", true}, {"en_GB", true}, {"he", false}, {"iw", false}, {"nl", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(delegate.isSupported(L10nLocale(QString::fromLatin1(c.tag))), c.supported);
    }
    const auto loaded = delegate.load(L10nLocale(QStringLiteral("en_GB")));
    // Stops the test here if the load is still pending, so the result is read only from a finished
    // load.
    ASSERT_TRUE(loaded.isFinished());
    EXPECT_EQ(loaded.result()->localeName(), u"en");
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationsDelegate()));
}

TEST(CatalogueLocale, DeprecatedCodesAndTextForm)
{
    // Hyphens and underscores both separate parts, and empty parts are dropped: "_pt__BR-" leaves
    // "pt" and "BR", which are joined as "pt_BR".
    const struct {
        const char* tag;
        const char* language;
        const char* text;
    } cases[] = {
        {"iw", "he", "he"}, {"in", "id", "id"}, {"ji", "yi", "yi"}, {"jw", "jv", "jv"}, {"mo_MD", "ro", "ro_MD"},
        {"pt-BR", "pt", "pt_BR"}, {"sr_Latn_RS", "sr", "sr_Latn_RS"}, {"fr", "fr", "fr"},
        {"_pt__BR-", "pt", "pt_BR"}, {"sr-Latn_RS", "sr", "sr_Latn_RS"}, {"-", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const L10nLocale locale(QString::fromLatin1(c.tag));
        EXPECT_EQ(locale.languageCode(), QLatin1String(c.language));
        EXPECT_EQ(locale.toString(), QLatin1String(c.text));
    }
    EXPECT_EQ(L10nLocale::fromQLocale(QLocale(QStringLiteral("pt_BR"))).toString(), u"pt_BR");
    EXPECT_EQ(L10nLocale::fromQLocale(QLocale(QLocale::Hebrew, QLocale::Israel)).toString(), u"he_IL");
}

TEST(CatalogueCurrent, OfGivesTheCatalogueTheAppSet)
{
    // Starts from a cleared state whatever ran earlier; with nothing set, maybeOf() gives null
    // while of() throws.
    AppLocalizations::setCurrent(nullptr);
    EXPECT_EQ(AppLocalizations::maybeOf(), nullptr);
    EXPECT_THROW(AppLocalizations::of(), MissingLocalizationsError);

    AppLocalizations::setCurrent(lookupAppLocalizations(L10nLocale(QStringLiteral("en"))));
    EXPECT_EQ(AppLocalizations::of().commonDone(), u"Done");
    EXPECT_EQ(AppLocalizations::maybeOf(), AppLocalizations::current().get());
    // Clears the shared catalogue so that later tests in the same process do not inherit it.
    AppLocalizations::setCurrent(nullptr);
}

// Which form a count takes, by language: exact 0/1/2 forms first, then the CLDR category.
TEST(PluralChoice, ExactFormsThenTheLanguageCategory)
{
    using F = PluralForm;
    const PluralForms oneOther = pluralFormBit(F::One) | pluralFormBit(F::Other);
    const PluralForms zeroOneOther = oneOther | pluralFormBit(F::Zero);
    const PluralForms twoOther = pluralFormBit(F::Two) | pluralFormBit(F::Other);
    const PluralForms arabicAll = zeroOneOther | pluralFormBit(F::Two) | pluralFormBit(F::Few) | pluralFormBit(F::Many);
    // Clears just the Many bit, which lets a count in that category show its fallback to Other.
    const PluralForms arabicNoMany = arabicAll & ~pluralFormBit(F::Many);
    const PluralForms fewOther = pluralFormBit(F::Few) | pluralFormBit(F::Other);
    // The present mask matters as much as the count. English 0 gives Zero if that form exists and
    // Other if not, while French 0 without a Zero form gives One through its category. In Arabic
    // the last two digits decide from 3 upwards: 103 ends in 03 and is Few, 102 ends in 02 and is
    // Other, and 99 is Many but becomes Other when that form is absent.
    const struct {
        const char* locale;
        qint64 count;
        PluralForms present;
        PluralForm expected;
    } cases[] = {
        {"en", 0, oneOther, F::Other},
        {"en", 0, zeroOneOther, F::Zero},
        {"en", 1, oneOther, F::One},
        {"en", 2, oneOther, F::Other},
        {"en", 2, twoOther, F::Two},
        {"en", 3, twoOther, F::Other},
        {"en", 1, pluralFormBit(F::Other), F::Other},
        {"en", -2, oneOther, F::Other},
        {"fr", 0, oneOther, F::One},
        {"fr", 0, zeroOneOther, F::Zero},
        {"pt", 0, oneOther, F::One},
        {"fr", 1000000, oneOther, F::Other},
        {"pt", 1000000, oneOther, F::Other},
        {"it", 0, oneOther, F::Other},
        {"it", 1000000, oneOther, F::Other},
        {"es", 1000000, oneOther, F::Other},
        {"de", 2, twoOther, F::Two},
        {"de", 0, zeroOneOther, F::Zero},
        {"ar", 0, arabicNoMany, F::Zero},
        {"ar", 0, oneOther, F::Other},
        {"ar", 2, fewOther, F::Few},   // category two falls back to few
        {"ar", 2, oneOther, F::Other},
        {"ar", 3, arabicAll, F::Few},
        {"ar", 10, arabicAll, F::Few},
        {"ar", 11, arabicAll, F::Many},
        {"ar", 99, arabicNoMany, F::Other},
        {"ar", 100, arabicAll, F::Other},
        {"ar", 101, arabicAll, F::Other},
        {"ar", 102, arabicAll, F::Other},
        {"ar", 103, arabicAll, F::Few},
    };
    for (const auto& c : cases) {
        // Some rows share locale and count, such as "en 0", and are told apart in a failure by the
        // expected form.
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(choosePluralForm(QString::fromLatin1(c.locale), c.count, c.present), c.expected);
    }
}

TEST(MessageFormat, SubstitutionPluralAndSelect)
{
    const L10nArg four(qint64(4));
    const L10nArg minusTwo(qint64(-2));
    const L10nArg big(qint64(12500));
    const L10nArg plum(QStringLiteral("plum"));
    // An enum-style value is matched by the part after the dot, so this one selects the teal case.
    const L10nArg dotted(QStringLiteral("ShiftColour.teal"));
    const L10nArg unknown(QStringLiteral("mauve"));
    // The span points into the argument list's temporary array, which lives until the call ends.
    // That is long enough for formatting, but the span must not be kept.
    const auto fmt = [](const char16_t* pattern, const char* locale, std::initializer_list<L10nArg> args) {
        return formatL10nMessage(QStringView(pattern), QString::fromLatin1(locale),
                                 std::span<const L10nArg>(args.begin(), args.size()));
    };
    const char16_t* colour = u"{0,select,plum{Plum}teal{Teal}other{Label}}";
    EXPECT_EQ(fmt(u"{0} of {0}", "en", {four}), u"4 of 4");
    EXPECT_EQ(fmt(u"{0}", "en", {minusTwo}), u"-2");
    EXPECT_EQ(fmt(u"{0}", "ar", {big}), u"12500");   // ASCII digits, no grouping, in every language
    EXPECT_EQ(fmt(colour, "en", {plum}), u"Plum");
    EXPECT_EQ(fmt(colour, "en", {dotted}), u"Teal");
    EXPECT_EQ(fmt(colour, "en", {unknown}), u"Label");
    // French puts 0 in the category one.
    EXPECT_EQ(fmt(u"{0,plural,one{{0} photo}other{{0} photos}} left · {1}", "fr", {L10nArg(qint64(0)), plum}),
              u"0 photo left · plum");
    EXPECT_EQ(fmt(u"{0,plural,one{{0} photo}other{{0} photos}} left · {1}", "en", {L10nArg(qint64(0)), plum}),
              u"0 photos left · plum");
    // "plum" has no case of its own here, so the formatter needs the missing other case and must
    // throw. An exception of another type escapes this handler and fails the test as well.
    try {
        fmt(u"{0,select,a{A}}", "en", {plum});
        ADD_FAILURE() << "a select without other must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "The 'other' case must be specified");
    }
}

} // namespace
} // namespace app
