// Texts the catalogue must carry word for word in Arabic, German and Spanish, read through the
// generated catalogue: plain texts, joined texts, plurals at the counts where the
// language's categories change, selects, line breaks, quotation marks and direction isolates.
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using L = const AppLocalizations&;

// A row without a language, unlike one that names its locale itself: the whole table is read in
// the one language handed to expectGivenTexts.
struct GivenText {
    // Names the key and its arguments in the trace. It is free text that nothing checks against
    // the lambda beside it.
    const char* what;
    std::function<QString(L)> actual;
    QString expected;
};

// Reads a whole table through one catalogue. The language must be the bare code: with "es_MX" the
// lookup gives a catalogue named "es", and the name check below would stop the table before its
// first row.
void expectGivenTexts(const char* language, const std::vector<GivenText>& cases)
{
    const auto catalogue = lookupAppLocalizations(L10nLocale(QString::fromLatin1(language)));
    // Ends the helper if another language came back, instead of reporting nearly all rows as wrong
    // texts. ASSERT returns from this function only, not from the test that called it, and it
    // needs the function to return void.
    ASSERT_EQ(catalogue->localeName(), QString::fromLatin1(language));
    for (const GivenText& c : cases) {
        // The language is not in the trace because the name of the running test already tells it.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual(*catalogue), c.expected);
    }
}

// Looks at the type of the catalogue as well as its name. The country in de_AT and es_MX is passed
// over, and the name reported for es_MX is the plain "es".
TEST(TranslatedTexts, LookupGivesEachLanguageItsOwnClass)
{
    // dynamic_cast gives null if the object is of another class. The owning pointer is a temporary
    // that lasts until the comparison has been made, so the raw pointer must not be kept for later
    // lines.
    EXPECT_NE(dynamic_cast<const AppLocalizationsAr*>(lookupAppLocalizations(L10nLocale(u"ar"_s)).get()), nullptr);
    EXPECT_NE(dynamic_cast<const AppLocalizationsDe*>(lookupAppLocalizations(L10nLocale(u"de_AT"_s)).get()), nullptr);
    EXPECT_NE(dynamic_cast<const AppLocalizationsEs*>(lookupAppLocalizations(L10nLocale(u"es_MX"_s)).get()), nullptr);
    EXPECT_EQ(lookupAppLocalizations(L10nLocale(u"es_MX"_s))->localeName(), u"es");
}

