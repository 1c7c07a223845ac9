// The ping queue on the device: what waits when the backend does not take a ping, what goes at the
// next recording, rows the backend refuses, the bound, other workers' rows, rows of an older version,
// and a restart.
#include "app/core/domain/tracking/data/ping_repository.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::PingRepository;
using timeclocktest::offline;

// These tests drive one repository over a fake transport whose handler plays the backend, and
// check both what was sent and what still waits in the queue. A recording first sends the owner's
// waiting rows in a single insert, then the new ping; if the backend cannot be reached, the new
// ping joins the end of the queue. A request body may be an array or a lone object, so this helper
// gives both the same shape before rows are counted or read.
QJsonArray sentRows(const pobi::HttpRequest& r) {
  const QJsonDocument doc = QJsonDocument::fromJson(r.body);
  return doc.isArray() ? doc.array() : QJsonArray{doc.object()};
}

// Members are initialised in the order they are declared, and makeRepo() reads client, prefs and
// owner, so repo has to stay last. That also means it is destroyed before the objects it was built
// on.
struct PingQueueFixture : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<pobi::Prefs> prefs = std::make_unique<pobi::Prefs>(dir.path());
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(transport, QStringLiteral("w1"));
  std::optional<QString> owner = QStringLiteral("w1");
  std::unique_ptr<PingRepository> repo = makeRepo();

  std::unique_ptr<PingRepository> makeRepo() {
    // The lambda reads the fixture's owner when it is called, so a test can switch or sign out the
    // member without building a new repository.
    return std::make_unique<PingRepository>(client.get(), *prefs, [this] { return owner; });
  }
  // True means that this ping landed. Rows dropped from the queue on the way do not turn it into
  // false.
  bool record(double lat, const char* worker = "w1") {
    return pobitest::run(repo->record(QStringLiteral("o1"), QStringLiteral("s1"), QString::fromLatin1(worker), lat,
                                      -0.1, 12.5));
  }
  // Tests give each ping its own latitude, so the list shows which rows wait and in what order.
  QList<double> queuedLats() const {
    QList<double> out;
    for (const QJsonObject& r : repo->queued()) out << r.value("lat").toDouble();
    return out;
  }
  void goOffline() { transport->handler = offline; }
  // With no handler set, the fake transport gives its default answer, which the tests count on as
  // an accepted insert.
  void goOnline() { transport->handler = {}; }
};

TEST_F(PingQueueFixture, PingsTakenOfflineGoOnceInOrderAtTheNextRecording) {
  goOffline();
  EXPECT_FALSE(record(1));
  EXPECT_FALSE(record(2));
  EXPECT_EQ(queuedLats(), (QList<double>{1, 2}));
  const QJsonObject first = repo->queued().first();
  // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
  // row was filled in.
  EXPECT_EQ(first.keys(), (QStringList{"accuracy_m", "client_id", "lat", "lng", "org_id", "recorded_at", "shift_id",
                                       "source", "worker_id"}));
  EXPECT_EQ(first.value("source").toString(), "pobi");
  EXPECT_TRUE(pobi::Instant::parse(first.value("recorded_at").toString()).has_value());

  goOnline();
  // Forgets the failed offline attempts, so the count below covers one recording only.
  transport->requests.clear();
  EXPECT_TRUE(record(3));
  ASSERT_EQ(transport->requests.size(), 2u) << "the queue in one insert, then the new row";
  const QJsonArray flushed = sentRows(transport->requests.at(0));
  ASSERT_EQ(flushed.size(), 2);
  EXPECT_EQ(flushed.at(0).toObject().value("lat").toDouble(), 1);
  EXPECT_EQ(sentRows(transport->requests.at(1)).at(0).toObject().value("lat").toDouble(), 3);
  EXPECT_TRUE(repo->queued().isEmpty());
  transport->requests.clear();
  EXPECT_TRUE(record(4));
  EXPECT_EQ(transport->requests.size(), 1u) << "nothing left to resend";
}

TEST_F(PingQueueFixture, AFailingFlushQueuesTheNewPingBehindWithoutTryingIt) {
  goOffline();
  record(1);
  transport->requests.clear();
  transport->handler = [](const pobi::HttpRequest&) {
    return timeclocktest::restError(503, "PGRST001", "Could not connect with the database");
  };
  EXPECT_FALSE(record(2));
  // The single request is the flush of row 1. Sending row 2 after that failure could let it land
  // ahead of row 1.
  EXPECT_EQ(transport->requests.size(), 1u);
  EXPECT_EQ(queuedLats(), (QList<double>{1, 2}));
}

