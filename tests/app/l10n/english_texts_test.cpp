/*
 * Pins the exact English wording of selected messages, with the counts and arguments at which the
 * wording changes. Each area test builds a table of label, call and expected text, and expectTexts
 * runs it against a freshly looked up English catalogue, so the app's current catalogue plays no
 * part. Some tests add checks that a table row cannot express, such as the line layout of an
 * invitation or how a count of 0 reads beside 7. The last test leaves wording aside and checks
 * that the key areas are contiguous and add up to the total.
 */
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;

// One table row. The call is stored rather than its result, so a table can be written before the
// catalogue exists.
struct TextCase {
    // Kept as a bare pointer, so it must outlive the row; the tables here pass string literals.
    const char* what;
    // Receives the catalogue by reference for the length of the call and returns an own string, so
    // nothing in the row refers to the catalogue afterwards.
    std::function<QString(const AppLocalizations&)> actual;
    QString expected;
};

// Runs all rows even after a mismatch, because EXPECT_EQ records a failure and carries on. One run
// therefore lists every changed wording in the table, unless a call throws.
void expectTexts(const std::vector<TextCase>& cases)
{
    // The lookup reports an unsupported language by throwing, so the result is dereferenced below
    // without a null check.
    const auto en = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
    for (const TextCase& c : cases) {
        // Failures are all reported from the one comparison below, so this label is what tells the
        // reader which row was wrong.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual(*en), c.expected);
    }
}

using L = const AppLocalizations&;

TEST(EnglishTexts, CommonWordsAndChrome)
{
    // Counts are tried where the wording switches: notDoneAllFrom reads "From" at 1, "Both from"
    // at 2 and "All from" at 3, so 2 needs a form of its own. Quotes, apostrophes, dashes and
    // arrows are compared character by character. One text uses curly quotes and another straight
    // ones, so evening them out in the catalogue or here breaks a row.
    expectTexts({
        {"pickerDoneCount 0", [](L t) { return t.pickerDoneCount(0); }, u"Done"_s},
        {"pickerDoneCount 1", [](L t) { return t.pickerDoneCount(1); }, u"Done · 1 person"_s},
        {"pickerDoneCount 2", [](L t) { return t.pickerDoneCount(2); }, u"Done · 2 people"_s},
        {"pickerDoneItems 0", [](L t) { return t.pickerDoneItems(0); }, u"Done"_s},
        {"pickerDoneItems 1", [](L t) { return t.pickerDoneItems(1); }, u"Done · 1"_s},
        {"notDoneAllFrom 1", [](L t) { return t.notDoneAllFrom(1, u"12 May"_s); }, u"From 12 May"_s},
        {"notDoneAllFrom 2", [](L t) { return t.notDoneAllFrom(2, u"12 May"_s); }, u"Both from 12 May"_s},
        {"notDoneAllFrom 3", [](L t) { return t.notDoneAllFrom(3, u"12 May"_s); }, u"All from 12 May"_s},
        {"durationHours 1", [](L t) { return t.durationHours(1); }, u"1 hour"_s},
        {"durationHours 0", [](L t) { return t.durationHours(0); }, u"0 hours"_s},
        {"durationMinutes 5", [](L t) { return t.durationMinutes(5); }, u"5 minutes"_s},
        {"durationDays 3", [](L t) { return t.durationDays(3); }, u"3 days"_s},
        {"attachVideoTooBig", [](L t) { return t.attachVideoTooBig(25); },
         u"The video is over 25MB even after compression."_s},
        {"attachVideoTooLong", [](L t) { return t.attachVideoTooLong(60); },
         u"Videos can be at most 60s. Trim it and try again."_s},
        {"pickerRangeDays", [](L t) { return t.pickerRangeDays(u"1–3 May"_s, 3); }, u"1–3 May · 3 days"_s},
        {"syncPending 1", [](L t) { return t.syncPending(1); }, u"1 punch is waiting to sync"_s},
        {"syncPending 0", [](L t) { return t.syncPending(0); }, u"0 punches are waiting to sync"_s},
        {"attachTakenCount 0", [](L t) { return t.attachTakenCount(0); }, u"0 taken"_s},
        {"attachTakenCount 1", [](L t) { return t.attachTakenCount(1); }, u"1 taken"_s},
        {"attachTakenCount 2", [](L t) { return t.attachTakenCount(2); }, u"2 taken"_s},
        {"supportIdCopyText line break", [](L t) { return t.supportIdCopyText(u"m1"_s, u"o2"_s); },
         u"Your ID: m1\nOrganisation ID: o2"_s},
        {"searchNoMatch typographic quotes", [](L t) { return t.searchNoMatch(u"mop"_s); },
         u"Nothing matches “mop”."_s},
        {"attachDeleteBody straight quotes", [](L t) { return t.attachDeleteBody(u"a.pdf"_s); },
         u"\"a.pdf\" will be deleted for good."_s},
        {"webPushHomeScreen arrow", [](L t) { return t.webPushHomeScreen(); },
         u"On an iPhone, add Pobi to your Home Screen (Share → Add to Home Screen) to get alerts from Safari."_s},
        {"legalSaveFailed apostrophe", [](L t) { return t.legalSaveFailed(); }, u"Couldn’t save your acceptance"_s},
    });
}

