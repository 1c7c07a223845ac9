// The clock against the local backend: punches queued while the gateway is down land as one shift
// once it is back, a kill before the queue heard the answers applies nothing twice, a punch the disk
// refused is not answered kept, a clock-in that landed without an answer is recognised, an expired
// sign-in keeps a punch for after the refresh, and another organisation sees none of it.
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "platform/backend/errors.h"
#include "platform/prefs/journal.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using app::PendingPunch;
using app::PunchKind;
using pobi::Instant;

using pobitest::superuserValue;

// Takes the address so that a test can use the shared backend or a gateway of its own. Without a
// store the client gets a fresh one in memory, so two clients never share a session. Automatic
// refresh is off, so a token changes only when a test asks for it.
std::unique_ptr<pobi::BackendClient> clientFor(const QString& url, std::shared_ptr<pobi::SessionStore> store = {}) {
  return std::make_unique<pobi::BackendClient>(
      url, QString::fromStdString(pobitest::backendEnv().anonKey), nullptr,
      pobi::AuthOptions{.sessionStore = store ? store : std::make_shared<pobi::MemorySessionStore>(),
                        .autoRefreshToken = false});
}

void signIn(pobi::BackendClient& client, const pobitest::TestMember& m) {
  pobitest::run(client.initialize());
  pobitest::run(client.auth().signInWithPassword(
      {.email = QString::fromStdString(m.email), .password = QString::fromStdString(m.password)}));
}

// A member's device: the store, their queue and the repository over a client.
struct Device {
  // Members are built in this order and destroyed in reverse: the folder exists before the store
  // opens it, and it is removed after the repository, the queue and the store are gone.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<app::PunchQueue> queue;
  std::unique_ptr<app::ShiftRepository> repo;

  // The repository gets a bare pointer to the client, so the client must outlive the device. The
  // owner's id is copied into the callback because the queue may ask for it after the constructor
  // has returned. The queue is shared with the repository, which lets a test look at exactly what
  // the repository queued.
  Device(pobi::BackendClient& client, const std::string& memberId) {
    const QString owner = QString::fromStdString(memberId);
    queue = std::make_shared<app::PunchQueue>(prefs, [owner] { return std::optional<QString>(owner); });
    repo = std::make_unique<app::ShiftRepository>(&client, queue);
  }
};

// A worker of a new organisation signed in on a device through a gateway of the test's own, which
// the test stops and starts.
struct OwnGateway {
  // `org` has to stay first: `worker` refers to a member found through it, and `orgId` and `me`
  // below are initialised from the two.
  pobitest::TestOrg org;
  const pobitest::TestMember& worker;
  pobitest::GatewayProcess gateway;
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<Device> device;
  QString orgId = QString::fromStdString(org.id);
  QString me = QString::fromStdString(worker.id);

  // Signing in needs the gateway up, so it is started first and is still running when the
  // constructor returns. A test that wants to be offline stops it afterwards, with the session
  // already in place.
  explicit OwnGateway(std::vector<std::string> roles = {"worker"})
      : org(pobitest::makeOrg(roles)), worker(org.byRole("worker")) {
    gateway.start();
    client = clientFor(gateway.url());
    signIn(*client, worker);
    device = std::make_unique<Device>(*client, worker.id);
  }
};

