// Reading the scheduling rows strictly (required columns, JSON types, nulls, truncation), the values
// the records derive, and the assign kind's routines.
#include "app/core/auth/profile.h"
#include "app/core/data/json_row.h"
#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "app/core/domain/scheduling/logic/assign_kind.h"
#include "app/l10n/app_localizations.h"

#include "tests/app/features/scheduling/scheduling_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace app;
using namespace std::chrono_literals;
using schedtest::at;

// A null keeps its key in the row, as a database row with an empty column does.
const QJsonValue null = QJsonValue(QJsonValue::Null);
const QJsonValue missing;  // with() drops the column

// Takes the row by value, so the shared base rows below stay as they are, and calls can be nested
// to change several columns.
QJsonObject with(QJsonObject row, const QString& key, const QJsonValue& value) {
  if (value.isUndefined()) {
    row.remove(key);
  } else {
    row.insert(key, value);
  }
  return row;
}

// The smallest shift used here: no worker, break, tasks or kind. The tests below rely on those
// columns being absent to see the defaults.
const QJsonObject kShiftRow{{"id", "s1"}, {"org_id", "o1"}, {"starts_at", "2026-03-02T08:00:00Z"},
                            {"ends_at", "2026-03-02T12:00:00Z"}};
// 480 minutes is 08:00, and 510 minutes more ends at 16:30.
const QJsonObject kTemplateRow{{"id", "t1"}, {"org_id", "o1"}, {"name", "Morning"}, {"start_minutes", 480},
                               {"length_minutes", 510}};
const QJsonObject kSwapRow{{"id", "w1"},          {"org_id", "o1"},  {"shift_id", "s1"},   {"from_worker", "a"},
                           {"to_worker", "b"},    {"note", "dentist"}, {"status", "requested"}};
const QJsonObject kNoteRow{{"id", "n1"}, {"org_id", "o1"}, {"day", "2026-03-02"}, {"title", "Deep clean"}};
// The start is written with a +01:00 offset on purpose, so a reader that ignored the offset would
// be an hour out: 09:00+01:00 is 08:00 UTC.
const QJsonObject kAwayRow{{"id", "u1"},          {"org_id", "o1"},   {"worker_id", "a"},
                           {"kind", "time_off"},  {"starts_at", "2026-03-02T09:00:00+01:00"},
                           {"ends_at", "2026-03-02T12:00:00Z"}, {"status", "approved"}};