TEST(EnglishTexts, AccountsAndSignIn)
{
    // At 2 the company texts spell the number as "two", from 3 they use the digit, and the pay
    // cycle texts drop it at 1: "Every day", not "Every 1 day". The code text is given an argument
    // that looks like a placeholder. It must come out unchanged, which fails if the formatter
    // scans inserted text a second time.
    expectTexts({
        {"whichCompanySub 2", [](L t) { return t.whichCompanySub(2); },
         u"You're in two. Switch any time from the top bar."_s},
        {"whichCompanySub 3", [](L t) { return t.whichCompanySub(3); },
         u"You're in 3. Switch any time from the top bar."_s},
        {"whichCompanySubDesktop 2", [](L t) { return t.whichCompanySubDesktop(2); },
         u"You're in two. Switch any time from the sidebar."_s},
        {"logOutWaitingBody 1", [](L t) { return t.logOutWaitingBody(1); },
         u"1 change on this phone has not been sent yet. If you log out now it will never be sent."_s},
        {"logOutWaitingBody 2", [](L t) { return t.logOutWaitingBody(2); },
         u"2 changes on this phone have not been sent yet. If you log out now it will never be sent."_s},
        {"authCodeSentTo keeps markup-like text", [](L t) { return t.authCodeSentTo(u"{0} +44 {x}"_s); },
         u"Sent to {0} +44 {x}"_s},
        {"profilePayCycleDays 1", [](L t) { return t.profilePayCycleDays(1); }, u"Every day"_s},
        {"profilePayCycleDays 14", [](L t) { return t.profilePayCycleDays(14); }, u"Every 14 days"_s},
        {"profilePayCycleWeeks 1", [](L t) { return t.profilePayCycleWeeks(1); }, u"Every week"_s},
        {"profilePayCycleMonths 1", [](L t) { return t.profilePayCycleMonths(1); }, u"Every month"_s},
        {"passwordLocked", [](L t) { return t.passwordLocked(30); }, u"Too many tries. Try again in 30 s."_s},
    });
}

