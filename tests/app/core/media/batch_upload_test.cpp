// Batches of uploads: three at a time, parked tiles that land or stay failed, one message after the
// batch, and retries that take only what is still parked.
#include "app/core/media/batch_upload.h"

#include "app/core/media/completer.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The bytes are just the name in UTF-8, not a real JPEG, which will do because nothing in these
// tests decodes them.
app::PickedPhoto photo(const QString& name) { return {name, name.toUtf8(), QString("image/jpeg"), {}, false, {}}; }

// Uploads that end when the test says so.
struct HeldUploads {
  // Keyed by the photo's name, so names must differ among uploads in flight. A retry under the
  // same name replaces the finished completer with a new one.
  std::map<QString, app::Completer<bool>> running;
  QStringList started;
  int inFlight = 0;
  // The highest value inFlight has reached, which shows the limit even after uploads have ended.
  int mostInFlight = 0;

  // The returned action captures this object, which must outlive the uploads. Each call records
  // its start before its first wait, so started is up to date as soon as the batch has called the
  // action.
  app::UploadAction action() {
    return [this](app::PickedPhoto p) -> QCoro::Task<void> {
      started << p.name;
      running[p.name] = app::Completer<bool>();
      ++inFlight;
      mostInFlight = std::max(mostInFlight, inFlight);
      QCoro::Task<bool> waiting = running[p.name].future();
      const bool ok = co_await std::move(waiting);
      --inFlight;
      // A refused upload throws the same exception whose text the tests later compare with the
      // message's line.
      if (!ok) throw pobi::StorageException("refused", QString("403"));
    };
  }
  // Ends one upload and resumes its coroutine, so the tests can check what followed without
  // running an event loop. Naming an upload that never started throws from at().
  void end(const QString& name, bool ok) { running.at(name).complete(ok); }
};

struct Shown {
  QString text, line, actionLabel;
  std::function<void()> action;
};

class RecordingMessenger : public app::UploadMessenger {
 public:
  bool isShown() const override { return shown; }
  void error(const QString& text, const QString& line, const QString& actionLabel,
             std::function<void()> action) override {
    messages.push_back({text, line, actionLabel, std::move(action)});
  }
  void failureHaptic() override { ++haptics; }
  // Set to false to act as a messenger whose screen has gone.
  bool shown = true;
  std::vector<Shown> messages;
  int haptics = 0;
};

class BatchUploadTest : public ::testing::Test {
 protected:
  // Each call makes a new batch over the same messenger, uploads and refresh counter, so counts
  // add up across the batches of one test.
  app::UploadBatch batch(const QString& target = "task-1/attachment") {
    return {texts, messenger, held.action(), [this] { ++refreshes; }, target};
  }
  // Lists the target's tiles in their order, with "!" after the name of one that has failed: "a!"
  // is failed, "a" is still waiting or uploading.
  QStringList parked(const QString& target = "task-1/attachment") {
    QStringList out;
    for (const auto& e : container.read(app::pendingUploadsProvider(target)))
      out << e.photo.name + (e.error ? "!" : "");
    return out;
  }
  void start(const QList<app::PickedPhoto>& photos, const QString& target = "task-1/attachment") {
    app::uploadAll(container, batch(target), photos);
  }

  std::shared_ptr<const app::AppLocalizations> texts = app::lookupAppLocalizations(app::L10nLocale("en"));
  std::shared_ptr<RecordingMessenger> messenger = std::make_shared<RecordingMessenger>();
  pobi::ProviderContainer container;
  HeldUploads held;
  int refreshes = 0;
};

