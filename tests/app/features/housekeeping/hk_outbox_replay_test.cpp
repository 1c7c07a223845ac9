// The outbox notifier and the write routines over a scripted backend on a fake clock: sending now or
// queueing, refusals turned into reasons, the punches first, held entries, retries, another
// organisation, and a wipe in the middle of a pass.
#include <gtest/gtest.h>

#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/media_fetcher.h"
#include "app/core/media/outbox_files.h"
#include "app/core/net/network_health.h"
#include "app/features/housekeeping/data/hk_writes.h"
#include "platform/device/device.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"
#include "tests/support/event_wait.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace app;

namespace {

// What the scripted backend answers, per table or procedure; it records every request.
class ScriptedBackend : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    const QString path = request.url.path();
    const QString name = path.section('/', -1);
    log << QString::fromLatin1(request.method) + " " + name;
    urls << QUrl::fromPercentEncoding(request.url.toEncoded());
    bodies << QJsonDocument::fromJson(request.body).object();
    if (yield) {
      QTimer turn;
      turn.setSingleShot(true);
      turn.start(0);
      co_await qCoro(&turn, &QTimer::timeout);
    }
    if (offline) timeclocktest::offline(request);
    if (name == "hk_replay_v1" && !answers.count(name)) co_return replayInOrder(request);
    co_return answer(name, request);
  }

  pobi::HttpResponse answer(const QString& name, const pobi::HttpRequest& request) {
    if (auto it = answers.find(name); it != answers.end()) return it->second(request);
    return timeclocktest::rows(QJsonArray{QJsonObject{{"id", "row"}}});
  }

  // The backend's in-order replay: each write is answered as its own call would be (and logged as
  // one), up to the first that is not applied.
  pobi::HttpResponse replayInOrder(const pobi::HttpRequest& request) {
    QJsonArray out;
    for (const QJsonValue& value : QJsonDocument::fromJson(request.body).object().value("p_writes").toArray()) {
      const QJsonObject write = value.toObject();
      const bool line = write.value("kind") == "item";
      pobi::HttpRequest one;
      one.method = line ? "PATCH" : "POST";
      const QString name = line ? "assignment_checklist_items" : "flat_progress_late_v1";
      one.url = QUrl("http://backend/rest/v1/" + name + (line ? "?id=eq." + write.value("line").toString() : ""));
      one.body = line ? QByteArray() : QJsonDocument(QJsonObject{{"p_id", write.value("flat")}}).toJson();
      log << QString::fromLatin1(one.method) + " " + name;
      bodies << write;
      const pobi::HttpResponse r = answer(name, one);
      const QByteArray body = r.body.trimmed();
      if (r.status >= 400) {
        const QJsonObject refusal = QJsonDocument::fromJson(body).object();
        out.append(QJsonObject{{"code", refusal.value("code")}, {"message", refusal.value("message")}});
        break;
      }
      const bool applied = body.startsWith('"') || (body.startsWith('[') && body != "[]");
      out.append(applied ? QJsonValue("done") : QJsonValue());
      if (!applied) break;
    }
    return timeclocktest::rows(out);
  }

  [[nodiscard]] int count(const QString& call) const { return int(log.count(call)); }

  std::map<QString, std::function<pobi::HttpResponse(const pobi::HttpRequest&)>> answers;
  QStringList log;
  QStringList urls;
  QList<QJsonObject> bodies;
  bool offline = false;
  bool yield = false;
};

pobi::HttpResponse refusal(const char* code) { return timeclocktest::restError(400, code, "Refused."); }
pobi::HttpResponse text(const char* value) { return pobitest::jsonResponse(200, QByteArray("\"") + value + "\""); }

