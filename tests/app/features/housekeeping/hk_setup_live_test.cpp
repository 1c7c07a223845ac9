// The managers' planning and setup writes against the local backend: rounds planned, moved, copied
// and guarded while someone works; lists saved whole or not at all; buildings, prices and
// addresses; a housekeeper's pauses, notes and fixes; nudges; and proofs whose answer was lost.
#include <gtest/gtest.h>

#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/domain/housekeeping/data/recent_nudges.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/member_client.h"

using namespace app;
using pobitest::refusalCode;
using pobitest::run;
using pobitest::signedIn;

namespace hk_setup_live {

// The repository speaks QString while pqxx and the SQL text speak std::string; these two convert
// at each crossing.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Runs one statement as superuser on its own connection and commits it, so the tests use it both
// to look at rows and to change them behind the repository's back. Only the first column of the
// first row comes back. No row and a null value both read as "null", which is why queries that
// join several columns wrap the nullable ones in coalesce: in SQL a single null would turn the
// whole joined text into null.
std::string one(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  return r.empty() || r[0][0].is_null() ? std::string("null") : std::string(r[0][0].c_str());
}

// An organisation with a manager and two housekeepers, a studio type with its own checklist set,
// the default flat checklist, a building and three flats.
struct Org {
  // Has to stay the first member: hannah and harry are initialised from it, and members are
  // initialised in the order they are declared.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  std::string hannah = org.byRole("worker", 0).id;
  std::string harry = org.byRole("worker", 1).id;
  std::string studio, building, studioSet;
  std::vector<std::string> flats;
  // A fixed day, so that queries for it and for the day after it don't depend on when the tests
  // run.
  QDate day{2031, 6, 10};

