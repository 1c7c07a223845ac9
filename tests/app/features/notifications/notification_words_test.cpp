// What each notification says, where it leads and how it is muted, read from its type and data alone:
// tables of cases, in English and Arabic, with the fallbacks to the stored title and body.
#include "app/core/domain/notifications/data/app_notification.h"
#include "app/core/push/push_service.h"
#include "app/core/time/work_clock.h"
#include "app/features/notifications/data/notification_target.h"
#include "app/features/notifications/data/notification_text.h"
#include "app/l10n/app_localizations.h"

#include "platform/async/clock.h"
#include "platform/state/provider.h"

#include <QJsonArray>
#include <QWidget>
#include <QJsonDocument>
#include <QTimeZone>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Each locale's catalogue is looked up once and kept for the life of the process. The map owns it
// through a unique_ptr, so a returned reference stays valid when a later call adds another locale.
const AppLocalizations& texts(const char* locale) {
  static std::map<std::string, std::unique_ptr<AppLocalizations>> kept;
  auto& slot = kept[locale];
  if (!slot) slot = lookupAppLocalizations(L10nLocale(QString::fromLatin1(locale)));
  return *slot;
}

// Text that does not parse gives a null document, whose object() is empty. A typo in a case's JSON
// therefore does not fail here: the case runs as if its payload were {}.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Goes through fromJson, so the row meets the same reading rules as the AppNotification test below
// checks. The default title and body are recognisable markers: seeing them in a result means the
// wording fell back.
AppNotification note(const char* type, const char* data, const char* title = "Stored title",
                     std::optional<const char*> body = "Stored body") {
  QJsonObject row{{"id", "n1"}, {"org_id", "o1"}, {"user_id", "u1"}, {"type", type}, {"title", title},
                  {"data", json(data)}, {"created_at", "2026-05-03T08:00:00Z"}};
  // With nullopt the key is left out altogether, which is not the same as sending an empty string.
  if (body) row.insert("body", QString::fromUtf8(*body));
  return AppNotification::fromJson(row);
}

// London is UTC+1 in May and UTC in December and January. kNow is thus 13:00 on Sunday 3 May
// locally, and the winter cases further down show the same hour as their +00:00 payload.
const QString kZone = QStringLiteral("Europe/London");
const QDateTime kNow = QDateTime(QDate(2026, 5, 3), QTime(12, 0), QTimeZone::utc());

