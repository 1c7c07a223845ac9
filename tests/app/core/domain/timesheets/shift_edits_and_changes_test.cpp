// Time-change requests and the hours-change history as the backend sends them: statuses that are not
// decided read as pending, the zone of an asked time travels with it, a reason of white space stays
// home, and a change tells its old and new times, notes and rates without failing on a bad time.
#include "app/core/domain/timesheets/data/hours_change.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace app;

namespace shift_edit_rows {

// Text that does not parse gives an empty object instead of a failure, because the null document's
// object() is empty. A slip in one of the literals below therefore shows up as missing keys.
QJsonObject jsonOf(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Works on its own copy, so the row passed in stays as it was and calls can be nested to change
// two keys. A null value keeps the key with a JSON null, which is a different case from a key that
// is absent.
QJsonObject withKey(QJsonObject row, const QString& key, const QJsonValue& v) {
  row.insert(key, v);
  return row;
}

// The complete, valid row that the cases below alter one key at a time. The asked start (08:00)
// differs from the shift's own (09:00), so reading one for the other would be noticed. One time
// ends in +00:00 and the other in Z, so both spellings of UTC get parsed.
QJsonObject requestRow() {
  return jsonOf(R"({"id":"r1","org_id":"o","shift_id":"s1","requested_by":"w","requested_clock_in_at":"2026-03-02T08:00:00+00:00",
    "requested_clock_out_at":"2026-03-02T16:30:00Z","status":"pending","created_at":"2026-03-03T10:00:00Z",
    "reason":"forgot","decided_by":null,"decided_at":null,"decision_note":null,
    "shifts":{"clock_in_at":"2026-03-02T09:00:00Z","clock_out_at":null},
    "profiles":{"full_name":"Ana Lopes"},"decider":null})");
}

// The parse result is dereferenced unchecked, so the text must be a valid instant.
pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

}  // namespace shift_edit_rows

using namespace shift_edit_rows;


TEST(ShiftEditRequestRows, StatusesEmbeddedNamesAndTheShiftsTimes) {
  const ShiftEditRequest r = ShiftEditRequest::fromJson(requestRow());
  EXPECT_EQ(r.requesterName, QStringLiteral("Ana Lopes"));
  EXPECT_EQ(r.deciderName, std::nullopt) << "a null decider";
  EXPECT_EQ(r.clockInAt, at("2026-03-02T09:00:00Z"));
  EXPECT_EQ(r.clockOutAt, std::nullopt) << "the shift still runs";
  // 08:00 to 16:30 is 8 hours and 30 minutes: 8 * 60 + 30 = 510.
  EXPECT_EQ(r.requestedDuration(), std::chrono::minutes(510));
  // An end before the start is accepted by the parser: 07:00 less 08:00 gives a negative duration,
  // and code using requestedDuration() has to expect that.
  const ShiftEditRequest backwards = ShiftEditRequest::fromJson(
      withKey(requestRow(), "requested_clock_out_at", QStringLiteral("2026-03-02T07:00:00Z")));
  EXPECT_LT(backwards.requestedDuration().count(), 0);

  // Matching is exact and case-sensitive. An unlisted word, a null and a capitalised "Approved"
  // read as pending without an error, so a status new to the backend would look undecided until it
  // is added to the parser.
  const struct {
    QJsonValue status;
    ShiftEditStatus reads;
  } statuses[] = {{QStringLiteral("approved"), ShiftEditStatus::approved},
                  {QStringLiteral("declined"), ShiftEditStatus::declined},
                  {QStringLiteral("cancelled"), ShiftEditStatus::pending},
                  {QJsonValue(), ShiftEditStatus::pending},
                  {QStringLiteral("Approved"), ShiftEditStatus::pending}};
  for (const auto& s : statuses)
    EXPECT_EQ(ShiftEditRequest::fromJson(withKey(requestRow(), "status", s.status)).status, s.reads)
        << s.status.toString().toStdString();

  // The name can be missing at two levels: no decider at all, as in the base row, or a decider
  // whose full_name is null. Both end as no name.
  const ShiftEditRequest decided = ShiftEditRequest::fromJson(
      withKey(withKey(requestRow(), "decider", jsonOf(R"({"full_name":null})")), "shifts", QJsonValue()));
  EXPECT_EQ(decided.deciderName, std::nullopt);
  EXPECT_EQ(decided.clockInAt, std::nullopt) << "a null shift";

  // Each round starts from a fresh row, so exactly one key is absent at a time and the failure can
  // be put down to that key.
  for (const char* broken : {"id", "requested_by", "created_at", "org_id"}) {
    QJsonObject row = requestRow();
    row.remove(QString::fromLatin1(broken));
    EXPECT_THROW((void)ShiftEditRequest::fromJson(row), RowFormatError) << broken;
  }
  // A missing embedded row is tolerated, but an asked time that does not parse is not: the request
  // would mean nothing without it.
  EXPECT_THROW((void)ShiftEditRequest::fromJson(withKey(requestRow(), "requested_clock_in_at", QStringLiteral("soon"))),
               RowFormatError);
  // The base row shows that a null decided_by is fine; a value of the wrong type is refused and
  // not read as null.
  EXPECT_THROW((void)ShiftEditRequest::fromJson(withKey(requestRow(), "decided_by", 3)), RowFormatError);
}