TEST(SchedulingRows, RefuseRowsTheTablesCannotHold) {
  struct Case {
    const char* name;
    std::function<void()> read;
  };
  // Each helper returns a closure that holds its own copy of the row and parses it when called.
  // Parsing at once would throw while the list of cases is being built, outside EXPECT_THROW.
  const auto shift = [](QJsonObject r) { return [r] { (void)PlannedShift::fromJson(r); }; };
  const auto tmpl = [](QJsonObject r) { return [r] { (void)ShiftTemplate::fromJson(r); }; };
  const auto swap = [](QJsonObject r) { return [r] { (void)SwapRequest::fromJson(r); }; };
  const auto note = [](QJsonObject r) { return [r] { (void)DailyNote::fromJson(r); }; };
  const auto away = [](QJsonObject r) { return [r] { (void)Unavailability::fromJson(r); }; };
  // Each case alters one column of a row that otherwise reads well, so a refusal can be put down
  // to that column. Statuses are matched with their case, so "Approved" fails. Weekdays are cut to
  // whole numbers before the range check: 0.5 becomes 0 and is refused just as 8 is.
  const QList<Case> cases{
      {"shift without id", shift(with(kShiftRow, "id", missing))},
      {"shift with a null start", shift(with(kShiftRow, "starts_at", null))},
      {"shift with a numeric end", shift(with(kShiftRow, "ends_at", 1700000000))},
      {"shift with an unreadable end", shift(with(kShiftRow, "ends_at", "soon"))},
      {"shift with a numeric worker", shift(with(kShiftRow, "worker_id", 7))},
      {"shift with a text break", shift(with(kShiftRow, "break_minutes", "30"))},
      {"shift with a text latitude", shift(with(kShiftRow, "address_lat", "51.5"))},
      {"shift with tasks as an object", shift(with(kShiftRow, "planned_shift_tasks", QJsonObject{}))},
      {"shift with a task without label",
       shift(with(kShiftRow, "planned_shift_tasks", QJsonArray{QJsonObject{{"id", "k"}}}))},
      {"shift with a numeric assign kind", shift(with(kShiftRow, "assign_kind", 2))},
      {"shift with numbers among area ids", shift(with(kShiftRow, "area_option_ids", QJsonArray{"a", 1}))},
      {"template without start minutes", tmpl(with(kTemplateRow, "start_minutes", missing))},
      {"template with null length", tmpl(with(kTemplateRow, "length_minutes", null))},
      {"template with text start minutes", tmpl(with(kTemplateRow, "start_minutes", "480"))},
      {"template without name", tmpl(with(kTemplateRow, "name", missing))},
      {"template without org", tmpl(with(kTemplateRow, "org_id", missing))},
      {"template with a numeric task", tmpl(with(kTemplateRow, "tasks", QJsonArray{"Keys", 3}))},
      {"template with tasks as text", tmpl(with(kTemplateRow, "tasks", "Keys"))},
      {"swap with an unknown status", swap(with(kSwapRow, "status", "pending"))},
      {"swap with a capitalised status", swap(with(kSwapRow, "status", "Approved"))},
      {"swap without status", swap(with(kSwapRow, "status", missing))},
      {"swap without org", swap(with(kSwapRow, "org_id", missing))},
      {"swap with a numeric note", swap(with(kSwapRow, "note", 5))},
      {"swap without its shift", swap(with(kSwapRow, "shift_id", null))},
      {"note with an impossible day", note(with(kNoteRow, "day", "2026-02-30"))},
      {"note with a time for a day", note(with(kNoteRow, "day", "2026-03-02T00:00:00Z"))},
      {"note without day", note(with(kNoteRow, "day", missing))},
      {"note without title", note(with(kNoteRow, "title", missing))},
      {"note without org", note(with(kNoteRow, "org_id", missing))},
      {"away with an unknown status", away(with(kAwayRow, "status", "pending"))},
      {"away without status", away(with(kAwayRow, "status", missing))},
      {"away without org", away(with(kAwayRow, "org_id", missing))},
      {"away without worker", away(with(kAwayRow, "worker_id", missing))},
      {"away with a numeric kind", away(with(kAwayRow, "kind", 1))},
      {"away with a text weekday", away(with(kAwayRow, "weekday", "2"))},
      {"away with weekday 8", away(with(kAwayRow, "weekday", 8))},
      {"away with weekday 0", away(with(kAwayRow, "weekday", 0.5))},
      {"away with an unreadable until", away(with(kAwayRow, "until", "next week"))},
      {"away without end", away(with(kAwayRow, "ends_at", missing))},
  };
  for (const Case& c : cases) {
    // EXPECT_THROW also accepts derived types. The shift cases run through this same check, so
    // PlannedShiftFormatError has to remain a std::runtime_error.
    EXPECT_THROW(c.read(), std::runtime_error) << c.name;
  }
  // A planned shift fails with its own type, so its readers can tell it apart.
  EXPECT_THROW(shift(with(kShiftRow, "id", missing))(), PlannedShiftFormatError);
}

