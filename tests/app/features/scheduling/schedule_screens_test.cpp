// The worker's schedule, the availability tab and the office's time-off screen over fixed data: the
// whole-day spans of the sheets, overlapping entries, the next-shift line, who may decide, what the
// cards show, and the screens at both sizes in English and Arabic.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/logic/home_counts.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/focus_reveal.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/needs_you_card.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/scheduling/ui/availability_view.h"
#include "app/features/scheduling/ui/my_schedule_screen.h"
#include "app/features/scheduling/ui/schedule_month_screen.h"
#include "app/features/scheduling/ui/swap_request_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/app/features/scheduling/scheduling_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonObject>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace app;
using schedtest::at;

// Passed as the zone wherever a test here works on London days, so the expected texts do not
// depend on the zone of the machine.
const QString kLondon = QStringLiteral("Europe/London");

// Waits up to three seconds for a descendant of this type and name that is visible within root.
// Gives nullptr when none turns up, so a check that expects nullptr from it spends the whole three
// seconds. Root itself is not searched.
template <typename T>
T* shown(QWidget* root, const QString& name) {
  T* found = nullptr;
  pobitest::waitUntil([&] {
    // Several widgets can carry one name; hidden ones are skipped and the last visible one is
    // kept.
    for (T* w : root->findChildren<T*>(name))
      if (w->isVisibleTo(root)) found = w;
    return found != nullptr;
  }, 3000);
  return found;
}