// The 60'000LL keeps the product in 64 bits, and the final factor turns milliseconds into
// microseconds: 5 minutes takes 300,000 ms off the present time. The result falls on a whole
// millisecond.
Instant minutesAgo(int minutes) {
  return Instant::fromEpochMicros((QDateTime::currentMSecsSinceEpoch() - minutes * 60'000LL) * 1000);
}

// Goes through a whole offline shift: sign in, lose the gateway, punch in and out, get the gateway
// back, sync, then read the row straight from the database.
TEST(TimeClockLive, PunchesQueuedWhileTheGatewayIsDownLandAsOneShift) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  pobitest::GatewayProcess gateway;
  gateway.start();
  auto client = clientFor(gateway.url());
  signIn(*client, worker);
  Device device(*client, worker.id);
  const QString orgId = QString::fromStdString(org.id);

  // Stopped only after the sign-in, so the device has a valid session and lacks nothing but the
  // connection.
  gateway.stop();
  const app::Shift in =
      pobitest::run(device.repo->clockIn(std::nullopt, true, orgId, QStringLiteral("Europe/London"),
                                         QString::fromStdString(worker.id)));
  // Offline, clocking in answers with a provisional id. The clock-out below is queued against that
  // id, and the sync has to turn it into the real one.
  ASSERT_TRUE(in.id().startsWith("pending-"));
  const app::Shift out = pobitest::run(device.repo->clockOut(orgId, in.id(), {.note = QStringLiteral("gate locked")}));
  EXPECT_FALSE(out.isActive());
  ASSERT_EQ(device.queue->all().size(), 2);

  gateway.start();
  pobitest::run(device.repo->syncPending(orgId));
  EXPECT_TRUE(device.queue->all().isEmpty());
  // An empty queue alone could also mean that the punches were given up, so the dropped list is
  // checked beside it.
  EXPECT_TRUE(device.queue->dropped().isEmpty());
  // Packs the count and the row into one string to compare. The three closing flags say that the
  // row carries the times shown to the worker while offline, not the time of the sync, and that
  // the backend received the clock-in no earlier than it happened. concat_ws skips nulls, so a
  // missing column shortens the string and fails the match.
  EXPECT_EQ(superuserValue("select count(*)::text || ' ' || string_agg(concat_ws(' ', status, synced_late, source, tz, "
                           "note, clock_in_at = $2::timestamptz, clock_out_at = $3::timestamptz, "
                           "clock_in_received_at >= clock_in_at), ',') from public.shifts where worker_id = $1",
                           {worker.id, in.clockInAt().toString().toStdString(),
                            out.clockOutAt()->toString().toStdString()}),
            "1 completed t app Europe/London gate locked t t t");
}

// Copies the punch journals of one device into another that has not read its queue yet.
void copyJournals(const QString& from, const QString& to) {
  // The ASSERT macros return from the function they stand in, so a failure here ends the copy but
  // not the calling test. QFile::copy refuses to overwrite, so the target must not hold files of
  // the same names.
  ASSERT_TRUE(QDir().mkpath(to));
  for (const QString& name : QDir(from).entryList(QDir::Files)) ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name));
}