// Each row pairs a type and payload with the exact words expected. Rows expecting the two stored
// markers prove the fallback; a nullopt body means that no body at all is expected.
TEST(NotificationText, EachTypeIsWordedFromItsDataOrFallsBackToWhatWasStored) {
  struct Case {
    const char* what;
    const char* type;
    const char* data;
    const char* title;
    std::optional<const char*> body;
  };
  // The two nudges show how the day is chosen against kNow: 2026-05-03 is today, so it is left
  // out, while 2026-05-02 is added as "Sat 2 May". Missing and zero differ as well: stars of 0
  // give five empty stars, but no stars key gives no star part. An issue_count of "3" counts as 3,
  // while true counts as missing and sends the whole text back to the stored one.
  const std::vector<Case> cases{
      {"a task with a title alone", "task_assigned", R"({"task_title":"Fix the tap"})", "New task assigned to you",
       "Fix the tap"},
      {"a task title of blanks is missing", "task_assigned", R"({"task_title":"   "})", "Stored title", "Stored body"},
      {"a nudge with a today's date shows no day", "flat_nudged",
       R"({"assignment_flat_id":"af1","actor_name":"Max","flat_name":"Rose 4","work_date":"2026-05-03"})",
       "Reminder from Max", "Flat not finished \u00B7 Rose 4"},
      {"a nudge of another day shows it", "flat_nudged",
       R"({"assignment_flat_id":"af1","flat_name":"Rose 4","work_date":"2026-05-02"})", "Reminder from Someone",
       "Flat not finished \u00B7 Rose 4 \u00B7 Sat 2 May"},
      {"a nudge without its id", "flat_nudged", R"({"flat_name":"Rose 4"})", "Stored title", "Stored body"},
      {"an owner without an actor", "org_owner_added", "{}", "You are now an Owner", "Tap for details"},
      {"a flat removed from the day", "housekeeping_day_updated", R"({"assignment_id":"a1","removed":true})",
       "Your day changed", "removed from your list"},
      {"one flat changed adds no count", "housekeeping_day_updated", R"({"assignment_id":"a1","count":1})",
       "Your day changed", "Tap for details"},
      {"nothing left unfinished", "shift_left_work_unfinished", R"({"flats_left":0})", "Stored title", "Stored body"},
      {"a count as a string", "housekeeping_flat_issue", R"({"issue_count":"3","flat_name":"Rose 4"})",
       "Flat finished \u2014 needs a look", "Rose 4 \u00B7 3 items flagged"},
      {"a count that is a flag is missing", "housekeeping_flat_issue", R"({"issue_count":true})", "Stored title",
       "Stored body"},
      {"a percentage bonus", "pay_bonus_added", R"({"deduction_id":"d1","kind":"percent","percent":12.5})", "Bonus",
       "+12.5%"},
      {"time off decided without dates", "time_off_decided", R"({"request_id":"r1","kind":"time_off","status":"approved"})",
       "Time off approved", std::nullopt},
      {"a day off declined", "time_off_decided", R"({"request_id":"r1","kind":"unavailable","status":"declined"})",
       "Day off declined", std::nullopt},
      {"a swap approved", "swap_decided", R"({"request_id":"r1","status":"approved","title":"Harbour"})",
       "Swap approved", "Harbour"},
      {"five stars", "work_rated", R"({"rating_id":"r1","stars":5})", "You were rated",
       "\u2605\u2605\u2605\u2605\u2605"},
      {"no stars", "work_rated", R"({"rating_id":"r1","stars":0})", "You were rated", "\u2606\u2606\u2606\u2606\u2606"},
      {"no star part without stars", "work_rated", R"({"rating_id":"r1","place":"Rose 4"})", "You were rated", "Rose 4"},
      {"a mention", "chat_message", R"({"actor_name":"Max","mention":true,"text":"Can you look?"})",
       "Max mentioned you", "Can you look?"},
      {"a voice note", "chat_message", R"({"actor_name":"Max","message_kind":"voice"})", "Max", "Sent a voice note"},
      {"an order request", "draft_request_created", R"({"request_id":"d1","seq":7,"supplier":"Linen Co","actor_name":"Ann"})",
       "New order request", "Request #7 \u00B7 Linen Co \u00B7 From Ann"},
      // What the server stored, whatever the payload holds.
      {"a task awaiting approval", "task_awaiting_approval", R"({"task_id":"t1","task_title":"Fix the tap"})",
       "Stored title", "Stored body"},
      {"a task sent back with a note", "task_follow_up", R"({"task_id":"t1","task_title":"Fix the tap","note":"Still drips"})",
       "Stored title", "Stored body"},
      {"a type nobody knows", "something_new", "{}", "Stored title", "Stored body"},
      {"a round assigned", "housekeeping_day_assigned", R"({"work_date":"2026-05-04"})", "New cleaning round",
       "Mon 4 May"},
      {"a milestone in the org's words", "org_milestone", R"({"milestone":"flats_1000","org":"Sparkle","reached_on":"2026-05-03"})",
       "Sparkle reached 1,000 flats cleaned", "Reached today. Tap to share it."},
      {"a milestone nobody knows", "org_milestone", R"({"milestone":"flats_7","org":"Sparkle"})", "Stored title",
       "Stored body"},
      {"a milestone without its org", "org_milestone", R"({"milestone":"flats_1000"})", "Stored title", "Stored body"},
      {"a levelled badge", "badge_earned", R"({"badge":"planner_200"})", "Badge earned", "Planner 200"},
      {"a badge in another letter case", "badge_earned", R"({"badge":"Flats_100"})", "Stored title", "Stored body"},
      {"a payment", "pay_settled", R"({"settlement_id":"s1","amount":120})", "Payment", "\u00A3120.00"},
  };
  // The label goes into each failure message raised inside this pass, since the expectations share
  // the same lines for all rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // note() is called without a title or body, so every row carries the stored markers. A decided
    // request without dates must then drop "Stored body" rather than show it.
    const NotificationText got = NotificationText::of(texts("en"), note(c.type, c.data), kZone, kNow);
    EXPECT_EQ(got.title, QString::fromUtf8(c.title));
    // The comparison is between optionals, so an absent body and an empty string are different
    // results.
    EXPECT_EQ(got.body, c.body ? std::optional(QString::fromUtf8(*c.body)) : std::nullopt);
  }
}

