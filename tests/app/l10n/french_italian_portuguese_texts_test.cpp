// Given French, Italian and Portuguese texts, read through the generated catalogue: the literal
// pieces, the arguments put in their places and the form each language's plural rule picks.
#include "app/core/i18n/chosen_language.h"
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <functional>

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using L = const AppLocalizations&;

// One row of a table. It carries its own locale, so a single table can set the same key in French,
// Italian and Portuguese side by side. Rows are brace-filled by position, so a field added
// anywhere but at the end shifts the values of the rows already written.
struct TranslatedCase {
    const char* locale;
    // Label for the failure trace: the key, followed by the count or word where the same key
    // stands in several rows, as in "uploadSomeFailed 0". Nothing ties it to the getter that the
    // lambda calls, so the two have to be changed together.
    const char* what;
    // std::function gives one type to lambdas that call getters of different signatures. The
    // lambda fixes the arguments itself and takes nothing but the catalogue, so commonRemove() and
    // durationShortPadded(2, u"05"_s) fit the same column.
    std::function<QString(L)> actual;
    // Compared exactly, with no normalising of quotes, apostrophes or spaces: "Quelqu’un" with the
    // curved apostrophe is not equal to "Quelqu'un" with the straight one.
    QString expected;
};

// Runs a mixed-language table: it picks the catalogue named by the row, lets the row's lambda read
// its text and compares the result. An empty table passes without checking anything.
void expectTranslated(const std::vector<TranslatedCase>& cases)
{
    for (const TranslatedCase& c : cases) {
        // The comparison below has the same source line for all rows, so the trace is what tells
        // them apart, for example "it uploadSomeFailed 1". It lasts for one turn of the loop.
        SCOPED_TRACE(std::string(c.locale) + " " + c.what);
        // Looked up again for each row because neighbouring rows can name different languages. The
        // smart pointer is kept in t so that the catalogue outlives the call through the reference
        // below. The tags are plain ASCII, which fromLatin1 turns into the same characters.
        const auto t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(c.locale)));
        // EXPECT rather than ASSERT: a wrong text is recorded and the remaining rows still run, so
        // one run lists all the texts that differ.
        EXPECT_EQ(c.actual(*t), c.expected);
    }
}

// The country part of a tag must not change the catalogue: fr_CA and fr_BE give the texts of fr,
// and pt_BR those of pt, the same as pt_PT. A separate catalogue for one country would have to
// change the rows here.
TEST(TranslatedTexts, EachLanguageHasItsOwnCatalogueWhateverTheCountry)
{
    const struct {
        // The tag that is asked for; name below is the bare language the catalogue must report for
        // it, so "it_CH" is paired with "it".
        const char* tag;
        const char* name;
        QString cancel;
    } cases[] = {
        {"fr", "fr", u"Annuler"_s}, {"fr_CA", "fr", u"Annuler"_s}, {"fr_BE", "fr", u"Annuler"_s},
        {"it", "it", u"Annulla"_s}, {"it_CH", "it", u"Annulla"_s},
        {"pt", "pt", u"Cancelar"_s}, {"pt_PT", "pt", u"Cancelar"_s}, {"pt_BR", "pt", u"Cancelar"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(c.tag)));
        EXPECT_EQ(t->localeName(), QLatin1String(c.name));
        // A text is checked beside the name, since a catalogue could report the right language and
        // still carry another one's words.
        EXPECT_EQ(t->commonCancel(), c.cancel);
    }
    // The name and text above would also fit a class that merely behaves alike, so the cast checks
    // the type itself. The temporary pointer lives to the end of the full expression, which covers
    // the comparison with nullptr.
    EXPECT_NE(dynamic_cast<const AppLocalizationsPt*>(lookupAppLocalizations(L10nLocale(u"pt_BR"_s)).get()), nullptr);
}