// Lets one sync succeed, then replays the state of the disk from before it on new devices. The
// backend sees the same punches again and the shift's row must come out unchanged.
TEST(TimeClockLive, AKillBeforeTheQueueHeardTheBackendsAnswersAppliesNothingTwice) {
  OwnGateway w;
  const pobitest::TestMember& worker = w.worker;
  pobitest::GatewayProcess& gateway = w.gateway;
  pobi::BackendClient* client = w.client.get();
  Device& device = *w.device;
  const QString& orgId = w.orgId;
  const QString& me = w.me;
  gateway.stop();
  const app::Shift in = pobitest::run(device.repo->clockIn(std::nullopt, true, orgId, std::nullopt, me));
  pobitest::run(device.repo->clockOut(orgId, in.id(), {.note = QStringLiteral("gate locked")}));
  // What the disk holds when the sync's calls go.
  QTemporaryDir atCall;
  // Taken while the gateway is still down, so the copy lists both punches and no real id. Taken
  // after the sync, it would have nothing left to send.
  copyJournals(app::PunchQueue::folderOf(device.prefs), atCall.path());
  const QList<PendingPunch> queued = device.queue->all();
  ASSERT_EQ(queued.size(), 2);

  gateway.start();
  pobitest::run(device.repo->syncPending(orgId));
  ASSERT_TRUE(device.queue->all().isEmpty());
  // The queue remembers which real shift a provisional id became, even after the punches have left
  // it. An absent answer becomes an empty string, which the next line turns into a failure.
  const QString realId = device.queue->realIdFor(in.id()).value_or(QString());
  ASSERT_FALSE(realId.isEmpty());
  // The received times are part of the string, so a replay that merely rewrote them would be
  // noticed as well as one that added a row.
  const std::string landed = superuserValue(
      "select count(*)::text || ' ' || string_agg(concat_ws(' ', id, status, note, clock_in_at, clock_out_at, "
      "clock_in_received_at, clock_out_received_at), ',') from public.shifts where worker_id = $1",
      {worker.id});
  // Makes sure that the text used for comparison describes exactly one shift before the replays
  // are measured against it.
  ASSERT_EQ(landed.substr(0, 2), "1 ");

  // The kill came after the backend took both punches: before the queue heard of either, or after it
  // stored the clock-in's answer only. The next run sends what the disk still lists.
  for (const bool heardClockIn : {false, true}) {
    // A new device has a folder of its own, so neither round inherits anything from the first
    // device or from the other round. The journals go in before the queue is first asked for its
    // punches, and the check below proves that it read them.
    Device restarted(*client, worker.id);
    copyJournals(atCall.path(), app::PunchQueue::folderOf(restarted.prefs));
    ASSERT_EQ(restarted.queue->all(), queued);
    // In this round the clock-in is already settled: its real id is stored and its punch removed,
    // which leaves only the clock-out. That one still names the provisional id, so the sync
    // depends on the remembered pair. Waiting for the disk confirms that both changes were
    // written.
    if (heardClockIn) {
      restarted.queue->rememberRealId(in.id(), realId);
      restarted.queue->remove(queued[0]);
      ASSERT_TRUE(restarted.queue->waitOnDisk());
    }
    pobitest::run(restarted.repo->syncPending(orgId));
    EXPECT_TRUE(restarted.queue->all().isEmpty()) << heardClockIn;
    EXPECT_TRUE(restarted.queue->dropped().isEmpty()) << heardClockIn;
    // The repeated clock-in has to lead back to the shift that already exists, not to a new id.
    EXPECT_EQ(restarted.queue->realIdFor(in.id()), realId) << heardClockIn;
    EXPECT_EQ(superuserValue(
                  "select count(*)::text || ' ' || string_agg(concat_ws(' ', id, status, note, clock_in_at, "
                  "clock_out_at, clock_in_received_at, clock_out_received_at), ',') from public.shifts "
                  "where worker_id = $1",
                  {worker.id}),
              landed)
        << heardClockIn;
  }
}

// Offline, the disk is the one place a punch can be kept, so a failed write must reach the caller
// as an error and not as a provisional shift.
TEST(TimeClockLive, APunchTheDiskRefusedIsNotAnsweredKept) {
  OwnGateway w;
  Device& device = *w.device;
  const QString& me = w.me;
  const QString& orgId = w.orgId;
  w.gateway.stop();
  // This is a static switch and not a setting of this device, so it has to be turned off again
  // before the test goes on.
  pobi::Journal::failWritesForTests(true);
  bool refused = false;
  // The exception is caught and noted instead of asserted on the spot, so that the switch is reset
  // whatever the clock-in throws.
  try {
    pobitest::run(device.repo->clockIn(std::nullopt, true, orgId, std::nullopt, me));
  } catch (...) {
    refused = true;
  }
  pobi::Journal::failWritesForTests(false);
  EXPECT_TRUE(refused) << "a clock-in that is not on the disk is not answered as kept";
  // The refused punch must not linger in memory either, or the queue would show something that a
  // restart would lose.
  EXPECT_TRUE(device.queue->all().isEmpty());

  // The disk takes the next one.
  const app::Shift in = pobitest::run(device.repo->clockIn(std::nullopt, true, orgId, std::nullopt, me));
  EXPECT_TRUE(in.id().startsWith("pending-"));
  // A second store and queue over the same folder know nothing but what was written there, so
  // equality with the live queue proves that the punch is on the disk.
  pobi::Prefs reread(device.dir.path());
  EXPECT_EQ(app::PunchQueue(reread, [me] { return std::optional<QString>(me); }).all(), device.queue->all());
}