struct Rig : ::testing::Test {
  pobi::FakeClock clock{timeclocktest::at("2026-03-02T09:00:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(backend);
  Profile me = Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}});
  pobi::ProviderContainer c{pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                    sharedPreferencesProvider.overrideWithValue(&prefs),
                    currentUserIdProvider.overrideWithValue(QString("w1")),
                    profileProvider.overrideWithValue(ProfileValue(me))},
      .clock = &clock}};
  pobi::Subscription keep;
  const HkOwner owner{"o1", "w1"};

  Rig() {
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    OutboxFiles::resetForTests();
    backend->answers["auth_org_id"] = [](const pobi::HttpRequest&) { return text("o1"); };
    backend->answers["flat_progress_late_v1"] = [](const pobi::HttpRequest&) { return text("done"); };
    keep = c.listen(hkOutboxProvider, [] {});
    settle();
  }
  ~Rig() override {
    OutboxFiles::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
    NetworkHealth::instance().state.setValue(NetworkState::online);
  }

  HkOutbox& outbox() { return c.notifier(hkOutboxProvider); }
  HkOutboxState state() { return c.read(hkOutboxProvider); }
  HkOutboxStore store() { return HkOutboxStore(prefs); }
  void settle() {
    for (int i = 0; i < 6; ++i) {
      clock.flush();
      c.flush();
      QCoreApplication::processEvents();
    }
  }
  void flush() {
    pobitest::run(outbox().flush());
    settle();
  }
  static AssignmentFlat flat(const char* id) {
    AssignmentFlat f;
    f.id = QString::fromLatin1(id);
    return f;
  }
  static AssignmentChecklistItem lineOf(const char* id) {
    AssignmentChecklistItem i;
    i.id = QString::fromLatin1(id);
    i.label = "Line " + i.id;
    return i;
  }
  bool filesGone() {
    return pobitest::waitUntil([] { return QDir(*OutboxFiles::folder()).entryList(QDir::Files).isEmpty(); }, 5'000);
  }
};

TEST_F(Rig, RefusalsOfTheBackendBecomeTheirReasons) {
  struct Case {
    const char* flat;
    std::function<void()> queue;
    const char* answer;
    HkWhy expected;
  } cases[] = {
      {"A", [&] { outbox().addProgress(kStartChange, "A", "Flat A"); }, "HK002", HkWhy::noShift},
      {"B", [&] { outbox().addProgress(markCleaned(Progress::inProgress), "B", "Flat B"); }, "HK002", HkWhy::checklist},
      {"C", [&] { outbox().addItem("C", "C1", "Beds", {}, "Flat C", ChecklistStatus::done); }, "HK002", HkWhy::said},
      {"D", [&] { outbox().addItem("D", "D1", "Beds", {}, "Flat D", ChecklistStatus::done); }, "HK005", HkWhy::finished},
      {"E", [&] { outbox().addProgress(kStartChange, "E", "Flat E"); }, "HK004", HkWhy::oneAtATime},
      {"F", [&] { outbox().addItem("F", "F1", "Beds", {}, "Flat F", ChecklistStatus::done); }, "23503", HkWhy::gone},
  };
  backend->offline = true;  // queued first, answered together afterwards
  for (const auto& k : cases) k.queue();
  settle();
  backend->offline = false;
  std::map<QString, QString> codeOf;
  for (const auto& k : cases) codeOf[k.flat] = k.answer;
  auto byFlat = [codeOf](const pobi::HttpRequest& r) {
    const QString flat = QString::fromUtf8(r.body).contains("\"p_id\"")
                             ? QJsonDocument::fromJson(r.body).object().value("p_id").toString()
                             : QUrlQuery(r.url).queryItemValue("id").mid(3, 1);
    return refusal(codeOf.at(flat).toLatin1().constData());
  };
  backend->answers["flat_progress_late_v1"] = byFlat;
  backend->answers["assignment_checklist_items"] = byFlat;
  flush();
  EXPECT_TRUE(store().waiting(owner).isEmpty());
  const QList<HkNotSaved> refused = store().notSaved(owner);
  ASSERT_EQ(refused.size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(refused[i].place, QString("Flat ") + cases[i].flat);
    EXPECT_EQ(refused[i].why, cases[i].expected) << cases[i].flat;
  }
  EXPECT_EQ(state().notSaved, refused);
  // Nothing was sent: no retry is left armed.
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(Rig, WritesGoInOrderAndStayHeldUntilTheirChecklistIsReadAgain) {
  backend->offline = true;
  outbox().addProgress(kStartChange, "A", "Flat A");
  outbox().addItem("A", "L1", "Beds", {}, "Flat A", ChecklistStatus::done);
  outbox().addItem("A", "L2", "Bath", QString("Tap drips"), "Flat A", ChecklistStatus::issue);
  settle();
  // Offline: the pass waits, a retry is armed 30 seconds on.
  EXPECT_EQ(store().waiting(owner).size(), 3);
  EXPECT_EQ(clock.nextDueMs(), clock.nowMs() + HkOutbox::kRetryMs);

  backend->offline = false;
  backend->log.clear();
  backend->bodies.clear();
  // The flats' checklists cannot be read yet: what was sent stays held.
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest& r) {
    if (r.method == "GET") return refusal("57014");
    return timeclocktest::rows(QJsonArray{QJsonObject{{"id", "row"}}});
  };
  clock.advance(HkOutbox::kRetryMs);
  settle();
  // In one call, in the order they were made.
  EXPECT_EQ(backend->log.mid(0, 4), QStringList({"POST hk_replay_v1", "POST flat_progress_late_v1",
                                                  "PATCH assignment_checklist_items", "PATCH assignment_checklist_items"}));
  EXPECT_EQ(backend->bodies[1].value("progress"), "in_progress");
  EXPECT_EQ(backend->bodies[3].value("note"), "Tap drips");
  EXPECT_TRUE(store().waiting(owner).isEmpty());
  EXPECT_EQ(state().waiting.size(), 3);
  EXPECT_EQ(state().itemsOf("A").value("L1").status, "done");

  // A newer status of a held line replaces it at once.
  outbox().addItem("A", "L1", "Beds", {}, "Flat A", ChecklistStatus::pending);
  EXPECT_EQ(state().itemsOf("A").value("L1").status, "pending");
  EXPECT_EQ(state().waiting.size(), 3);

  // Once the checklist reads again, the held entries let go.
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest& r) {
    return timeclocktest::rows(r.method == "GET" ? QJsonArray{} : QJsonArray{QJsonObject{{"id", "row"}}});
  };
  flush();
  clock.advance(HkOutbox::kRetryMs);
  settle();
  EXPECT_TRUE(store().waiting(owner).isEmpty());
  EXPECT_TRUE(state().waiting.isEmpty());
  EXPECT_TRUE(state().sending.isEmpty());
}