// A span starts at local midnight of the first day and ends at local midnight after the last one,
// the end exclusive. It is built from dates and not from multiples of 24 hours, which is what the
// clock-change cases check.
TEST(TimeOffSheets, WholeDaysRunFromMidnightToMidnightInTheZone) {
  // 28 to 30 March ends at midnight on the 31st, already summer time and so 23:00Z on the 30th: 71
  // hours instead of 72. 24 to 25 October starts at 23:00Z on the 23rd and lasts 49 hours.
  // Auckland is 13 hours ahead in March, Los Angeles 7 behind in July. With a last day before the
  // first, the span is the first day alone.
  struct Case {
    const char* what;
    QDate first, last;
    const char* zone;
    const char* start;
    const char* end;
  } cases[] = {
      {"one day in winter", {2026, 3, 3}, {2026, 3, 3}, "Europe/London", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z"},
      {"three days over the spring change are an hour short", {2026, 3, 28}, {2026, 3, 30}, "Europe/London",
       "2026-03-28T00:00:00Z", "2026-03-30T23:00:00Z"},
      {"over the autumn change an hour long", {2026, 10, 24}, {2026, 10, 25}, "Europe/London", "2026-10-23T23:00:00Z",
       "2026-10-26T00:00:00Z"},
      {"a zone ahead of UTC starts the day before", {2026, 3, 3}, {2026, 3, 3}, "Pacific/Auckland",
       "2026-03-02T11:00:00Z", "2026-03-03T11:00:00Z"},
      {"a zone behind UTC", {2026, 7, 1}, {2026, 7, 2}, "America/Los_Angeles", "2026-07-01T07:00:00Z",
       "2026-07-03T07:00:00Z"},
      {"a last day before the first is the first", {2026, 3, 5}, {2026, 3, 3}, "UTC", "2026-03-05T00:00:00Z",
       "2026-03-06T00:00:00Z"},
  };
  for (const Case& c : cases) {
    const auto [from, to] = wholeDaysSpan(c.first, c.last, QString::fromLatin1(c.zone));
    EXPECT_EQ(from, at(c.start)) << c.what;
    EXPECT_EQ(to, at(c.end)) << c.what;
  }
}

// All day takes the whole local day and ignores the two times. Otherwise the times are read on the
// wall clock of the given day and zone, and the end must come after the start; it does not roll
// over into the next day.
TEST(TimeOffSheets, AMarkIsTheWholeDayOrItsTwoWallTimes) {
  // A default choice means all day. On 1 July London is an hour ahead of UTC, so 13:00 to 17:30 is
  // 12:00Z to 16:30Z; Auckland is 12 hours ahead, so its 08:00 is 20:00Z on 30 June. An empty span
  // stands for a refused choice.
  struct Case {
    const char* what;
    UnavailableChoice choice;
    QDate day;
    const char* zone;
    std::optional<std::pair<const char*, const char*>> span;
  } cases[] = {
      {"all day on the spring change is 23 hours", {}, {2026, 3, 29}, "Europe/London",
       std::pair{"2026-03-29T00:00:00Z", "2026-03-29T23:00:00Z"}},
      {"all day whatever the times say", {.allDay = true, .from = QTime(17, 0), .to = QTime(9, 0)}, {2026, 3, 3},
       "Europe/London", std::pair{"2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z"}},
      {"a summer afternoon in London", {.allDay = false, .from = QTime(13, 0), .to = QTime(17, 30)}, {2026, 7, 1},
       "Europe/London", std::pair{"2026-07-01T12:00:00Z", "2026-07-01T16:30:00Z"}},
      {"a morning in Auckland is the evening before in UTC", {.allDay = false, .from = QTime(8, 0), .to = QTime(12, 0)},
       {2026, 7, 1}, "Pacific/Auckland", std::pair{"2026-06-30T20:00:00Z", "2026-07-01T00:00:00Z"}},
      {"an end at its start is refused", {.allDay = false, .from = QTime(9, 0), .to = QTime(9, 0)}, {2026, 3, 3}, "UTC",
       std::nullopt},
      {"an end before its start is refused", {.allDay = false, .from = QTime(17, 0), .to = QTime(9, 0)}, {2026, 3, 3},
       "UTC", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto span = unavailableSpan(c.choice, c.day, QString::fromLatin1(c.zone));
    // Both sides must agree on whether there is a span before either is read through the optional.
    ASSERT_EQ(span.has_value(), c.span.has_value()) << c.what;
    if (!span) continue;
    EXPECT_EQ(span->first, at(c.span->first)) << c.what;
    EXPECT_EQ(span->second, at(c.span->second)) << c.what;
  }
}

// Runs the same reversed times through the sheet itself, which has to show its error and keep the
// time fields on screen.
TEST(TimeOffSheets, TheUnavailableSheetSaysWhyAPartialDayIsRefused) {
  UnavailableSheet sheet(QDate(2026, 3, 3));
  sheet.resize(390, 600);
  sheet.show();
  // 17:00 to 09:00 yields no span, so the save below is refused.
  sheet.setChoice({.allDay = false, .from = QTime(17, 0), .to = QTime(9, 0)});
  sheet.save();
  EXPECT_NE(shown<QWidget>(&sheet, "avail-error"), nullptr);
  EXPECT_NE(shown<QWidget>(&sheet, "avail-from"), nullptr) << "the times show while all day is off";
  sheet.setChoice({});
  // Back to all day, the time field may be gone or just hidden; either counts.
  EXPECT_TRUE(pobitest::waitUntil([&] { return sheet.findChildren<QWidget*>("avail-from").isEmpty() ||
                                               !sheet.findChild<QWidget*>("avail-from")->isVisibleTo(&sheet); }, 3000));
}

// Makes a one-off entry from two UTC moments. No weekday or last day is set here; tests that need
// a weekly entry set them afterwards. The default worker is w1, the worker the fixture's schedule
// belongs to.
Unavailability entry(const char* id, const char* start, const char* end, RequestStatus status,
                     UnavailabilityKind kind = UnavailabilityKind::timeOff, const char* worker = "w1") {
  Unavailability u;
  u.id = QString::fromLatin1(id);
  u.workerId = QString::fromLatin1(worker);
  u.kind = kind;
  u.startsAt = at(start);
  u.endsAt = at(end);
  u.status = status;
  return u;
}

// An entry is met when it has the same kind, has not been declined and shares time with the new
// span. A request that still waits counts just like an approved one.
TEST(TimeOffSheets, ANewSpanMeetsTheEntriesOfItsKindItOverlapsOnly) {
  // 1 December 2026 is a Tuesday. With the weekday set and no last day the entry returns each
  // week, so it must be found on 29 December, four weeks after the moments stored in it.
  Unavailability tuesdayMornings = entry("tuesdays", "2026-12-01T08:00:00Z", "2026-12-01T12:00:00Z",
                                         RequestStatus::approved, UnavailabilityKind::unavailable);
  tuesdayMornings.weekday = 2;
  const QList<Unavailability> mine{
      entry("waiting", "2026-03-03T00:00:00Z", "2026-03-05T00:00:00Z", RequestStatus::requested),
      entry("declined", "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z", RequestStatus::declined),
      entry("afternoon", "2026-03-20T13:00:00Z", "2026-03-20T17:00:00Z", RequestStatus::approved,
            UnavailabilityKind::unavailable),
      tuesdayMornings};
  using K = UnavailabilityKind;
  // The waiting entry ends at midnight on 5 March, so it covers the 3rd and 4th and a span from
  // the 5th just touches it. The same stored entries are tried with both kinds: a whole 20 March
  // meets the off afternoon as a mark, but not as time off.
  struct Case {
    const char* what;
    K kind;
    QDate first, last;
    std::optional<QString> clash;
  } cases[] = {
      {"the same days", K::timeOff, {2026, 3, 3}, {2026, 3, 4}, QStringLiteral("waiting")},
      {"one day inside", K::timeOff, {2026, 3, 4}, {2026, 3, 4}, QStringLiteral("waiting")},
      {"the day after its end touches without overlapping", K::timeOff, {2026, 3, 5}, {2026, 3, 6}, std::nullopt},
      {"a declined entry does not count", K::timeOff, {2026, 3, 10}, {2026, 3, 10}, std::nullopt},
      {"time off over a partial day off is no clash", K::timeOff, {2026, 3, 20}, {2026, 3, 20}, std::nullopt},
      {"Mon 28 to Tue 29 Dec over every Tuesday's off morning", K::timeOff, {2026, 12, 28}, {2026, 12, 29},
       std::nullopt},
      {"a mark over a partial day off meets it", K::unavailable, {2026, 3, 20}, {2026, 3, 20},
       QStringLiteral("afternoon")},
      {"a mark on a weekly rule's day meets the rule", K::unavailable, {2026, 12, 29}, {2026, 12, 29},
       QStringLiteral("tuesdays")},
      {"a mark over asked time off is no clash", K::unavailable, {2026, 3, 4}, {2026, 3, 4}, std::nullopt},
      {"the day before a partial day does not", K::unavailable, {2026, 3, 19}, {2026, 3, 19}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The span comes from the same function the sheets' whole days are tested with, so its
    // exclusive end and the entry's exclusive end are compared alike.
    const auto [from, to] = wholeDaysSpan(c.first, c.last, kLondon);
    const std::optional<Unavailability> hit = overlappingEntry(mine, c.kind, from, to, kLondon);
    // The ids are compared and not just whether something was hit, so a match with the wrong entry
    // fails too.
    EXPECT_EQ(hit ? std::optional(hit->id) : std::nullopt, c.clash) << c.what;
  }
}

// Checks two texts: entryWhen names the days an entry covers, entryStatus its rhythm or hours, its
// kind and its state. Both read the stored UTC moments in the zone passed to them.
TEST(TimeOffSheets, AnEntryReadsByItsCalendarDays) {
  const AppLocalizations& t = *AppLocalizations::current();
  // The stored end is exclusive: an end at midnight on 6 March means the last day is Thursday the
  // 5th. An end at 17:00 stays on its own day.
  struct Case {
    const char* what;
    Unavailability e;
    const char* text;
  } cases[] = {
      {"ending at midnight shows the day before",
       entry("a", "2026-03-03T00:00:00Z", "2026-03-06T00:00:00Z", RequestStatus::requested), "Tue 3 Mar – Thu 5 Mar"},
      {"a single day", entry("b", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", RequestStatus::requested), "Tue 3 Mar"},
      {"hours within a day", entry("c", "2026-03-03T13:00:00Z", "2026-03-03T17:00:00Z", RequestStatus::requested),
       "Tue 3 Mar"},
  };
  for (const Case& c : cases) EXPECT_EQ(entryWhen(t, c.e, kLondon), QString::fromUtf8(c.text)) << c.what;

  // Takes its entry by value, so the same Tuesday entry can be made weekly twice, with and without
  // a last day.
  auto weekly = [](Unavailability e, std::optional<QDate> until) {
    e.weekday = 2;
    e.until = until;
    return e;
  };
  const Unavailability tuesday = entry("w", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", RequestStatus::approved);
  // On 1 July 12:00Z to 16:30Z is 13:00 to 17:30 in London, the hours the text must show.
  const Unavailability afternoon = entry("p", "2026-07-01T12:00:00Z", "2026-07-01T16:30:00Z", RequestStatus::requested,
                                         UnavailabilityKind::unavailable);
  // From midnight to midnight on the day the clocks go forward is 23 hours. A test for a length of
  // 24 hours would take this for a partial day.
  const Unavailability wholeDay = entry("d", "2026-03-29T00:00:00Z", "2026-03-29T23:00:00Z", RequestStatus::declined,
                                        UnavailabilityKind::unavailable);
  const Unavailability approvedDay = entry("a", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", RequestStatus::approved,
                                           UnavailabilityKind::unavailable);
  // An approved can't-work mark stops after its hours, while requested and declined are spelt out.
  // The weekly time off does say approved.
  const struct {
    const char* what;
    Unavailability e;
    const char* text;
  } statuses[] = {
      {"weekly time off names its rhythm", weekly(tuesday, QDate(2026, 3, 31)), "Every Tuesday until 31 Mar · Time off · approved"},
      {"until further notice", weekly(tuesday, std::nullopt), "Every Tuesday · Time off · approved"},
      {"a partial day by its wall times", afternoon, "Off · 13:00–17:30 · requested"},
      {"the 23-hour day of the spring change is still all day", wholeDay, "Off · all day · declined"},
      {"approved says nothing more", approvedDay, "Off · all day"},
  };
  for (const auto& c : statuses) EXPECT_EQ(entryStatus(t, c.e, kLondon), QString::fromUtf8(c.text)) << c.what;
}

TEST(TimeOffSheets, TheDaysFollowEachPick) {
  // Opened on 5 March: every pick in order, then what the sheet would send.
  struct Case {
    const char* what;
    // Runs against a fresh sheet, so no pick of one case reaches the next. To on the 7th and then
    // From on the 9th gives the 9th for both; From on the 8th and then To on the 6th stays on the
    // 8th. A last day on the 10th is dropped when From moves to the 12th, but the choice stays
    // weekly.
    std::function<void(TimeOffSheet&)> picks;
    TimeOffChoice want;
  } cases[] = {
      {"opened and sent at once", [](TimeOffSheet&) {}, {.first = {2026, 3, 5}, .last = {2026, 3, 5}}},
      {"a From after To moves To along", [](TimeOffSheet& s) { s.pickTo({2026, 3, 7}); s.pickFrom({2026, 3, 9}); },
       {.first = {2026, 3, 9}, .last = {2026, 3, 9}}},
      {"a To before From is From", [](TimeOffSheet& s) { s.pickFrom({2026, 3, 8}); s.pickTo({2026, 3, 6}); },
       {.first = {2026, 3, 8}, .last = {2026, 3, 8}}},
      {"a From after the last day clears it",
       [](TimeOffSheet& s) { s.setWeekly(true); s.pickUntil({2026, 3, 10}); s.pickFrom({2026, 3, 12}); },
       {.first = {2026, 3, 12}, .last = {2026, 3, 12}, .weekly = true}},
      {"the last day only counts while weekly",
       [](TimeOffSheet& s) { s.setWeekly(true); s.pickUntil({2026, 3, 31}); s.setWeekly(false); },
       {.first = {2026, 3, 5}, .last = {2026, 3, 5}}},
      {"a note of spaces is none", [](TimeOffSheet& s) { s.setNote(QStringLiteral("   ")); },
       {.first = {2026, 3, 5}, .last = {2026, 3, 5}}},
      {"a note is trimmed", [](TimeOffSheet& s) { s.setNote(QStringLiteral("  Wedding \n")); },
       {.first = {2026, 3, 5}, .last = {2026, 3, 5}, .note = QStringLiteral("Wedding")}},
  };
  for (const Case& c : cases) {
    TimeOffSheet sheet(QDate(2026, 3, 5));
    c.picks(sheet);
    // Compares the whole choice, so a field the case does not name must still hold its default: a
    // last day left behind after weekly is switched off would show up here.
    EXPECT_EQ(sheet.choice(), c.want) << c.what;
  }
  // Moving From forward must not narrow what From itself offers, or an earlier day could not be
  // picked again.
  TimeOffSheet ahead(QDate(2026, 3, 5));
  ahead.pickFrom({2026, 3, 9});
  EXPECT_EQ(ahead.firstOffered(), QDate(2026, 3, 5)) << "no day before the sheet's day is offered";
}

// span() turns the picked days into the two stored moments, with the end at the midnight after the
// last day.
TEST(TimeOffSheets, AChoiceIsStoredAsWholeDays) {
  // A weekly choice is stored as its first day: 3 March with a last day of the 20th still ends at
  // midnight on the 4th, and the until date plays no part in the span. In Auckland 31 December
  // starts at 11:00Z on the 30th, and the end after 1 January is 11:00Z on that day.
  struct Case {
    const char* what;
    TimeOffChoice choice;
    const char* zone;
    const char* start;
    const char* end;
  } cases[] = {
      {"weekly is its first day whatever the last day holds",
       {.first = {2026, 3, 3}, .last = {2026, 3, 20}, .weekly = true, .until = QDate(2026, 3, 31)}, "Europe/London",
       "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z"},
      {"three days end the midnight after the last", {.first = {2026, 3, 3}, .last = {2026, 3, 5}}, "Europe/London",
       "2026-03-03T00:00:00Z", "2026-03-06T00:00:00Z"},
      {"over the spring change an hour short", {.first = {2026, 3, 28}, .last = {2026, 3, 30}}, "Europe/London",
       "2026-03-28T00:00:00Z", "2026-03-30T23:00:00Z"},
      {"a zone ahead of UTC", {.first = {2026, 12, 31}, .last = {2027, 1, 1}}, "Pacific/Auckland",
       "2026-12-30T11:00:00Z", "2027-01-01T11:00:00Z"},
  };
  for (const Case& c : cases) {
    const auto [start, end] = c.choice.span(QString::fromLatin1(c.zone));
    EXPECT_EQ(start, at(c.start)) << c.what;
    EXPECT_EQ(end, at(c.end)) << c.what;
  }
}

TEST(TimeOffSheets, TheToPickerStartsAtTheFromDayAndEachPickerSetsItsField) {
  TimeOffSheet sheet(QDate(2026, 12, 14));
  sheet.pickFrom({2026, 12, 19});
  // The argument picks the field: true asks for the From picker, false for the To picker. Both are
  // asked after From has moved from the 14th to the 19th.
  const DayPickerAsk from = sheet.pickerAsk(true);
  const DayPickerAsk to = sheet.pickerAsk(false);
  EXPECT_EQ(from.first, QDate(2026, 12, 14)) << "From offers the sheet's day on";
  EXPECT_EQ(to.first, QDate(2026, 12, 19)) << "To offers no day before From";
  EXPECT_EQ(to.initial, QDate(2026, 12, 19));
  for (const DayPickerAsk* ask : {&from, &to}) {
    // Calling an empty std::function would throw, so each label function is checked before it is
    // used.
    ASSERT_TRUE(ask->confirmLabelOf);
    EXPECT_EQ(ask->confirmLabelOf(QDate(2026, 12, 19)), QString::fromUtf8("Set · Sat 19 Dec"));
    EXPECT_EQ(ask->confirmLabelOf(std::nullopt), std::nullopt) << "nothing picked: the picker's own text";
  }
}

// The sheet opens on 20 March, but an edit must take its days from the entry and not from that
// date.
TEST(TimeOffSheets, AnEditStartsFromTheEntryInItsZone) {
  // Auckland is 13 hours ahead in March, so 2 March 11:00Z is midnight on the 3rd, and 5 March
  // 11:00Z is midnight on the 6th, which makes the 5th the last day.
  Unavailability e = entry("e", "2026-03-02T11:00:00Z", "2026-03-05T11:00:00Z", RequestStatus::approved);
  e.note = QStringLiteral("Wedding");
  // The choice is copied out before the temporary sheet is destroyed at the end of the statement.
  // In this test the name hides the helper shown().
  const TimeOffChoice shown = TimeOffSheet(QDate(2026, 3, 20), e, QStringLiteral("Pacific/Auckland")).choice();
  EXPECT_EQ(shown.first, QDate(2026, 3, 3)) << "midnight in Auckland";
  EXPECT_EQ(shown.last, QDate(2026, 3, 5)) << "an end at midnight shows the day before";
  EXPECT_EQ(shown.note, QStringLiteral("Wedding"));
  // The same entry made weekly: weekday and until have to come back as weekly and the last day.
  e.weekday = 2;
  e.until = QDate(2026, 4, 28);
  const TimeOffSheet weekly(QDate(2026, 3, 20), e, QStringLiteral("Pacific/Auckland"));
  EXPECT_TRUE(weekly.choice().weekly);
  EXPECT_EQ(weekly.choice().until, QDate(2026, 4, 28));
  EXPECT_EQ(weekly.firstOffered(), QDate(2026, 3, 3)) << "an entry that started earlier offers its first day";

  // A can't-work morning edited and saved as it stands becomes that whole day.
  const Unavailability morning = entry("m", "2026-03-03T09:00:00Z", "2026-03-03T12:00:00Z", RequestStatus::approved,
                                       UnavailabilityKind::unavailable);
  // The sheet knows days and no hours, so 09:00 to 12:00 on 3 March comes back as midnight to
  // midnight.
  const auto [start, end] = TimeOffSheet(QDate(2026, 3, 20), morning, kLondon).choice().span(kLondon);
  EXPECT_EQ(start, at("2026-03-03T00:00:00Z"));
  EXPECT_EQ(end, at("2026-03-04T00:00:00Z"));
}

// Follows a refusal through the sheet: the callback turns the days down, the error appears, the
// note survives, and a new pick removes the error.
TEST(TimeOffSheets, DaysThatMeetAnEntryAreRefusedAndNothingTypedIsLost) {
  const QList<Unavailability> mine{entry("waiting", "2026-03-03T00:00:00Z", "2026-03-05T00:00:00Z", RequestStatus::requested)};
  int asked = 0;
  // The callback gets the choice on send and returns the refusal text, or nothing to let it
  // through. It holds asked and mine by reference; both are declared before the sheet and so
  // outlive it.
  TimeOffSheet sheet(QDate(2026, 3, 2), std::nullopt, std::nullopt, [&](const TimeOffChoice& c) -> std::optional<QString> {
    ++asked;
    const auto [from, to] = c.span(kLondon);
    if (overlappingEntry(mine, UnavailabilityKind::timeOff, from, to, kLondon)) return QStringLiteral("overlaps");
    return std::nullopt;
  });
  sheet.resize(390, 700);
  sheet.show();
  sheet.setNote(QStringLiteral("Family visit"));
  // The sheet opened on the 2nd, so a From on the 4th takes To along. That single day lies inside
  // the waiting entry, which covers the 3rd and 4th.
  sheet.pickFrom({2026, 3, 4});
  sheet.send();
  // One send asks once; setting the note and picking a day must not have asked before it.
  EXPECT_EQ(asked, 1);
  EXPECT_NE(shown<QWidget>(&sheet, "timeoff-error"), nullptr);
  EXPECT_EQ(sheet.choice().note, QStringLiteral("Family visit"));
  // The typed text is checked in the field as well as in the choice, since showing the error could
  // rebuild the field and lose it.
  auto* note = shown<GlassPlainField>(&sheet, "timeoff-note-field");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "Family visit") << "the note stays in its field";
  // The 5th is free, since the entry ends at its midnight. Nothing is sent again: the pick alone
  // has to clear the old error.
  sheet.pickFrom({2026, 3, 5});
  EXPECT_TRUE(pobitest::waitUntil([&] {
    for (auto* w : sheet.findChildren<QWidget*>("timeoff-error")) if (w->isVisibleTo(&sheet)) return false;
    return true;
  }, 3000)) << "a new day takes the refusal away";
}

TEST(AvailabilityDays, ADaysDotTellsWhetherSomethingWaits) {
  const Unavailability waiting = entry("a", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", RequestStatus::requested);
  const Unavailability approved = entry("b", "2026-03-03T09:00:00Z", "2026-03-03T12:00:00Z", RequestStatus::approved,
                                        UnavailabilityKind::unavailable);
  // One waiting entry outweighs the decided ones of its day, even when it is listed after them. A
  // day without entries is free.
  const struct {
    const char* what;
    QList<Unavailability> day;
    DayState want;
  } cases[] = {
      {"free", {}, DayState::free},
      {"decided only", {approved}, DayState::away},
      {"one waits among decided", {approved, waiting}, DayState::waiting},
  };
  for (const auto& c : cases) EXPECT_EQ(dayStateOf(c.day), c.want) << c.what;
}

// Goes through Profile::fromJson like a loaded profile. The name may be left out where only id and
// role matter.
Profile person(const char* id, const char* role, const char* name = "") {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name},
                                       {"timezone", "Europe/London"}});
}

// The first check is on the person: nobody decides their own request, not even an admin. Then
// comes the role: a manager's request needs an admin, a worker's can be decided by a manager.
TEST(TimeOffDeciders, NobodyDecidesTheirOwnAndOnlyAnAdminAnotherManagers) {
  const Profile admin = person("a", "admin"), manager = person("m", "manager"), other = person("m2", "manager"),
                worker = person("w1", "worker");
  struct Case {
    const char* what;
    const Profile& viewer;
    const char* member;
    // The member's profile if it is known. With nullptr there is no role to read, and the request
    // is treated like a worker's.
    const Profile* profile;
    bool may;
  } cases[] = {
      {"a manager, a worker's", manager, "w1", &worker, true},
      {"a manager, another manager's", manager, "m2", &other, false},
      {"an admin, a manager's", admin, "m2", &other, true},
      {"a manager, their own", manager, "m", &manager, false},
      {"an admin, their own", admin, "a", &admin, false},
      {"a member who left counts as no manager", manager, "gone", nullptr, true},
  };
  for (const Case& c : cases) {
    Unavailability e = entry("x", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", RequestStatus::requested);
    // entry() fills in w1, so the member of the case is set here; the own-request cases depend on
    // it matching the viewer's id.
    e.workerId = QString::fromLatin1(c.member);
    EXPECT_EQ(mayDecideTimeOff(c.viewer, e, c.profile), c.may) << c.what;
  }
}

TEST(NextShiftCard, NamesTheNextShiftOrSaysWhyNot) {
  const AppLocalizations& t = *AppLocalizations::current();
  // Ends at 06:00 on the day after its start. Such a line needs the weekday of the end, or it
  // would read as ending before it began.
  const QList<PlannedShift> overnight{schedtest::planned("s1", "w1", "2026-03-02T22:00:00Z", "2026-03-03T06:00:00Z")};
  const QList<PlannedShift> day{schedtest::planned("s2", "w1", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z"),
                                schedtest::planned("s3", "w1", "2026-03-04T08:00:00Z", "2026-03-04T16:00:00Z")};
  // No list and an empty list are different answers: without one the line falls back to the title,
  // with an empty one it says that nothing is planned.
  EXPECT_EQ(scheduleSubtitle(t, std::nullopt, kLondon), "My schedule") << "not loaded or failed";
  EXPECT_EQ(scheduleSubtitle(t, QList<PlannedShift>{}, kLondon), "Nothing planned yet");
  EXPECT_TRUE(scheduleSubtitle(t, day, kLondon).startsWith(QStringLiteral("Next shift · Mon 2 Mar, 08:00")))
      << scheduleSubtitle(t, day, kLondon).toStdString();
  EXPECT_TRUE(scheduleSubtitle(t, overnight, kLondon).contains(QStringLiteral("Tue 06:00")))
      << "an end on another day shows its weekday: " << scheduleSubtitle(t, overnight, kLondon).toStdString();
}

TEST(NeedsYouTimeOff, NamesWhoIsAwaySoonestOnTheOrganisationsCalendar) {
  const AppLocalizations& t = *AppLocalizations::current();
  // The timezone in OrgClock is shared by the whole process and soonestTimeOffLine takes no zone,
  // so the old value is kept here and put back at the end.
  const QString before = OrgClock::timezone();
  OrgClock::setTimezone(kLondon);
  // The spaces around the first name have to be gone in the line. The worker "gone" is not in the
  // map and reads as Someone.
  const QHash<QString, QString> names{{"w1", " Hannah Reed "}, {"w2", "Harry Cole"}};
  // The worker's id also serves as the entry's id, since the line shows no id.
  auto one = [](const char* worker, const char* start, const char* end) {
    return entry(worker, start, end, RequestStatus::requested, UnavailabilityKind::timeOff, worker);
  };
  // 30 March 23:00Z is midnight on the 31st in London, and 2 April 23:00Z is midnight on the 3rd,
  // so the days are 31 March to 2 April. A single month is named once, as in 3–5 Mar. Among
  // several requests the earliest start wins, here the second one listed.
  struct Case {
    const char* what;
    QList<Unavailability> requests;
    std::optional<QString> line;
  } cases[] = {
      {"none waits", {}, std::nullopt},
      {"days of one month", {one("w1", "2026-03-03T00:00:00Z", "2026-03-06T00:00:00Z")}, QString::fromUtf8("Hannah Reed · 3–5 Mar")},
      {"an end at midnight is the day before", {one("w1", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z")},
       QString::fromUtf8("Hannah Reed · 3 Mar")},
      {"across months", {one("w2", "2026-03-30T23:00:00Z", "2026-04-02T23:00:00Z")},
       QString::fromUtf8("Harry Cole · 31 Mar – 2 Apr")},
      {"the soonest of several",
       {one("w1", "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"), one("w2", "2026-03-08T00:00:00Z", "2026-03-09T00:00:00Z")},
       QString::fromUtf8("Harry Cole · 8 Mar")},
      {"a member not known", {one("gone", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z")},
       QString::fromUtf8("Someone · 3 Mar")},
  };
  for (const Case& c : cases) EXPECT_EQ(soonestTimeOffLine(c.requests, names, t), c.line) << c.what;
  // In Arabic the Latin name and the Arabic day are each a run of their own direction: the day's
  // number never joins the name's run and leaves its month behind.
  const std::unique_ptr<AppLocalizations> ar = lookupAppLocalizations(L10nLocale(QStringLiteral("ar")));
  // U+2068 opens an isolated run that takes its direction from its first strong character, and
  // U+2069 closes it.
  const auto isolated = [](const QString& run) { return QChar(0x2068) + run + QChar(0x2069); };
  EXPECT_EQ(soonestTimeOffLine({one("w1", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z")}, names, *ar),
            ar->homeWhoWhen(isolated(QStringLiteral("Hannah Reed")),
                            isolated(formatWallPattern(WallTime(QDate(2026, 3, 3)), QStringLiteral("d MMM"), QStringLiteral("ar")))));
  // Tests that run later read the same clock.
  OrgClock::setTimezone(before);
}

// A fortnight as the worker sees it: a confirmed shift, one with to-do lines and a swap asked of a
// colleague, an open shift to take and two entries of time off.
struct Fixture {
  // Members are destroyed from the last to the first: the container goes before the prefs it holds
  // a pointer to, and the prefs go before their directory. Keep this order.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::ProviderContainer> container;
  QString confirmed, withLines, open;
  QDate laterDay;  // four days ahead: its heading names the date

  // "worker" makes Hannah Reed, w1, the viewer; any other role makes it the manager m1. The
  // schedule data is the same for both.
  explicit Fixture(const char* viewerRole = "worker") {
    // The screens are built without a fixed clock, so all times are laid out in hours from the
    // present moment.
    const pobi::Instant now = pobi::Instant::now();
    auto iso = [&](qint64 hours) { return now.addSecs(hours * 3600).toString(); };
    auto shift = [&](const char* id, const char* worker, qint64 from, qint64 to) {
      // planned() takes plain C strings, so the two byte arrays are named to stay alive through
      // the call.
      const QByteArray a = iso(from).toUtf8(), b = iso(to).toUtf8();
      return schedtest::planned(id, worker, a.constData(), b.constData(), 30);
    };
    // The confirmed case: it starts in 20 hours and was acknowledged an hour ago.
    PlannedShift first = shift("s-confirmed", "w1", 20, 28);
    first.acknowledgedAt = now.addSecs(-3600);
    first.title = QStringLiteral("Harbour flats");
    first.address = QStringLiteral("2 Quay Street");
    // Has no acknowledgement, so it still offers its confirm button. Of its two lines one is done
    // and one open, and the swap request below points to it.
    PlannedShift second = shift("s-lines", "w1", 46, 52);
    second.note = QStringLiteral("Keys at the office");
    second.tasks = {ShiftTask{.id = "l1", .label = "Collect the keys", .sortOrder = 1, .doneAt = now},
                    ShiftTask{.id = "l2", .label = "Bins out", .sortOrder = 2, .doneAt = std::nullopt}};
    // 100 hours are four days and four hours, so on a late evening the start falls five dates
    // ahead. That is why the date is read from the start in London and not counted from today.
    PlannedShift later = shift("s-later", "w1", 100, 106);
    later.acknowledgedAt = now;
    laterDay = orgLocal(later.startsAt, kLondon).date();
    // No worker makes it an open shift, and it goes to the open shifts and not into the viewer's
    // own schedule.
    PlannedShift spare = shift("s-open", nullptr, 70, 76);
    spare.title = QStringLiteral("Deep clean, Marina 4");
    confirmed = first.id;
    withLines = second.id;
    open = spare.id;
    const QList<Profile> people{person("w1", "worker", "Hannah Reed"), person("w2", "worker", "Harry Cole"),
                                person("m1", "manager", "Max Field"), person("a1", "admin", "Ada Stone")};
    const Profile viewer = std::string(viewerRole) == "worker" ? people[0] : people[2];
    SwapRequest swap{.id = "r1", .shiftId = second.id, .fromWorker = "w1", .toWorker = QStringLiteral("w2")};
    // Both entries start at the present time of day and not at midnight. With today as row 0, u1
    // begins during row 5, covers row 6 whole and ends during row 7; u2 reaches into row 10. The
    // availability tests pick their rows accordingly.
    const QList<Unavailability> mine{
        entry("u1", iso(24 * 5).toUtf8().constData(), iso(24 * 7).toUtf8().constData(), RequestStatus::requested),
        entry("u2", iso(24 * 9).toUtf8().constData(), iso(24 * 10).toUtf8().constData(), RequestStatus::approved,
              UnavailabilityKind::unavailable)};
    // A manager's request, so a manager sees a note that an admin decides in place of the approve
    // button.
    Unavailability managers = entry("u3", iso(24 * 3).toUtf8().constData(), iso(24 * 4).toUtf8().constData(),
                                    RequestStatus::requested, UnavailabilityKind::timeOff, "m1");
    managers.note = QStringLiteral("Family wedding");
    // The same days as u2 under an id of its own, placed in the decided list.
    Unavailability declined = mine[1];
    declined.id = "u4";
    declined.status = RequestStatus::declined;
    // The listed providers answer with the data above. The waiting requests hold one from a worker
    // and one from a manager, so a single screen shows both ways a request can look.
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(viewer)),
                      orgProfilesProvider.overrideWithValue(ProfilesById(people)),
                      orgTodayShiftsProvider.overrideWith([](pobi::Ref&, const QDate&) -> QCoro::Task<QList<Shift>> {
                        // Nobody has clocked in today.
                        co_return QList<Shift>{};
                      }),
                      myScheduleProvider.overrideWithValue(QList<PlannedShift>{first, second, later}),
                      openShiftsProvider.overrideWithValue(QList<PlannedShift>{spare}),
                      openSwapsProvider.overrideWithValue(QList<SwapRequest>{swap}),
                      myUnavailabilityProvider.overrideWithValue(mine),
                      pendingTimeOffProvider.overrideWithValue(QList<Unavailability>{mine[0], managers}),
                      decidedTimeOffProvider.overrideWithValue(QList<Unavailability>{declined})}});
  }
};

// Walks one screen through its three tabs. The fixture is declared first, so the screen is
// destroyed before the container it reads from.
TEST(MyScheduleScreen, ShowsConfirmationsSwapsLinesAndOpenShifts) {
  Fixture f;
  MyScheduleScreen screen(*f.container, MyScheduleTab::schedule);
  screen.resize(390, 844);
  screen.show();
  EXPECT_NE(shown<QWidget>(&screen, "my-confirmed-" + f.confirmed), nullptr) << "stored acknowledgement";
  // Looked up without waiting. The line above has already waited for the card, so a missing button
  // here means it was left out and not that it is still to come.
  EXPECT_EQ(screen.findChild<QWidget*>("my-confirm-" + f.confirmed), nullptr);
  EXPECT_NE(shown<GlassSheetButton>(&screen, "my-confirm-" + f.withLines), nullptr) << "not acknowledged yet";
  auto* swap = shown<StyledText>(&screen, "my-swap-" + f.withLines);
  ASSERT_NE(swap, nullptr);
  // The request stores just the colleague's id, w2; the name comes from the organisation's
  // profiles.
  EXPECT_EQ(swap->text(), "Swap requested · Harry Cole");
  auto* done = shown<TickRow>(&screen, "my-task-l1");
  auto* todo = shown<TickRow>(&screen, "my-task-l2");
  ASSERT_TRUE(done && todo);
  EXPECT_TRUE(done->ticked());
  EXPECT_FALSE(todo->ticked());
  // A tick just sent shows at once, whatever the stored line says.
  f.container->notifier(scheduleOverridesProvider).set(QStringLiteral("task:l2"), true);
  // The row is looked up afresh on each try, since the list can be rebuilt when an override
  // changes and an old pointer would then be stale.
  EXPECT_TRUE(pobitest::waitUntil([&] {
    auto* row = shown<TickRow>(&screen, "my-task-l2");
    return row && row->ticked();
  }, 3000));
  // Confirmations use the same store of overrides as ticks, told apart by the prefix: ack: with
  // the shift's id, task: with the line's id.
  f.container->notifier(scheduleOverridesProvider).set(QStringLiteral("ack:") + f.withLines, true);
  EXPECT_NE(shown<QWidget>(&screen, "my-confirmed-" + f.withLines), nullptr);

  screen.setTab(MyScheduleTab::open);
  EXPECT_NE(shown<GlassSheetButton>(&screen, "my-claim-" + f.open), nullptr);
  screen.setTab(MyScheduleTab::availability);
  // The time off that waits, five days ahead, reads on its day's row.
  auto* status = shown<StyledText>(&screen, "avail-line-6");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Time off · requested");

  // F5 loads the schedule again.
  int reloads = 0;
  // The returned handle is kept in a variable so that the listener stays registered while the key
  // press is handled.
  auto listening = f.container->listen(myScheduleProvider, [&] { ++reloads; });
  QTest::keyClick(&screen, Qt::Key_F5);
  EXPECT_TRUE(pobitest::waitUntil([&] { return reloads > 0; }, 3000));
}

TEST(MyScheduleScreen, ADayIsNamedOnceAndTheChosenTabStaysChosen) {
  Fixture f;
  MyScheduleScreen screen(*f.container, MyScheduleTab::schedule);
  screen.resize(390, 844);
  screen.show();
  ASSERT_NE(shown<QWidget>(&screen, "my-shift-s-later"), nullptr);
  // Built with the heading's own pattern and language, then compared as a whole text, so a card
  // repeating the day in exactly this form would raise the count to 2.
  const QString day = formatWallPattern(WallTime(f.laterDay), QStringLiteral("EEEE d MMM"), QStringLiteral("en"));
  int named = 0;
  for (auto* text : screen.findChildren<StyledText*>())
    if (text->isVisibleTo(&screen) && text->text() == day) ++named;
  EXPECT_EQ(named, 1) << "the heading names the day, the card its times";
  auto* when = shown<StyledText>(&screen, "my-when-s-later");
  ASSERT_NE(when, nullptr);
  EXPECT_TRUE(when->text().contains(QStringLiteral(" – "))) << when->text().toStdString();

  // The screen starts on the schedule, so this order makes each click a real change of tab and
  // ends where it began.
  for (const char* tab : {"availability", "open", "schedule"}) {
    auto* segment = shown<PressFeedback>(&screen, QStringLiteral("my-tab-") + QString::fromLatin1(tab));
    ASSERT_NE(segment, nullptr) << tab;
    QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    // The segment found before the click is the one asked afterwards, so the row of tabs must keep
    // its widgets through a change of tab.
    EXPECT_TRUE(pobitest::waitUntil([&] { return segment->property("pobiAccessibleSelected").toBool(); }, 3000))
        << tab << " shows as chosen";
  }
}

// Compares the middle of the text with the middle of the button, both measured from the top of the
// screen.
TEST(MyScheduleScreen, ACardsTimesStandOnTheLineOfItsMenuButton) {
  Fixture f;
  MyScheduleScreen screen(*f.container, MyScheduleTab::schedule);
  screen.resize(390, 844);
  screen.show();
  auto* when = shown<StyledText>(&screen, "my-when-s-confirmed");
  auto* menu = shown<QWidget>(&screen, "my-menu-s-confirmed");
  ASSERT_TRUE(when && menu);
  // The two widgets have different parents, so their own y values cannot be compared. Both are
  // mapped to the screen first.
  const auto top = [&](const QWidget* w) { return w->mapTo(&screen, QPoint(0, 0)).y(); };
  // The times paint from their view's top, half their own height above their middle.
  EXPECT_NEAR(top(when) + when->heightForWidth(when->width()) / 2.0, top(menu) + menu->height() / 2.0, 1.5);
}

// The list is replaced when a tick arrives, and the new one must take over the scroll position of
// the old.
TEST(MyScheduleScreen, ATickKeepsTheMembersPlaceInTheList) {
  Fixture f;
  MyScheduleScreen screen(*f.container, MyScheduleTab::schedule);
  // Lower than in the other tests, so that the cards do not fit and the list can scroll.
  screen.resize(390, 420);
  screen.show();
  ASSERT_NE(shown<TickRow>(&screen, "my-task-l2"), nullptr);
  QScrollBar* bar = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    auto* area = screen.findChild<QScrollArea*>(QStringLiteral("my-schedule-scroll"));
    bar = area ? area->verticalScrollBar() : nullptr;
    // setValue clamps to the maximum, so the range must pass 100 before that position can be set.
    // The list may need a few rounds of layout to reach its full height.
    return bar && bar->maximum() > 100;
  }, 3000));
  bar->setValue(100);
  f.container->notifier(scheduleOverridesProvider).set(QStringLiteral("task:l2"), true);
  // Accepts just a visible list whose scroll bar is another one than before, or the old list,
  // still at 100, would pass at once. The old bar is compared by address and not read again.
  EXPECT_TRUE(pobitest::waitUntil([&] {
    for (auto* area : screen.findChildren<QScrollArea*>(QStringLiteral("my-schedule-scroll")))
      if (area->isVisibleTo(&screen) && area->verticalScrollBar() != bar) return area->verticalScrollBar()->value() == 100;
    return false;
  }, 3000));
}

TEST(MyScheduleScreen, TheMonthButtonOpensTheViewersMonth) {
  Fixture f;
  auto* screen = new MyScheduleScreen(*f.container, MyScheduleTab::schedule);
  pobi::Navigator nav(screen);
  nav.resize(390, 844);
  nav.show();
  auto* month = shown<PressFeedback>(screen, "my-month");
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->accessibleName(), "Month");
  month->activate();
  // The page may not be there yet when activate() returns, so the depth is waited for before the
  // page is looked up.
  ASSERT_TRUE(pobitest::waitUntil([&] { return nav.depth() == 1; }, 3000));
  auto* page = nav.findChild<ScheduleMonthScreen*>();
  ASSERT_NE(page, nullptr);
  const QDate today = orgLocal(pobi::Instant::now(), viewerZoneOf(nullptr)).date();
  // The month is held as its first day, so any day of the current month gives the same value.
  EXPECT_EQ(page->month(), QDate(today.year(), today.month(), 1));
}

TEST(MyAvailabilityTab, ShowsFourteenDaysAndRingsTheFocusedOne) {
  Fixture f;
  // The rows count from today in London, the viewer's zone, so the focused day is counted from the
  // same date.
  const QDate today = orgLocal(pobi::Instant::now(), kLondon).date();
  // Three days ahead is row 3. The tab is given a date and has to find the row for it.
  MyAvailabilityTab tab(*f.container, today.addDays(3));
  tab.resize(390, 844);
  tab.show();
  ASSERT_NE(shown<QWidget>(&tab, "avail-day-13"), nullptr);
  // Row 13 is the fourteenth and last, and it has been waited for, so a fifteenth row would be
  // there by now.
  EXPECT_EQ(tab.findChild<QWidget*>("avail-day-14"), nullptr);
  EXPECT_NE(shown<QWidget>(&tab, "avail-focus-3"), nullptr);
  // The first entry of the fixture starts five days from now, so today is free.
  auto* free = shown<StyledText>(&tab, "avail-line-0");
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->text(), "Available · all day");
  auto* away = shown<StyledText>(&tab, "avail-line-10");
  ASSERT_NE(away, nullptr);
  // The hours of this row depend on when the test runs, so the shape is checked instead: a text
  // that begins with Off and has a single separator has its hours and no state after them.
  EXPECT_TRUE(away->text().startsWith(QStringLiteral("Off · ")) && !away->text().contains(QStringLiteral("·  requested")) &&
              away->text().count(QStringLiteral(" · ")) == 1)
      << "an approved mark has no state: " << away->text().toStdString();

  // One date past the last row and one before the first. Neither may ring a row, and the tab must
  // still open with its rows.
  for (const int ahead : {20, -1}) {
    MyAvailabilityTab far(*f.container, today.addDays(ahead));
    far.resize(390, 844);
    far.show();
    // The rows have to be there first, or the search for rings below would pass on an empty tab.
    ASSERT_NE(shown<QWidget>(&far, "avail-day-0"), nullptr);
    for (int i = 0; i < MyAvailabilityTab::kDays; ++i)
      EXPECT_EQ(far.findChild<QWidget*>("avail-focus-" + QString::number(i)), nullptr) << ahead << " rings row " << i;
  }
}

// At each moment the shift began twenty minutes earlier: after 00:20 in London it is today's, even
// while UTC's date is still the day before; before, it began yesterday and carries nothing.
TEST(MyScheduleScreen, TodaysShiftCarriesHowItWentAndOtherDaysNothing) {
  // A running clock-in. Whether it counts as today's is settled by the moment passed in.
  auto clockIn = [](const pobi::Instant& in) {
    return Shift::fromJson(QJsonObject{{"id", "c1"}, {"org_id", "o1"}, {"worker_id", "w1"}, {"clock_in_at", in.toString()},
                                       {"source", "app"}, {"created_at", in.toString()}, {"status", "active"}});
  };
  const struct {
    const char* now;
    // Whether the start falls on today's date in London. For 23:40Z on 30 June the start is
    // 23:20Z, which is 00:20 on 1 July there, the same day as the 00:40 of now.
    bool today;
  } moments[] = {
      {"2027-01-04T10:00:00Z", true},   // a winter morning
      {"2027-06-30T23:40:00Z", true},   // 00:40 in summer time, 30 June in UTC
      {"2027-01-04T00:10:00Z", false},  // began at 23:50 the day before
  };
  for (const auto& m : moments) {
    const pobi::Instant now = *pobi::Instant::parse(QString::fromLatin1(m.now));
    // The container keeps a pointer to this clock, so it is declared outside the loop over the
    // cases and outlives each container.
    pobi::FakeClock clock(now.epochMillis());
    const pobi::Instant start = now.addSecs(-20 * 60);
    // The clock-in time the late pill must name. With now at 10:00 the shift began at 09:40, so
    // sixteen minutes in is 09:56.
    const QString lateAt = formatWallPattern(orgLocal(start.addSecs(16 * 60), kLondon), QStringLiteral("HH:mm"), QLocale().name());
    // Twenty minutes after the start the fifteen-minute line has passed, so an empty record means
    // missed, and even the sixteen-minute clock-in lies four minutes back. When the shift began
    // yesterday, the offset of a day puts the last case at 23:50 today: still ahead, so it shows
    // no pill either.
    const struct {
      const char* what;
      qint64 startOffset;  // seconds from the shift above
      std::optional<qint64> inAfter;
      std::optional<QString> pill;
    } cases[] = {
        {"not in, twenty minutes past", 0, std::nullopt, QStringLiteral("Missed")},
        {"in ten minutes after the start", 0, 10 * 60, QStringLiteral("On time")},
        {"in at the fifteen-minute line", 0, 15 * 60, QStringLiteral("On time")},
        {"in sixteen minutes after", 0, 16 * 60, QStringLiteral("Late · in at ") + lateAt},
        {"tomorrow's shift", 86400, std::nullopt, std::nullopt},
    };
    // Her London today against an organisation on London's clock and one on Auckland's, whose day may
    // have turned: the clock-in is answered only for the organisation's day it fell on.
    for (const char* orgZone : {"Europe/London", "Pacific/Auckland"})
    for (const auto& c : cases) {
      // For 00:10Z on 4 January the start, 23:50Z, is already 4 January in Auckland. It is the
      // organisation's today but her yesterday, and the card must go by her day and show nothing.
      OrgClock::setTimezone(QString::fromLatin1(orgZone));
      QTemporaryDir dir;
      pobi::Prefs prefs{dir.path()};
      PlannedShift shift = schedtest::planned("s1", "w1", "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z");
      // Replaces the fixed times passed to planned() above, which serve just to create the shift.
      shift.startsAt = start.addSecs(c.startOffset);
      shift.endsAt = shift.startsAt.addSecs(8 * 3600);
      QList<Shift> clocked;
      if (c.inAfter) clocked << clockIn(start.addSecs(*c.inAfter));
      pobi::ProviderContainer container(pobi::ProviderContainer::Options{
          .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                        profileProvider.overrideWithValue(ProfileValue(person("w1", "worker", "Hannah Reed"))),
                        orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{person("w1", "worker", "Hannah Reed")})),
                        orgTodayShiftsProvider.overrideWith([clocked, orgZone](pobi::Ref&, const QDate& d) -> QCoro::Task<QList<Shift>> {
                          QList<Shift> copy;  // a co_return would move the case's own list
                          // Answers for the one day it is asked for, counted in the organisation's
                          // zone. Asking with her own date where the two differ would lose the
                          // clock-in.
                          for (const Shift& s : clocked)
                            if (orgLocal(s.clockInAt(), QString::fromLatin1(orgZone)).date() == d) copy << s;
                          co_return copy;
                        }),
                        myScheduleProvider.overrideWithValue(QList<PlannedShift>{shift}),
                        openShiftsProvider.overrideWithValue(QList<PlannedShift>{}),
                        openSwapsProvider.overrideWithValue(QList<SwapRequest>{}),
                        myUnavailabilityProvider.overrideWithValue(QList<Unavailability>{})},
          .clock = &clock});
      MyScheduleScreen screen(container, MyScheduleTab::schedule);
      screen.resize(390, 844);
      screen.show();
      // The shift is not acknowledged, so its confirm button shows that the card is built. Only
      // then does a missing pill mean that there is none.
      ASSERT_NE(shown<QWidget>(&screen, "my-confirm-s1"), nullptr) << m.now << ": " << c.what;
      auto* pill = screen.findChild<AttendancePill*>(QStringLiteral("my-attendance-s1"));
      // An absent pill is compared as nullopt, so one line covers the text, the missing pill and
      // the days that are not today.
      EXPECT_EQ(pill ? std::optional(pill->text()) : std::nullopt, m.today ? c.pill : std::nullopt) << m.now << " " << orgZone << ": " << c.what;
    }
  }
  // The loop ends on Auckland, and the clock is shared with the tests that run after this one.
  OrgClock::setTimezone(kLondon);
}