TEST(SchedulingRows, ReadNullsAsDefaultsAndTruncateNumbers) {
  // Null in these two columns means a default, while a wrong JSON type in either is refused by the
  // test above.
  const PlannedShift bare = PlannedShift::fromJson(with(with(kShiftRow, "break_minutes", null), "assign_kind", null));
  EXPECT_EQ(bare.breakMinutes, 0);
  EXPECT_FALSE(bare.workerId);
  // Open follows from having no worker, and draft from a row that says nothing about publishing.
  EXPECT_TRUE(bare.isOpen());
  EXPECT_TRUE(bare.isDraft());
  // Cuts toward zero: -29.9 becomes -29, where rounding down would give -30. A negative break is
  // read as it stands.
  EXPECT_EQ(PlannedShift::fromJson(with(kShiftRow, "break_minutes", -29.9)).breakMinutes, -29);

  const ShiftTemplate t = ShiftTemplate::fromJson(
      with(with(with(kTemplateRow, "start_minutes", 480.9), "tasks", null), "address_lat", 51.5));
  EXPECT_EQ(t.startMinutes, 480);
  EXPECT_EQ(t.lengthMinutes, 510);
  EXPECT_TRUE(t.tasks.isEmpty());
  EXPECT_FALSE(t.title);
  EXPECT_EQ(t.addressLat, 51.5);
  // Half a position is accepted on reading; the latitude stays although the longitude is empty.
  // Whether a place can be shown as a pin is decided later by isPinnable.
  EXPECT_FALSE(t.addressLng);

  const SwapRequest anyone = SwapRequest::fromJson(with(with(kSwapRow, "to_worker", null), "note", null));
  // The expected record names neither the organisation nor the status, so the two have no say in
  // this comparison, even though an unknown status makes the read fail.
  EXPECT_EQ(anyone, (SwapRequest{"w1", "s1", "a", std::nullopt}));
  EXPECT_EQ(SwapRequest::fromJson(kSwapRow).toWorker, QStringLiteral("b"));
  // The counterpart of the refusals above: these four spellings are accepted, so a status added to
  // the table needs a place in the reader and here.
  for (const char* status : {"requested", "approved", "declined", "withdrawn"}) {
    EXPECT_NO_THROW((void)SwapRequest::fromJson(with(kSwapRow, "status", status))) << status;
  }

  // The day is checked when the row is read but is no part of the expected record, which holds the
  // id, title and body.
  EXPECT_EQ(DailyNote::fromJson(kNoteRow), (DailyNote{"n1", "Deep clean", std::nullopt}));
  EXPECT_EQ(DailyNote::fromJson(with(kNoteRow, "body", "Oven too")).body, QStringLiteral("Oven too"));

  const Unavailability off = Unavailability::fromJson(kAwayRow);
  EXPECT_EQ(off.kind, UnavailabilityKind::timeOff);
  EXPECT_EQ(off.status, RequestStatus::approved);
  EXPECT_EQ(off.startsAt, at("2026-03-02T08:00:00Z"));  // held in UTC
  EXPECT_FALSE(off.weekday);
  EXPECT_FALSE(off.until);
  EXPECT_FALSE(off.note);
  const Unavailability weekly =
      Unavailability::fromJson(with(with(kAwayRow, "weekday", 2.9), "until", "2026-04-07"));
  // Cut, not rounded: 2.9 is weekday 2, where rounding would give 3.
  EXPECT_EQ(weekly.weekday, 2);
  EXPECT_EQ(weekly.until, QDate(2026, 4, 7));
  // Text that is not a known kind falls back to unavailable, matched with its case, so "TIME_OFF"
  // does not count as time off. This is looser than the status, where unknown text throws, and a
  // number as kind is still refused.
  for (const QJsonValue& kind : {QJsonValue("unavailable"), QJsonValue("TIME_OFF"), QJsonValue(""), null}) {
    EXPECT_EQ(Unavailability::fromJson(with(kAwayRow, "kind", kind)).kind, UnavailabilityKind::unavailable);
  }
  EXPECT_EQ(Unavailability::fromJson(with(kAwayRow, "kind", missing)).kind, UnavailabilityKind::unavailable);
}