TEST(EnglishTexts, OrganisationsPeopleAndHome)
{
    // A count of 0 can replace the whole phrase, as in "Ends today", instead of printing a zero.
    // In orgDeleteLosesPeople the verb changes with the noun, "1 person loses" against "5 people
    // lose", so the plural form has to cover both words. The range texts take the lower bound
    // first, and their unequal bounds would reveal a swap.
    expectTexts({
        {"homeNeedsYouItems 0", [](L t) { return t.homeNeedsYouItems(0); }, u"Nothing waiting"_s},
        {"homeNeedsYouItems 1", [](L t) { return t.homeNeedsYouItems(1); }, u"1 item"_s},
        {"homeNeedsYouItems 2", [](L t) { return t.homeNeedsYouItems(2); }, u"2 items"_s},
        {"inviteDaysLeft 0", [](L t) { return t.inviteDaysLeft(0); }, u"Ends today"_s},
        {"inviteDaysLeft 1", [](L t) { return t.inviteDaysLeft(1); }, u"1 day left"_s},
        {"inviteDaysLeft 6", [](L t) { return t.inviteDaysLeft(6); }, u"6 days left"_s},
        {"orgBetweenHours", [](L t) { return t.orgBetweenHours(4, 24); }, u"Between 4 and 24 hours"_s},
        {"orgBetweenMinutes", [](L t) { return t.orgBetweenMinutes(0, 180); }, u"Between 0 and 180 minutes"_s},
        {"peopleDeleteWhatGoes", [](L t) { return t.peopleDeleteWhatGoes(u"Ann Lee"_s); },
         u"Ann Lee's login, shifts, hours and pay are deleted with them. Past reports will no longer include their "
         u"hours. This cannot be undone."_s},
        {"orgDeleteLosesPeople 1", [](L t) { return t.orgDeleteLosesPeople(1); },
         u"1 person loses access. Usernames you created for staff are deleted."_s},
        {"orgDeleteLosesPeople 5", [](L t) { return t.orgDeleteLosesPeople(5); },
         u"5 people lose access. Usernames you created for staff are deleted."_s},
    });
    const auto en = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
    // The code is passed before the link but appears after it in the message, so the checks below
    // go by line position and would catch the two being exchanged.
    const QStringList lines =
        en->inviteShareText(u"North Team"_s, u"K7QP"_s, u"https://get.example"_s, u"Valid 7 days"_s).split(u'\n');
    // Has to stop the test on a wrong line count, because the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].contains(u"North Team"));
    EXPECT_TRUE(lines[1].contains(u"https://get.example"));
    // The code must not appear on this line, only at the end of the next one. The checks look for
    // fragments, so the words around them can be edited freely.
    EXPECT_FALSE(lines[2].contains(u"K7QP"));
    EXPECT_TRUE(lines[3].endsWith(u"K7QP"));
    EXPECT_TRUE(lines[4].startsWith(u"Valid 7 days"));
}

TEST(EnglishTexts, Housekeeping)
{
    // A count may choose the wording without being printed: boardFlatsAssigned gives "flat
    // assigned" or "flats assigned", and boardAllFlatsFinished shows its number at 3 but not at 1.
    // The second argument of flatCheckSignedAs is accepted and left out of the text; the 17 passed
    // here would show up if it were ever inserted. Elapsed minutes are not padded, so 1 and 5 give
    // "1 h 5 min".
    expectTexts({
        {"boardAllFlatsFinished 1", [](L t) { return t.boardAllFlatsFinished(1); }, u"The flat Finished"_s},
        {"boardAllFlatsFinished 3", [](L t) { return t.boardAllFlatsFinished(3); }, u"All 3 flats Finished"_s},
        {"boardFlatsAssigned 1", [](L t) { return t.boardFlatsAssigned(1); }, u"flat assigned"_s},
        {"boardFlatsAssigned 7", [](L t) { return t.boardFlatsAssigned(7); }, u"flats assigned"_s},
        {"linenShortTotal 1", [](L t) { return t.linenShortTotal(1); }, u"1 short"_s},
        {"linenShortTotal 4", [](L t) { return t.linenShortTotal(4); }, u"4 short"_s},
        {"linenPlanEmptyBodyPicked 1", [](L t) { return t.linenPlanEmptyBodyPicked(1, u"1 May"_s, u"7 May"_s); },
         u"The picked flat has no clean between 1 May and 7 May."_s},
        {"linenPlanEmptyBodyPicked 3", [](L t) { return t.linenPlanEmptyBodyPicked(3, u"1 May"_s, u"7 May"_s); },
         u"None of the 3 picked flats has a clean between 1 May and 7 May."_s},
        {"checklistOfTicked", [](L t) { return t.checklistOfTicked(5, 8, u"Anna"_s, u"10:42"_s); },
         u"5 of 8 · ticked by Anna, 10:42"_s},
        {"flatCheckSignedAs ignores its second", [](L t) { return t.flatCheckSignedAs(u"Anna"_s, QVariant(17)); },
         u"Signed as Anna · the time is recorded"_s},
        {"boardElapsedHours", [](L t) { return t.boardElapsedHours(1, 5); }, u"1 h 5 min"_s},
        {"boardElapsedMinutes", [](L t) { return t.boardElapsedMinutes(45); }, u"45 min"_s},
    });
}