// Sets up both halves of a lost answer by hand: the punch still queued on the device, and its row
// already in the database.
TEST(TimeClockLive, AClockInThatLandedWithoutAnAnswerIsRecognised) {
  const auto org = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  auto client = clientFor(QString::fromStdString(pobitest::backendEnv().url));
  signIn(*client, worker);
  Device device(*client, worker.id);
  const QString orgId = QString::fromStdString(org.id);
  // One instant serves the queued punch, the inserted row and the provisional id. The id is
  // derived from it, so a second reading of the clock would break the link between them.
  const Instant t = minutesAgo(5);
  device.queue->add(PendingPunch::create({}, t, PunchKind::clockIn, {}, {}, orgId));
  // The same clock-in already reached the backend; only its answer was lost.
  auto landed = worker.client().post(
      "shifts", nlohmann::json::parse(QJsonDocument(app::clockInInsert(t, std::nullopt, true, orgId, std::nullopt,
                                                                       QString::fromStdString(worker.id), true))
                                          .toJson()
                                          .toStdString()),
      {{"Prefer", "return=representation"}});
  ASSERT_EQ(landed.status, 201) << landed.body;
  const std::string landedId = landed.json()[0]["id"];

  pobitest::run(device.repo->syncPending(orgId));
  EXPECT_TRUE(device.queue->all().isEmpty());
  EXPECT_TRUE(device.queue->dropped().isEmpty());
  // The sync must find the existing row and tie the provisional id to it. Dropping the repeated
  // punch would also empty the queue, but would leave the clock-out below without a shift.
  EXPECT_EQ(device.queue->realIdFor(app::provisionalShiftId(t)), QString::fromStdString(landedId));

  // A clock-out queued against the provisional id closes the row that landed.
  device.queue->add(PendingPunch::create({}, minutesAgo(1), PunchKind::clockOut, {}, {}, orgId, {}, {},
                                         app::provisionalShiftId(t)));
  pobitest::run(device.repo->syncPending(orgId));
  // One completed row with the id that landed first: the clock-out reached it through the
  // provisional id, and no second shift was opened.
  EXPECT_EQ(superuserValue("select count(*)::text || ' ' || string_agg(status || ' ' || id::text, ',') "
                           "from public.shifts where worker_id = $1",
                           {worker.id}),
            "1 completed " + landedId);
}