// One row per worker for a published week: its count and its days in the member's language and zone,
// never the server's ISO dates. One shift names its start so, also a row stored before the count was
// sent, whose stored body holds the server's ISO date; only a row without a start keeps that body.
TEST(NotificationText, APublishedWeekNamesItsShiftsInTheMembersWords) {
  // The week runs from 28 December 2026 to 3 January 2027. The expected range still names no year,
  // and the count of 3 is worded in the plural.
  const char* week = R"({"planned_shift_id":"s1","starts_at":"2026-12-28T08:00:00+00:00",)"
                     R"("ends_at":"2027-01-03T12:00:00+00:00","shift_count":3})";
  // A count of 1 switches from the range to the start with its weekday, time and zone city,
  // followed by the title. The end is not shown.
  const char* one = R"({"planned_shift_id":"s1","starts_at":"2026-12-28T08:00:00+00:00",)"
                    R"("ends_at":"2026-12-28T12:00:00+00:00","shift_count":1,"title":"Riverside rounds"})";
  // This one has neither shift_count nor ends_at. It must still be worded like a single shift,
  // from starts_at alone.
  const char* stored = R"({"planned_shift_id":"s1","starts_at":"2027-01-09T09:00:00+00:00","title":"Riverside rounds"})";
  const struct {
    const char* what;
    const char* locale;
    const char* data;
    const char* title;
    const char* body;
  } cases[] = {
      {"a week in English", "en", week, "New scheduled shift", "3 shifts · 28 Dec – 3 Jan"},
      {"a week in German", "de", week, "Neue geplante Schicht", "3 Schichten · 28 Dez. – 3 Jan."},
      {"one shift names its time and title", "en", one, "New scheduled shift",
       "Mon 28 Dec, 08:00 London · Riverside rounds"},
      {"a row from before names its start", "en", stored, "New scheduled shift",
       "Sat 9 Jan, 09:00 London · Riverside rounds"},
      {"a row from before, in German", "de", stored, "Neue geplante Schicht",
       "Sa. 9 Jan., 09:00 London · Riverside rounds"},
      {"a row without a start keeps its body", "en", R"({"planned_shift_id":"s1"})", "New scheduled shift",
       "2027-01-09 09:00 · Riverside rounds"},
  };
  // Every row gets the same stored body with an ISO date in it, so a wrong fallback shows up at
  // once. Only the row without starts_at expects that body, and even there the title comes from
  // the catalogue, not from "Stored title".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NotificationText got = NotificationText::of(
        texts(c.locale), note("planned_shift_assigned", c.data, "Stored title", "2027-01-09 09:00 · Riverside rounds"),
        kZone, kNow);
    EXPECT_EQ(got.title, QString::fromUtf8(c.title));
    EXPECT_EQ(got.body, std::optional(QString::fromUtf8(c.body)));
  }
  // For Arabic the test checks what must not appear, not the exact wording. The years would betray
  // a raw server date or the stored body, and "Dec" or "Jan" would betray English month names. The
  // week takes the range wording and the older row the single-shift wording.
  for (const char* data : {week, stored}) {
    const NotificationText arabic = NotificationText::of(
        texts("ar"), note("planned_shift_assigned", data, "Stored title", "2027-01-09 09:00 · Riverside rounds"),
        kZone, kNow);
    // An ASSERT, because the lines after it dereference the body, which is undefined when the
    // optional is empty.
    ASSERT_TRUE(arabic.body);
    EXPECT_FALSE(arabic.body->contains(QStringLiteral("2026")) || arabic.body->contains(QStringLiteral("2027")))
        << arabic.body->toStdString();
    EXPECT_FALSE(arabic.body->contains(QStringLiteral("Dec")) || arabic.body->contains(QStringLiteral("Jan")))
        << arabic.body->toStdString();
  }
}