// Getters without arguments, so the whole text is one literal. The rows lean on places where a
// well-meant tidy-up would alter it: two kinds of apostrophe in French, line breaks inside
// introTitle2, « » in Italian against “ ” in Portuguese, and two French keys that share the word
// "Supprimer".
TEST(TranslatedTexts, FixedTextsAsGiven)
{
    // Where a long text is split over source lines, the adjacent literals are joined before the _s
    // suffix applies, so the space at the end of the first piece is part of the text. The
    // Portuguese thousands differ by key as well: a dot in the milestone, no separator in the
    // badge.
    expectTranslated({
        {"fr", "commonRemove", [](L t) { return t.commonRemove(); }, u"Supprimer"_s},
        {"fr", "commonDelete", [](L t) { return t.commonDelete(); }, u"Supprimer"_s},
        {"it", "commonRemove", [](L t) { return t.commonRemove(); }, u"Rimuovi"_s},
        {"pt", "commonRename", [](L t) { return t.commonRename(); }, u"Mudar o nome"_s},
        {"fr", "homeSomeone", [](L t) { return t.homeSomeone(); }, u"Quelqu’un"_s},
        {"fr", "commonSomeone", [](L t) { return t.commonSomeone(); }, u"Quelqu'un"_s},
        {"fr", "roleHousekeeper", [](L t) { return t.roleHousekeeper(); }, u"Femme de ménage"_s},
        {"it", "roleHousekeeper", [](L t) { return t.roleHousekeeper(); }, u"Addetta alle pulizie"_s},
        {"pt", "roleHandyman", [](L t) { return t.roleHandyman(); }, u"Técnico de manutenção"_s},
        {"fr", "busyKeepOpen", [](L t) { return t.busyKeepOpen(); }, u"Gardez Pobi ouverte jusqu'à la fin."_s},
        {"pt", "busyKeepOpen", [](L t) { return t.busyKeepOpen(); }, u"Mantenha o Pobi aberto até terminar."_s},
        {"pt", "busySlowTrying", [](L t) { return t.busySlowTrying(); }, u"Conexão lenta — ainda tentando"_s},
        {"it", "errorSomethingWrongBody", [](L t) { return t.errorSomethingWrongBody(); },
         u"Questa parte dell'app ha avuto un problema. Torna indietro e riprova: siamo stati avvisati."_s},
        {"fr", "introTitle2", [](L t) { return t.introTitle2(); }, u"Chaque logement,\nchaque tâche,\ncoché."_s},
        {"fr", "chatYou", [](L t) { return t.chatYou(); }, u"Vous"_s},
        {"pt", "chatYou", [](L t) { return t.chatYou(); }, u"Tu"_s},
        {"it", "trackAllowAlways", [](L t) { return t.trackAllowAlways(); }, u"Consenti «Sempre»"_s},
        {"pt", "trackAllowAlways", [](L t) { return t.trackAllowAlways(); }, u"Permitir “Sempre”"_s},
        {"fr", "reqClockIn", [](L t) { return t.reqClockIn(); }, u"Entrée"_s},
        {"pt", "manageDeactivateBody", [](L t) { return t.manageDeactivateBody(); },
         u"Deixa de aparecer em horários e folhas de horas e a sessão é terminada em todos os dispositivos. Os seus "
         u"turnos e o seu pagamento ficam exatamente como estão. Um administrador pode reativá-lo a qualquer momento."_s},
        // Thousands: a narrow no-break space in the milestone, a plain space in the badge.
        {"fr", "prideMilestoneFlats1000", [](L t) { return t.prideMilestoneFlats1000(); }, u"1\u202F000 appartements"_s},
        {"fr", "prideBadgeFlats1000", [](L t) { return t.prideBadgeFlats1000(); }, u"1 000 appartements"_s},
        {"pt", "prideBadgeFlats1000", [](L t) { return t.prideBadgeFlats1000(); }, u"1000 apartamentos"_s},
        {"pt", "prideMilestoneFlats1000", [](L t) { return t.prideMilestoneFlats1000(); }, u"1.000 apartamentos"_s},
    });
}