// Separates two kinds of failure: a sign-in that ran out, after which the punch must wait, and a
// refusal of the punch itself.
TEST(TimeClockLive, AnExpiredSignInKeepsThePunchUntilTheSessionIsRefreshed) {
  const auto org = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  const QString url = QString::fromStdString(pobitest::backendEnv().url);
  auto first = clientFor(url);
  signIn(*first, worker);
  // The device still holds a session whose access token has run out, and thinks it is fine.
  QJsonObject stored = first->auth().currentSession()->toJson();
  // The access token ran out 60 seconds ago, while the stored expiry lies an hour ahead, so the
  // client has no reason to renew it by itself. The rest of the session stays as issued, which
  // lets the later refresh succeed.
  stored.insert("access_token", QString::fromStdString(pobitest::accessTokenFor(worker.id, "authenticated", -60)));
  stored.insert("expires_at", QDateTime::currentSecsSinceEpoch() + 3600);
  auto store = std::make_shared<pobi::MemorySessionStore>();
  store->set(QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
  auto client = clientFor(url, store);
  // No password is used here: the client takes up the session that was put into its store.
  pobitest::run(client->initialize());
  Device device(*client, worker.id);
  const QString orgId = QString::fromStdString(org.id);
  device.queue->add(PendingPunch::create({}, minutesAgo(3), PunchKind::clockIn, {}, {}, orgId));

  // First proves that the backend really turns the token away. Without this check, a punch that
  // stayed queued for some other reason would look like a pass. ADD_FAILURE records the failure
  // without throwing, so the rest of the test still runs.
  try {
    pobitest::run(client->from("shifts").select("id").rows());
    ADD_FAILURE() << "an expired token was accepted";
  } catch (const pobi::PostgrestException& e) {
    // PostgREST answers a token it cannot accept with this code and status 401.
    EXPECT_EQ(e.code, "PGRST301");
    EXPECT_EQ(e.httpStatus, 401);
  }
  pobitest::run(device.repo->syncPending(orgId));
  EXPECT_EQ(device.queue->all().size(), 1) << "kept for later";
  EXPECT_TRUE(device.queue->dropped().isEmpty()) << "never taken for a refusal";

  // Automatic refresh is off, so the session is renewed here by hand; the next sync then sends the
  // same punch, and it lands once.
  pobitest::run(client->auth().refreshSession());
  pobitest::run(device.repo->syncPending(orgId));
  EXPECT_TRUE(device.queue->all().isEmpty());
  EXPECT_EQ(superuserValue("select count(*) from public.shifts where worker_id = $1", {worker.id}), "1");
}

TEST(TimeClockLive, AnotherOrganisationSeesNoneOfTheShifts) {
  const auto a = pobitest::makeOrg({"admin", "worker"});
  const auto b = pobitest::makeOrg({"admin", "worker"});
  const QString url = QString::fromStdString(pobitest::backendEnv().url);
  auto worker = clientFor(url);
  signIn(*worker, a.byRole("worker"));
  Device device(*worker, a.byRole("worker").id);
  const app::Shift shift = pobitest::run(device.repo->clockIn(std::nullopt, true, QString::fromStdString(a.id),
                                                              std::nullopt,
                                                              QString::fromStdString(a.byRole("worker").id)));
  // The backend is reachable this time, so the answer carries a real id and the row exists before
  // anyone looks for it.
  EXPECT_FALSE(shift.id().startsWith("pending-"));
  // The day is taken in the same zone that the queries below use, so a shift started just now
  // falls inside it even around midnight.
  const QDate today = app::orgDateNow("Europe/London");

  auto adminA = clientFor(url);
  signIn(*adminA, a.admin());
  Device officeA(*adminA, a.admin().id);
  // The organisation's own admin finds the shift with this date and zone. That makes the empty
  // answers below a matter of who asks and not of a wrong day.
  EXPECT_EQ(pobitest::run(officeA.repo->orgShiftsForDate(today, "Europe/London")).size(), 1);

  // An admin and a plain worker of the other organisation are both tried, since a wider role must
  // not reach across organisations either.
  for (const auto* outsider : {&b.admin(), &b.byRole("worker")}) {
    auto other = clientFor(url);
    signIn(*other, *outsider);
    Device device(*other, outsider->id);
    EXPECT_TRUE(pobitest::run(device.repo->orgShiftsForDate(today, "Europe/London")).isEmpty());
    // Asks for the first organisation's worker by id, so knowing the id must not be enough to see
    // the running shift.
    EXPECT_EQ(pobitest::run(device.repo->currentActive(QString::fromStdString(a.byRole("worker").id))), std::nullopt);
    const QJsonArray people = pobitest::run(other->from("org_people").select("id,org_id").rows());
    // The outsider still sees the two members of their own organisation. The empty lists above
    // therefore do not come from a session that can read nothing, and the loop below has rows to
    // check.
    EXPECT_EQ(people.size(), 2);
    for (const QJsonValue& p : people) EXPECT_EQ(p.toObject().value("org_id").toString().toStdString(), b.id);
  }
}

// The backend's refusal code of a call, or "ok".
template <typename T>
std::string codeOf(QCoro::Task<T> task) {
  // The call's result is thrown away, as only its outcome matters. A backend error without a code
  // gives "?", which no expectation here matches, and an exception of another type passes through
  // and fails the test.
  try {
    pobitest::run(std::move(task));
    return "ok";
  } catch (const pobi::PostgrestException& e) {
    return e.code.value_or(QStringLiteral("?")).toStdString();
  }
}

// A manager and a worker of one organisation, each with a client of their own. The repositories
// are declared after the clients whose pointers they hold, so they are destroyed first. They get
// no punch queue, since these tests change shifts directly and online.
struct Office {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  const pobitest::TestMember& worker = org.byRole("worker");
  QString workerId = QString::fromStdString(worker.id);
  std::unique_ptr<pobi::BackendClient> managerClient = clientFor(QString::fromStdString(pobitest::backendEnv().url));
  std::unique_ptr<pobi::BackendClient> workerClient = clientFor(QString::fromStdString(pobitest::backendEnv().url));
  std::unique_ptr<app::ShiftRepository> manager;
  std::unique_ptr<app::ShiftRepository> own;
  // Noon yesterday keeps the shifts in the past, and even the longest offset used here, 8 hours,
  // ends at 20:00 UTC on the same day.
  Instant yesterdayNoon = Instant::fromDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0), QTimeZone::utc()));

  Office() {
    signIn(*managerClient, org.byRole("manager"));
    signIn(*workerClient, worker);
    manager = std::make_unique<app::ShiftRepository>(managerClient.get(), nullptr);
    own = std::make_unique<app::ShiftRepository>(workerClient.get(), nullptr);
  }
  // Takes fractions too: 0.5 becomes 1800 seconds, so 12:30.
  Instant plusHours(double h) const { return yesterdayNoon.addSecs(qint64(h * 3600)); }
  // Writes each change as action:fields:reason:by, oldest first, where a missing reason shows as
  // "-" and the last part tells whether the manager made it. string_agg over no rows is null,
  // hence the outer coalesce to an empty text.
  std::string audit(const QString& shiftId) const {
    return superuserValue("select coalesce(string_agg(action || ':' || array_to_string(fields, '+') || ':' || "
                          "coalesce(reason, '-') || ':' || (changed_by = $2::uuid)::text, ' ' order by changed_at), '') "
                          "from public.shift_audit where shift_id = $1::uuid",
                          {shiftId.toStdString(), org.byRole("manager").id});
  }
};