// The choice hangs on whether the times differ. Equal old and new times give one range plus the
// note; different times give old, arrow, new, and the note is left out.
TEST(NotificationText, HoursChangedShowTheRangeOnceWithTheNoteOrTheMoveWithout) {
  const char* sameTimes =
      R"({"shift_id":"s1","tz":"UTC","old_in":"2026-05-03T08:00:00Z","old_out":"2026-05-03T16:30:00Z",
          "new_in":"2026-05-03T08:00:00Z","new_out":"2026-05-03T16:30:00Z","fields":["note"],"new_note":"Left early"})";
  const char* moved =
      R"({"shift_id":"s1","tz":"UTC","old_in":"2026-05-03T08:00:00Z","old_out":"2026-05-03T16:30:00Z",
          "new_in":"2026-05-03T08:00:00Z","new_out":"2026-05-03T17:00:00Z","fields":["note","clock_out_at"],"new_note":"x"})";
  // The payload's own tz decides the clock times, not kZone: 08:00Z stays 08:00 under "UTC", where
  // London in May would give 09:00.
  EXPECT_EQ(NotificationText::of(texts("en"), note("pay_hours_changed", sameTimes), kZone, kNow).body,
            QStringLiteral("08:00\u201316:30 \u00B7 Left early"));
  // Only the end moved, from 16:30 to 17:00, yet both ranges are written in full. The new_note "x"
  // must not appear, although fields lists "note".
  EXPECT_EQ(NotificationText::of(texts("en"), note("pay_hours_changed", moved), kZone, kNow).body,
            QStringLiteral("08:00\u201316:30 \u2192 08:00\u201317:00"));
  // Arabic keeps the times in one left-to-right run.
  EXPECT_EQ(NotificationText::of(texts("ar"), note("pay_hours_changed", moved), kZone, kNow).body,
            QStringLiteral("\u2066") + QStringLiteral("08:00\u201316:30 \u2192 08:00\u201317:00") + QStringLiteral("\u2069"));
  // Amounts are shown with two decimals, so 12 becomes 12.00 and 12.5 becomes 12.50. In the Arabic
  // expectations U+2066 opens a left-to-right isolate and U+2069 closes it; without them the
  // right-to-left text around could put the old and new values in the wrong visual order.
  const char* rate = R"({"terms_id":"t1","old_rate":12,"new_rate":12.5})";
  EXPECT_EQ(NotificationText::of(texts("en"), note("pay_terms_changed", rate), kZone, kNow).body,
            QStringLiteral("\u00A312.00 \u2192 \u00A312.50"));
  // Arabic holds the rate in one isolate: its amounts stand in no second one of their own.
  EXPECT_EQ(NotificationText::of(texts("ar"), note("pay_terms_changed", rate), kZone, kNow).body,
            QStringLiteral("\u2066\u00A312.00 \u2192 \u00A312.50\u2069"));
  // Arabic words the title from its own catalogue.
  EXPECT_EQ(NotificationText::of(texts("ar"), note("task_assigned", R"({"task_title":"x"})"), kZone, kNow).title,
            texts("ar").notifTaskAssignedTitle());
}