// The backend's answer to an insert of these rows: a refusal when one of them is `refused`, a
// failure of the server when one is `unreachable`.
pobitest::FakeTransport::Handler backendRefusing(QList<double> refused, const QString& code = "LP002",
                                                 int status = 400, QList<double> unreachable = {},
                                                 QList<double>* landed = nullptr) {
  // The lists are captured by value because the handler outlives this call. `landed` is copied
  // only as a pointer, so the caller's list must exist for as long as requests can reach the
  // handler.
  return [=](const pobi::HttpRequest& r) {
    const QJsonArray rows = sentRows(r);
    // The first matching row decides the answer: with 3 refused and 7 unreachable, an insert of 1
    // to 8 is refused, while one of 5 to 8 gets the 503.
    for (const QJsonValue& row : rows) {
      const double lat = row.toObject().value("lat").toDouble();
      if (unreachable.contains(lat)) return timeclocktest::restError(503, "PGRST001", "Could not connect");
      if (refused.contains(lat))
        return timeclocktest::restError(status, code.toLatin1().constData(), "This position was refused.");
    }
    // Reached only when no row was turned down, so an insert lands whole or not at all, as in a
    // database statement.
    if (landed)
      for (const QJsonValue& row : rows) landed->append(row.toObject().value("lat").toDouble());
    return pobitest::jsonResponse(201, "");
  };
}