// Covers the narrow layout, where a request is a full card with its own buttons.
TEST(AdminTimeOffScreen, AManagerDecidesWorkersRequestsAndSeesTheDecidedOnes) {
  Fixture f("manager");
  AdminTimeOffScreen screen(*f.container);
  screen.resize(390, 844);
  screen.show();
  EXPECT_NE(shown<GlassSheetButton>(&screen, "timeoff-approve-u1"), nullptr);
  EXPECT_NE(shown<QWidget>(&screen, "timeoff-admin-decides-u3"), nullptr) << "another manager's: an admin decides";
  // The line above has waited for this card, so the button's absence can be checked at once.
  EXPECT_EQ(screen.findChild<QWidget*>("timeoff-approve-u3"), nullptr);
  screen.showDecided(true);
  auto* decided = shown<RequestCardShell>(&screen, "timeoff-decided-u4");
  ASSERT_NE(decided, nullptr);
  EXPECT_TRUE(decided->tappable()) << "a decided entry opens its edit and end menu";
  // Nothing is expected here, so this line waits out the full three seconds of shown().
  EXPECT_FALSE(shown<RequestCardShell>(&screen, "timeoff-waiting-u1")) << "only the Decided segment shows";
}

TEST(AdminTimeOffScreen, ADesktopListsRowsAndOpensTheRequestBesideThem) {
  Fixture f("manager");
  AdminTimeOffScreen screen(*f.container, QStringLiteral("u1"));
  screen.resize(1280, 800);
  screen.show();
  auto* row = shown<RequestCardShell>(&screen, "timeoff-row-u1");
  ASSERT_NE(row, nullptr);
  // Searched inside the row alone, because the pane beside the list holds a button of the same
  // name.
  EXPECT_EQ(row->findChild<GlassSheetButton*>(QStringLiteral("timeoff-approve-u1")), nullptr) << "a row carries no buttons";
  EXPECT_NE(shown<QWidget>(&screen, "timeoff-focus-u1"), nullptr) << "the request opened for is ringed";
  // ... and open beside the list, to be decided at once.
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  EXPECT_NE(shown<GlassSheetButton>(&screen, "timeoff-approve-u1"), nullptr) << "the full card in the pane";
  auto* other = shown<RequestCardShell>(&screen, "timeoff-row-u3");
  ASSERT_NE(other, nullptr) << "the list stays beside it";
  ASSERT_NE(other->findChild<PressFeedback*>(), nullptr);
  // The tap goes to the press area inside the row, not to the row itself. It moves the pane from
  // u1 to u3.
  other->findChild<PressFeedback*>()->activate();
  EXPECT_NE(shown<QWidget>(&screen, "timeoff-admin-decides-u3"), nullptr) << "a tapped row's full card in the pane";
  EXPECT_NE(shown<RequestCardShell>(&screen, "timeoff-row-u1"), nullptr);
}