TEST(NotificationText, PercentsAndRanges) {
  // The argument is in hundredths of a percent. Trailing zeros go, and the point with them, so
  // 1200 gives "12"; a zero inside stays, so 1205 gives "12.05".
  EXPECT_EQ(notif_words::percent(0), QStringLiteral("0"));
  EXPECT_EQ(notif_words::percent(1250), QStringLiteral("12.5"));
  EXPECT_EQ(notif_words::percent(1205), QStringLiteral("12.05"));
  EXPECT_EQ(notif_words::percent(1200), QStringLiteral("12"));
  // An end at midnight counts as the day before.
  const char* off = R"({"starts_at":"2026-05-03T08:00:00Z","ends_at":"2026-05-03T23:00:00Z"})";
  // The payload has no tz, so kZone applies: 23:00Z is midnight at the start of 4 May in London.
  // Counted as the day before, it leaves the single day "3 May" instead of a range to 4 May. The
  // missing actor and kind are worded as "A worker" and "Time off".
  EXPECT_EQ(NotificationText::of(texts("en"), note("time_off_cancelled", off), kZone, kNow).body,
            QStringLiteral("A worker \u00B7 Time off \u00B7 3 May"));
}

// Checks the mapping from type and payload to a place in the app. No row expects a failure:
// whatever is missing or malformed still has to give some target.
TEST(NotificationTarget, EachTypeLeadsToItsPlaceAndMissingIdsFallBack) {
  struct Case {
    const char* what;
    const char* type;
    const char* data;
    NotificationTarget target;
  };
  // What a missing id falls back to depends on the type: a task goes to the inbox, a nudged flat
  // to the cleaning board, an arrival to the worker's day. An id of blanks or the number 5 counts
  // as missing, and "monday" loses only the date, not the place. Some types ignore an id that is
  // present, such as swap_offered with its request_id. Type names match by exact case, so
  // "Task_Assigned" lands in the inbox.
  const std::vector<Case> cases{
      {"a task", "task_assigned", R"({"task_id":"t1"})", TaskTarget{"t1"}},
      {"a task id of blanks", "task_assigned", R"({"task_id":"  "})", InboxTarget{}},
      {"a task id that is a number", "task_assigned", R"({"task_id":5})", InboxTarget{}},
      {"a nudged flat", "flat_nudged", R"({"assignment_flat_id":"af1"})", AssignmentFlatTarget{"af1"}},
      {"a nudged flat without its id", "flat_nudged", "{}", CleaningBoardTarget{}},
      {"arrived without its flat", "housekeeping_flat_arrived_you", "{}", MyDayTarget{}},
      {"a time change without its request", "shift_edit_requested", "{}", TimeRequestsTarget{}},
      {"a round on a day that does not parse", "housekeeping_day_assigned", R"({"work_date":"monday"})", MyDayTarget{}},
      {"a round on a day", "housekeeping_day_updated", R"({"work_date":"2026-05-04"})", MyDayTarget{QDate(2026, 5, 4)}},
      {"time off cancelled ignores its request", "time_off_cancelled", R"({"request_id":"r1"})", TimeOffTarget{}},
      {"time off asked", "time_off_requested", R"({"request_id":"r1"})", TimeOffTarget{QStringLiteral("r1")}},
      {"jobs moved", "maintenance_job_updated", R"({"job_id":"j1"})", InboxTarget{}},
      {"a job", "job_nudged", R"({"job_id":"j1"})", MaintenanceJobTarget{"j1"}},
      {"a round finished", "housekeeping_day_finished",
       R"({"housekeeper_id":"h1","work_date":"2026-05-03","assignment_id":"a1"})",
       CleaningBoardTarget{QStringLiteral("h1"), QDate(2026, 5, 3), QStringLiteral("a1")}},
      {"pay approved", "pay_period_locked", R"({"start_date":"2026-04-01"})", MyTimesheetTarget{QDate(2026, 4, 1)}},
      {"a payment", "pay_settled", R"({"settlement_id":"s1"})", MyTimesheetTarget{}},
      {"a mention", "chat_message", R"({"channel_id":"c1"})", ChatChannelTarget{"c1"}},
      {"a shift published", "planned_shift_assigned", "{}", MyScheduleTarget{}},
      {"a swap asked", "swap_requested", "{}", AdminScheduleTarget{}},
      {"a colleague asked to cover, with the request's id", "swap_offered", R"({"request_id":"r1"})",
       MyScheduleTarget{}},
      {"an order", "draft_approved", R"({"request_id":"d1"})", DraftRequestTarget{"d1"}},
      {"a found item", "lost_found_logged", "{}", LostFoundTarget{}},
      {"stock", "stock_counted", R"({"location_id":"l1"})", StockTarget{QStringLiteral("l1")}},
      {"another letter case", "Task_Assigned", R"({"task_id":"t1"})", InboxTarget{}},
      {"no type", "", "{}", InboxTarget{}},
      {"an owner", "org_owner_added", "{}", InboxTarget{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written as EXPECT_TRUE over ==, so a failure does not print the two targets; the label from
    // SCOPED_TRACE is what tells the rows apart.
    EXPECT_TRUE(resolveNotificationTarget(QString::fromLatin1(c.type), json(c.data)) == c.target);
  }
}

// Several types may share one category, as the two announcement rows do. A type with nullopt
// belongs to none of them, so no category's mute covers it.
TEST(NotificationCategory, TypesSortIntoTheCategoriesAMemberMutes) {
  using C = NotificationCategory;
  const std::vector<std::pair<const char*, std::optional<C>>> cases{
      {"planned_shift_missed_you", C::scheduling}, {"shift_nudged", C::timeClock},
      {"announcement_posted", C::announcements},   {"org_owner_added", C::announcements},
      {"platform_notice", C::pobiNews},            {"day_confirmed", C::housekeeping},
      {"building_job_updated", C::maintenance},    {"linen_short", C::stock},
      {"time_off_decided", C::timeOff},            {"birthday_today", C::pride},
      {"work_rated", C::ratings},                  {"flat_nudged", std::nullopt},
      {"chat_message", std::nullopt},              {"", std::nullopt}};
  for (const auto& [type, category] : cases) EXPECT_EQ(categoryOf(QString::fromLatin1(type)), category) << type;
  // Every category goes to the server under its own key and comes back the same.
  for (C c : notificationCategories()) EXPECT_EQ(categoryFromServerKey(serverKeyOf(c)), c);
  // The round trip above would still pass if a key were renamed in both directions at once. This
  // literal pins one key to the spelling that goes to the server.
  EXPECT_EQ(serverKeyOf(C::timeClock), QStringLiteral("time_clock"));
}

// The row's own fields must be present and well formed or fromJson throws, while values inside
// data are read leniently, one at a time, by notif_data.
TEST(AppNotification, RowsReadStrictlyAndDataLoosely) {
  // data is JSON null here, which is accepted and read as an empty object. read_at carries an
  // offset on purpose: 10:00+02:00 is the same moment as 08:00Z.
  const QJsonObject base{{"id", "n1"}, {"org_id", "o1"}, {"user_id", "u1"}, {"type", "task_assigned"},
                         {"title", "t"}, {"data", QJsonValue()}, {"created_at", "2026-05-03T08:00:00Z"},
                         {"read_at", "2026-05-03T10:00:00+02:00"}};
  const AppNotification n = AppNotification::fromJson(base);
  EXPECT_TRUE(n.data.isEmpty());
  ASSERT_TRUE(n.readAt);
  // The first 19 characters are the date and time to the second, so the check does not depend on
  // how fractions or the offset are written.
  EXPECT_EQ(n.readAt->toString().left(19), QStringLiteral("2026-05-03T08:00:00"));
  // Each pass starts from a fresh copy of base, so exactly one key is missing at a time and the
  // exception can only come from that one.
  for (const char* broken : {"id", "title", "created_at"}) {
    QJsonObject row = base;
    row.remove(QString::fromLatin1(broken));
    EXPECT_THROW((void)AppNotification::fromJson(row), NotificationFormatError) << broken;
  }
  QJsonObject badData = base;
  // Null passes as no data, but a value of another shape, here an array, is refused with the same
  // exception as a missing field.
  badData.insert("data", QJsonArray{1});
  EXPECT_THROW((void)AppNotification::fromJson(badData), NotificationFormatError);
  const QJsonObject data = json(R"({"a":"3","b":2.9,"c":true})");
  // Digits in a string are accepted, 2.9 is cut to 2 and not rounded to 3, and true gives nullopt
  // instead of 1.
  EXPECT_EQ(notif_data::number(data, "a"), 3);
  EXPECT_EQ(notif_data::number(data, "b"), 2);
  EXPECT_EQ(notif_data::number(data, "c"), std::nullopt);
}

}  // namespace

namespace {

// claim() hands out the parked tap and marks it claimed but leaves it parked; takeIf() removes it,
// and only for a caller holding that same object.
TEST(PendingPushTap, AParkedTapIsClaimedOnceFreshAndTakenOnlyByItsHolder) {
  // The parked tap is static state shared by the whole process, so whatever an earlier test left
  // there has to go first.
  app::PendingPushTap::clear();
  EXPECT_EQ(app::PendingPushTap::claim(1'000), nullptr);
  EXPECT_FALSE(app::PendingPushTap::claimed()) << "nothing parked, nothing claimed";

  const auto tap = std::make_shared<const int>(1);
  app::PendingPushTap::park(tap, 1'000);
  // Parked at 1 s and claimed at 61 s, the tap is 60 s old and still given out. The later claim at
  // 62 s gets it again, because claiming does not use it up.
  EXPECT_EQ(app::PendingPushTap::claim(61'000), tap);
  EXPECT_TRUE(app::PendingPushTap::claimed());
  // Two shared_ptrs are equal only when they point to the same object. Both hold 1 here, so a
  // comparison by value would wrongly let a stranger take the tap.
  EXPECT_FALSE(app::PendingPushTap::takeIf(std::make_shared<const int>(1))) << "another object, though equal";
  EXPECT_EQ(app::PendingPushTap::claim(62'000), tap);
  EXPECT_TRUE(app::PendingPushTap::takeIf(tap));
  EXPECT_EQ(app::PendingPushTap::claim(62'000), nullptr);

  app::PendingPushTap::park(tap, 1'000);
  // The refused claim also empties the slot, which is why the right holder's takeIf() fails on the
  // next line.
  EXPECT_EQ(app::PendingPushTap::claim(122'000), nullptr) << "parked 121 s ago";
  EXPECT_FALSE(app::PendingPushTap::takeIf(tap)) << "already dropped";
}

}  // namespace

namespace {

// The tap road over a hand-driven clock: the router's path and the root context are the test's.
struct TapRig {
  pobi::FakeClock clock;
  // A copy taken while the members are initialised, before the constructor body replaces the
  // hooks, so that the destructor can put the originals back.
  app::PushTapRoad saved = app::PushTapRoad::instance();
  QString path = QStringLiteral("/splash");
  QWidget root;
  std::vector<app::PendingPushTap::Target> opened;
  std::shared_ptr<const int> tap = std::make_shared<const int>(7);

  // Installs the fake clock and the hooks before any container exists, so what the provider does
  // on its first read already goes through them. The lambdas capture this, so a rig must stay
  // where it was built.
  TapRig() {
    pobi::Clock::setInstance(&clock);
    app::PendingPushTap::clear();
    // A reference, not a copy: the assignments below change the shared instance that the code
    // under test uses.
    auto& road = app::PushTapRoad::instance();
    road.path = [this](pobi::ProviderContainer&) { return path; };
    road.context = [this](pobi::ProviderContainer&) { return &root; };
    // Stands in for opening a screen: it records the tap and finishes at once. The captured this
    // lives in the closure, not in the coroutine's frame, and road.open keeps that closure until
    // the destructor restores the saved road.
    road.open = [this](QObject*, pobi::ProviderContainer&, app::PendingPushTap::Target t) -> QCoro::Task<void> {
      opened.push_back(std::move(t));
      co_return;
    };
    // Stamped with the fake clock's time, so the tap's age grows only when a test advances that
    // clock.
    app::PendingPushTap::park(tap, clock.nowMs());
  }
  // The hooks point into this object and the clock is one of its members, so both have to be
  // uninstalled here, before the members are destroyed.
  ~TapRig() {
    app::PendingPushTap::clear();
    app::PushTapRoad::instance() = saved;
    pobi::Clock::setInstance(nullptr);
  }
};

TEST(PushTap, AParkedTapOpensOnceAShellShowsAndIsTakenThreeSecondsAfter) {
  TapRig rig;
  // Declared after the rig and so destroyed before it: the provider ends while the clock and the
  // hooks are still in place.
  pobi::ProviderContainer container;
  (void)container.read(app::pushTapProvider);
  // Five seconds on /splash open nothing. Once the path is a shell's, a further 200 ms must be
  // enough for the waiting tap to be noticed and opened.
  rig.clock.advance(5'000);
  EXPECT_TRUE(rig.opened.empty()) << "no shell yet";
  rig.path = QStringLiteral("/worker/home");
  rig.clock.advance(200);
  ASSERT_EQ(rig.opened.size(), 1u);
  EXPECT_EQ(rig.opened.front(), rig.tap);
  EXPECT_EQ(app::PendingPushTap::parkedNow(), rig.tap) << "kept while the opened screen settles";
  // Three seconds after the opening the slot is empty, and the count of 1 below shows that the tap
  // was not opened a second time while it was still parked.
  rig.clock.advance(3'000);
  EXPECT_EQ(app::PendingPushTap::parkedNow(), nullptr);
  EXPECT_EQ(rig.opened.size(), 1u);
}

TEST(PushTap, ATapIsDroppedWithoutAShellKeptWhenAnotherIsParkedAndLeftWhenTheSessionEnds) {
  struct Case {
    const char* what;
    // The container is passed as its unique_ptr by reference, so that a case can destroy it and
    // end the session halfway through.
    std::function<void(TapRig&, std::unique_ptr<pobi::ProviderContainer>&)> meanwhile;
    bool keepsTheFirst;
  };
  // A distinct object, so that it can be told from the rig's own tap by pointer. The cases capture
  // it by reference, and it is declared before them so that it outlives them.
  const auto other = std::make_shared<const int>(8);
  const std::vector<Case> cases{
      {"no shell within a minute: dropped", [](TapRig&, auto&) {}, false},
      {"another tap parked meanwhile stays and nothing opens",
       [&](TapRig& rig, auto&) {
         app::PendingPushTap::park(other, rig.clock.nowMs());
         rig.path = QStringLiteral("/admin");
       },
       false},
      {"the session ends while waiting: the tap is left for the next one",
       [](TapRig&, auto& container) { container.reset(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case parks its own tap on its own clock. The container comes after it and
    // is destroyed first, unless the case has already reset it.
    TapRig rig;
    auto container = std::make_unique<pobi::ProviderContainer>();
    (void)container->read(app::pushTapProvider);
    // One second passes first, so the tap is already being waited for when the case steps in. With
    // the 65 s after it the total is 66 s, past the minute allowed for a shell to show.
    rig.clock.advance(1'000);
    c.meanwhile(rig, container);
    rig.clock.advance(65'000);
    EXPECT_TRUE(rig.opened.empty());
    // False covers two outcomes: the slot is empty, as when no shell came, or it holds the other
    // tap. Only the ended session leaves the rig's own tap there, since nothing was left running
    // to drop it.
    EXPECT_EQ(app::PendingPushTap::parkedNow() == rig.tap, c.keepsTheFirst);
  }
  // The last case leaves its tap parked, so the empty slot here comes from the rig's destructor:
  // nothing leaks into the next test.
  EXPECT_EQ(app::PendingPushTap::parkedNow(), nullptr);
}

}  // namespace