TEST_F(Rig, WritesGoFiftyToACallAndARefusalEndsItsCall) {
  backend->offline = true;
  QStringList lines;
  for (int i = 0; i < 70; ++i) {
    lines << QString("L%1").arg(i);
    outbox().addItem("A", lines.last(), "Line", {}, "Flat A", ChecklistStatus::done);
  }
  settle();
  backend->offline = false;
  backend->log.clear();
  backend->bodies.clear();
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest& r) {
    if (r.url.query().endsWith("eq.L10")) return refusal("HK005");
    return timeclocktest::rows(QJsonArray{QJsonObject{{"id", "row"}}});
  };
  flush();
  // L0 to L10 (refused there), the next fifty, the last nine: each once and in order.
  EXPECT_EQ(backend->count("POST hk_replay_v1"), 3);
  QStringList sent;
  for (const QJsonObject& body : backend->bodies)
    if (body.contains("line")) sent << body.value("line").toString();
  EXPECT_EQ(sent, lines);
  EXPECT_TRUE(store().waiting(owner).isEmpty());
  ASSERT_EQ(store().notSaved(owner).size(), 1);
  EXPECT_EQ(store().notSaved(owner)[0].why, HkWhy::finished);
  EXPECT_TRUE(state().sending.isEmpty());

  // A call the backend turns down as a whole: each write goes on its own, as a single call.
  backend->offline = true;
  outbox().addItem("A", "M1", "Line", {}, "Flat A", ChecklistStatus::done);
  outbox().addItem("A", "M2", "Line", {}, "Flat A", ChecklistStatus::pending);
  settle();
  backend->offline = false;
  backend->log.clear();
  backend->answers["hk_replay_v1"] = [](const pobi::HttpRequest&) { return refusal("57014"); };
  flush();
  EXPECT_EQ(backend->log.filter(QRegularExpression("POST hk_replay_v1|PATCH assignment_checklist_items")),
            QStringList({"POST hk_replay_v1", "PATCH assignment_checklist_items", "POST hk_replay_v1",
                         "PATCH assignment_checklist_items"}));
  EXPECT_TRUE(store().waiting(owner).isEmpty());
}

TEST_F(Rig, NetworkComingBackReplaysAtOnce) {
  backend->offline = true;
  outbox().addItem("A", "L1", "Beds", {}, "Flat A", ChecklistStatus::done);
  settle();
  const int tries = backend->count("POST hk_replay_v1");
  EXPECT_EQ(tries, 1);
  MediaFetcher::comeBack().raise();
  settle();
  EXPECT_EQ(backend->count("POST hk_replay_v1"), 2);
  backend->offline = false;
  MediaFetcher::comeBack().raise();
  settle();
  EXPECT_TRUE(store().waiting(owner).isEmpty());
}