TEST(AdminTimeOffScreen, OpensTheSegmentOfTheFocusedRequest) {
  // The focus is an id alone; the screen has to find out which segment holds it. An id found in
  // neither list opens the waiting segment and rings nothing, just like no id at all.
  const struct {
    const char* what;
    std::optional<QString> focus;
    bool decided;
    const char* ringed;
  } cases[] = {
      {"a waiting one", QStringLiteral("u1"), false, "timeoff-focus-u1"},
      {"a decided one", QStringLiteral("u4"), true, "timeoff-focus-u4"},
      {"one that matches nothing", QStringLiteral("gone"), false, nullptr},
      {"none", std::nullopt, false, nullptr},
  };
  for (const auto& c : cases) {
    Fixture f("manager");
    AdminTimeOffScreen screen(*f.container, c.focus);
    screen.resize(390, 844);
    screen.show();
    // Waits for the segments, so that the check for no ring at all does not pass on a screen that
    // is still empty.
    ASSERT_NE(shown<QWidget>(&screen, "timeoff-segment-waiting"), nullptr) << c.what;
    EXPECT_EQ(screen.showsDecided(), c.decided) << c.what;
    if (c.ringed) EXPECT_NE(shown<QWidget>(&screen, c.ringed), nullptr) << c.what;
    else EXPECT_TRUE(screen.findChildren<FocusReveal*>().isEmpty()) << c.what;
  }
}