TEST(SchedulingRows, ShiftDerivesLengthWorkedDayAndPlace) {
  PlannedShift s = PlannedShift::fromJson(with(
      with(kShiftRow, "break_minutes", 30),
      "planned_shift_tasks",
      QJsonArray{QJsonObject{{"id", "a"}, {"label", "Keys"}, {"done_at", "2026-03-02T09:00:00Z"}},
                 QJsonObject{{"id", "b"}, {"label", "Bins"}, {"done_at", null}}}));
  EXPECT_EQ(s.length(), 4h);
  // Four hours less the 30-minute break.
  EXPECT_EQ(s.worked(), 3h + 30min);
  // A task counts as done when done_at holds a time; Bins has null there and is left out.
  EXPECT_EQ(s.doneCount(), 1);
  s.breakMinutes = 300;
  // A break longer than the shift is not clamped: 240 minutes less 300 gives minus one hour, so
  // callers that add up hours must expect negative values.
  EXPECT_EQ(s.worked(), -1h);

  const PlannedShift late = PlannedShift::fromJson(
      with(with(kShiftRow, "starts_at", "2026-03-02T23:30:00Z"), "ends_at", "2026-03-03T07:30:00Z"));
  // 23:30 UTC is 00:30 the next morning in Paris, so the same shift belongs to 3 March there and
  // to 2 March in UTC.
  EXPECT_EQ(late.dayIn("Europe/Paris"), QDate(2026, 3, 3));
  EXPECT_EQ(late.dayIn("UTC"), QDate(2026, 3, 2));
  EXPECT_EQ(late.startsIn("Australia/Sydney"), WallTime(2026, 3, 3, 10, 30));  // summer time, +11
  // New York is still on winter time on 3 March, five hours behind, so 07:30 UTC is 02:30.
  EXPECT_EQ(late.endsIn("America/New_York"), WallTime(2026, 3, 3, 2, 30));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> lat, lng;
    bool pinnable;
  };
  // Both coordinates are needed, and the limits themselves, 90 and 180, are allowed. Comparisons
  // with NaN are false, so a check that looked only for values beyond the limits would let it
  // pass.
  for (const Case& c : QList<Case>{{51.5, -0.1, true},
                                   {90, 180, true},
                                   {std::nullopt, -0.1, false},
                                   {51.5, std::nullopt, false},
                                   {nan, -0.1, false},
                                   {91, 0, false},
                                   {0, -180.5, false}}) {
    s.addressLat = c.lat;
    s.addressLng = c.lng;
    // -999 merely stands for an absent coordinate in the failure message; it lies outside both
    // ranges, so it cannot be mistaken for one of the values tried.
    EXPECT_EQ(s.isPinnable(), c.pinnable) << c.lat.value_or(-999) << "," << c.lng.value_or(-999);
    // The place built from a shift must give the same answer as the shift, so a change to one rule
    // has to reach the other.
    EXPECT_EQ(PlannedShiftPlace(s).isPinnable(), c.pinnable);
  }
  // The row has no title, and the name is then empty instead of some substitute text.
  EXPECT_EQ(s.name(), QString());
  s.title = QStringLiteral("Keys handover");
  s.address = QStringLiteral("1 High St");
  const PlannedShiftPlace place(s);
  EXPECT_EQ(place.name(), QStringLiteral("Keys handover"));
  EXPECT_EQ(place.address(), QStringLiteral("1 High St"));
}

TEST(SchedulingRows, TemplatePlacesOnADayAndWritesItsInsertBody) {
  ShiftTemplate t = ShiftTemplate::fromJson(kTemplateRow);
  // 480 minutes is 08:00; 480 plus 510 is 990 minutes, which is 16:30 on the same day.
  EXPECT_EQ(t.on(QDate(2026, 3, 29)), std::make_pair(WallTime(2026, 3, 29, 8, 0), WallTime(2026, 3, 29, 16, 30)));
  // 1350 minutes plus 480 is 1830, which is 390 past midnight, so the end falls on the next day at
  // 06:30.
  t.startMinutes = 22 * 60 + 30;
  t.lengthMinutes = 8 * 60;
  // A zone-free calendar: the night of a clock change still gives a plain 8-hour span.
  EXPECT_EQ(t.on(QDate(2026, 3, 28)), std::make_pair(WallTime(2026, 3, 28, 22, 30), WallTime(2026, 3, 29, 6, 30)));

  t.title = QStringLiteral("Early");
  t.tasks = {QStringLiteral("Keys"), QStringLiteral("Bins")};
  const QJsonObject body = t.toJson();
  EXPECT_FALSE(body.contains("id"));
  // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the order
  // of writing. A new column in toJson must be added here in its sorted place.
  EXPECT_EQ(body.keys(), QStringList({"address", "address_lat", "address_lng", "length_minutes", "name", "note",
                                      "org_id", "start_minutes", "tasks", "title"}));
  // A key that was left out would read as undefined, and isNull would be false. This therefore
  // proves that an empty address is written as an explicit null.
  EXPECT_TRUE(body["address"].isNull());
  EXPECT_EQ(body["start_minutes"].toInt(), 1350);
  EXPECT_EQ(body["tasks"].toArray(), (QJsonArray{"Keys", "Bins"}));
  // What it writes it reads back the same, once the backend adds the id.
  QJsonObject stored = body;
  stored.insert("id", "t1");
  // Compares whole records, so a field that toJson and fromJson treat differently shows up here,
  // including the address that went out as null.
  EXPECT_EQ(ShiftTemplate::fromJson(stored), t);
}