// Texts built from literal pieces and arguments. Strings go in as they are given: pastDateBody
// opens its sentence with "lun. 3 mars" in lower case, because nothing capitalises an argument
// that happens to come first.
TEST(TranslatedTexts, ArgumentsStandWhereEachLanguagePutsThem)
{
    // lostFoundCollectedLine shows the reordering: it is called with the name, then the date, yet
    // the French reads "Récupéré lun. 3 mars par Ana", second argument first. durationShortPadded
    // takes the hours as a number and the minutes as a ready string, so the zero of "05" comes
    // from the caller. legalAgreeTo receives another text of the same catalogue.
    expectTranslated({
        {"fr", "commonCouldNotSave", [](L t) { return t.commonCouldNotSave(u"Réessayez."_s); },
         u"Impossible d'enregistrer : Réessayez."_s},
        {"it", "commonCouldNotSave", [](L t) { return t.commonCouldNotSave(u"Riprova."_s); }, u"Impossibile salvare: Riprova."_s},
        {"fr", "searchNoMatch", [](L t) { return t.searchNoMatch(u"serpillière"_s); }, u"Aucun résultat pour « serpillière »."_s},
        {"it", "searchNoMatch", [](L t) { return t.searchNoMatch(u"mocio"_s); }, u"Nessun risultato per “mocio”."_s},
        {"pt", "searchNoMatch", [](L t) { return t.searchNoMatch(u"esfregona"_s); }, u"Sem resultados para “esfregona”."_s},
        // The order of the pieces is the language's, the order of the arguments the contract's.
        {"fr", "lostFoundCollectedLine", [](L t) { return t.lostFoundCollectedLine(u"Ana"_s, u"lun. 3 mars"_s); },
         u"Récupéré lun. 3 mars par Ana"_s},
        {"it", "lostFoundCollectedLine", [](L t) { return t.lostFoundCollectedLine(u"Ana"_s, u"lun 3 mar"_s); },
         u"Ritirato lun 3 mar da Ana"_s},
        {"pt", "lostFoundCollectedLine", [](L t) { return t.lostFoundCollectedLine(u"Ana"_s, u"seg., 3/03"_s); },
         u"Recolhido seg., 3/03 por Ana"_s},
        {"pt", "confirmBannerRound", [](L t) { return t.confirmBannerRound(u"segunda"_s); }, u"A sua ronda de segunda"_s},
        {"fr", "pastDateBody", [](L t) { return t.pastDateBody(u"lun. 3 mars"_s); },
         u"lun. 3 mars est passé. Planifier quand même ?"_s},
        {"it", "pickerTypedOutOfRange", [](L t) { return t.pickerTypedOutOfRange(u"1 mar"_s, u"31 mar"_s); },
         u"Scegli un giorno dal 1 mar al 31 mar."_s},
        {"pt", "durationShortPadded", [](L t) { return t.durationShortPadded(2, u"05"_s); }, u"2 h 05 min"_s},
        {"it", "legalAgreeTo", [](L t) { return t.legalAgreeTo(t.legalPrivacyLink()); }, u"Accetto: Informativa sulla privacy"_s},
        {"fr", "signatureByNameAt", [](L t) { return t.signatureByNameAt(u"Coché"_s, u"Ana"_s, u"09:40"_s); },
         u"Coché par Ana · 09:40"_s},
        // A whole number is written in plain digits, without grouping.
        {"fr", "boardElapsedMinutes", [](L t) { return t.boardElapsedMinutes(12500); }, u"12500 min"_s},
    });
}