TEST_F(PingQueueFixture, ARowTheBackendRefusesIsDroppedAndTheRestLandsInOrder) {
  struct Case {
    const char* name;
    QString code;
    int status;
    bool dropped;
  };
  // The code alone does not settle a row's fate: 42501 drops the row with status 403 but keeps the
  // whole queue with 401.
  const Case cases[] = {
      {"a time far ahead", "LP001", 400, true},
      {"outside the shift's hours", "LP002", 400, true},
      {"a shift that is gone", "42501", 403, true},
      {"a value out of range", "23514", 400, true},
      {"no sign-in: every row alike", "42501", 401, false},
      {"a request the server cannot read", "PGRST204", 400, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string who = "case" + std::to_string(++n);
    owner = QString::fromStdString(who);  // a fresh queue per case
    goOffline();
    // The rows carry the owner's id, since a flush leaves out those of other workers.
    for (int lat = 1; lat <= 8; ++lat) record(lat, who.c_str());
    QList<double> landed;
    transport->handler = backendRefusing({5}, c.code, c.status, {}, &landed);
    const bool sent = record(9, who.c_str());
    if (c.dropped) {
      EXPECT_TRUE(sent) << c.name;
      // Row 5 makes any insert that holds it fail, so the flush has to be split until 5 stands
      // alone. By halves, 1 to 4 land, 5 to 8 and then 5 and 6 are refused, 5 is dropped, and 6,
      // then 7 and 8, land before the new 9.
      EXPECT_EQ(landed, (QList<double>{1, 2, 3, 4, 6, 7, 8, 9})) << c.name;
      EXPECT_TRUE(repo->queued().isEmpty()) << c.name;
    } else {
      EXPECT_FALSE(sent) << c.name;
      EXPECT_TRUE(landed.isEmpty()) << c.name;
      // Such an answer says nothing about a single row, so the flush stops without splitting and 9
      // waits behind the other eight.
      EXPECT_EQ(queuedLats(), (QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.name << ": nothing is given up";
    }
  }
}

TEST_F(PingQueueFixture, WhatLandedLeavesTheQueueWhenTheBackendFailsHalfway) {
  goOffline();
  for (int lat = 1; lat <= 8; ++lat) record(lat);
  QList<double> landed;
  // Row 3 is refused; the server fails on row 7, as a dropped connection would.
  transport->handler = backendRefusing({3}, "LP002", 400, {7}, &landed);
  EXPECT_FALSE(record(9));
  // Splitting by halves explains the result: 1 and 2 land, 3 is dropped, 4 lands, then 5 to 8 go
  // together and fail on 7. Rows 5 and 6 therefore stay queued although neither was at fault.
  EXPECT_EQ(landed, (QList<double>{1, 2, 4})) << "each once, in order";
  EXPECT_EQ(queuedLats(), (QList<double>{5, 6, 7, 8, 9})) << "what did not land waits, the new ping last";

  landed.clear();
  transport->handler = backendRefusing({}, "LP002", 400, {}, &landed);
  EXPECT_TRUE(record(10));
  EXPECT_EQ(landed, (QList<double>{5, 6, 7, 8, 9, 10}));
}

// A refusal concerns the row itself, unlike a lost connection, so waiting would not help it.
TEST_F(PingQueueFixture, ANewPingTheBackendRefusesIsNotQueued) {
  transport->handler = backendRefusing({1});
  EXPECT_FALSE(record(1));
  EXPECT_TRUE(repo->queued().isEmpty()) << "it would be refused at every later try";
  transport->requests.clear();
  transport->handler = {};
  EXPECT_TRUE(record(2));
  // A single request shows that no flush went ahead of the new ping.
  EXPECT_EQ(transport->requests.size(), 1u);
}

TEST_F(PingQueueFixture, TheQueueKeepsTheNewestFiveHundred) {
  goOffline();
  // Fills the queue exactly to its bound with latitudes from 0, so one more ping pushes out 0 and
  // leaves 1 in front.
  for (int i = 0; i < PingRepository::kQueueBound; ++i) record(i);
  EXPECT_EQ(repo->queued().size(), PingRepository::kQueueBound);
  record(9999);
  const QList<double> lats = queuedLats();
  ASSERT_EQ(lats.size(), PingRepository::kQueueBound);
  EXPECT_EQ(lats.first(), 1) << "the oldest went";
  EXPECT_EQ(lats.last(), 9999);
  // The new Prefs below reads the folder while the old one is still alive, so the queue must have
  // reached the disk first.
  ASSERT_TRUE(pobitest::run(repo->onDisk()));

  // A restart reads the same bounded queue back.
  repo.reset();
  // The repository was built on the old Prefs, which is why it is released before that store is
  // replaced.
  prefs = std::make_unique<pobi::Prefs>(dir.path());
  repo = makeRepo();
  EXPECT_EQ(queuedLats(), lats);
}

TEST_F(PingQueueFixture, EachMemberHasTheirOwnQueueAndOnlyTheirRowsAreSent) {
  goOffline();
  record(1);
  // The queue is chosen by the signed-in owner, not by the row's worker_id, so this row lands in
  // w1's queue.
  record(2, "w2");  // a row of another worker under this member's queue
  owner = QStringLiteral("w2");
  EXPECT_TRUE(repo->queued().isEmpty());
  owner.reset();
  EXPECT_FALSE(record(3));
  EXPECT_TRUE(repo->queued().isEmpty()) << "nobody signed in: the ping is lost, not kept for anyone";

  owner = QStringLiteral("w1");
  goOnline();
  transport->requests.clear();
  record(4);
  // Waiting rows go before the new ping, so the first request is the flush. It holds row 1 but not
  // row 2, which belongs to w2.
  const QJsonArray flushed = sentRows(transport->requests.at(0));
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_EQ(flushed.at(0).toObject().value("worker_id").toString(), "w1");
  EXPECT_TRUE(repo->queued().isEmpty()) << "the other worker's row is gone with the flush";
}

TEST_F(PingQueueFixture, AnOlderVersionsQueueMovesInOnceAndGainsIds) {
  // The row has every key of a current one except client_id, which the move has to add.
  const QJsonArray legacy{QJsonObject{{"org_id", "o1"},
                                      {"shift_id", "s1"},
                                      {"worker_id", "w1"},
                                      {"lat", 7},
                                      {"lng", 7},
                                      {"accuracy_m", 5},
                                      {"recorded_at", "2026-03-02T08:00:00Z"},
                                      {"source", "pobi"}}};
  prefs->setString("pobi.pending_pings.w1", QString::fromUtf8(QJsonDocument(legacy).toJson()));
  prefs->setString("pobi.pending_pings.w2", "not json");
  // Built again after the old keys are written, as when an updated app starts on existing data.
  repo = makeRepo();
  ASSERT_EQ(queuedLats(), QList<double>{7});
  EXPECT_FALSE(repo->queued().first().value("client_id").toString().isEmpty());
  // With the old key gone, a later start cannot bring the same rows in a second time.
  EXPECT_FALSE(prefs->contains("pobi.pending_pings.w1"));
  owner = QStringLiteral("w2");
  EXPECT_TRUE(repo->queued().isEmpty()) << "an unreadable queue counts as empty";
}

}  // namespace
