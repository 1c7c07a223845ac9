/*
 * Reduces language tags and Qt locales to a language, a script and a country, and answers whether
 * the app speaks a language. Both constructors that take codes pass the language through the table
 * of deprecated codes, so later comparisons see current codes only. Script and country are kept as
 * given. The two errors carry the messages for a locale that cannot be loaded and for a catalogue
 * that was not set.
 */
#include "app/l10n/l10n_locale.h"

#include <QHash>
#include <QStringList>

namespace app {

namespace {

// The registry's deprecated language subtags that have a preferred value.
const QHash<QString, QString>& deprecatedLanguageCodes()
{
    // Built once, on first use. No replacement code is itself a key, so a single lookup gives the
    // final code; a new entry must point straight at the current code to keep that true.
    static const QHash<QString, QString> codes = {
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},
        {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"},
        {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"},
        {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"},
        {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"},
        {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
        {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"},
        {"meg", "cir"}, {"mst", "mry"}, {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"},
        {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"}, {"pcr", "adx"},
        {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"},
        {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"},
        {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
        {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"},
        {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return codes;
}

} // namespace

QString currentLanguageCode(const QString& code)
{
    return deprecatedLanguageCodes().value(code, code);
}

// The match is exact and case-sensitive, so "en" passes while "EN" and "en_GB" do not; callers
// pass the language code alone, not a whole tag.
bool isL10nSupportedLanguage(const QString& languageCode)
{
    for (const char* code : kL10nSupportedLanguages) {
        if (languageCode == QLatin1String(code))
            return true;
    }
    return false;
}

L10nLocale::L10nLocale(const QString& language, const QString& script, const QString& country)
    : language_(currentLanguageCode(language)), script_(script), country_(country)
{
}

L10nLocale::L10nLocale(const QString& tag)
{
    // Split by hand: a regular expression here would bring its compiler into every start.
    QStringList parts;
    qsizetype from = 0;
    // Runs one step past the last character so that the end of the tag closes the final part:
    // "en_GB" yields "en" at 2 and "GB" at 5.
    for (qsizetype i = 0; i <= tag.size(); ++i) {
        if (i < tag.size() && tag[i] != u'-' && tag[i] != u'_')
            continue;
        // Empty parts are dropped, so a doubled or trailing separator does not shift the script
        // and country.
        if (i > from)
            parts.append(tag.mid(from, i - from));
        from = i + 1;
    }
    if (parts.isEmpty())
        return;
    language_ = currentLanguageCode(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Only length tells a script from a country, and a script counts only before the country:
        // "zh_Hans_CN" gives Hans and CN, while "en_GB_Latn" keeps GB and ignores the rest.
        if (part.size() == 4 && script_.isEmpty() && country_.isEmpty())
            script_ = part;
        else if (country_.isEmpty())
            country_ = part;
    }
}

L10nLocale L10nLocale::fromQLocale(const QLocale& locale)
{
    // Keep the script only where the locale names one of its own ("zh-Hant-TW", not "en-GB").
    const QString script = QLocale::scriptToCode(locale.script());
    // Compares whole subtags: "en-GB" splits into "en" and "GB", neither of which is "Latn", so
    // the script is left out.
    const bool named = locale.bcp47Name().split(u'-').contains(script);
    const QString country = locale.territory() == QLocale::AnyTerritory ? QString()
                                                                        : QLocale::territoryToCode(locale.territory());
    return L10nLocale(QLocale::languageToCode(locale.language()), named ? script : QString(), country);
}

QString L10nLocale::toString() const
{
    QStringList parts{language_};
    if (!script_.isEmpty())
        parts << script_;
    if (!country_.isEmpty())
        parts << country_;
    return parts.join(u'_');
}

// Keeps its own copy of the locale, so a handler can still read it after the code that threw has
// unwound.
UnsupportedLocaleError::UnsupportedLocaleError(const L10nLocale& locale)
    : std::runtime_error(
          (QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + locale.toString()
           + QStringLiteral("\". This is likely an issue with the localizations generation tool. Please file an "
                            "issue on GitHub with a reproducible sample app and the gen-l10n configuration that "
                            "was used."))
              .toStdString()),
      locale_(locale)
{
}

MissingLocalizationsError::MissingLocalizationsError()
    : std::logic_error("No AppLocalizations is current: the app root sets it before any screen is built.")
{
}

} // namespace app