// The form is found in steps: a form for the exact count, if the text has one, then the language's
// category for the count, then the other form when the text lacks that category. The rows are
// grouped by the step that decides, so a change to the order of steps shows up in one group.
TEST(TranslatedTexts, PluralsPickTheFormOfEachLanguage)
{
    // Zero takes two routes in French. uploadSomeFailed(0) has no zero form, falls in the category
    // of 1 and gives the singular "0 photo n'a pas été envoyée"; taskNudgedToast(0) has one and
    // gives "Personne à relancer" with no number. In routeShiftsAndPoints(1, 0) the second count
    // is judged alone: French writes "0 point enregistré", Italian "0 punti registrati".
    expectTranslated({
        // French and Portuguese put 0 with 1; Italian puts it with the other counts.
        {"fr", "uploadSomeFailed 0", [](L t) { return t.uploadSomeFailed(0); }, u"0 photo n'a pas été envoyée"_s},
        {"fr", "uploadSomeFailed 3", [](L t) { return t.uploadSomeFailed(3); }, u"3 photos n'ont pas été envoyées"_s},
        {"pt", "uploadSomeFailed 0", [](L t) { return t.uploadSomeFailed(0); }, u"0 foto não foi enviada"_s},
        {"it", "uploadSomeFailed 0", [](L t) { return t.uploadSomeFailed(0); }, u"0 foto non sono state caricate"_s},
        {"it", "uploadSomeFailed 1", [](L t) { return t.uploadSomeFailed(1); }, u"1 foto non è stata caricata"_s},
        {"fr", "attachTakenCount 1", [](L t) { return t.attachTakenCount(1); }, u"1 prise"_s},
        {"pt", "attachTakenCount 0", [](L t) { return t.attachTakenCount(0); }, u"0 tirada"_s},
        {"it", "attachTakenCount 0", [](L t) { return t.attachTakenCount(0); }, u"0 scattate"_s},
        // A zero form comes before the category.
        {"fr", "taskNudgedToast 0", [](L t) { return t.taskNudgedToast(0); }, u"Personne à relancer"_s},
        {"it", "taskNudgedToast 0", [](L t) { return t.taskNudgedToast(0); }, u"Nessuno da sollecitare"_s},
        {"pt", "taskNudgedToast 0", [](L t) { return t.taskNudgedToast(0); }, u"Ninguém para lembrar"_s},
        {"pt", "taskNudgedToast 1", [](L t) { return t.taskNudgedToast(1); }, u"1 pessoa lembrada"_s},
        {"it", "pickerDoneCount 1", [](L t) { return t.pickerDoneCount(1); }, u"Fatto · 1 persona"_s},
        {"fr", "pickerDoneItems 1", [](L t) { return t.pickerDoneItems(1); }, u"Terminé · 1"_s},
        // A two form takes the count 2 only.
        {"fr", "notDoneAllFrom 2", [](L t) { return t.notDoneAllFrom(2, u"lun."_s); }, u"Les deux du lun."_s},
        {"it", "notDoneAllFrom 2", [](L t) { return t.notDoneAllFrom(2, u"lun"_s); }, u"Entrambi del lun"_s},
        {"pt", "notDoneAllFrom 3", [](L t) { return t.notDoneAllFrom(3, u"seg."_s); }, u"Todos de seg."_s},
        // The phone's line speaks to the member with tu, its desktop twin with vous.
        {"fr", "whichCompanySub 2", [](L t) { return t.whichCompanySub(2); },
         u"Tu es dans deux entreprises. Change à tout moment depuis la barre du haut."_s},
        {"fr", "whichCompanySub 3", [](L t) { return t.whichCompanySub(3); },
         u"Tu es dans 3 entreprises. Change à tout moment depuis la barre du haut."_s},
        {"fr", "whichCompanySubDesktop 2", [](L t) { return t.whichCompanySubDesktop(2); },
         u"Vous êtes dans deux. Changez à tout moment depuis la barre latérale."_s},
        // An other form alone answers every count, 1 included.
        {"fr", "dayDaysAgo 1", [](L t) { return t.dayDaysAgo(1); }, u"il y a 1 jours"_s},
        {"it", "dayDaysAgo 1", [](L t) { return t.dayDaysAgo(1); }, u"1 giorni fa"_s},
        {"pt", "dayDaysAgo 1", [](L t) { return t.dayDaysAgo(1); }, u"há 1 dias"_s},
        // Whole millions fall in "many", which no text has: the other form.
        {"fr", "uploadSomeFailed 1000000", [](L t) { return t.uploadSomeFailed(1000000); },
         u"1000000 photos n'ont pas été envoyées"_s},
        {"pt", "uploadSomeFailed 1000000", [](L t) { return t.uploadSomeFailed(1000000); },
         u"1000000 fotos não foram enviadas"_s},
        // A plural inside a longer text, and two plurals each on its own count.
        {"it", "pickerRangeDays 1", [](L t) { return t.pickerRangeDays(u"3 mar"_s, 1); }, u"3 mar · 1 giorno"_s},
        {"fr", "boardDayFlats 0", [](L t) { return t.boardDayFlats(u"lun."_s, 0); }, u"lun. · 0 appartement"_s},
        {"fr", "routeShiftsAndPoints 1 0", [](L t) { return t.routeShiftsAndPoints(1, 0); }, u"1 service · 0 point enregistré"_s},
        {"it", "routeShiftsAndPoints 1 0", [](L t) { return t.routeShiftsAndPoints(1, 0); }, u"1 turno · 0 punti registrati"_s},
        {"pt", "routeShiftsAndPoints 2 1", [](L t) { return t.routeShiftsAndPoints(2, 1); }, u"2 turnos · 1 ponto registado"_s},
        // Texts with a one form where English has none.
        {"pt", "linenShortTotal 1", [](L t) { return t.linenShortTotal(1); }, u"falta 1"_s},
        {"it", "linenShortTotal 1", [](L t) { return t.linenShortTotal(1); }, u"1 mancante"_s},
    });
}