  // Writes the whole setup as superuser in one transaction, so no access rule gets in the way and
  // a failure leaves no half-made setup behind.
  Org() {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    // exec1 throws unless exactly one row comes back, so each statement passed here has to end in
    // "returning id".
    auto id = [&](const std::string& query) { return std::string(tx.exec1(query)[0].c_str()); };
    studioSet = id("insert into public.checklist_sets (org_id, name) values (" + o + ", 'Studio') returning id");
    for (const char* line : {"Beds", "Floors"})
      tx.exec("insert into public.checklist_items (org_id, set_id, label) values (" + o + ", " + tx.quote(studioSet) +
              ", '" + line + "')");
    // Without a set_id the line belongs to the default list, the one F2 and F3 get because they
    // have neither a type nor a set of their own.
    tx.exec("insert into public.checklist_items (org_id, label) values (" + o + ", 'Bins')");
    studio = id("insert into public.flat_options (org_id, kind, label, checklist_set_id) values (" + o +
                ", 'type', 'Studio', " + tx.quote(studioSet) + ") returning id");
    building = id("insert into public.flat_options (org_id, kind, label) values (" + o +
                  ", 'building', 'Mill Court') returning id");
    // Only F1 is a studio. The flats get sort orders 10, 20 and 30, and later tests count on these
    // numbers: F3's position must still read 30 after an edit, and the next free one after a flat
    // at 40 is 50.
    for (int i = 1; i <= 3; ++i)
      flats.push_back(id("insert into public.flats (org_id, name, sort_order, type_option_id) values (" + o + ", 'F" +
                         std::to_string(i) + "', " + std::to_string(i * 10) + ", " +
                         (i == 1 ? tx.quote(studio) : std::string("null")) + ") returning id"));
    // The signed-in clients work over other connections and see none of these rows before the
    // commit.
    tx.commit();
  }
  // Counts within the role from 0: member("worker") is Hannah and member("worker", 1) is Harry.
  const pobitest::TestMember& member(const char* role, int nth = 0) const { return org.byRole(role, nth); }
};

TEST(HousekeepingSetupLive, RoundsArePlannedMovedCopiedAndKeptWhileSomeoneWorks) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);

  const QString round = run(repo.ensureAssignment(q(o.member("manager").id), o.day, q(o.hannah), org));
  // Asking again for the same housekeeper and day gives the round that is already there, not a
  // second one.
  EXPECT_EQ(run(repo.ensureAssignment(q(o.member("manager").id), o.day, q(o.hannah), org)), round);
  const PlaceToAdd studioFlat{.flatId = q(o.flats[0]), .occupancy = Occupancy::checkout};
  run(repo.addFlatToAssignment(round, 0, studioFlat));
  const PlaceToAdd wholeBuilding{.occupancy = Occupancy::checkout, .buildingOptionId = q(o.building)};
  run(repo.addFlatToAssignment(round, 1, wholeBuilding));
  // F1 is already in the round and stays there once.
  const AssignedPlaces assigned = run(repo.assignPlaces(o.day, {q(o.flats[1]), q(o.flats[0])}, {q(o.hannah)}));
  // Two flats were asked for and one is counted, since only F2 was new to the round.
  EXPECT_EQ(assigned.flats, 1);
  EXPECT_EQ(assigned.jobs, 0);

  const std::string r = "'" + s(round) + "'";
  // One entry for each place: name, occupancy and the number of checklist lines copied to it. F1
  // has the two lines of the studio set and F2 the single default line. F2 was added without an
  // occupancy and reads turnover, while the building keeps neither the checkout it was given nor
  // any lines.
  EXPECT_EQ(one("select string_agg(coalesce(f.name, 'building') || ':' || coalesce(af.occupancy, '-') || ':' || "
                "(select count(*) from public.assignment_checklist_items i where i.assignment_flat_id = af.id), ',' "
                "order by af.sort_order) from public.assignment_flats af left join public.flats f on f.id = af.flat_id "
                "where af.assignment_id = " + r),
            "F1:checkout:2,building:-:0,F2:turnover:1");

  // Hannah is working on F1: it cannot be taken out, nor can her round.
  const std::string working = one("select af.id from public.assignment_flats af where af.assignment_id = " + r +
                                  " and af.flat_id = '" + o.flats[0] + "'");
  // Set directly in the table, so the test needs no housekeeper to start the flat first.
  one("update public.assignment_flats set progress = 'in_progress', started_at = now() where id = '" + working + "'");
  EXPECT_EQ(refusalCode([&] { run(repo.removeAssignmentFlat(q(working))); }), "HK007");
  EXPECT_EQ(refusalCode([&] { run(repo.removeAssignment(round)); }), "HK007");

  const ReassignedDay handed = run(repo.reassignDay(round, q(o.harry)));
  // F1 is being worked on and stays with Hannah; the building and F2 go over to Harry.
  EXPECT_EQ(handed.kept, 1);
  EXPECT_EQ(handed.moved, 2);
  const DuplicatedDay copy = run(repo.duplicateDay(o.day, o.day.addDays(1)));
  // The copy takes the whole day, not one round: F1 from Hannah's and the two places that are now
  // Harry's.
  EXPECT_EQ(copy.copied, 3);
  EXPECT_EQ(copy.already, 0);
  // Counts only places that are not started, so F1's progress must not have been copied along with
  // it.
  EXPECT_EQ(one("select count(*) from public.assignment_flats af join public.daily_assignments da on "
                "da.id = af.assignment_id where da.work_date = '" + s(dayKey(o.day.addDays(1))) +
                "' and af.progress = 'not_started' and da.org_id = '" + o.org.id + "'"),
            "3");
  // Copying again onto the same day adds nothing and reports the three places as already there, so
  // a repeated call does no harm.
  EXPECT_EQ(run(repo.duplicateDay(o.day, o.day.addDays(1))).already, 3);

  auto worker = signedIn(o.member("worker"));
  const HousekeepingRepository workers(worker.get(), std::nullopt);
  // 42501 is PostgreSQL's code for insufficient privilege. Hannah is refused although the round
  // would be her own, and on the next line although the place is one of hers.
  EXPECT_EQ(refusalCode([&] { (void)run(workers.assignPlaces(o.day, {q(o.flats[2])}, {q(o.hannah)})); }), "42501");
  EXPECT_EQ(refusalCode([&] { run(workers.reorderFlats({q(working)})); }), "42501");
}