TEST(EnglishTexts, DayList)
{
    // The name in dayReassignStartedBody is used twice, so both places must be filled from the
    // same argument. Where a text takes two numbers they differ, as in 3 and 12 for
    // listShownOfTotal, so that exchanging them would change the result.
    expectTexts({
        {"dayDaysAgo 2", [](L t) { return t.dayDaysAgo(2); }, u"2 days ago"_s},
        {"dayDaysAgo 3", [](L t) { return t.dayDaysAgo(3); }, u"3 days ago"_s},
        {"listClearDayTitle 1", [](L t) { return t.listClearDayTitle(1); }, u"Take 1 flat off this day?"_s},
        {"listClearDayTitle 4", [](L t) { return t.listClearDayTitle(4); }, u"Take 4 flats off this day?"_s},
        {"dayReassignStartedBody", [](L t) { return t.dayReassignStartedBody(u"Anna"_s, 2); },
         u"Anna has already started 2. Their ticks and photos move with them, and Anna is told."_s},
        {"listSelectedOf 1", [](L t) { return t.listSelectedOf(1); }, u"of 1 flat"_s},
        {"listSelectedOf 12", [](L t) { return t.listSelectedOf(12); }, u"of 12 flats"_s},
        {"listShownOfTotal", [](L t) { return t.listShownOfTotal(3, 12); }, u"3 of 12 flats"_s},
        {"listAssignedMany", [](L t) { return t.listAssignedMany(2, u"Anna"_s); }, u"2 flats assigned to Anna"_s},
    });
}

TEST(EnglishTexts, TimeClockAndMaps)
{
    // The group texts select by a string: a value without a case, such as "zzz" or "owners", gets
    // the managers wording, and an enum-style value is matched by the part after its dot.
    // routeShiftsAndPoints holds two plurals, each driven by its own number, so 2 and 40 give "2
    // shifts · 40 points recorded". In clockInFirstBody the one argument fills two places on
    // either side of a blank line.
    expectTexts({
        {"mapEmptyGroupToday housekeepers", [](L t) { return t.mapEmptyGroupToday(u"housekeepers"_s); },
         u"No housekeepers worked today"_s},
        {"mapEmptyGroupToday managers", [](L t) { return t.mapEmptyGroupToday(u"managers"_s); },
         u"No managers worked today"_s},
        {"mapEmptyGroupToday no case", [](L t) { return t.mapEmptyGroupToday(u"zzz"_s); },
         u"No managers worked today"_s},
        {"mapEmptyGroupToday enum value", [](L t) { return t.mapEmptyGroupToday(u"MapGroup.housekeepers"_s); },
         u"No housekeepers worked today"_s},
        {"mapEmptyGroupThatDay handymen", [](L t) { return t.mapEmptyGroupThatDay(u"handymen"_s); },
         u"No handymen worked that day"_s},
        {"mapEmptyGroupThatDay other", [](L t) { return t.mapEmptyGroupThatDay(u"owners"_s); },
         u"No managers worked that day"_s},
        {"routeShiftsAndPoints 1 1", [](L t) { return t.routeShiftsAndPoints(1, 1); },
         u"1 shift · 1 point recorded"_s},
        {"routeShiftsAndPoints 2 40", [](L t) { return t.routeShiftsAndPoints(2, 40); },
         u"2 shifts · 40 points recorded"_s},
        {"clockHeroSincePauses", [](L t) { return t.clockHeroSincePauses(u"08:02"_s, 2); },
         u"since 08:02 · 2 pauses"_s},
        {"clockInFirstBody", [](L t) { return t.clockInFirstBody(u"flat"_s); },
         u"You need to be clocked in before you can start a flat.\n\nYour hours are what this work gets recorded "
         u"against, so a flat started off the clock would have nowhere to go."_s},
        {"mapEmptyOnClockBody 1", [](L t) { return t.mapEmptyOnClockBody(1); },
         u"1 person worked today and has clocked out."_s},
        {"mapEmptyOnClockBody 0", [](L t) { return t.mapEmptyOnClockBody(0); },
         u"0 people worked today and have clocked out."_s},
    });
}