// Selects take a word and return a fixed text for it. A qualified word is matched by what follows
// the dot, so "ShiftColour.teal" reads as "teal".
TEST(TranslatedTexts, SelectsByTheWordOrItsLastPart)
{
    // "mauve" is a word the select has no case for: the Italian answer is the general "Etichetta",
    // not an error or an empty string. The group words such as "managers" are keys and stay in
    // English; only the answer is in the reader's language.
    expectTranslated({
        {"fr", "schedColourName teal", [](L t) { return t.schedColourName(u"ShiftColour.teal"_s); }, u"Sarcelle"_s},
        {"it", "schedColourName mauve", [](L t) { return t.schedColourName(u"mauve"_s); }, u"Etichetta"_s},
        {"pt", "schedColourName terracotta", [](L t) { return t.schedColourName(u"terracotta"_s); }, u"Terracota"_s},
        {"fr", "mapEmptyGroupToday managers", [](L t) { return t.mapEmptyGroupToday(u"managers"_s); },
         u"Aucun responsable n’a travaillé aujourd’hui"_s},
        {"pt", "mapEmptyGroupThatDay housekeepers", [](L t) { return t.mapEmptyGroupThatDay(u"housekeepers"_s); },
         u"Ninguém da limpeza trabalhou nesse dia"_s},
    });
}

// Two languages are in play: the catalogue t, in which the reader sees the sheet, and the chosen
// code "fr", which stays the same for all three readers. The mark therefore stays on the French
// row even when the sheet is read in Italian.
TEST(TranslatedTexts, TheLanguageSheetNamesEachLanguageInTheReadersLanguage)
{
    const struct {
        const char* locale;
        // The rows in the order of the sheet, starting with the system's language. A row has its
        // own name and, after " / ", the reader's name for it; the second part is missing where
        // the reader's language is the row's own, as "Italiano" for the Italian reader.
        QStringList shown;
    } cases[] = {
        {"fr", {u"Langue du système"_s, u"English / Anglais"_s, u"Deutsch / Allemand"_s, u"Español / Espagnol"_s,
                u"Français *"_s, u"Italiano / Italien"_s, u"Português / Portugais"_s, u"العربية / Arabe"_s}},
        {"it", {u"Lingua di sistema"_s, u"English / Inglese"_s, u"Deutsch / Tedesco"_s, u"Español / Spagnolo"_s,
                u"Français / Francese *"_s, u"Italiano"_s, u"Português / Portoghese"_s, u"العربية / Arabo"_s}},
        {"pt", {u"Idioma do sistema"_s, u"English / Inglês"_s, u"Deutsch / Alemão"_s, u"Español / Espanhol"_s,
                u"Français / Francês *"_s, u"Italiano"_s, u"Português"_s, u"العربية / Árabe"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(c.locale)));
        QStringList shown;
        // Flattens a row to one string, so that both names and the mark are compared at once. With
        // the French catalogue the French row has an empty second and is selected, giving
        // "Français *"; with the Italian one it gives "Français / Francese *".
        for (const auto& r : languageSheetRows(u"fr"_s, *t))
            shown << r.first + (r.second.isEmpty() ? u""_s : u" / "_s + r.second) + (r.selected ? u" *"_s : u""_s);
        // Comparing whole lists also checks the number of rows and their order, so a language
        // added to the sheet needs an entry in all three lists.
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
} // namespace app