TEST(HousekeepingSetupLive, AListThatFailsHalfwayLeavesTheOldListWhole) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);
  const std::string item = one("insert into public.stock_items (org_id, name) values ('" + o.org.id +
                               "', 'Sheet') returning id");
  const LinenSet bed = run(repo.addLinenSet("Bed", org, 0));
  const LinenSet bath = run(repo.addLinenSet("Bath", org, 1));
  // A well-formed UUID that no set has, so the write gets past the type and fails on the
  // reference: 23503 is PostgreSQL's foreign key violation.
  const QString nowhere = QStringLiteral("00000000-0000-4000-8000-000000000000");
  const QString f1 = q(o.flats[0]);
  // Reads the quantities, smallest first, together with the flat's override flag. With both in one
  // text, a refused call that had still changed the flag would show up too.
  auto flatLines = [&] {
    return one("select string_agg(quantity::text, ',' order by quantity) || ':' || bool_or(f.linen_overridden) "
               "from public.flat_linen_lines l join public.flats f on f.id = l.flat_id where l.flat_id = '" +
               o.flats[0] + "'");
  };

  run(repo.setFlatLinen(f1, {{bed.id, 1}, {bath.id, 2}}, org, true));
  EXPECT_EQ(flatLines(), "1,2:true");
  // The second line names no set: nothing of the new list lands and the old one stays.
  EXPECT_EQ(refusalCode([&] { run(repo.setFlatLinen(f1, {{bed.id, 3}, {nowhere, 1}}, org, false)); }), "23503");
  // The refused call had a valid first line with quantity 3 and the flag off, so either of them
  // landing would change this text.
  EXPECT_EQ(flatLines(), "1,2:true");

  run(repo.setLinenSetContents({{q(item), 2}}, org, bed.id));
  // Names the same item twice, once with quantity 0. The test asks only that the call is refused,
  // not with which code.
  EXPECT_TRUE(refusalCode([&] { run(repo.setLinenSetContents({{q(item), 5}, {q(item), 0}}, org, bed.id)); }).has_value());
  EXPECT_EQ(one("select string_agg(quantity::text, ',') from public.linen_set_items where set_id = '" + s(bed.id) + "'"),
            "2");

  run(repo.setLinenRule({{bed.id, 1}}, std::nullopt, org, q(o.studio)));
  // The first line would raise the bed quantity from 1 to 2 and is valid on its own; only the
  // second names a missing set. The 1 read back afterwards shows that neither the delete nor the
  // first line stuck.
  EXPECT_TRUE(refusalCode([&] { run(repo.setLinenRule({{bed.id, 2}, {nowhere, 1}}, std::nullopt, org, q(o.studio))); }).has_value());
  EXPECT_EQ(one("select string_agg(quantity::text, ',') from public.linen_rule_lines where type_option_id = '" +
                o.studio + "'"),
            "1");

  // Reorders land whole too: an id of another organisation leaves every order as it was.
  const FlatOption a = run(repo.addFlatOption(FlatOptionKind::area, "North", org, 0));
  const FlatOption b = run(repo.addFlatOption(FlatOptionKind::area, "South", org, 1));
  // The position in the list becomes the order, so South now comes before North.
  run(repo.reorderFlatOptions({b.id, a.id}));
  const Org other;
  // The first two ids are valid and would turn the order back to North, South. The foreign id
  // comes last, so writing row by row without undoing it would leave that change behind.
  EXPECT_EQ(refusalCode([&] { run(repo.reorderFlatOptions({a.id, b.id, q(other.studio)})); }), "23503");
  EXPECT_EQ(one("select string_agg(label, ',' order by sort_order) from public.flat_options where kind = 'area' "
                "and org_id = '" + o.org.id + "'"),
            "South,North");
  // An empty list must be accepted quietly; an error here would fail the test.
  run(repo.reorderFlatOptions({}));

  auto worker = signedIn(o.member("worker"));
  const HousekeepingRepository workers(worker.get(), std::nullopt);
  // The list is empty, so there is no new line whose insert could be turned down; the worker has
  // to be refused all the same, and the lines read at the end must still be there.
  EXPECT_EQ(refusalCode([&] { run(workers.setFlatLinen(f1, {}, org, false)); }), "42501");
  EXPECT_EQ(refusalCode([&] { run(workers.reorderTemplate({q(o.studioSet)})); }), "42501");
  EXPECT_EQ(flatLines(), "1,2:true");
}

TEST(HousekeepingSetupLive, BuildingsPricesAddressesAndFlatRows) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);
  // The left join keeps a flat without a building in the result, so it reads "none" and can't be
  // confused with a missing row.
  auto buildingOf = [&](int i) {
    return one("select coalesce(o.label, 'none') from public.flats f left join public.flat_options o on "
               "o.id = f.building_option_id where f.id = '" + o.flats[i] + "'");
  };
  auto buildings = [&] {
    return one("select string_agg(label || '@' || sort_order, ',' order by sort_order) from public.flat_options "
               "where kind = 'building' and org_id = '" + o.org.id + "'");
  };

  // The typed name is trimmed and matched without regard to case, so both flats get the existing
  // Mill Court. The list of buildings read further down would show a second one if it had been
  // created.
  run(repo.setBuilding({q(o.flats[0]), q(o.flats[1])}, QStringLiteral("  mill COURT "), org));
  EXPECT_EQ(buildingOf(0), "Mill Court");
  EXPECT_EQ(buildingOf(1), "Mill Court");
  run(repo.setBuilding({q(o.flats[0])}, QStringLiteral("New Block"), org));
  // An unknown name makes a new building, placed after the existing one at 0.
  EXPECT_EQ(buildings(), "Mill Court@0,New Block@1");
  // A name of blanks takes the flat out of its building instead of creating one without a name.
  run(repo.setBuilding({q(o.flats[1])}, QStringLiteral("   "), org));
  EXPECT_EQ(buildingOf(1), "none");

  const QString option = q(o.studio);
  auto optionRow = [&] {
    return one("select coalesce(clean_price::text, 'null') || '|' || coalesce(address, 'null') || '|' || "
               "coalesce(address_lat::text, 'null') || '|' || coalesce(address_source, 'null') from "
               "public.flat_options where id = '" + o.studio + "'");
  };
  // The price is passed in hundredths and stored in whole units: 7 reads back as 0.07. An amount
  // below ten also shows that the zero after the point isn't lost.
  run(repo.setFlatOptionPrice(option, 7));
  run(repo.setFlatOptionAddress(option, ResolvedAddress{QStringLiteral(" 1 Mill Lane "), AddressSource::typed, 51.5, -0.12}));
  EXPECT_EQ(optionRow(), "0.07|1 Mill Lane|51.5|typed");
  run(repo.setFlatOptionPrice(option, std::nullopt));
  // Once trimmed the address is empty, and then the position and source passed with it are dropped
  // as well: the row reads null for them, not 1 and link.
  run(repo.setFlatOptionAddress(option, ResolvedAddress{QStringLiteral("   "), AddressSource::link, 1, 2}));
  EXPECT_EQ(optionRow(), "null|null|null|null");

  // An update writes the whole row: what is left out is cleared, a flat left as it was is active,
  // and the list position stays.
  one("update public.flats set active = false, address_lat = 1, address_lng = 2, address_source = 'coords' "
      "where id = '" + o.flats[2] + "'");
  const FlatFields edited{.orgId = org, .name = QStringLiteral("F3b"), .address = QStringLiteral("3 Mill Lane")};
  run(repo.upsertFlat(q(o.flats[2]), edited));
  // F3 was made inactive and given a position just before. The edit mentions none of this, so the
  // flat is active again and the latitude is gone, while the sort order of 30 from the setup
  // survives.
  EXPECT_EQ(one("select name || '|' || active || '|' || coalesce(address_lat::text, 'null') || '|' || sort_order "
                "from public.flats where id = '" + o.flats[2] + "'"),
            "F3b|true|null|30");
  // Inserting no rows has to pass without an error.
  run(repo.insertFlats({}));
  const FlatFields added{.orgId = org, .name = QStringLiteral("F4"), .sortOrder = 40};
  run(repo.insertFlats({HousekeepingRepository::flatRow(added)}));
  // The flats stand at 10, 20, 30 and now 40, so the next position is 50, which leaves the same
  // gap of ten.
  EXPECT_EQ(HousekeepingRepository::nextSortOrder(run(repo.flats())), 50);
}