// Arabic has six plural categories: 0, 1 and 2 each have one, and larger counts go by their last
// two digits, 3 to 10, 11 to 99, and the rest. The expected strings are stored in reading order
// and compared that way, although an editor may show the digits and Latin parts of a line in
// another place.
TEST(TranslatedTexts, ArabicTextsReadAsGiven)
{
    // 103 ends in 03 and takes the noun form of 3, "أشخاص"; 11 takes "شخصًا"; 100 ends in 00 and
    // takes "شخص", and 1000 falls in the same category. For 1 and 2 pickerDoneCount writes words
    // with no digit, while placeHistoryKept(2, 90) keeps the digit 2 beside a plural noun. In
    // prideRanOver the invisible marks U+2066 and U+2069 enclose "12%" so that it is laid out left
    // to right as a unit; an editor that drops them breaks the match.
    expectGivenTexts("ar", {
        {"commonDone", [](L t) { return t.commonDone(); }, u"تم"_s},
        {"commonSomethingWentWrong", [](L t) { return t.commonSomethingWentWrong(); }, u"لم يتم التحميل"_s},
        {"pickerDoneCount 0", [](L t) { return t.pickerDoneCount(0); }, u"تم"_s},
        {"pickerDoneCount 1", [](L t) { return t.pickerDoneCount(1); }, u"تم · شخص واحد"_s},
        {"pickerDoneCount 2", [](L t) { return t.pickerDoneCount(2); }, u"تم · شخصان"_s},
        {"pickerDoneCount 3", [](L t) { return t.pickerDoneCount(3); }, u"تم · 3 أشخاص"_s},
        {"pickerDoneCount 11", [](L t) { return t.pickerDoneCount(11); }, u"تم · 11 شخصًا"_s},
        {"pickerDoneCount 103", [](L t) { return t.pickerDoneCount(103); }, u"تم · 103 أشخاص"_s},
        {"orgDeleteLosesPeople 11", [](L t) { return t.orgDeleteLosesPeople(11); }, u"11 شخصًا سيفقدون الوصول. أسماء المستخدمين التي أنشأتها للموظفين ستُحذف."_s},
        {"orgDeleteLosesPeople 100", [](L t) { return t.orgDeleteLosesPeople(100); }, u"100 شخص سيفقدون الوصول. أسماء المستخدمين التي أنشأتها للموظفين ستُحذف."_s},
        {"schedColourName teal", [](L t) { return t.schedColourName(u"teal"_s); }, u"أزرق مخضر"_s},
        {"schedColourName ShiftColour.plum", [](L t) { return t.schedColourName(u"ShiftColour.plum"_s); }, u"برقوقي"_s},
        {"schedColourName mauve", [](L t) { return t.schedColourName(u"mauve"_s); }, u"تسمية"_s},
        {"durationShortPadded 2 05", [](L t) { return t.durationShortPadded(2, u"05"_s); }, u"2 س 05 د"_s},
        {"searchNoMatch mop", [](L t) { return t.searchNoMatch(u"mop"_s); }, u"لا شيء يطابق «mop»."_s},
        {"helpResults 0", [](L t) { return t.helpResults(0); }, u"لا نتائج"_s},
        {"helpResults 2", [](L t) { return t.helpResults(2); }, u"نتيجتان"_s},
        {"helpResults 10", [](L t) { return t.helpResults(10); }, u"10 نتائج"_s},
        {"helpResults 1000", [](L t) { return t.helpResults(1000); }, u"1000 نتيجة"_s},
        {"placeHistoryKept 2 90", [](L t) { return t.placeHistoryKept(2, 90); }, u"يُحفظ التنظيف 2 أيام والإصلاحات 90 يومًا، ثم تُحذف تلقائيًا."_s},
        {"prideRanOver 3 12", [](L t) { return t.prideRanOver(3, 12); }, u"3 تجاوزت الوقت · \u206612%\u2069"_s},
        {"chatSeenBy 2", [](L t) { return t.chatSeenBy(2); }, u"رآها 2"_s},
        {"chatSeenBy 3", [](L t) { return t.chatSeenBy(3); }, u"رآها 3"_s},
        {"attachUploadCount 1", [](L t) { return t.attachUploadCount(1); }, u"رفع 1"_s},
        {"tsMissingPayShowing 2", [](L t) { return t.tsMissingPayShowing(2); }, u"عرض الأشخاص الـ2 الذين لا يمكن حساب أجورهم"_s},
        {"reportDaysAgo 7", [](L t) { return t.reportDaysAgo(7); }, u"قبل 7 أيام"_s},
        {"routeShiftsAndPoints 1 2", [](L t) { return t.routeShiftsAndPoints(1, 2); }, u"وردية واحدة · نقطتان مسجلتان"_s},
        {"assistantProposalNote", [](L t) { return t.assistantProposalNote(); }, u"لن يتغير شيء حتى تضغط \"موافقة\"."_s},
        {"legalAgreeTo شروط الخدمة", [](L t) { return t.legalAgreeTo(u"شروط الخدمة"_s); }, u"أوافق على شروط الخدمة"_s},
    });
}