// The menus of the schedule show their whole texts: a popover at the pointer on a desktop, a sheet on a
// phone, in English, Arabic and German.
TEST(ScheduleScreens, MenusShowTheirWholeTexts) {
  // Holds the fixtures until the test ends, as each screen reads from its fixture's container.
  // They sit behind unique_ptr because a growing vector would otherwise move them, and the
  // container points at the prefs inside.
  std::vector<std::unique_ptr<Fixture>> keep;
  auto screenOn = [&](MyScheduleTab tab) -> QWidget* {
    keep.push_back(std::make_unique<Fixture>("worker"));
    return new pobi::Navigator(new MyScheduleScreen(*keep.back()->container, tab));
  };
  // Opens a menu as the pointer does, so a desktop shows its popover there.
  auto openMenu = [](const QString& button, const QString& row) {
    // Takes both names by value: the returned function runs later, when the arguments of openMenu
    // are gone.
    return [button, row](QWidget* w) {
      QWidget* b = shown<QWidget>(w, button);
      // A failed ASSERT returns from this function alone; the variants that follow still run.
      ASSERT_NE(b, nullptr) << button.toStdString();
      // The named widget can be the press area itself or a wrapper around one, and the click has
      // to land on the press area.
      QWidget* target = b->findChild<PressFeedback*>() ? b->findChild<PressFeedback*>() : b;
      QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
      pobitest::settleView();
      EXPECT_NE(shown<QWidget>(w, row), nullptr) << row.toStdString() << " shows";
    };
  };
  pobitest::shootVariants(
      QStringLiteral("my-schedule-menu"), [&](const pobitest::ShotVariant&) { return screenOn(MyScheduleTab::schedule); },
      openMenu(QStringLiteral("my-menu-s-confirmed"), QStringLiteral("my-swap-ask-s-confirmed")));
  // Row 6 is covered whole by the waiting time off, so its menu is that of a day with an entry.
  pobitest::shootVariants(
      QStringLiteral("my-availability-menu"),
      [&](const pobitest::ShotVariant&) { return screenOn(MyScheduleTab::availability); },
      openMenu(QStringLiteral("avail-more-6"), QStringLiteral("avail-menu-timeoff")));
}