TEST(HousekeepingSetupLive, HousekeepersPauseNoteAndFixTheirOwnPlacesOnly) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository managers(manager.get(), std::nullopt);
  const QString round = run(managers.ensureAssignment(q(o.member("manager").id), o.day, q(o.hannah), q(o.org.id)));
  const PlaceToAdd flat{.flatId = q(o.flats[1])};
  run(managers.addFlatToAssignment(round, 0, flat));
  // The round has just this one place, so the query can't pick up another.
  const std::string place =
      one("select id from public.assignment_flats where assignment_id = '" + s(round) + "'");
  one("update public.assignment_flats set progress = 'in_progress', started_at = now() where id = '" + place + "'");
  const QString p = q(place);

  auto hannah = signedIn(o.member("worker", 0));
  const HousekeepingRepository hers(hannah.get(), std::nullopt);
  // The result says whether anything changed. Pausing twice gives true and then false, and the
  // second call must not move paused_at, or the time already paused would be lost.
  EXPECT_TRUE(run(hers.setFlatPaused(p, true)));
  const std::string pausedAt = one("select paused_at::text from public.assignment_flats where id = '" + place + "'");
  EXPECT_FALSE(run(hers.setFlatPaused(p, true)));
  EXPECT_EQ(one("select paused_at::text from public.assignment_flats where id = '" + place + "'"), pausedAt);
  // The pause is counted on the server's clock when it ends.
  one("update public.assignment_flats set paused_at = now() - interval '90 seconds' where id = '" + place + "'");
  // The start of the pause was moved back 90 seconds in the table. A pause timed by the client
  // would come out near zero, since the calls follow each other at once.
  EXPECT_TRUE(run(hers.setFlatPaused(p, false)));
  EXPECT_FALSE(run(hers.setFlatPaused(p, false)));
  // The upper bound of 100 leaves ten seconds for a slow run. Ending the pause also clears
  // paused_at, and the second attempt to end it must not add the time again.
  EXPECT_EQ(one("select (paused_seconds between 90 and 100)::text || '|' || coalesce(paused_at::text, 'null') from "
                "public.assignment_flats where id = '" + place + "'"),
            "true|null");

  // The note is stored trimmed, along with who wrote it.
  run(hers.setWorkerNote(p, QStringLiteral("  Broken tap ")));
  EXPECT_EQ(one("select worker_note || '|' || (worker_note_by = '" + o.hannah + "') from public.assignment_flats "
                "where id = '" + place + "'"),
            "Broken tap|true");
  // An empty text removes the note: the column goes back to null and doesn't hold an empty string.
  run(hers.setWorkerNote(p, QString()));
  EXPECT_EQ(one("select worker_note from public.assignment_flats where id = '" + place + "'"), "null");

  // The result is the number of places checked. The remarks give Hannah something to mark as fixed
  // below.
  EXPECT_EQ(run(managers.checkFlats({p}, QStringLiteral("Dust on the shelf"), CheckVerdict::remarks)), 1);
  auto harry = signedIn(o.member("worker", 1));
  const HousekeepingRepository his(harry.get(), std::nullopt);
  // Harry has the same role in the same organisation, so what stops him is that the place is in
  // Hannah's round, not his.
  EXPECT_EQ(refusalCode([&] { run(his.fixFlatCheck(p)); }), "42501");
  EXPECT_EQ(refusalCode([&] { run(his.setWorkerNote(p, QStringLiteral("mine now"))); }), "42501");
  // Unlike the two calls before it, pausing someone else's place raises no error. It returns
  // false, the same answer as for a place that is already paused.
  EXPECT_FALSE(run(his.setFlatPaused(p, true)));
  run(hers.fixFlatCheck(p));
  EXPECT_EQ(one("select (check_fixed_by = '" + o.hannah + "')::text from public.assignment_flats where id = '" +
                place + "'"),
            "true");

  // One nudge an hour per place; the nudged housekeeper sees it.
  const NudgedFlats first = run(managers.nudgeFlats({p}));
  EXPECT_EQ(first.nudged, 1);
  const NudgedFlats again = run(managers.nudgeFlats({p}));
  // The second nudge follows at once and falls within the hour, so the place is counted as skipped
  // and not as an error.
  EXPECT_EQ(again.nudged, 0);
  EXPECT_EQ(again.skipped, 1);
  // Each of them reads the table through their own sign-in, so the counts show what the access
  // rules let each one see: Hannah her nudge, Harry nothing.
  EXPECT_EQ(run(hannah->from("nudges").select("subject_id").rows()).size(), 1);
  EXPECT_EQ(run(harry->from("nudges").select("subject_id").rows()).size(), 0);

  // Reopening also clears the start time, so the place looks as if it had never been begun.
  run(managers.reopenFlat(p));
  EXPECT_EQ(one("select progress || '|' || coalesce(started_at::text, 'null') from public.assignment_flats where id = '" +
                place + "'"),
            "not_started|null");
}