// German has one form for 1 and another for the rest, so the rows look more at wording: the zero
// form of pickerDoneCount, "zwei" spelled out for 2, a line break between the two IDs, and a space
// before the percent sign where the Arabic text has none.
TEST(TranslatedTexts, GermanTextsReadAsGiven)
{
    // shareTooManyLeftOut(1, 30) picks its form by the first count, and 30 is just written in.
    // confirmBannerRound with an empty day gives "Deine Runde am " with the space kept: an empty
    // argument is put in like any other, and the text is not trimmed.
    expectGivenTexts("de", {
        {"commonDone", [](L t) { return t.commonDone(); }, u"Fertig"_s},
        {"pickerDoneCount 0", [](L t) { return t.pickerDoneCount(0); }, u"Fertig"_s},
        {"pickerDoneCount 1", [](L t) { return t.pickerDoneCount(1); }, u"Fertig · 1 Person"_s},
        {"pickerDoneCount 2", [](L t) { return t.pickerDoneCount(2); }, u"Fertig · 2 Personen"_s},
        {"pickerRangeDays 1.–3. Mai 1", [](L t) { return t.pickerRangeDays(u"1.–3. Mai"_s, 1); }, u"1.–3. Mai · 1 Tag"_s},
        {"whichCompanySub 2", [](L t) { return t.whichCompanySub(2); }, u"Du bist in zwei Firmen. Wechsle jederzeit über die obere Leiste."_s},
        {"supportIdCopyText m1 o2", [](L t) { return t.supportIdCopyText(u"m1"_s, u"o2"_s); }, u"Deine ID: m1\nOrganisations-ID: o2"_s},
        {"logOutWaitingBody 2", [](L t) { return t.logOutWaitingBody(2); }, u"2 Änderungen auf diesem Handy wurden noch nicht gesendet. Wenn du dich jetzt abmeldest, wird das nie gesendet."_s},
        {"shareTooManyLeftOut 1 30", [](L t) { return t.shareTooManyLeftOut(1, 30); }, u"1 weiteres wurde nicht gesendet: Pobi sendet bis zu 30 auf einmal"_s},
        {"schedColourName slate", [](L t) { return t.schedColourName(u"slate"_s); }, u"Schiefer"_s},
        {"prideRanOver 3 12", [](L t) { return t.prideRanOver(3, 12); }, u"3 überzogen · 12 %"_s},
        {"mapEmptyGroupToday handymen", [](L t) { return t.mapEmptyGroupToday(u"handymen"_s); }, u"Keine Handwerker haben heute gearbeitet"_s},
        {"mapEmptyGroupToday managers", [](L t) { return t.mapEmptyGroupToday(u"managers"_s); }, u"Keine Manager haben heute gearbeitet"_s},
        {"peopleDeleteWhatGoes Ann", [](L t) { return t.peopleDeleteWhatGoes(u"Ann"_s); }, u"Der Zugang, die Schichten, Stunden und der Lohn von Ann werden mit gelöscht. Frühere Berichte enthalten die Stunden dann nicht mehr. Das lässt sich nicht rückgängig machen."_s},
        {"confirmBannerRound ", [](L t) { return t.confirmBannerRound(u""_s); }, u"Deine Runde am "_s},
        {"attachDiscardTakenBody 1", [](L t) { return t.attachDiscardTakenBody(1); }, u"Dein Foto oder Clip geht verloren."_s},
        {"notifHighlightsTitle Mai", [](L t) { return t.notifHighlightsTitle(u"Mai"_s); }, u"Die Highlights im Mai sind da"_s},
        // A key's own words hold over the glossary's: the guide is a "Leitfaden" where it is named,
        // an "Anleitung" in the texts that speak of it.
        {"guideTitle", [](L t) { return t.guideTitle(); }, u"Leitfaden"_s},
        {"tileGuide", [](L t) { return t.tileGuide(); }, u"Leitfaden"_s},
        {"guideLoadFailed", [](L t) { return t.guideLoadFailed(); }, u"Die Anleitung konnte nicht geladen werden"_s},
        {"approvePaidInFull", [](L t) { return t.approvePaidInFull(); }, u"Vollständig gezahlt"_s},
        {"reqApprove", [](L t) { return t.reqApprove(); }, u"Freigeben"_s},
        {"performanceShowEveryone", [](L t) { return t.performanceShowEveryone(); }, u"Alle zeigen"_s},
    });
}