TEST(EnglishTexts, Scheduling)
{
    // Zero is worded text by text: schedPeopleCount says "nobody yet", while schedPublishTitle
    // prints "0 shifts". A new zero form therefore has to be added to the message concerned and is
    // not a general rule. A colour name without a case reads "Label", so an unknown value still
    // gives a usable text.
    expectTexts({
        {"schedPeopleCount 0", [](L t) { return t.schedPeopleCount(0); }, u"nobody yet"_s},
        {"schedPeopleCount 1", [](L t) { return t.schedPeopleCount(1); }, u"1 person"_s},
        {"schedPeopleCount 3", [](L t) { return t.schedPeopleCount(3); }, u"3 people"_s},
        {"schedColourName plum", [](L t) { return t.schedColourName(u"plum"_s); }, u"Plum"_s},
        {"schedColourName unknown", [](L t) { return t.schedColourName(u"mauve"_s); }, u"Label"_s},
        {"schedPublishTitle 1", [](L t) { return t.schedPublishTitle(1); }, u"Publish 1 shift?"_s},
        {"schedPublishTitle 0", [](L t) { return t.schedPublishTitle(0); }, u"Publish 0 shifts?"_s},
        {"schedBackfilled 1", [](L t) { return t.schedBackfilled(1); },
         u"1 flat already on the list assigned to this shift"_s},
        {"schedBackfilled 3", [](L t) { return t.schedBackfilled(3); },
         u"3 flats already on the list assigned to this shift"_s},
    });
}

TEST(EnglishTexts, TimesheetsAndPay)
{
    // Amounts arrive as finished strings and are inserted as they are, which the §AMOUNT§ marker
    // makes visible. The text itself adds the sign: a plus for over, and for under the true minus
    // U+2212, written as an escape because it is easily mistaken for a hyphen. The large page
    // numbers show that no thousands separators are added, since 900001 would otherwise be split.
    expectTexts({
        {"tsPayFormulaDay 1", [](L t) { return t.tsPayFormulaDay(u"£90.00"_s, 1); }, u"£90.00 / day × 1 day"_s},
        {"tsPayFormulaDay 3", [](L t) { return t.tsPayFormulaDay(u"£90.00"_s, 3); }, u"£90.00 / day × 3 days"_s},
        {"payrollMissing 1", [](L t) { return t.payrollMissing(1); },
         u"1 person's pay can't be worked out — a rate is missing."_s},
        {"payrollMissing 0", [](L t) { return t.payrollMissing(0); },
         u"0 people's pay can't be worked out — a rate is missing."_s},
        {"payrollPageOf", [](L t) { return t.payrollPageOf(900001, 900002); }, u"Page 900001 of 900002"_s},
        {"payrollPaidAhead", [](L t) { return t.payrollPaidAhead(u"§AMOUNT§"_s); }, u"§AMOUNT§ paid ahead"_s},
        {"tsUnderShort minus sign", [](L t) { return t.tsUnderShort(u"£12.00"_s); }, u"under \u2212£12.00"_s},
        {"tsOverShort", [](L t) { return t.tsOverShort(u"£12.00"_s); }, u"over +£12.00"_s},
        {"tsPendingMore", [](L t) { return t.tsPendingMore(2); }, u"+2 more"_s},
    });
    // These take their one form only for exactly 1; a count of 0 reads like any other count.
    const auto en = lookupAppLocalizations(L10nLocale(u"en"_s));
    // The lambdas capture the catalogue pointer by reference, so it has to be declared before this
    // table and outlive it.
    const std::vector<std::pair<const char*, std::function<QString(qint64)>>> oneOnlyForOne = {
        {"payrollMissing", [&](qint64 n) { return en->payrollMissing(n); }},
        {"tsMissingPay", [&](qint64 n) { return en->tsMissingPay(n); }},
        {"tsEarlierNotApproved", [&](qint64 n) { return en->tsEarlierNotApproved(n); }},
        {"tsPendingDays", [&](qint64 n) { return en->tsPendingDays(n); }},
    };
    for (const auto& [what, text] : oneOnlyForOne) {
        SCOPED_TRACE(what);
        // Takes the text for 7, turns the 7 into a 0 and expects the text for 0: "7 people's pay"
        // becomes "0 people's pay". This works as long as 7 appears in the text only as the count,
        // because replace changes each occurrence.
        EXPECT_EQ(text(0), text(7).replace(u'7', u'0'));
        // Proves that the singular differs by more than its number: "1 person's pay" must not
        // equal "1 people's pay". Without this check, a text that had lost its singular form would
        // still pass the comparison above.
        EXPECT_NE(text(1), text(7).replace(u'7', u'1'));
    }
}