// The lists of unfinished work ask which of their places were nudged within the hour about a slice
// at a time, each slice an address the gateway takes: a list far longer than one slice gets the
// nudges of every slice, and only the recent ones of its kind.
TEST(HousekeepingSetupLive, RecentNudgesOfALongListComeFromEverySlice) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  // The ids are random and no flats are made for them; the lookup only compares them with the
  // subject ids of the nudges.
  const QStringList ids = q(pobitest::superuserValue(
                                "select string_agg(gen_random_uuid()::text, ',') from generate_series(1, 480)"))
                              .split(QLatin1Char(','));
  ASSERT_EQ(ids.size(), 480);
  // Writes a nudge with a chosen age, which the nudging call can't do; the age is passed as text
  // and cast to an interval by the database.
  const auto nudged = [&](const QString& id, const char* kind, const char* ago) {
    pobitest::asSuperuser("insert into public.nudges (org_id, kind, subject_id, user_id, created_at) "
                          "values ($1, $2, $3, $4, now() - $5::interval)",
                          {o.org.id, kind, s(id), o.hannah, ago});
  };
  // The three that count sit at the start, in the middle and at the very end of the list, so
  // losing any of their slices would show.
  nudged(ids[0], "flat", "5 minutes");
  nudged(ids[250], "flat", "20 minutes");
  nudged(ids[479], "flat", "50 minutes");
  // The next two must stay out: this one is older than an hour, and the one at 300 is recent but
  // of the kind "job".
  nudged(ids[100], "flat", "2 hours");
  nudged(ids[300], "job", "5 minutes");
  // The provider under test takes its client from supabaseClientProvider; the override makes it
  // read as the signed-in manager.
  pobi::ProviderContainer c(
      pobi::ProviderContainer::Options{.overrides = {supabaseClientProvider.overrideWithValue(manager.get())}});
  const QSet<QString> recent = run(c.future(recentNudgesProvider(nudgeKey(QStringLiteral("flat"), ids))), 30'000);
  EXPECT_EQ(recent, (QSet<QString>{ids[0], ids[250], ids[479]}));
}

// Hands every request to the network, but loses the answer of the proof's row insert.
class LosesProofAnswers : public pobi::HttpTransport {
 public:
  // The request is really sent before the answer is thrown away, so the row exists on the server
  // while the caller sees a broken connection. Only a POST to the proof table is affected; other
  // requests, the file uploads among them, get their answers.
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // Has to be worked out before the request is moved into the inner transport, after which its
    // method and address can no longer be relied on.
    const bool lose = request.method == "POST" && request.url.path().endsWith("/assignment_flat_media");
    pobi::HttpResponse answer = co_await inner_.send(std::move(request));
    // Only a successful answer gets lost. A refusal still reaches the caller, who would otherwise
    // see a broken connection in its place.
    if (lose && answer.status < 300) throw pobi::TransportException(QStringLiteral("SocketException: Connection reset"));
    co_return answer;
  }

 private:
  pobi::QNetworkTransport inner_;
};