// The picker's count opens with "Listo" although commonDone is "Hecho", so the two keys can't
// share a word here as they do in German and Arabic. "@all" stays as it is in the translated hint,
// and attachDeleteBody uses straight quotes.
TEST(TranslatedTexts, SpanishTextsReadAsGiven)
{
    // A million falls in a category of its own in Spanish, "many"; the expected text is the
    // ordinary plural, with the number in plain digits: "1000000 pisos". In
    // routeShiftsAndPoints(1, 2) the two counts choose apart from each other: "1 turno" beside "2
    // puntos registrados".
    expectGivenTexts("es", {
        {"commonDone", [](L t) { return t.commonDone(); }, u"Hecho"_s},
        {"pickerDoneCount 1", [](L t) { return t.pickerDoneCount(1); }, u"Listo · 1 persona"_s},
        {"placeRecordsFlatCount 1000000", [](L t) { return t.placeRecordsFlatCount(1000000); }, u"1000000 pisos"_s},
        {"helpResults 0", [](L t) { return t.helpResults(0); }, u"Sin resultados"_s},
        {"boardSectionPeople Ana 1", [](L t) { return t.boardSectionPeople(u"Ana"_s, 1); }, u"Ana · 1 persona"_s},
        {"shareTooManyLeftOut 1 30", [](L t) { return t.shareTooManyLeftOut(1, 30); }, u"1 más no se envió: Pobi envía hasta 30 a la vez"_s},
        {"listAssignedMany 3 Ana", [](L t) { return t.listAssignedMany(3, u"Ana"_s); }, u"3 pisos asignados a Ana"_s},
        {"attachDeleteBody foto.jpg", [](L t) { return t.attachDeleteBody(u"foto.jpg"_s); }, u"\"foto.jpg\" se borrará definitivamente."_s},
        {"legalAgreeTo Términos del servicio", [](L t) { return t.legalAgreeTo(u"Términos del servicio"_s); }, u"Acepto: Términos del servicio"_s},
        {"calloutMinutesAgo 1", [](L t) { return t.calloutMinutesAgo(1); }, u"hace 1 min"_s},
        {"authCodeSentTo x", [](L t) { return t.authCodeSentTo(u"x"_s); }, u"Enviado a x"_s},
        {"chatMentionEveryoneHint", [](L t) { return t.chatMentionEveryoneHint(); }, u"@all · avisa a todos los miembros"_s},
        {"schedColourName mauve", [](L t) { return t.schedColourName(u"mauve"_s); }, u"Etiqueta"_s},
        {"routeShiftsAndPoints 1 2", [](L t) { return t.routeShiftsAndPoints(1, 2); }, u"1 turno · 2 puntos registrados"_s},
    });
}