TEST(ScheduleScreens, Screenshots) {
  std::vector<std::unique_ptr<Fixture>> keep;
  // Makes a fresh fixture for each picture, so nothing changed on one screen shows in the next.
  // The reference stays valid because keep owns the fixture to the end of the test.
  auto fixture = [&](const char* role) -> pobi::ProviderContainer& {
    keep.push_back(std::make_unique<Fixture>(role));
    return *keep.back()->container;
  };
  pobitest::shootVariants(QStringLiteral("my-schedule"), [&](const pobitest::ShotVariant&) {
    return new MyScheduleScreen(fixture("worker"), MyScheduleTab::schedule);
  });
  pobitest::shootVariants(QStringLiteral("my-schedule-open"), [&](const pobitest::ShotVariant&) {
    return new MyScheduleScreen(fixture("worker"), MyScheduleTab::open);
  });
  pobitest::shootVariants(QStringLiteral("my-availability"), [&](const pobitest::ShotVariant&) {
    return new MyScheduleScreen(fixture("worker"), MyScheduleTab::availability);
  });
  pobitest::shootVariants(QStringLiteral("needs-you-time-off"), [&](const pobitest::ShotVariant&) {
    // Read inside the builder, so the card's texts follow the language that is current when its
    // variant is built.
    const AppLocalizations& t = *AppLocalizations::current();
    auto* page = new QWidget;
    // Fills the page with the palette's background before the card is painted on it.
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 24, 16, 16);
    col->addWidget(new NeedsYouCard({.items = {NeedsYouItem{.glyph = LumoGlyph::calendar,
                                                            .title = t.homeTimeOffRequests(2),
                                                            .count = 2,
                                                            .onTap = [] {},
                                                            .line = t.homeWhoWhen(QStringLiteral("Hannah Reed"),
                                                                                  QString::fromUtf8("3–5 Mar")),
                                                            .rowKey = QStringLiteral("time_off")}},
                                     .allCountsKnown = true}));
    // Takes up the rest of the height, so the card keeps its own height at the top.
    col->addStretch(1);
    return page;
  });
  pobitest::shootVariants(QStringLiteral("my-schedule-card"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 24, 16, 16);
    col->addWidget(new MyScheduleCard(fixture("worker")));
    col->addStretch(1);
    return page;
  });
  pobitest::shootVariants(QStringLiteral("swap-sheet"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 24, 20, 16);
    auto* sheet = new SwapRequestSheet(fixture("worker"), schedtest::planned("s1", "w1", "2026-03-02T08:00:00Z",
                                                                             "2026-03-02T16:00:00Z"));
    // Chosen beforehand, so the picture shows the sheet with a colleague set.
    sheet->setColleague(person("w2", "worker", "Harry Cole"));
    col->addWidget(sheet);
    col->addStretch(1);
    return page;
  });
  pobitest::shootVariants(QStringLiteral("unavailable-sheet"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 24, 20, 16);
    auto* sheet = new UnavailableSheet(QDate(2026, 3, 3));
    // A weekly afternoon, so that the picture has the two time fields and the weekly state in it.
    sheet->setChoice({.allDay = false, .from = QTime(13, 0), .to = QTime(17, 30), .weekly = true});
    col->addWidget(sheet);
    col->addStretch(1);
    return page;
  });
  pobitest::shootVariants(QStringLiteral("attendance-pills"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 24, 20, 16);
    // The alignment keeps the pill at its own width; without it the column would stretch it across
    // the page.
    col->addWidget(new AttendancePill(Attendance::onTime, QStringLiteral("08:58")), 0, Qt::AlignLeft);
    col->addWidget(new AttendancePill(Attendance::late, QStringLiteral("09:16")), 0, Qt::AlignLeft);
    // Nobody clocked in, so there is no time to pass.
    col->addWidget(new AttendancePill(Attendance::missed, std::nullopt), 0, Qt::AlignLeft);
    col->addStretch(1);
    return page;
  });
  pobitest::shootVariants(QStringLiteral("time-off-sheet"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 24, 20, 16);
    // Refuses whatever is sent, so the send() below leaves the overlap error standing in the
    // picture.
    auto* sheet = new TimeOffSheet(QDate(2026, 3, 3), std::nullopt, std::nullopt,
                                   [](const TimeOffChoice&) {
                                     const AppLocalizations& t = *AppLocalizations::current();
                                     // Wrapped in std::optional so that the lambda returns the
                                     // optional the sheet expects, even though it has no empty
                                     // case.
                                     return std::optional(t.timeOffOverlaps(t.availTimeOffRequested()));
                                   });
    sheet->setWeekly(true);
    // Comes after setWeekly(true), since the last day counts only while the choice is weekly. 3
    // and 31 March 2026 are both Tuesdays.
    sheet->pickUntil(QDate(2026, 3, 31));
    sheet->setNote(QStringLiteral("Family visit"));
    sheet->send();
    col->addWidget(sheet);
    col->addStretch(1);
    return page;
  });
  pobitest::shootVariants(QStringLiteral("admin-time-off"), [&](const pobitest::ShotVariant&) {
    return new AdminTimeOffScreen(fixture("manager"));
  });
  // A request open: the pane beside the list on a desktop, the list alone on a phone.
  pobitest::shootVariants(
      QStringLiteral("admin-time-off-open"),
      [&](const pobitest::ShotVariant&) { return new AdminTimeOffScreen(fixture("manager")); },
      [](QWidget* screen) {
        // Where the list has no such row this waits its three seconds and gives nullptr, which the
        // check below lets pass, so the picture is still taken.
        auto* row = shown<RequestCardShell>(screen, "timeoff-row-u3");
        if (row && row->findChild<PressFeedback*>()) row->findChild<PressFeedback*>()->activate();
        // Called just to wait: the picture is taken after this returns, and by then the pane
        // should hold the tapped request. The result is not checked, as a layout without the pane
        // has nothing to find.
        shown<QWidget>(screen, "timeoff-admin-decides-u3");
      });
}

}  // namespace