TEST(EnglishTexts, TasksAndJobs)
{
    // In maintChecklistRowLine the ending changes with the count as well as the noun, "starts with
    // it" at 1 and "starts with these" at 2, so the plural form must reach to the end of the
    // sentence. The zero form of newJobJobsOn leaves out the date it is given, so an argument may
    // go unused in one form and still be needed in another.
    expectTexts({
        {"maintChecklistRowLine 0", [](L t) { return t.maintChecklistRowLine(0); }, u"No steps yet"_s},
        {"maintChecklistRowLine 1", [](L t) { return t.maintChecklistRowLine(1); },
         u"1 step · every new job starts with it"_s},
        {"maintChecklistRowLine 2", [](L t) { return t.maintChecklistRowLine(2); },
         u"2 steps · every new job starts with these"_s},
        {"taskNudgedToast 0", [](L t) { return t.taskNudgedToast(0); }, u"Nobody to nudge"_s},
        {"taskNudgedToast 1", [](L t) { return t.taskNudgedToast(1); }, u"Nudged 1 person"_s},
        {"taskNudgedToast 4", [](L t) { return t.taskNudgedToast(4); }, u"Nudged 4 people"_s},
        {"newJobJobsOn 0", [](L t) { return t.newJobJobsOn(0, u"Mon 3 Mar"_s); }, u"No jobs that day"_s},
        {"taskDeleteBodyWithSteps 1", [](L t) { return t.taskDeleteBodyWithSteps(u"Mop floors"_s, 1); },
         u"This removes “Mop floors” and its 1 steps for good. It cannot be undone."_s},
        {"jobAttentionNote", [](L t) { return t.jobAttentionNote(1, u"Ana"_s); },
         u"1 note from Ana not marked fixed"_s},
        {"moveDocsAsk", [](L t) { return t.moveDocsAsk(2); },
         u"2 documents cannot go to a job. Move without them?"_s},
        {"taskAudienceExpansion", [](L t) { return t.taskAudienceExpansion(u"Housekeepers"_s, 1); },
         u"Housekeepers — 1 person"_s},
    });
}

TEST(EnglishTexts, ChatAndShareIn)
{
    // Limits such as 4000 characters or 25 MB are passed in and printed, so a caller has to hand
    // over the limit it really applies. In shareTooManyLeftOut the first number selects "wasn't"
    // or "weren't" and the second is just printed. chatSendCount shows no number at 1. File names
    // reach shareFilesConfirmBody already joined, and the text adds the line break before the
    // recipient.
    expectTexts({
        {"chatTooLong", [](L t) { return t.chatTooLong(4000); },
         u"That message is too long. Keep it to 4000 characters, or send it in parts."_s},
        {"chatTooManyMedia", [](L t) { return t.chatTooManyMedia(30); }, u"Up to 30 at a time"_s},
        {"shareTooManyChats", [](L t) { return t.shareTooManyChats(5); }, u"Up to 5 chats at a time"_s},
        {"chatFileRefused", [](L t) { return t.chatFileRefused(25); },
         u"Files up to 25 MB (PDF, Office, text, CSV, audio)"_s},
        {"shareWhyTooBig", [](L t) { return t.shareWhyTooBig(25); }, u"over 25 MB"_s},
        {"shareTooManyLeftOut 1", [](L t) { return t.shareTooManyLeftOut(1, 30); },
         u"1 more wasn't sent: Pobi sends up to 30 at a time"_s},
        {"shareTooManyLeftOut 3", [](L t) { return t.shareTooManyLeftOut(3, 30); },
         u"3 more weren't sent: Pobi sends up to 30 at a time"_s},
        {"chatSendCount 1", [](L t) { return t.chatSendCount(1); }, u"Send"_s},
        {"chatSendCount 3", [](L t) { return t.chatSendCount(3); }, u"Send 3"_s},
        {"chatPollVotes 0", [](L t) { return t.chatPollVotes(0); }, u"No votes yet"_s},
        {"chatPollVotes 1", [](L t) { return t.chatPollVotes(1); }, u"1 vote"_s},
        {"shareWaitingOtherOrg", [](L t) { return t.shareWaitingOtherOrg(u"North Team"_s); },
         u"What you shared to North Team is waiting. It sends when you switch to North Team."_s},
        {"shareFilesConfirmBody", [](L t) { return t.shareFilesConfirmBody(u"a.pdf, b.pdf"_s, u"Team"_s); },
         u"a.pdf, b.pdf\nTo Team"_s},
    });
}