TEST_F(Rig, PunchesGoFirstAndLineWritesWaitBehindThem) {
  const auto queue = c.read(punchQueueProvider);
  queue->add(PendingPunch::create({}, timeclocktest::at("2026-03-02T08:00:00Z"), PunchKind::clockIn, {}, {}, QString("o1")));
  backend->answers["shifts"] = [](const pobi::HttpRequest&) { return refusal("57014"); };
  backend->offline = false;
  backend->yield = false;
  outbox().addProgress(kStartChange, "A", "Flat A");
  settle();
  // The clock-in did not land: the start stays, nothing of the flat was sent.
  EXPECT_EQ(backend->count("POST flat_progress_late_v1"), 0);
  EXPECT_GE(backend->count("POST shifts"), 1);
  EXPECT_EQ(store().waiting(owner).size(), 1);
  EXPECT_GT(clock.pendingTimers(), 0);

  backend->answers["shifts"] = [](const pobi::HttpRequest&) {
    return timeclocktest::rows(QJsonArray{QJsonObject{{"id", "s1"}}});
  };
  backend->log.clear();
  flush();
  EXPECT_EQ(backend->log.mid(0, 3), QStringList({"POST shifts", "POST hk_replay_v1", "POST flat_progress_late_v1"}));
  EXPECT_TRUE(queue->all().isEmpty());
  EXPECT_TRUE(store().waiting(owner).isEmpty());
}

TEST_F(Rig, AnotherOrganisationStopsThePassAndKeepsEverything) {
  backend->offline = true;
  outbox().addItem("A", "L1", "Beds", {}, "Flat A", ChecklistStatus::done);
  outbox().addItem("A", "L2", "Bath", {}, "Flat A", ChecklistStatus::done);
  settle();
  backend->offline = false;
  backend->log.clear();
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest&) { return timeclocktest::rows({}); };
  backend->answers["auth_org_id"] = [](const pobi::HttpRequest&) { return text("o2"); };
  clock.advance(HkOutbox::kRetryMs);
  settle();
  EXPECT_EQ(backend->count("PATCH assignment_checklist_items"), 1);
  EXPECT_EQ(store().waiting(owner).size(), 2);
  EXPECT_TRUE(store().notSaved(owner).isEmpty());
  EXPECT_EQ(clock.pendingTimers(), 0);

  // Back in this organisation, a line found gone is refused as such.
  backend->answers["auth_org_id"] = [](const pobi::HttpRequest&) { return text("o1"); };
  flush();
  ASSERT_EQ(store().notSaved(owner).size(), 2);
  EXPECT_EQ(store().notSaved(owner)[0].why, HkWhy::gone);
}

TEST_F(Rig, AWipeDuringAPassSendsNothingMoreAndWritesNothingBack) {
  backend->offline = true;
  for (const char* id : {"L1", "L2", "L3"}) outbox().addItem("A", id, "Beds", {}, "Flat A", ChecklistStatus::done);
  settle();
  backend->offline = false;
  backend->log.clear();
  // Someone else signs in while the writes are on their way.
  backend->answers["assignment_checklist_items"] = [this](const pobi::HttpRequest&) {
    HkOutboxStore::forgetAll(prefs);
    return timeclocktest::rows(QJsonArray{QJsonObject{{"id", "row"}}});
  };
  flush();
  EXPECT_EQ(backend->count("POST hk_replay_v1"), 1);
  EXPECT_TRUE(prefs.keysWithPrefix("pobi_hk_").isEmpty());
}

TEST_F(Rig, PhotosWithoutRoomOrFileAndTheCountOnTheDevice) {
  PickedPhoto picked{.name = "sink.jpg", .bytes = "jpeg", .mimeType = QString("image/jpeg")};
  for (int i = 0; i < kHkMaxPhotos; ++i) {
    HkWaiting e;
    e.id = QString("p%1").arg(i);
    e.kind = HkKind::photo;
    e.flat = "A";
    e.at = timeclocktest::at("2026-03-02T09:00:00Z");
    e.size = 1;
    store().add(owner, e);
  }
  EXPECT_EQ(pobitest::run(outbox().addPhoto("A", std::nullopt, picked, "Flat A")), HkAdd::full);
  EXPECT_TRUE(QDir(*OutboxFiles::folder()).entryList(QDir::Files).isEmpty());

  // The queued files are gone: each photo is refused as lost, without a request.
  backend->log.clear();
  flush();
  EXPECT_TRUE(backend->log.filter("storage").isEmpty());
  ASSERT_EQ(store().notSaved(owner).size(), kHkMaxNotSaved);
  EXPECT_EQ(store().notSaved(owner)[0].why, HkWhy::fileLost);

  // One photo with its file, and a line of this member in another organisation on the device.
  backend->offline = true;
  EXPECT_EQ(pobitest::run(outbox().addPhoto("A", QString("L1"), picked, "Flat A")), HkAdd::kept);
  HkWaiting elsewhere;
  elsewhere.id = "x";
  elsewhere.flat = "Z";
  elsewhere.item = "Z1";
  elsewhere.at = timeclocktest::at("2026-03-02T09:00:00Z");
  store().add(HkOwner{"o2", "w1"}, elsewhere);
  store().add(HkOwner{"o1", "w2"}, elsewhere);
  EXPECT_EQ(outbox().waitingEverywhere(), 2);
  const QList<HkWaiting> photos = state().photosOf("A", QString("L1"));
  ASSERT_EQ(photos.size(), 1);
  EXPECT_EQ(photos[0].source, "upload");
  EXPECT_EQ(photos[0].size, 4);
  outbox().letGoPhoto(photos[0].id);
  EXPECT_TRUE(state().waiting.isEmpty());
  EXPECT_TRUE(filesGone());
  outbox().clearNotSaved();
  EXPECT_TRUE(state().notSaved.isEmpty());
}