TEST_F(BatchUploadTest, ThreeGoUpAtATimeAndEachLandedTileGoes) {
  start({photo("a"), photo("b"), photo("c"), photo("d"), photo("e")});
  EXPECT_EQ(held.started, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(parked(), (QStringList{"a", "b", "c", "d", "e"}));
  // Ending b frees one of the three places, so d starts at once while e still waits; only b's tile
  // goes.
  held.end("b", true);
  EXPECT_EQ(held.started, (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(parked(), (QStringList{"a", "c", "d", "e"}));
  // Ending a lets e start, which is why e can be ended only after this loop: end() needs an upload
  // that has begun.
  for (const char* n : {"a", "c", "d"}) held.end(n, true);
  held.end("e", true);
  EXPECT_EQ(held.mostInFlight, 3);
  EXPECT_EQ(parked(), QStringList{});
  // The refresh comes once for the whole batch, not once per photo.
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(messenger->messages.empty());
  EXPECT_EQ(messenger->haptics, 0);
}

TEST_F(BatchUploadTest, AFailedTileStaysAndOneMessageCountsTheFailures) {
  start({photo("a"), photo("b")});
  held.end("a", false);
  held.end("b", true);
  EXPECT_EQ(parked(), QStringList{"a!"});
  ASSERT_EQ(messenger->messages.size(), 1u);
  EXPECT_EQ(messenger->messages[0].text, "1 photo didn't upload");
  // The line under the title is worked out from the error itself, here a refusal with code 403.
  EXPECT_EQ(messenger->messages[0].line, app::failureReason(*texts, pobi::StorageException("refused", QString("403"))));
  EXPECT_EQ(messenger->messages[0].actionLabel, "Try again");
  EXPECT_EQ(messenger->haptics, 1);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(BatchUploadTest, EveryItemFailingStillRefreshesOnce) {
  start({photo("a"), photo("b"), photo("c"), photo("d")});
  for (const char* n : {"a", "b", "c"}) held.end(n, false);
  // d gets its turn only because a failure frees a place just as a success does.
  held.end("d", false);
  EXPECT_EQ(parked(), (QStringList{"a!", "b!", "c!", "d!"}));
  EXPECT_EQ(refreshes, 1);
  ASSERT_EQ(messenger->messages.size(), 1u);
  EXPECT_EQ(messenger->messages[0].text, "4 photos didn't upload");
}

TEST_F(BatchUploadTest, TryAgainTakesOnlyWhatIsStillParked) {
  start({photo("a"), photo("b"), photo("c")});
  for (const char* n : {"a", "b", "c"}) held.end(n, false);
  // The member lets "b" go from its tile before tapping the message's action.
  const auto entries = container.read(app::pendingUploadsProvider("task-1/attachment"));
  // landed() takes a tile away by its id, which is also how a tile let go by hand disappears.
  container.notifier(app::pendingUploadsProvider("task-1/attachment")).landed(entries[1].id);
  held.started.clear();
  messenger->messages.at(0).action();
  // The action checks the ids it remembers against what is still parked, so b, gone by now, is not
  // uploaded again. The tiles of a and c lose their failed mark.
  EXPECT_EQ(held.started, (QStringList{"a", "c"}));
  EXPECT_EQ(parked(), (QStringList{"a", "c"}));
  for (const char* n : {"a", "c"}) held.end(n, false);

  // A tile's own retry parks it again under a new id; a message action then finds nothing left.
  auto now = container.read(app::pendingUploadsProvider("task-1/attachment"));
  std::function<void()> message = messenger->messages.back().action;
  // The old ids are removed and retry() parks the same photos under new ones, so the ids held by
  // the message no longer match any tile.
  for (const auto& e : now) {
    container.notifier(app::pendingUploadsProvider("task-1/attachment")).landed(e.id);
    e.retry();
  }
  held.started.clear();
  message();
  EXPECT_TRUE(held.started.isEmpty());
}

TEST_F(BatchUploadTest, NothingToUploadAndIdsNeverRepeat) {
  start({});
  EXPECT_EQ(parked(), QStringList{});
  // An empty batch ends without a refresh, unlike one in which every photo failed.
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(held.started.isEmpty());

  start({photo("a"), photo("b")}, "flat-1/proof");
  start({photo("c")}, "job-1/step-2");
  QStringList ids;
  for (const QString target : {"flat-1/proof", "job-1/step-2"})
    for (const auto& e : container.read(app::pendingUploadsProvider(target))) ids << e.id;
  EXPECT_EQ(ids.size(), 3);
  // Ids must differ across targets as well as within one: the two tiles of the flat and the one of
  // the job give three distinct ids.
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
  for (const QString& id : ids) EXPECT_TRUE(id.startsWith("pending-"));
  EXPECT_EQ(app::uploadTarget("job-1", "step-2"), "job-1/step-2");
}

TEST_F(BatchUploadTest, AGoneSessionDropsTheOutcomesQuietly) {
  start({photo("a")});
  messenger->shown = false;
  // The container goes while a is still uploading, so the outcome arrives with no tiles left to
  // change. It must neither throw nor refresh.
  container.dispose();
  held.end("a", false);
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(messenger->haptics, 0);
  app::uploadAll(container, batch(), {photo("late")});
  // A batch begun on a disposed container starts nothing, so the list still holds only a.
  EXPECT_EQ(held.started, QStringList{"a"});
}

TEST(ForEachAtOnce, RecordsFailuresInTheOrderTheyHappened) {
  std::map<int, app::Completer<bool>> gates;
  std::function<QCoro::Task<void>(int)> action = [&gates](int i) -> QCoro::Task<void> {
    gates[i] = app::Completer<bool>();
    QCoro::Task<bool> waiting = gates[i].future();
    if (!co_await std::move(waiting)) throw std::runtime_error(std::to_string(i));
  };
  QList<std::pair<int, std::exception_ptr>> failures;
  bool done = false;
  // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
  // parameters live in its frame, while captures would go with the temporary lambda as soon as it
  // first waits.
  [](QCoro::Task<QList<std::pair<int, std::exception_ptr>>> t, auto* out, bool* d) -> QCoro::Task<void> {
    *out = co_await std::move(t);
    *d = true;
  }(app::forEachAtOnce<int>({1, 2}, action), &failures, &done);
  EXPECT_EQ(gates.size(), 2u) << "fewer items than workers";
  // The second item fails first, so the list must read 2, 1 and not follow the order of the input.
  gates[2].complete(false);
  gates[1].complete(false);
  ASSERT_TRUE(done);
  ASSERT_EQ(failures.size(), 2);
  EXPECT_EQ(failures[0].first, 2);
  EXPECT_EQ(failures[1].first, 1);
}

}  // namespace