TEST(EnglishTexts, NotificationsAssistantHelpAndPlaces)
{
    // The zero forms here are whole phrases, some with "yet" and some without, so they cannot be
    // built from a shared pattern. placeHistoryKept takes the days for cleaning first and those
    // for repairs second; 30 and 90 differ, so a swap would be noticed.
    expectTexts({
        {"helpResults 0", [](L t) { return t.helpResults(0); }, u"No results"_s},
        {"helpResults 1", [](L t) { return t.helpResults(1); }, u"1 result"_s},
        {"helpResults 12", [](L t) { return t.helpResults(12); }, u"12 results"_s},
        {"placeHistoryCleans 0", [](L t) { return t.placeHistoryCleans(0); }, u"No cleans yet"_s},
        {"placeHistoryJobs 0", [](L t) { return t.placeHistoryJobs(0); }, u"No repairs yet"_s},
        {"placeRecordsFlatCount 0", [](L t) { return t.placeRecordsFlatCount(0); }, u"No flats"_s},
        {"placeHistoryKept", [](L t) { return t.placeHistoryKept(30, 90); },
         u"Cleaning is kept for 30 days and repairs for 90 days, then deleted automatically."_s},
        {"notifShiftLongYouBody", [](L t) { return t.notifShiftLongYouBody(12); },
         u"Clocked in for 12 hours. Clock out if you have finished."_s},
        {"notifShiftAutoEndedBody", [](L t) { return t.notifShiftAutoEndedBody(u"Ana"_s, 16); },
         u"Ana · 16 hours recorded · check the time"_s},
        {"assistantAllowanceNear", [](L t) { return t.assistantAllowanceNear(45, 50); },
         u"45 of 50 questions used this month"_s},
    });
}

TEST(EnglishTexts, StockLostFoundAndOrders)
{
    // The argument order need not follow the sentence: lostFoundCollectedLine takes the name first
    // but prints the date first, and since both are strings the compiler cannot catch a swap. At a
    // first count of 0, stockCardNotCounted prints neither number, while 1 and 5 give "1 of 5 not
    // counted yet".
    expectTexts({
        {"lostFoundDoorLine 0", [](L t) { return t.lostFoundDoorLine(0); }, u"Nothing waiting to be collected"_s},
        {"lostFoundDoorLine 1", [](L t) { return t.lostFoundDoorLine(1); }, u"1 item waiting to be collected"_s},
        {"lostFoundDoorLine 3", [](L t) { return t.lostFoundDoorLine(3); }, u"3 items waiting to be collected"_s},
        {"stockCardNotCounted 0", [](L t) { return t.stockCardNotCounted(0, 9); }, u"Not counted yet"_s},
        {"stockCardNotCounted 1", [](L t) { return t.stockCardNotCounted(1, 5); }, u"1 of 5 not counted yet"_s},
        {"stockCountsChanged 0", [](L t) { return t.stockCountsChanged(0); }, u"No counts changed"_s},
        {"stockCountsChanged 1", [](L t) { return t.stockCountsChanged(1); }, u"1 count changed"_s},
        {"lostFoundCollectedLine", [](L t) { return t.lostFoundCollectedLine(u"Ana"_s, u"Tue 4 Mar"_s); },
         u"Collected Tue 4 Mar by Ana"_s},
        {"draftRequestNo", [](L t) { return t.draftRequestNo(42); }, u"Request #42"_s},
        {"draftCopyMade", [](L t) { return t.draftCopyMade(42, u"Fri 7 Mar"_s); },
         u"Request #42 made for Fri 7 Mar"_s},
    });
}

TEST(EnglishTexts, RatingsReportsAndPride)
{
    // Percentages are passed ready to print and the text adds just the sign: 2 and 85 give "2 ran
    // over · 85%", with nothing calculated from the count. The birthday emoji lies outside the
    // 16-bit range and takes two QChar units, so code that cuts or counts this title by QChar must
    // not split the pair.
    expectTexts({
        {"reportDaysAgo 1", [](L t) { return t.reportDaysAgo(1); }, u"yesterday"_s},
        {"reportDaysAgo 3", [](L t) { return t.reportDaysAgo(3); }, u"3 days ago"_s},
        {"prideMonthsToGo 1", [](L t) { return t.prideMonthsToGo(u"May 2024"_s, 1); },
         u"Since May 2024 · 1 month to go"_s},
        {"prideMonthsToGo 4", [](L t) { return t.prideMonthsToGo(u"May 2024"_s, 4); },
         u"Since May 2024 · 4 months to go"_s},
        {"prideRanOver", [](L t) { return t.prideRanOver(2, 85); }, u"2 ran over · 85%"_s},
        {"ratingsLateShort", [](L t) { return t.ratingsLateShort(1, 5); }, u"1 late · 5%"_s},
        {"prideBirthdayPushTitle emoji", [](L t) { return t.prideBirthdayPushTitle(u"Ana"_s, u"North Team"_s); },
         u"Happy birthday, Ana 🎂 — from everyone at North Team"_s},
        {"prideBadgesShowRest 1", [](L t) { return t.prideBadgesShowRest(1); }, u"Show 1 more"_s},
        {"prideBadgesShowRest 6", [](L t) { return t.prideBadgesShowRest(6); }, u"Show 6 more"_s},
    });
}