app::Profile person(bool housekeeper, bool handyman) {
  // The counter gives each profile its own id, so two people in one list are never taken for the
  // same person.
  static int n = 0;
  return Profile::fromJson(QJsonObject{{"id", QString::number(++n)}, {"org_id", "o1"},
                                       {"is_housekeeper", housekeeper}, {"is_handyman", handyman}});
}

TEST(AssignKind, ReadsWritesNamesAndSuggests) {
  struct Wire {
    std::optional<QString> text;
    ShiftAssignKind kind;
  };
  // The text is matched exactly, with its case. Anything else, including an empty or absent value,
  // reads as cleaning and does not throw, whereas a number in the shift row's column does.
  for (const Wire& w : QList<Wire>{{"cleaning", ShiftAssignKind::cleaning},
                                   {"maintenance", ShiftAssignKind::maintenance},
                                   {"both", ShiftAssignKind::both},
                                   {"Both", ShiftAssignKind::cleaning},
                                   {"", ShiftAssignKind::cleaning},
                                   {std::nullopt, ShiftAssignKind::cleaning}}) {
    EXPECT_EQ(shiftAssignKindFromWire(w.text), w.kind) << w.text.value_or("(none)").toStdString();
  }
  for (ShiftAssignKind k : {ShiftAssignKind::cleaning, ShiftAssignKind::maintenance, ShiftAssignKind::both}) {
    // Ties the writer to the reader: a misspelt name for maintenance or both would come back as
    // cleaning and fail here.
    EXPECT_EQ(shiftAssignKindFromWire(shiftAssignKindName(k)), k);
  }

  const auto texts = AppLocalizations::current();
  // The reference points into what texts holds, so texts must stay in scope as long as t is used.
  const AppLocalizations& t = *texts;
  EXPECT_EQ(label(ShiftAssignKind::cleaning, t), "Cleaning");
  EXPECT_EQ(label(ShiftAssignKind::maintenance, t), "Maintenance");
  EXPECT_EQ(label(ShiftAssignKind::both, t), "Both");
  // The full English sentence is compared, so rewording it in the localisations means changing it
  // here too.
  EXPECT_EQ(placesHelp(ShiftAssignKind::maintenance, t),
            "When a flat here is marked Maintenance that day, the job goes to this person automatically.");

  struct Pick {
    const char* name;
    QList<Profile> people;
    ShiftAssignKind kind;
  };
  // The skills of the whole list are pooled: a handyman and a housekeeper together give both, just
  // as one person with the two skills does. Somebody with neither adds nothing, so a handyman
  // beside such a person still gives maintenance. With no skill in the list, or nobody in it, the
  // answer is cleaning.
  for (const Pick& p : QList<Pick>{
           {"nobody", {}, ShiftAssignKind::cleaning},
           {"a housekeeper", {person(true, false)}, ShiftAssignKind::cleaning},
           {"somebody who is neither", {person(false, false)}, ShiftAssignKind::cleaning},
           {"one person who is both", {person(true, true)}, ShiftAssignKind::both},
           {"a handyman and a housekeeper", {person(false, true), person(true, false)}, ShiftAssignKind::both},
           {"a handyman and somebody who is neither", {person(false, true), person(false, false)},
            ShiftAssignKind::maintenance},
       }) {
    EXPECT_EQ(suggestedAssignKind(p.people), p.kind) << p.name;
  }
}

}  // namespace