TEST(ShiftEditRequestRows, TheInsertedRowKeepsTheZoneAndLeavesAnEmptyReasonOut) {
  // Lisbon is one hour ahead of UTC in July, so 08:00Z has to be written as 09:00 with +0100. A
  // winter date would give +0000 and hide a lost offset.
  const ZonedMoment in{at("2026-07-01T08:00:00Z"), QStringLiteral("Europe/Lisbon")};
  // The extra 250 microseconds make the fraction six digits long, while the other time keeps
  // three.
  const ZonedMoment out{at("2026-07-01T16:30:00.000250Z"), QStringLiteral("Europe/Lisbon")};
  // The organisation, reason, requester and shift are all plain text arguments in that order, so
  // swapped ones would still compile.
  const QJsonObject row = ShiftEditRepository::requestRow(in, out, "o", "  left early \n", "w", "s1");
  EXPECT_EQ(row.value("requested_clock_in_at").toString(), QStringLiteral("2026-07-01T09:00:00.000+0100"));
  EXPECT_EQ(row.value("requested_clock_out_at").toString(), QStringLiteral("2026-07-01T17:30:00.000250+0100"))
      << "microseconds only when they are not zero";
  EXPECT_EQ(row.value("reason").toString(), QStringLiteral("left early"));
  EXPECT_EQ(row.value("requested_by").toString(), QStringLiteral("w"));
  EXPECT_FALSE(row.contains("status")) << "the backend starts every request pending";
  // The reason is trimmed first, and when nothing is left the key is absent; it is not sent as an
  // empty text.
  EXPECT_FALSE(ShiftEditRepository::requestRow(in, out, "o", "   ", "w", "s1").contains("reason"));

  // A zero offset in UTC is written as Z and not as +0000.
  EXPECT_EQ(zonedTimeText(at("2026-01-10T23:30:00Z"), "UTC"), QStringLiteral("2026-01-10T23:30:00.000Z"));
  // A negative offset that is not a whole number of hours: 23:30 less 3:30 is 20:00 on the same
  // day, written -0330.
  EXPECT_EQ(zonedTimeText(at("2026-01-10T23:30:00Z"), "America/St_Johns"),
            QStringLiteral("2026-01-10T20:00:00.000-0330"));
}