TEST(HousekeepingSetupLive, AProofWhoseAnswerWasLostCountsAsSavedAndARefusedOneLeavesNoObjects) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository managers(manager.get(), std::nullopt);
  const QString round = run(managers.ensureAssignment(q(o.member("manager").id), o.day, q(o.hannah), q(o.org.id)));
  const PlaceToAdd flat{.flatId = q(o.flats[1])};
  run(managers.addFlatToAssignment(round, 0, flat));
  const QString place = q(one("select id from public.assignment_flats where assignment_id = '" + s(round) + "'"));

  auto lossy = signedIn(o.member("worker", 0), std::make_shared<LosesProofAnswers>());
  const HousekeepingRepository hers(lossy.get(), std::nullopt);
  const FlatProofUpload proof{.assignmentFlatId = place,
                              .bytes = QByteArray("\xff\xd8\xff\xe0 a photo", 14),
                              .fileName = QStringLiteral("kitchen sink.jpg"),
                              .mimeType = QStringLiteral("image/jpeg"),
                              .orgId = q(o.org.id),
                              .source = TaskAttachmentSource::camera};
  // Must return normally although the insert's answer never arrived: the upload has to find out
  // that its row was saved.
  run(hers.addFlatProof(proof));
  // A count of 1 shows that the lost answer led neither to a second row nor to the removal of the
  // first. min is there only because the other columns stand beside a count; with one row it gives
  // that row's value.
  EXPECT_EQ(one("select count(*) || '|' || min(source) || '|' || (min(storage_path) like '%-kitchen_sink.jpg') from "
                "public.assignment_flat_media where assignment_flat_id = '" + s(place) + "'"),
            "1|camera|true");

  // A housekeeper may not add a check photo: the row is refused for good and the objects go again.
  auto hannah = signedIn(o.member("worker", 0));
  const HousekeepingRepository plain(hannah.get(), std::nullopt);
  // The same upload, but as a check photo and under another file name, so that its objects can be
  // told from those of the proof saved before.
  FlatProofUpload check = proof;
  check.isCheck = true;
  check.fileName = QStringLiteral("check.jpg");
  EXPECT_EQ(refusalCode([&] { run(plain.addFlatProof(check)); }), "42501");
  EXPECT_EQ(one("select count(*) from storage.objects where bucket_id = 'housekeeping-proofs' and name like '" +
                o.org.id + "/%check.jpg'"),
            "0");
  // The cleanup may take only the refused upload's own objects: the one saved earlier has to be
  // left. Object names start with the organisation's id, which keeps other tests' files out of
  // both counts.
  EXPECT_EQ(one("select count(*) from storage.objects where bucket_id = 'housekeeping-proofs' and name like '" +
                o.org.id + "/%'"),
            "1");
}

// A flat removed stays in the table, inactive, with everything else kept; fixing its address touches
// nothing but the address.
TEST(HousekeepingSetupLive, AFlatIsEditedThenOnlyEverDeactivated) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);
  const QString f1 = q(o.flats[0]);
  // Joins the columns that an edit, an address change or a removal could touch, so each comparison
  // also shows that the others stayed as they were.
  auto row = [&] {
    return one("select name || '|' || active || '|' || coalesce(address, 'null') || '|' || "
               "coalesce(address_lat::text, 'null') || '|' || coalesce(address_source, 'null') || '|' || "
               "coalesce(type_option_id::text = '" + o.studio + "', false) || '|' || coalesce(notes, 'null') || '|' || "
               "sort_order from public.flats where id = '" + o.flats[0] + "'");
  };
  const FlatFields edited{.orgId = org, .name = QStringLiteral("Sea View"), .notes = QStringLiteral("Key in box"),
                          .typeOptionId = q(o.studio)};
  run(repo.upsertFlat(f1, edited));
  EXPECT_EQ(row(), "Sea View|true|null|null|null|true|Key in box|10");
  // Only the address, latitude and source differ from the row read before; name, type, notes and
  // position must be the same. The address is stored trimmed.
  run(repo.setFlatAddress(f1, ResolvedAddress{QStringLiteral(" 1 Mill Lane "), AddressSource::link, 51.5, -0.1}));
  EXPECT_EQ(row(), "Sea View|true|1 Mill Lane|51.5|link|true|Key in box|10");

  auto worker = signedIn(o.member("worker"));
  const HousekeepingRepository workers(worker.get(), std::nullopt);
  // For a worker the removal ends in RoundRowGone and not in a refusal code, so the test looks for
  // the exception type itself.
  EXPECT_THROW(run(workers.deactivateFlat(f1)), RoundRowGone);
  run(repo.deactivateFlat(f1));
  // Compared with the row before, only the active flag has changed.
  EXPECT_EQ(row(), "Sea View|false|1 Mill Lane|51.5|link|true|Key in box|10");
  // The row is still in the table, but the repository's own list no longer returns it.
  for (const Flat& f : run(repo.flats())) EXPECT_NE(f.id(), f1);
}

