// The housekeeper's outbox against the local backend: 200 writes queued while the gateway is down
// land once and in order when it is back; a refusal of each kind lands in the not-saved list with
// its reason, and one in the middle of a call lets the others land; a replay cut off by the statement
// timeout keeps its writes for later; a write replayed after its answer was lost is not applied twice.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/media/outbox_files.h"
#include "app/core/session/app_providers.h"
#include "app/features/housekeeping/data/hk_writes.h"
#include "platform/device/device.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/support/event_wait.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace app;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

using pobitest::asSuperuser;
using pobitest::superuserValue;

// A housekeeper on the clock with a round of `flats` places of `lines` lines each, signed in on a
// device of her own through a gateway this test can stop.
struct Housekeeper {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  const pobitest::TestMember& hana = org.byRole("worker");
  std::vector<std::string> places;
  std::vector<std::vector<std::string>> lines;

  pobitest::GatewayProcess gateway;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep;
  HkOwner owner{q(org.id), q(hana.id)};

  Housekeeper(int flats, int linesEach, std::map<QString, QString> gatewaySettings = {})
      : gateway(std::move(gatewaySettings)) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    auto one = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    const std::string round = one("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o +
                                  ", current_date, " + tx.quote(hana.id) + ") returning id");
    for (int f = 0; f < flats; ++f) {
      const std::string flat =
          one("insert into public.flats (org_id, name) values (" + o + ", 'Flat " + std::to_string(f) + "') returning id");
      places.push_back(one("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) values (" +
                           o + ", " + tx.quote(round) + ", " + tx.quote(flat) + ", " + std::to_string(f) +
                           ") returning id"));
      lines.emplace_back();
      for (int l = 0; l < linesEach; ++l)
        lines.back().push_back(one("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, "
                                   "sort_order) values (" + o + ", " + tx.quote(places.back()) + ", 'Line " +
                                   std::to_string(l) + "', " + std::to_string(l) + ") returning id"));
    }
    tx.exec("insert into public.shifts (org_id, worker_id, clock_in_at, status) values (" + o + ", " + tx.quote(hana.id) +
            ", now() - interval '2 hours', 'active')");
    tx.commit();

    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    OutboxFiles::resetForTests();
    gateway.start();
    client = std::make_unique<pobi::BackendClient>(
        gateway.url(), q(pobitest::backendEnv().anonKey), nullptr,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(hana.email), .password = q(hana.password)}));
    c = deviceOn(prefs);
    keep = c->listen(hkOutboxProvider, [] {});
  }
  // Hana's app over a preferences store.
  std::unique_ptr<pobi::ProviderContainer> deviceOn(pobi::Prefs& store) {
    const Profile me = Profile::fromJson(QJsonObject{{"id", owner.userId}, {"org_id", owner.orgId}, {"role", "worker"}});
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&store),
                      currentUserIdProvider.overrideWithValue(owner.userId),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
  }
  ~Housekeeper() {
    // Sent writes let go once their checklists read again; those reads use the store, so they end first.
    if (c) pobitest::waitUntil([&] { return outbox().state().waiting.size() == store().waiting(owner).size(); }, 30'000);
    keep.close();
    c.reset();
    OutboxFiles::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
  }

  HkOutbox& outbox() { return c->notifier(hkOutboxProvider); }
  HkOutboxStore store() const { return HkOutboxStore(const_cast<pobi::Prefs&>(prefs)); }
  AssignmentFlat place(int f) const {
    AssignmentFlat p;
    p.id = q(places[f]);
    return p;
  }
  AssignmentChecklistItem line(int f, int l) const {
    AssignmentChecklistItem i;
    i.id = q(lines[f][l]);
    i.label = "Line " + QString::number(l);
    return i;
  }
  HkWrote tick(int f, int l, ChecklistStatus status = ChecklistStatus::done) {
    return pobitest::run(
        writeItemStatus(*c, owner.userId, true, place(f), line(f, l), "Flat " + QString::number(f), status, true));
  }
  HkWrote progress(int f, ProgressChange change) {
    return pobitest::run(writeFlatProgress(*c, true, change, place(f), "Flat " + QString::number(f)));
  }
  // A pass that meets the gateway still waking ends early, as it would on a flaky network; the app
  // tries again on its next pass, so the test does too.
  void replay() {
    for (int pass = 0; pass < 3; ++pass) {
      pobitest::run(outbox().flush(), 120'000);
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      if (store().waiting(owner).isEmpty()) break;
    }
  }
  // With the gateway stopped, each flat started, every line ticked and the flat finished: all queued.
  QList<HkWaiting> queueEveryFlatWhileDown() {
    gateway.stop();
    for (std::size_t f = 0; f < places.size(); ++f) {
      EXPECT_EQ(progress(int(f), kStartChange), HkWrote::kept);
      for (std::size_t l = 0; l < lines[f].size(); ++l) EXPECT_EQ(tick(int(f), int(l)), HkWrote::kept);
      EXPECT_EQ(progress(int(f), finishViaChecklist(Progress::inProgress)), HkWrote::kept);
    }
    return store().waiting(owner);
  }
  std::map<HkWhy, QString> refusedByReason() const {
    std::map<HkWhy, QString> out;
    for (const HkNotSaved& n : store().notSaved(owner)) out[n.why] += (out[n.why].isEmpty() ? "" : ",") + n.place;
    return out;
  }
};

TEST(HkOutboxLive, TwoHundredWritesQueuedWhileTheGatewayIsDownLandOnceAndInOrder) {
  constexpr int kFlats = 10;
  constexpr int kLines = 18;
  Housekeeper h(kFlats, kLines);
  const QList<HkWaiting> queued = h.queueEveryFlatWhileDown();
  ASSERT_EQ(queued.size(), kFlats * (kLines + 2));

  h.gateway.start();
  h.replay();
  EXPECT_TRUE(h.store().waiting(h.owner).isEmpty());
  EXPECT_TRUE(h.store().notSaved(h.owner).isEmpty());

  // Each line carries its own tick: by Hana, at the moment the device made it.
  std::vector<std::string> ids;
  std::vector<std::string> times;
  for (const HkWaiting& e : queued) {
    if (e.kind == HkKind::item) {
      ids.push_back(e.item->toStdString());
      times.push_back(e.at.toString().toStdString());
    }
  }
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  int checked = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto row = tx.exec_params1(
        "select status, ticked_by::text, ticked_at = $2::timestamptz from public.assignment_checklist_items where id = $1",
        ids[i], times[i]);
    EXPECT_EQ(row[0].as<std::string>(), "done");
    EXPECT_EQ(row[1].as<std::string>(), h.hana.id);
    EXPECT_TRUE(row[2].as<bool>()) << "line " << i;
    ++checked;
  }
  EXPECT_EQ(checked, kFlats * kLines);
  // In order: the transaction that last wrote each row grows along the queue (a write applied
  // twice, or late, would carry a later one), and every flat finished.
  long long last = 0;
  for (int f = 0; f < kFlats; ++f) {
    for (int l = 0; l < kLines; ++l) {
      const long long xid = tx.exec_params1("select xmin::text::bigint from public.assignment_checklist_items where id = $1",
                                            h.lines[f][l])[0].as<long long>();
      EXPECT_GT(xid, last) << "flat " << f << " line " << l;
      last = xid;
    }
    const auto flat = tx.exec_params1("select progress, xmin::text::bigint, finished_via from public.assignment_flats "
                                      "where id = $1", h.places[f]);
    EXPECT_EQ(flat[0].as<std::string>(), "finished");
    EXPECT_EQ(flat[2].as<std::string>(), "checklist");
    EXPECT_GT(flat[1].as<long long>(), last) << "flat " << f;
    last = flat[1].as<long long>();
  }
}