// The Arabic invite message: five lines, the link and the code each wrapped in LRI ... PDI.
// What a desktop says of where a thing is kept or shown: the computer, in every language, never a
// phone (the catalogue's words for one, and German's "Handy").
TEST(TranslatedTexts, TheDesktopsTextsSpeakOfTheComputer)
{
    const struct {
        const char* language;
        // Looked for as a part of the text, so it also matches inside a longer word, such as the
        // Arabic noun with its article attached. Case is ignored but accents are not: "telefono"
        // would not find "teléfono", so the words are spelled here as the language writes them.
        QString computer;
        // Words of which none may occur. A list, because one language can have more than one, as
        // German does.
        QStringList phone;
    } languages[] = {
        {"en", u"computer"_s, {u"phone"_s}},
        {"de", u"Computer"_s, {u"Telefon"_s, u"Handy"_s}},
        {"es", u"ordenador"_s, {u"teléfono"_s}},
        {"fr", u"ordinateur"_s, {u"téléphone"_s}},
        {"it", u"computer"_s, {u"telefono"_s}},
        {"pt", u"computador"_s, {u"telemóvel"_s}},
        {"ar", u"حاسوب"_s, {u"هاتف"_s}},
    };
    // The texts stand apart from the languages because the same demand holds for all pairings: 9
    // texts in 7 languages, 63 in all. Nothing gathers the keys by itself, so a new text about the
    // computer is covered once it has a row here.
    const std::vector<std::pair<const char*, std::function<QString(L)>>> texts{
        {"needsYouHiddenAlwaysToastComputer", [](L t) { return t.needsYouHiddenAlwaysToastComputer(); }},
        {"needsYouHideAlwaysLineComputer", [](L t) { return t.needsYouHideAlwaysLineComputer(); }},
        {"chatHiddenDoneComputer", [](L t) { return t.chatHiddenDoneComputer(); }},
        {"chatHideSenderBodyComputer", [](L t) { return t.chatHideSenderBodyComputer(); }},
        {"profileHiddenPeopleBodyComputer", [](L t) { return t.profileHiddenPeopleBodyComputer(); }},
        {"addressOpenFailedComputer", [](L t) { return t.addressOpenFailedComputer(); }},
        {"quickLocServiceComputer", [](L t) { return t.quickLocServiceComputer(); }},
        {"quickLocServiceBodyComputer", [](L t) { return t.quickLocServiceBodyComputer(); }},
        {"hkWhyFileLostComputer", [](L t) { return t.hkWhyFileLostComputer(); }},
    };
    for (const auto& l : languages) {
        const auto catalogue = lookupAppLocalizations(L10nLocale(QString::fromLatin1(l.language)));
        // Needed for the checks below to mean anything. English, German and Italian share the word
        // "computer" when case is ignored, so if the lookup gave the English catalogue for "it",
        // its texts would contain the wanted word, lack "telefono" and pass. Standing in the test
        // body, the ASSERT ends the whole test, and the languages after it are not read.
        ASSERT_EQ(catalogue->localeName(), QString::fromLatin1(l.language));
        for (const auto& [key, text] : texts) {
            const QString said = text(*catalogue);
            // There is no trace in this loop, and a failed EXPECT_TRUE on its own would show just
            // the condition, so the language, the key and the full text are added to the message.
            EXPECT_TRUE(said.contains(l.computer, Qt::CaseInsensitive)) << l.language << " " << key << ": " << said.toStdString();
            for (const QString& phone : l.phone)
                EXPECT_FALSE(said.contains(phone, Qt::CaseInsensitive)) << l.language << " " << key << ": " << said.toStdString();
        }
    }
}

// The link and the code are Latin text inside a right-to-left message. The isolates lay them out
// left to right without letting them affect the Arabic around them.
TEST(TranslatedTexts, ArabicInviteIsolatesTheLinkAndTheCode)
{
    const auto ar = lookupAppLocalizations(L10nLocale(u"ar"_s));
    // The arguments come as team, code, link, but the message has the link on its second line and
    // the code on its fourth, so the order of the call can't be read off the text.
    const QString text = ar->inviteShareText(u"North Team"_s, u"K7QP-2XRM"_s, u"https://get.example"_s, u"x"_s);
    // Empty parts are kept by split, so a blank line would count towards the five.
    const QStringList lines = text.split(u'\n');
    // ASSERT, because lines[3] below would be out of range if the message had fewer lines.
    ASSERT_EQ(lines.size(), 5);
    // endsWith leaves the wording before the link open but demands that the closing isolate is the
    // very last character: a full stop or space after it would fail.
    EXPECT_TRUE(lines[1].endsWith(u"\u2066https://get.example\u2069"_s));
    EXPECT_TRUE(lines[3].endsWith(u"\u2066K7QP-2XRM\u2069"_s));
    // Counted over the whole message, so the code can't also turn up without isolates on another
    // line.
    EXPECT_EQ(text.count(u"K7QP-2XRM"_s), 1);
    EXPECT_TRUE(lines[0].contains(u"Pobi"_s));
}