// The checklist a place gets is copied when it joins a round: an edited list reaches the next rounds
// and leaves a planned day's copy alone; a flat's own set wins over its type's.
TEST(HousekeepingSetupLive, AChecklistChangeReachesNewRoundsOnly) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);
  // Reads the copied lines of one flat on one day. Lines with equal sort orders are put in order
  // by label, which keeps the result the same from run to run.
  auto linesOn = [&](QDate day, const std::string& flat) {
    return one("select string_agg(i.label, ',' order by i.sort_order, i.label) from public.assignment_checklist_items i "
               "join public.assignment_flats af on af.id = i.assignment_flat_id join public.daily_assignments da on "
               "da.id = af.assignment_id where af.flat_id = '" + flat + "' and da.work_date = '" +
               s(dayKey(day)) + "'");
  };
  // Two days, so that the second round is planned after the lists have changed while the first
  // keeps the copies made before.
  const QDate first = o.day, second = o.day.addDays(1);
  (void)run(repo.assignPlaces(first, {q(o.flats[0]), q(o.flats[1])}, {q(o.hannah)}));
  EXPECT_EQ(linesOn(first, o.flats[0]), "Beds,Floors");
  EXPECT_EQ(linesOn(first, o.flats[1]), "Bins");

  // The setup doesn't keep the ids of its checklist lines, so they are looked up by label here.
  // The labels are the old ones: "Beds" still leads to the line after it is renamed.
  QHash<QString, QString> studio;
  for (const ChecklistTemplateItem& item : run(repo.templateItems(q(o.studioSet), QStringLiteral("flat"))))
    studio.insert(item.label, item.id);
  ASSERT_EQ(studio.size(), 2);
  // With an id the call changes that line; the one after it has no id and adds a new line.
  run(repo.upsertTemplateItem({.label = QStringLiteral("Beds and linen"), .orgId = org, .setId = q(o.studioSet),
                               .sortOrder = 0, .id = studio.value("Beds")}));
  run(repo.upsertTemplateItem({.label = QStringLiteral("Windows"), .orgId = org, .setId = q(o.studioSet), .sortOrder = 2}));
  // Windows isn't named and keeps its position 2, so it ends up behind Floors and Beds.
  run(repo.reorderTemplate({studio.value("Floors"), studio.value("Beds")}));
  const ChecklistSet deep = run(repo.createChecklistSet(QStringLiteral(" Deep "), org, QStringLiteral("flat")));
  EXPECT_EQ(deep.name, "Deep");
  run(repo.upsertTemplateItem({.label = QStringLiteral("Oven"), .orgId = org, .setId = deep.id}));
  // F2 has no type and got the default list on the first day; from now on its own set replaces
  // that.
  run(repo.upsertFlat(q(o.flats[1]), {.orgId = org, .name = QStringLiteral("F2"), .checklistSetId = deep.id}));

  (void)run(repo.assignPlaces(second, {q(o.flats[0]), q(o.flats[1])}, {q(o.hannah)}));
  // The new round shows all three changes at once: the new order, the renamed line and the added
  // one.
  EXPECT_EQ(linesOn(second, o.flats[0]), "Floors,Beds and linen,Windows");
  EXPECT_EQ(linesOn(second, o.flats[1]), "Oven");
  // The first day's copy still has the old label and the old order, and no Windows.
  EXPECT_EQ(linesOn(first, o.flats[0]), "Beds,Floors");
}