TEST(HoursChanges, EntriesDefaultsAndFailures) {
  // Nearly all optional keys are null here, so the checks below show the defaults: a null action
  // reads as "edited" and null fields as an empty list.
  const QJsonObject entry = jsonOf(R"({"kind":"shift","id":"c1","changed_at":"2026-03-02T10:00:00.123456Z",
    "actor_id":"m","reason":null,"action":null,"fields":null,"old":null,"new":{"clock_in_at":"nope","tz":"Europe/Paris"},
    "shift_id":"s1","terms_id":null})");
  const HoursChange c = HoursChange::fromJson(entry);
  EXPECT_EQ(c.action, QStringLiteral("edited"));
  EXPECT_TRUE(c.fields.isEmpty());
  EXPECT_FALSE(c.isPay());
  EXPECT_EQ(c.newIn(), std::nullopt) << "a time that does not parse is none, not a failure";
  EXPECT_EQ(c.oldIn(), std::nullopt);
  EXPECT_EQ(c.tz(), QStringLiteral("Europe/Paris"));
  // The remainder is the part below one second, so this proves that changed_at keeps its
  // microseconds. The page cursor sends this instant back to the backend; cut to milliseconds it
  // would no longer equal the row's own time.
  EXPECT_EQ(c.changedAt.epochMicros() % 1'000'000, 123456);

  // The reverse of the entry above: the new side is null and the old one is filled, as for
  // something that was removed.
  const HoursChange moved = HoursChange::fromJson(withKey(withKey(entry, "new", QJsonValue()), "old",
                                                       jsonOf(R"({"tz":"Asia/Dubai","note":"x","clock_out_at":"2026-03-02T17:00:00Z"})")));
  EXPECT_EQ(moved.tz(), QStringLiteral("Asia/Dubai")) << "the old row's zone when the new row has none";
  EXPECT_EQ(moved.oldNote(), QStringLiteral("x"));
  EXPECT_EQ(moved.oldOut(), at("2026-03-02T17:00:00Z"));

  // Null is allowed for these keys, but a wrong type is not: one number among the field names
  // spoils the whole list, and a side given as JSON text is not unpacked.
  EXPECT_THROW((void)HoursChange::fromJson(withKey(entry, "fields", QJsonArray{"note", 3})), RowFormatError);
  EXPECT_THROW((void)HoursChange::fromJson(withKey(entry, "old", QStringLiteral("{}"))), RowFormatError);
  EXPECT_THROW((void)HoursChange::fromJson(withKey(entry, "changed_at", QStringLiteral("yesterday"))), RowFormatError);
  EXPECT_THROW((void)HoursChange::fromJson(withKey(entry, "kind", QJsonValue())), RowFormatError);
  // The statement spans both the parse and the newNote() call, so it holds whichever of them
  // checks the type. Note the contrast with a bad clock time, which reads as none.
  EXPECT_THROW((void)HoursChange::fromJson(withKey(entry, "new", jsonOf(R"({"note":5})"))).newNote(), RowFormatError)
      << "a note that is not a text";
}

TEST(HoursChanges, RatesFollowEachSidesBasis) {
  // Each side carries rates that its own basis does not use: the old one a day_rate of 90, the new
  // one an hourly_rate of 12.5. The rate must follow the basis, so 12.5 pounds gives 1250 pence
  // for the old side and nothing for the new.
  const HoursChange c = HoursChange::fromJson(jsonOf(R"({"kind":"pay","id":"t1","changed_at":"2026-03-02T10:00:00Z",
    "action":"edited","fields":["pay_basis"],
    "old":{"pay_basis":"hourly","hourly_rate":12.5,"day_rate":90},
    "new":{"pay_basis":"per_flat","hourly_rate":12.5}})"));
  EXPECT_TRUE(c.isPay());
  EXPECT_EQ(c.oldRate(), 1250);
  EXPECT_EQ(c.newRate(), std::nullopt) << "per flat has no rate";
  EXPECT_EQ(c.oldBasis(), QStringLiteral("hourly"));
  // Amounts may arrive as text or as a number: "90.00" becomes 9000 and 2000 becomes 200000.
  EXPECT_EQ(HoursChange::_rate(jsonOf(R"({"pay_basis":"per_day","day_rate":"90.00"})")), 9000);
  EXPECT_EQ(HoursChange::_rate(jsonOf(R"({"pay_basis":"salary","salary":2000})")), 200000);
  // A basis without its amount, or no side at all, gives none and not 0, so an unknown rate cannot
  // pass for a rate of nothing.
  EXPECT_EQ(HoursChange::_rate(jsonOf(R"({"pay_basis":"salary"})")), std::nullopt);
  EXPECT_EQ(HoursChange::_rate(std::nullopt), std::nullopt);
}

TEST(HoursChanges, ThePageIsAskedWithEveryKeyAndTheFullCursor) {
  // On the first page the cursor and shift keys are still present, each holding null.
  const QJsonObject first = hours_changes::pageArgs("w", std::nullopt, std::nullopt, std::nullopt);
  for (const char* key : {"p_shift", "p_before_at", "p_before_id"}) {
    EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_TRUE(first.value(key).isNull()) << key;
  }
  EXPECT_EQ(first.value("p_limit").toInt(), 50);
  // The id goes along with the instant because two changes can share a time, and the time alone
  // would not tell which of them ended the page.
  const QJsonObject next = hours_changes::pageArgs("w", at("2026-03-02T10:00:00.123456Z"), QStringLiteral("c1"), QStringLiteral("s1"));
  EXPECT_EQ(next.value("p_before_at").toString(), QStringLiteral("2026-03-02T10:00:00.123456Z"));
  EXPECT_EQ(next.value("p_before_id").toString(), QStringLiteral("c1"));
  EXPECT_EQ(next.value("p_shift").toString(), QStringLiteral("s1"));
}