// The calendar's legend and the toasts of flats moved and tasks marked done read one wording for
// every count, 1 included: the noun stays plural, and Arabic writes the number before a fixed noun.
TEST(TranslatedTexts, CountsBesideAFixedNounReadTheSameForEveryCount)
{
    // The expected texts are patterns filled in by QString::arg, with one pattern for all counts.
    // That is the point of the test: a plural form added for some count in a catalogue would no
    // longer match its pattern.
    const struct {
        const char* language;
        QString legend;  // %1 flats, %2 housekeepers
        // The noun may differ from the legend's: French has "appartements" there and "logements"
        // here, so one pattern can't be derived from the other.
        QString moved;   // %1 flats, moved to Ana
        QString done;    // %1 tasks
    } languages[] = {
        {"en", u"%1 flats · %2 housekeepers"_s, u"%1 flats moved to Ana"_s, u"%1 tasks marked done"_s},
        {"ar", u"%1 شقق · %2 عاملات تنظيف"_s, u"نُقلت %1 شقق إلى Ana"_s, u"عُلّمت %1 مهام كمنجزة"_s},
        {"de", u"%1 Wohnungen · %2 Reinigungskräfte"_s, u"%1 Wohnungen an Ana übertragen"_s,
         u"%1 Aufgaben als erledigt markiert"_s},
        {"es", u"%1 pisos · %2 limpiadoras"_s, u"%1 pisos pasados a Ana"_s, u"%1 tareas marcadas como hechas"_s},
        {"fr", u"%1 appartements · %2 agents"_s, u"%1 logements confiés à Ana"_s, u"%1 tâches terminées"_s},
        {"it", u"%1 appartamenti · %2 addette"_s, u"%1 appartamenti passati a Ana"_s, u"%1 attività completate"_s},
        {"pt", u"%1 apartamentos · %2 empregadas"_s, u"%1 apartamentos passados para Ana"_s,
         u"%1 tarefas concluídas"_s},
    };
    for (const auto& l : languages) {
        const auto t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(l.language)));
        ASSERT_EQ(t->localeName(), QString::fromLatin1(l.language));
        // One count for each Arabic category: 0, 1 and 2 by themselves, 3 for few, 11 for many,
        // 100 for the rest. They also cover 0 and 1, where the other languages part ways.
        for (const int n : {0, 1, 2, 3, 11, 100}) {
            SCOPED_TRACE(std::string(l.language) + " " + std::to_string(n));
            // Chained arg calls fill the lowest placeholder left, first %1, then %2. The number
            // put in holds no percent sign, so the second call can't mistake it for a placeholder.
            EXPECT_EQ(t->calLegendFlats(n, n), l.legend.arg(n).arg(n));
            // Equal counts can't show whether the two are swapped; this pairing can. For n = 3 in
            // English it expects "3 flats · 1 housekeepers", where a swap would give "1 flats · 3
            // housekeepers". It also puts a single housekeeper beside several flats, with the noun
            // still plural.
            EXPECT_EQ(t->calLegendFlats(n, 1), l.legend.arg(n).arg(1));
            EXPECT_EQ(t->dayReassignedFlats(n, u"Ana"_s), l.moved.arg(n));
            EXPECT_EQ(t->taskBulkDone(n), l.done.arg(n));
        }
    }
}

// The lost-and-found texts write their ten days in the digits 0-9, as every number of the app.
TEST(TranslatedTexts, ArabicLostAndFoundCountsInDigitsAndButtonsReadAsWords)
{
    const auto ar = lookupAppLocalizations(L10nLocale(u"ar"_s));
    const QString empty = ar->lostFoundEmptyCollected();
    // The loop below would pass for a text that spells the number as a word or leaves it out, so
    // the digits themselves are asked for first.
    EXPECT_TRUE(empty.contains(u"10"_s)) << empty.toStdString();
    for (QChar ch : empty)
        EXPECT_FALSE(ch.unicode() >= 0x0660 && ch.unicode() <= 0x0669) << empty.toStdString();
    // The toast is compared whole, which fixes both the digits and the noun that goes with 10,
    // "أيام", the form used for 3 to 10.
    const QString collected = ar->lostFoundCollectedToast();
    EXPECT_EQ(collected, u"تم تحديده كمستلَم · يُحفظ 10 أيام أخرى"_s);
    // Button texts that read as words, not as a stray syllable or "specified".
    EXPECT_EQ(ar->jobMarkNotStarted(), u"تعليم كغير مبدوء"_s);
    // The time is passed in as a ready string and stands in the text unchanged, with its digits
    // and colon.
    EXPECT_EQ(ar->etaSetTo(u"15:00"_s), u"تعيين 15:00"_s);
}

} // namespace
} // namespace app