TEST(EnglishTexts, TextsTheScreensNameBesideTheAreaLists)
{
    // Some messages have near twins under other names, such as commonPeopleCount and peopleCount,
    // or the two removal titles. They are separate methods, so rewording one leaves the other as
    // it was, and each needs its own row. The reason given to jobCouldNotSave is shown to the user
    // word for word.
    expectTexts({
        {"commonGotIt", [](L t) { return t.commonGotIt(); }, u"Got it"_s},
        {"pauseSpan", [](L t) { return t.pauseSpan(u"10:00"_s, u"10:20"_s); }, u"10:00 → 10:20"_s},
        {"homeWhoWhen", [](L t) { return t.homeWhoWhen(u"Ana"_s, u"today"_s); }, u"Ana · today"_s},
        {"commonPeopleCount 1", [](L t) { return t.commonPeopleCount(1); }, u"1 person"_s},
        {"peopleCount 4", [](L t) { return t.peopleCount(4); }, u"4 people"_s},
        {"commonCountOf", [](L t) { return t.commonCountOf(2, 9); }, u"2 of 9"_s},
        {"flatsRemoveTitle", [](L t) { return t.flatsRemoveTitle(u"Flat 3"_s); }, u"Remove Flat 3?"_s},
        {"stockRemoveLocationTitle", [](L t) { return t.stockRemoveLocationTitle(u"Shed"_s); }, u"Remove Shed?"_s},
        {"stockCountedBy", [](L t) { return t.stockCountedBy(u"Ana"_s); }, u"by Ana"_s},
        {"jobCouldNotSave", [](L t) { return t.jobCouldNotSave(u"offline"_s); }, u"Couldn't save that: offline"_s},
        {"linenSaveFailed", [](L t) { return t.linenSaveFailed(); }, u"Could not save. Please try again."_s},
    });
}

// Every area carries exactly the keys its list holds; the screens' own texts come on top.
TEST(CatalogueCompleteness, KeysPerArea)
{
    // Adding or removing a key means changing the count of its area here and the total at the end
    // of the test. The counts listed add up to that total, 3777, so the two must be edited
    // together.
    const std::map<std::string, int> expected = {
        {"common", 297},  {"accounts", 265}, {"organisations", 318}, {"housekeeping", 389}, {"dayList", 171},
        {"timeClock", 224}, {"scheduling", 186}, {"pay", 235},        {"tasks", 325},        {"chat", 304},
        {"notifications", 358}, {"stock", 259}, {"ratings", 287},     {"screens", 159},
    };
    std::map<std::string, int> actual;
    // Holds the index at which the coming area has to start, so the first area must begin at 0.
    int next = 0;
    for (const L10nArea& area : kL10nAreas) {
        // Finds gaps and overlaps: after an area that starts at 0 and holds 297 keys, the next one
        // must start at 297. The area id is added to the message because the numbers alone do not
        // say which one is misplaced.
        EXPECT_EQ(area.first, next) << area.id;
        // Continues from the area's own start and not from a running sum, so one misplaced area
        // does not make all later ones fail too.
        next = area.first + area.count;
        // A repeated id would overwrite the earlier count and could go unnoticed in the map
        // comparison, but the end index checked below would then exceed the total.
        actual[area.id] = area.count;
    }
    EXPECT_EQ(actual, expected);
    // Ties the end of the last area to the declared key count, so no key can lie beyond the areas.
    EXPECT_EQ(next, kL10nKeyCount);
    // The literal catches the case where the area table and the constant change together and still
    // agree with each other.
    EXPECT_EQ(kL10nKeyCount, 3777);
}

} // namespace
} // namespace app