TEST(TimeClockLive, TheOfficeAddsEditsAndRemovesShiftsAndEachChangeStaysInTheHistory) {
  Office o;
  // The note is sent with spaces around it and must be stored trimmed.
  const app::Shift added = pobitest::run(o.manager->addShift(o.plusHours(0), o.plusHours(4), QStringLiteral(" forgot "),
                                                             QStringLiteral("Phone was flat"),
                                                             QStringLiteral("Europe/Paris"), o.workerId));
  // Sets a shift added by the office apart from one punched by the worker, whose source is "app".
  EXPECT_EQ(added.source(), "manual");
  EXPECT_EQ(added.note(), QStringLiteral("forgot"));
  EXPECT_EQ(added.tz(), QStringLiteral("Europe/Paris"));
  EXPECT_FALSE(added.isActive());
  const app::Shift edited = pobitest::run(
      o.manager->editShift(o.plusHours(0.5), o.plusHours(4), added.id(), std::nullopt, std::nullopt, o.workerId));
  EXPECT_EQ(edited.clockInAt(), o.plusHours(0.5));
  // An edit states the whole shift and not just the differences: passing no note clears the one
  // that was there.
  EXPECT_EQ(edited.note(), std::nullopt);
  // Clearing the clock-out makes it run again, and one running shift is all a worker has.
  const app::Shift reopened = pobitest::run(
      o.manager->editShift(o.plusHours(0.5), std::nullopt, added.id(), std::nullopt, QStringLiteral("still there"), o.workerId));
  EXPECT_TRUE(reopened.isActive());
  // 23505 is PostgreSQL's code for a unique violation. The new shift has no clock-out either, so
  // it collides with the one just reopened.
  EXPECT_EQ(codeOf(o.manager->addShift(o.plusHours(6), std::nullopt, std::nullopt, std::nullopt, std::nullopt, o.workerId)),
            "23505");
  // The worker sees the office's shift as their own running one.
  EXPECT_EQ(pobitest::run(o.own->currentActive(o.workerId))->id(), added.id());
  pobitest::run(o.manager->removeShift(added.id(), QStringLiteral("Duplicate")));
  // The row itself is gone, so the history read next has to stand without it.
  EXPECT_EQ(superuserValue("select count(*) from public.shifts where worker_id = $1", {o.worker.id}), "0");
  // An update lists only the columns whose value changed: moving the start and losing the note
  // gives clock_in_at+note. The delete names neither clock_out_at nor note, because both were
  // empty by then.
  EXPECT_EQ(o.audit(added.id()),
            "insert:clock_in_at+clock_out_at+note+status+tz+worker_id:Phone was flat:true "
            "update:clock_in_at+note:-:true "
            "update:clock_out_at+status:still there:true "
            "delete:clock_in_at+status+tz+worker_id:Duplicate:true");
  // The worker reads the history of their own shift.
  const QJsonArray seen = pobitest::run(o.workerClient->from("shift_audit").select("id").eq("shift_id", added.id()).rows());
  // The insert, two updates and the delete, still readable by the worker after the shift was
  // removed.
  EXPECT_EQ(seen.size(), 4);
}