TEST(HkOutboxLive, AReplayKilledAfterTheBackendTookACallLosesNothingAndAppliesNothingTwice) {
  constexpr int kFlats = 3;
  constexpr int kLines = 30;
  Housekeeper h(kFlats, kLines);
  const QList<HkWaiting> queued = h.queueEveryFlatWhileDown();
  ASSERT_EQ(queued.size(), kFlats * (kLines + 2));
  ASSERT_GT(queued.size(), kHkWritesPerCall);

  // The kill comes the moment a call's writes left the list in memory, after the backend took them:
  // the disk still lists them, as it did when the call went. The wipe stands for the rest of the
  // kill: nothing more is sent.
  QTemporaryDir after;
  ASSERT_TRUE(QDir().mkpath(after.path() + "/prefs"));
  ASSERT_TRUE(QDir().mkpath(after.path() + "/staged"));
  const QString journals = HkOutboxStore::folderOf(h.prefs);
  qsizetype listed = queued.size();
  qsizetype listedAtCall = -1;
  qsizetype sentBefore = -1;
  qsizetype inCall = 0;
  bool sending = false;
  pobi::Subscription watch = h.c->listen(hkOutboxProvider, [&] {
    const qsizetype now = h.store().waiting(h.owner).size();
    const bool sendingNow = !h.c->read(hkOutboxProvider).sending.isEmpty();
    if (sentBefore < 0 && sendingNow && !sending && h.store().waitOnDisk(h.owner)) {
      for (const QString& name : QDir(after.path() + "/staged").entryList(QDir::Files))
        QFile::remove(after.path() + "/staged/" + name);
      for (const QString& name : QDir(journals).entryList(QDir::Files))
        QFile::copy(journals + "/" + name, after.path() + "/staged/" + name);
      listedAtCall = now;
    }
    sending = sendingNow;
    if (sentBefore < 0 && listedAtCall >= 0 && listed - now > 1 &&
        QDir().rename(after.path() + "/staged", HkOutboxStore::folderOf(h.prefs).replace(h.dir.path(), after.path()))) {
      sentBefore = queued.size() - listedAtCall;
      inCall = listedAtCall - now;
      HkOutboxStore::forgetAll(h.prefs);
    }
    listed = now;
  });
  h.gateway.start();
  h.replay();
  ASSERT_GE(sentBefore, 0);
  watch.close();
  int linesSent = 0;
  for (const HkWaiting& e : queued.mid(0, sentBefore + inCall)) linesSent += e.kind == HkKind::item ? 1 : 0;
  ASSERT_GE(sentBefore + inCall, kLines + 3);
  // Flat 0 went whole, flat 1 only started.
  const auto flat = [&](int f) {
    return superuserValue("select concat_ws(' ', progress, started_at, finished_at) from public.assignment_flats "
                          "where id = $1", {h.places[f]});
  };
  const std::string firstFlat = flat(0);
  const std::string secondStart =
      superuserValue("select started_at::text from public.assignment_flats where id = $1", {h.places[1]});
  EXPECT_EQ(firstFlat.substr(0, 9), "finished ");
  EXPECT_EQ(flat(1).substr(0, 12), "in_progress ");
  EXPECT_EQ(superuserValue("select count(*)::text from public.assignment_checklist_items i join public.assignment_flats f "
                           "on f.id = i.assignment_flat_id where f.org_id = $1 and i.status = 'done'", {h.org.id}),
            std::to_string(linesSent));

  // Started again from what was on disk: that call's writes go again and change nothing.
  pobi::Prefs restarted(after.path() + "/prefs");
  ASSERT_EQ(HkOutboxStore(restarted).waiting(h.owner), queued.mid(sentBefore));
  const std::unique_ptr<pobi::ProviderContainer> again = h.deviceOn(restarted);
  pobi::Subscription keepAgain = again->listen(hkOutboxProvider, [] {});
  pobitest::run(again->notifier(hkOutboxProvider).flush(), 120'000);
  // Both devices let their sent writes go once the checklists read again.
  EXPECT_TRUE(pobitest::waitUntil([&] {
    return h.c->read(hkOutboxProvider).waiting.isEmpty() && again->read(hkOutboxProvider).waiting.isEmpty();
  }, 30'000));
  EXPECT_TRUE(HkOutboxStore(restarted).waiting(h.owner).isEmpty());
  EXPECT_TRUE(HkOutboxStore(restarted).notSaved(h.owner).isEmpty());
  EXPECT_EQ(flat(0), firstFlat);
  EXPECT_EQ(superuserValue("select started_at::text from public.assignment_flats where id = $1", {h.places[1]}),
            secondStart);
  for (int f = 0; f < kFlats; ++f) EXPECT_EQ(flat(f).substr(0, 9), "finished ") << "flat " << f;
  for (const HkWaiting& e : queued) {
    if (e.kind != HkKind::item) continue;
    EXPECT_EQ(superuserValue("select concat_ws(' ', status, ticked_by, ticked_at = $2::timestamptz) "
                             "from public.assignment_checklist_items where id = $1",
                             {e.item->toStdString(), e.at.toString().toStdString()}),
              "done " + h.hana.id + " t");
  }
}

TEST(HkOutboxLive, ARefusalOfEachKindLandsInTheNotSavedListWithItsReason) {
  Housekeeper h(8, 2);
  // Flat 6 runs already; flat 3 is finished; flat 4 lost its first line.
  asSuperuser("update public.assignment_flats set progress = 'in_progress', started_at = now() where id = $1", {h.places[6]});
  asSuperuser("update public.assignment_flats set progress = 'finished', started_at = now(), finished_at = now() "
              "where id = $1", {h.places[3]});
  asSuperuser("delete from public.assignment_checklist_items where id = $1", {h.lines[4][0]});
  h.gateway.stop();
  h.progress(1, kStartChange);                                // another flat runs: one at a time
  h.progress(2, markCleaned(Progress::inProgress));           // open lines
  h.tick(3, 0);                                               // already finished
  h.tick(4, 0);                                               // the line is gone
  HkWaiting old;
  old.id = "11111111-1111-4111-8111-111111111111";
  old.kind = HkKind::item;
  old.flat = q(h.places[5]);
  old.place = "Flat 5";
  old.item = q(h.lines[5][0]);
  old.status = "done";
  old.at = pobi::Instant::now().addSecs(-4 * 24 * 3600);      // waited too long
  h.store().add(h.owner, old);
  HkWaiting lost;
  lost.id = "22222222-2222-4222-8222-222222222222";
  lost.kind = HkKind::photo;
  lost.flat = q(h.places[5]);
  lost.place = "Flat 5";
  lost.at = pobi::Instant::now();                             // its file is gone
  h.store().add(h.owner, lost);
  // A proof of a line of another flat still lands, on its own flat.
  const PickedPhoto picked{.name = "sink.jpg", .bytes = "not really a jpeg", .mimeType = QString("image/jpeg")};
  ASSERT_EQ(pobitest::run(h.outbox().addPhoto(q(h.places[5]), q(h.lines[0][0]), picked, "Flat 5")), HkAdd::kept);

  h.gateway.start();
  h.replay();
  // Off the clock now: a start and a tick queued afterwards.
  asSuperuser("update public.shifts set status = 'completed', clock_out_at = now() - interval '1 hour' where worker_id = $1",
              {h.hana.id});
  h.gateway.stop();
  h.progress(7, kStartChange);
  h.tick(7, 0);
  h.gateway.start();
  h.replay();

  EXPECT_TRUE(h.store().waiting(h.owner).isEmpty());
  const std::map<HkWhy, QString> expected{
      {HkWhy::oneAtATime, "Flat 1"}, {HkWhy::checklist, "Flat 2"}, {HkWhy::finished, "Flat 3"},
      {HkWhy::gone, "Flat 4"},       {HkWhy::tooOld, "Flat 5"},    {HkWhy::fileLost, "Flat 5"},
      {HkWhy::noShift, "Flat 7"},    {HkWhy::said, "Flat 7"}};
  EXPECT_EQ(h.refusedByReason(), expected);
  EXPECT_EQ(superuserValue("select count(*)::text || ' ' || coalesce(max(checklist_item_id::text), 'no line') "
                           "from public.assignment_flat_media where assignment_flat_id = $1", {h.places[5]}),
            "1 no line");
}

TEST(HkOutboxLive, ARefusedWriteInTheMiddleOfACallIsKeptForTheMemberAndTheOthersLand) {
  Housekeeper h(2, 6);
  asSuperuser("update public.assignment_flats set progress = 'finished', started_at = now(), finished_at = now() "
              "where id = $1", {h.places[1]});
  h.gateway.stop();
  for (int l = 0; l < 3; ++l) ASSERT_EQ(h.tick(0, l), HkWrote::kept);
  ASSERT_EQ(h.tick(1, 0), HkWrote::kept);
  for (int l = 3; l < 6; ++l) ASSERT_EQ(h.tick(0, l), HkWrote::kept);
  ASSERT_EQ(h.store().waiting(h.owner).size(), 7);
  h.gateway.start();
  h.replay();

  EXPECT_TRUE(h.store().waiting(h.owner).isEmpty());
  const QList<HkNotSaved> refused = h.store().notSaved(h.owner);
  ASSERT_EQ(refused.size(), 1);
  EXPECT_EQ(refused[0].why, HkWhy::finished);
  EXPECT_EQ(refused[0].place, "Flat 1");
  EXPECT_EQ(refused[0].label, "Line 0");
  for (int l = 0; l < 6; ++l)
    EXPECT_EQ(superuserValue("select concat_ws(' ', status, ticked_by) from public.assignment_checklist_items "
                             "where id = $1", {h.lines[0][l]}),
              "done " + h.hana.id)
        << "line " << l;
  EXPECT_EQ(superuserValue("select status from public.assignment_checklist_items where id = $1", {h.lines[1][0]}),
            "pending");
  // The refusal stays for the member after a restart.
  ASSERT_TRUE(h.store().waitOnDisk(h.owner));
  pobi::Prefs reread(h.dir.path() + "/prefs");
  EXPECT_EQ(HkOutboxStore(reread).notSaved(h.owner), refused);
}

// A replay the database cuts off by its statement timeout (its writes wait on a line another
// transaction holds) is a failure to try later: every write stays queued and none is refused, and
// they land once the line is free.
TEST(HkOutboxLive, WritesOfAReplayCutOffByTheStatementTimeoutStayQueuedAndLandLater) {
  Housekeeper h(1, 3, {{"POBI_STATEMENT_TIMEOUT_MS", "1500"}});
  h.gateway.stop();
  for (int l = 0; l < 3; ++l) ASSERT_EQ(h.tick(0, l), HkWrote::kept);
  const QList<HkWaiting> queued = h.store().waiting(h.owner);
  ASSERT_EQ(queued.size(), 3);
  auto db = pobitest::superuser();
  auto lock = std::make_unique<pqxx::work>(*db);
  lock->exec_params("select 1 from public.assignment_checklist_items where id = $1 for update", h.lines[0][0]);
  h.gateway.start();
  pobitest::run(h.outbox().flush(), 120'000);
  EXPECT_EQ(h.store().waiting(h.owner), queued);
  EXPECT_TRUE(h.store().notSaved(h.owner).isEmpty());
  EXPECT_EQ(superuserValue("select count(*)::text from public.assignment_checklist_items i join public.assignment_flats f "
                           "on f.id = i.assignment_flat_id where f.org_id = $1 and i.status = 'done'", {h.org.id}),
            "0");

  lock->abort();
  h.replay();
  EXPECT_TRUE(h.store().waiting(h.owner).isEmpty());
  EXPECT_TRUE(h.store().notSaved(h.owner).isEmpty());
  for (int l = 0; l < 3; ++l)
    EXPECT_EQ(superuserValue("select concat_ws(' ', status, ticked_by) from public.assignment_checklist_items "
                             "where id = $1", {h.lines[0][l]}),
              "done " + h.hana.id)
        << "line " << l;
}

TEST(HkOutboxLive, AWriteReplayedAfterItsAnswerWasLostIsNotAppliedTwice) {
  Housekeeper h(2, 1);
  h.gateway.stop();
  h.progress(0, kStartChange);
  const PickedPhoto picked{.name = "bath.jpg", .bytes = "bytes of a photo", .mimeType = QString("image/jpeg")};
  ASSERT_EQ(pobitest::run(h.outbox().addPhoto(q(h.places[0]), q(h.lines[0][0]), picked, "Flat 0")), HkAdd::kept);
  const QList<HkWaiting> queued = h.store().waiting(h.owner);
  ASSERT_EQ(queued.size(), 2);
  h.gateway.start();

  // Both reached the backend once already; only their answers were lost.
  const HousekeepingRepository repo(h.client.get(), std::nullopt);
  ASSERT_EQ(pobitest::run(repo.flatProgressLate(q(h.places[0]), 120, std::nullopt, "in_progress", 120)), LateProgress::done);
  const std::string startedAt = superuserValue("select started_at::text from public.assignment_flats where id = $1",
                                               {h.places[0]});
  QueuedProof first{.assignmentFlatId = q(h.places[0]),
                    .bytes = picked.bytes,
                    .lineId = q(h.lines[0][0]),
                    .fileName = picked.name,
                    .proofId = queued[1].id,
                    .mimeType = "image/jpeg",
                    .orgId = h.owner.orgId,
                    .source = "upload"};
  pobitest::run(repo.addFlatProofQueued(first));

  h.replay();
  EXPECT_TRUE(h.store().waiting(h.owner).isEmpty());
  EXPECT_TRUE(h.store().notSaved(h.owner).isEmpty());
  EXPECT_EQ(superuserValue("select started_at::text from public.assignment_flats where id = $1", {h.places[0]}), startedAt);
  EXPECT_EQ(superuserValue("select count(*)::text from public.assignment_flat_media where assignment_flat_id = $1",
                           {h.places[0]}),
            "1");
  // One stored object under the proof's own path.
  EXPECT_EQ(superuserValue("select count(*)::text from storage.objects where name like $1",
                           {h.owner.orgId.toStdString() + "/" + h.places[0] + "/" + queued[1].id.toStdString() + "-%"}),
            "1");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