TEST_F(Rig, TheWriteRoutinesChooseBetweenSendingAndQueueing) {
  const AssignmentFlat a = flat("A");
  const AssignmentFlat b = flat("B");
  auto tick = [&](const AssignmentFlat& f, const char* lineId, bool mayQueue, ChecklistStatus status = ChecklistStatus::done) {
    return writeItemStatus(c, "w1", mayQueue, f, lineOf(lineId), "Flat " + f.id, status, true);
  };

  EXPECT_EQ(pobitest::run(tick(a, "L1", true)), HkWrote::sent);
  EXPECT_EQ(backend->bodies.last().value("ticked_by"), "w1");
  EXPECT_FALSE(backend->bodies.last().contains("issue_note"));

  // Offline: queued when the member's writes may wait, raised when they may not.
  backend->offline = true;
  EXPECT_THROW(pobitest::run(tick(a, "L2", false)), pobi::TransportException);
  EXPECT_EQ(pobitest::run(tick(a, "L2", true)), HkWrote::kept);
  backend->offline = false;

  // The flat has work waiting: its next write joins it, even with the network working.
  backend->log.clear();
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest&) { return refusal("57014"); };
  EXPECT_EQ(pobitest::run(tick(a, "L3", true)), HkWrote::kept);
  EXPECT_EQ(pobitest::run(writeFlatProgress(c, true, markCleaned(Progress::inProgress), a, "Flat A")), HkWrote::kept);
  // A progress change of another flat waits behind it too.
  EXPECT_EQ(pobitest::run(writeFlatProgress(c, true, kStartChange, b, "Flat B")), HkWrote::kept);
  backend->answers.erase("assignment_checklist_items");

  // A refusal is the screen's, never queued; so is a line found gone.
  const AssignmentFlat other = flat("C");
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest&) { return refusal("HK002"); };
  EXPECT_THROW(pobitest::run(tick(other, "C1", true)), pobi::PostgrestException);
  backend->answers["assignment_checklist_items"] = [](const pobi::HttpRequest&) { return timeclocktest::rows({}); };
  EXPECT_THROW(pobitest::run(tick(other, "C1", true)), RoundRowGone);
  EXPECT_FALSE(state().hasWorkFor("C"));

  // A start changes only a flat not started; no row back means nothing changed.
  backend->answers["assignment_flats"] = [](const pobi::HttpRequest&) { return timeclocktest::rows({}); };
  EXPECT_EQ(pobitest::run(writeFlatProgress(c, false, kStartChange, b, "Flat B")), HkWrote::noRow);
  EXPECT_TRUE(backend->urls.last().contains("progress=eq.not_started")) << backend->urls.last().toStdString();
  EXPECT_EQ(backend->bodies.last().value("progress"), "in_progress");
  EXPECT_TRUE(backend->bodies.last().contains("started_at"));
  EXPECT_FALSE(backend->bodies.last().contains("finished_at"));
}

TEST_F(Rig, ATickOvertakenWhileOfflineIsDropped) {
  backend->offline = true;
  backend->yield = true;
  QCoro::Task<HkWrote> first =
      writeItemStatus(c, "w1", true, flat("A"), lineOf("L1"), "Flat A", ChecklistStatus::done, true);
  QCoro::Task<HkWrote> second =
      writeItemStatus(c, "w1", true, flat("A"), lineOf("L1"), "Flat A", ChecklistStatus::pending, true);
  EXPECT_EQ(pobitest::run(std::move(first)), HkWrote::superseded);
  EXPECT_EQ(pobitest::run(std::move(second)), HkWrote::kept);
  const QList<HkWaiting> waiting = store().waiting(owner);
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(waiting[0].status, "pending");
}

}  // namespace
