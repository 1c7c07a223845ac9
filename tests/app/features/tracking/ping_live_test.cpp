// Pings against the local backend: pings taken while the gateway is down survive a restart of the
// app and land once, in order, when it is back, also when the app died before it heard that they
// had landed; and a colleague reads none of them while the office reads them all.
#include "app/core/domain/tracking/data/ping_repository.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::PingRepository;
using pobitest::superuserValue;

std::unique_ptr<pobi::BackendClient> signedIn(const QString& url, const pobitest::TestMember& m) {
  auto client = std::make_unique<pobi::BackendClient>(
      url, QString::fromStdString(pobitest::backendEnv().anonKey), nullptr,
      pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
  pobitest::run(client->initialize());
  pobitest::run(client->auth().signInWithPassword(
      {.email = QString::fromStdString(m.email), .password = QString::fromStdString(m.password)}));
  return client;
}

// A member's device: its store folder outlives the app on it, which a test can restart.
struct Device {
  QString folder;
  pobi::BackendClient* client;
  QString me;
  std::unique_ptr<pobi::Prefs> prefs;
  std::unique_ptr<PingRepository> repo;

  Device(QString f, pobi::BackendClient* c, const std::string& member)
      : folder(std::move(f)), client(c), me(QString::fromStdString(member)) {
    restart();
  }
  void restart() {
    repo.reset();
    prefs = std::make_unique<pobi::Prefs>(folder);
    repo = std::make_unique<PingRepository>(client, *prefs, [m = me] { return std::optional<QString>(m); });
  }
  bool record(const QString& orgId, const QString& shiftId, double lat) {
    return pobitest::run(repo->record(orgId, shiftId, me, lat, -0.12, 8));
  }
};

void copyFolder(const QString& from, const QString& to) {
  QDir(to).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(to));
  for (const QString& name : QDir(from).entryList(QDir::Files)) ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name));
}

TEST(PingsLive, PingsTakenOfflineSurviveARestartAndLandOnceInOrder) {
  const auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& colleague = org.byRole("worker", 1);
  const QString orgId = QString::fromStdString(org.id);
  auto clockedIn = worker.client().post("shifts", nlohmann::json::object(), {{"Prefer", "return=representation"}});
  ASSERT_EQ(clockedIn.status, 201) << clockedIn.body;
  const QString shift = QString::fromStdString(clockedIn.json()[0]["id"].get<std::string>());

  pobitest::GatewayProcess gateway;
  gateway.start();
  auto client = signedIn(gateway.url(), worker);
  QTemporaryDir store;
  Device device(store.path(), client.get(), worker.id);

  gateway.stop();
  for (double lat : {51.1, 51.2, 51.3}) EXPECT_FALSE(device.record(orgId, shift, lat));
  ASSERT_TRUE(pobitest::run(device.repo->onDisk()));
  device.restart();
  ASSERT_EQ(device.repo->queued().size(), 3) << "the queue is read back after a restart";
  // What the disk holds when the flush goes out: the app may die before it hears the answer.
  QTemporaryDir beforeFlush;
  copyFolder(PingRepository::folderOf(*device.prefs), beforeFlush.path());

  gateway.start();
  EXPECT_TRUE(device.record(orgId, shift, 51.4));
  EXPECT_TRUE(device.repo->queued().isEmpty());
  const std::string order = "select string_agg(lat::text, ' ' order by id) from public.location_pings where shift_id = $1";
  EXPECT_EQ(superuserValue(order, {shift.toStdString()}), "51.1 51.2 51.3 51.4");
  EXPECT_EQ(superuserValue("select bool_and(created_at > recorded_at) from public.location_pings where shift_id = $1",
                           {shift.toStdString()}),
            "t")
      << "each keeps the time it was taken";

  // The app died after the flush landed but before the queue heard it: the same rows go again and
  // the backend takes them once.
  device.repo.reset();
  copyFolder(beforeFlush.path(), PingRepository::folderOf(*device.prefs));
  device.restart();
  ASSERT_EQ(device.repo->queued().size(), 3);
  EXPECT_TRUE(device.record(orgId, shift, 51.5));
  EXPECT_EQ(superuserValue(order, {shift.toStdString()}), "51.1 51.2 51.3 51.4 51.5");

  // A colleague reads none of the route and sees only themselves; the office reads it all.
  auto colleagueClient = signedIn(gateway.url(), colleague);
  QTemporaryDir colleagueStore;
  Device colleagues(colleagueStore.path(), colleagueClient.get(), colleague.id);
  EXPECT_TRUE(pobitest::run(colleagues.repo->forShifts({shift})).isEmpty());
  const QStringList both{QString::fromStdString(worker.id), QString::fromStdString(colleague.id)};
  EXPECT_EQ(pobitest::run(colleagues.repo->visiblePeople(both)), QSet<QString>{QString::fromStdString(colleague.id)});
  auto officeClient = signedIn(gateway.url(), org.admin());
  QTemporaryDir officeStore;
  Device office(officeStore.path(), officeClient.get(), org.admin().id);
  const auto read = pobitest::run(office.repo->forShifts({shift}));
  ASSERT_EQ(read.value(shift).size(), 5);
  EXPECT_EQ(read.value(shift).first().lat(), 51.1);
  EXPECT_EQ(pobitest::run(office.repo->visiblePeople(both)), QSet<QString>(both.begin(), both.end()));
  const pobi::Instant lastArrival = read.value(shift).last().createdAt();
  EXPECT_TRUE(pobitest::run(office.repo->forShifts({shift}, lastArrival)).isEmpty()) << "nothing arrived since";
  EXPECT_EQ(pobitest::run(office.repo->olderThan(pobi::Instant::now().addSecs(60))).size(), 5);
}

}  // namespace