// Tries adding, editing and removing with the worker's own session on their own shift. 42501 is
// PostgreSQL's code for insufficient privilege.
TEST(TimeClockLive, AWorkerCannotChangeHoursByHand) {
  Office o;
  const app::Shift added =
      pobitest::run(o.manager->addShift(o.plusHours(0), o.plusHours(2), std::nullopt, std::nullopt, std::nullopt, o.workerId));
  EXPECT_EQ(codeOf(o.own->addShift(o.plusHours(3), o.plusHours(4), std::nullopt, std::nullopt, std::nullopt, o.workerId)),
            "42501");
  EXPECT_EQ(codeOf(o.own->editShift(o.plusHours(0), o.plusHours(8), added.id(), std::nullopt, std::nullopt, o.workerId)),
            "42501");
  EXPECT_EQ(codeOf(o.own->removeShift(added.id(), std::nullopt)), "42501");
  // Two hours are 7200 seconds: the refused edit to eight hours changed nothing.
  EXPECT_EQ(superuserValue("select extract(epoch from clock_out_at - clock_in_at)::int::text from public.shifts "
                           "where id = $1::uuid", {added.id().toStdString()}),
            "7200");
  // Read as the worker, who can see the history of their shifts, so a trace of the refused
  // attempts would raise the count above one.
  const QJsonArray written = pobitest::run(o.workerClient->from("shift_audit").select("id").rows());
  EXPECT_EQ(written.size(), 1) << "only the office's insert";
}

// The shift is added before the period exists, so there is something to edit and remove once the
// day is locked.
TEST(TimeClockLive, ALockedPayPeriodRefusesTheOfficesChanges) {
  Office o;
  const app::Shift added =
      pobitest::run(o.manager->addShift(o.plusHours(0), o.plusHours(2), std::nullopt, std::nullopt, std::nullopt, o.workerId));
  // The same day that the shifts are built on. The period runs from three days earlier up to and
  // including it, so its last day must count as locked.
  const std::string day = QDate::currentDate().addDays(-1).toString(Qt::ISODate).toStdString();
  pobitest::asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date) "
                        "values ($1::uuid, $2::uuid, $3::date - 3, $3::date)",
                        {o.org.id, o.worker.id, day});
  // PL001 is the backend's own code for a locked period. Adding, editing and removing are each
  // tried, since each has to be refused separately.
  EXPECT_EQ(codeOf(o.manager->addShift(o.plusHours(3), o.plusHours(4), std::nullopt, std::nullopt, std::nullopt, o.workerId)),
            "PL001");
  EXPECT_EQ(codeOf(o.manager->editShift(o.plusHours(0), o.plusHours(3), added.id(), std::nullopt, std::nullopt, o.workerId)),
            "PL001");
  EXPECT_EQ(codeOf(o.manager->removeShift(added.id(), std::nullopt)), "PL001");
  // Still the single insert entry. It lacks note and tz because the shift was added without them.
  EXPECT_EQ(o.audit(added.id()), "insert:clock_in_at+clock_out_at+status+worker_id:-:true") << "refusals leave no trace";
  // Once unlocked, the day takes changes again.
  pobitest::asSuperuser("update public.pay_periods set status = 'unlocked' where worker_id = $1::uuid", {o.worker.id});
  // The same removal that was refused above now passes with nothing but the period's status
  // changed, so the lock alone was the reason.
  EXPECT_EQ(codeOf(o.manager->removeShift(added.id(), std::nullopt)), "ok");
}

}  // namespace