// What the linen plan asks of a storage place follows the rule of each cleaned flat's type and setup,
// and a flat's own list replaces it.
TEST(HousekeepingSetupLive, LinenRulesChangeThePlan) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);
  // The stock item and the storage place are put straight into the tables, since the test is about
  // the plan and not about how stock is set up.
  const std::string sheet = one("insert into public.stock_items (org_id, name) values ('" + o.org.id +
                                "', 'Sheet') returning id");
  const std::string store = one("insert into public.stock_locations (org_id, name) values ('" + o.org.id +
                                "', 'Basement') returning id");
  const LinenSet dbl = run(repo.addLinenSet(QStringLiteral("Double"), org, 0));
  // One Double holds two sheets, so each number expected below is the count of sets times two.
  run(repo.setLinenSetContents({{q(sheet), 2}}, org, dbl.id));
  // F1 (a studio) takes its linen from the basement through its building.
  run(repo.setFlatOptionLinenLocation(q(o.building), q(store)));
  run(repo.upsertFlat(q(o.flats[0]), {.orgId = org, .name = QStringLiteral("F1"), .typeOptionId = q(o.studio),
                                      .buildingOptionId = q(o.building)}));
  (void)run(repo.assignPlaces(o.day, {q(o.flats[0])}, {q(o.hannah)}));
  // Gives what the plan needs of the item named Sheet, from the first place that lists it. A plan
  // that doesn't mention sheets gives 0 as well, so 0 means nothing is needed, whichever way the
  // plan says it.
  auto sheetsNeeded = [&] {
    const LinenPlan plan = run(repo.linenPlan({}, o.day, {}, o.day));
    for (const PlanPlace& place : plan.places)
      for (const PlanItem& item : place.items)
        if (item.item == QStringLiteral("Sheet")) return item.neededInPeriod;
    return 0;
  };
  // The flat is planned and has a storage place, but no rule or list of its own gives it linen
  // yet.
  EXPECT_EQ(sheetsNeeded(), 0);
  run(repo.setLinenRule({{dbl.id, 2}}, std::nullopt, org, q(o.studio)));
  // Two sets of two sheets for one cleaned flat make 4.
  EXPECT_EQ(sheetsNeeded(), 4);
  run(repo.setLinenRule({{dbl.id, 1}}, std::nullopt, org, q(o.studio)));
  // The new rule replaces the old one: one set of two sheets makes 2, where adding it to the
  // earlier rule would make 6.
  EXPECT_EQ(sheetsNeeded(), 2);
  run(repo.setFlatLinen(q(o.flats[0]), {{dbl.id, 3}}, org, true));
  // The flat's own three sets make 6. The studio rule still stands, and adding its two sheets
  // would make 8.
  EXPECT_EQ(sheetsNeeded(), 6);
  // The same lines are saved with the override off. Once the rule is emptied too the plan needs
  // nothing, so a flat's own lines count only while the flag is on.
  run(repo.setFlatLinen(q(o.flats[0]), {{dbl.id, 3}}, org, false));
  run(repo.setLinenRule({}, std::nullopt, org, q(o.studio)));
  EXPECT_EQ(sheetsNeeded(), 0);
}

// None of the setup is a housekeeper's to write.
TEST(HousekeepingSetupLive, AWorkerCannotWriteTheSetup) {
  Org o;
  auto manager = signedIn(o.member("manager"));
  const HousekeepingRepository repo(manager.get(), std::nullopt);
  const QString org = q(o.org.id);
  // A real set made by the manager, so the worker's calls that name a set don't fail merely
  // because it is missing.
  const LinenSet dbl = run(repo.addLinenSet(QStringLiteral("Double"), org, 0));
  auto worker = signedIn(o.member("worker"));
  const HousekeepingRepository w(worker.get(), std::nullopt);
  // Each write is paired with a name that appears in the failure message. The calls only run in
  // the loop below, while everything they refer to is still alive.
  const std::vector<std::pair<const char*, std::function<void()>>> writes{
      {"new flat", [&] { run(w.upsertFlat(std::nullopt, {.orgId = org, .name = QStringLiteral("Mine")})); }},
      {"many flats", [&] { run(w.insertFlats({HousekeepingRepository::flatRow({.orgId = org, .name = QStringLiteral("A")})})); }},
      {"option", [&] { (void)run(w.addFlatOption(FlatOptionKind::area, QStringLiteral("North"), org, 0)); }},
      {"checklist set", [&] { (void)run(w.createChecklistSet(QStringLiteral("Mine"), org, QStringLiteral("flat"))); }},
      {"checklist line", [&] { (void)run(w.upsertTemplateItem({.label = QStringLiteral("Mine"), .orgId = org})); }},
      {"linen set", [&] { (void)run(w.addLinenSet(QStringLiteral("Mine"), org, 1)); }},
      {"rule", [&] { run(w.setLinenRule({{dbl.id, 1}}, std::nullopt, org, q(o.studio))); }},
      {"building linen", [&] { run(w.setBuildingLinen(q(o.building), {{dbl.id, 1}}, org)); }},
      {"set contents", [&] { run(w.setLinenSetContents({}, org, dbl.id)); }},
  };
  for (const auto& [what, write] : writes) EXPECT_TRUE(refusalCode(write).has_value()) << what;
  // Being refused isn't enough: nothing may have been stored either. The counts are those of the
  // setup, with three flats, the studio and building options, one checklist set and the lines
  // Beds, Floors and Bins, plus the manager's one linen set and no rule lines.
  EXPECT_EQ(one("select (select count(*) from public.flats where org_id = '" + o.org.id + "') || '|' || "
                "(select count(*) from public.flat_options where org_id = '" + o.org.id + "') || '|' || "
                "(select count(*) from public.checklist_sets where org_id = '" + o.org.id + "') || '|' || "
                "(select count(*) from public.checklist_items where org_id = '" + o.org.id + "') || '|' || "
                "(select count(*) from public.linen_sets where org_id = '" + o.org.id + "') || '|' || "
                "(select count(*) from public.linen_rule_lines where org_id = '" + o.org.id + "')"),
            "3|2|1|3|1|0");
}

}  // namespace hk_setup_live
