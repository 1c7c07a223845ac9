// The fetcher against a scripted HTTP client on a hand-driven clock.
#include "app/core/media/media_fetcher.h"

#include "app/core/net/network_health.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One request as the test sees it. The test plays the server through the handlers, and abandoned
// records that the fetcher cancelled.
struct Request {
  QString url;
  app::MediaHttp::Handlers handlers;
  bool abandoned = false;
  void head(int status) { handlers.onHead(status); }
  // Delivers the bytes and ends the download without an error. Tests of slow or silent servers
  // call onData themselves, to leave the download open.
  void body(const QByteArray& bytes) {
    handlers.onData(bytes);
    handlers.onEnd(nullptr);
  }
};

class ScriptedHttp : public app::MediaHttp {
 public:
  std::function<void()> get(const QUrl& url, Handlers handlers) override {
    auto r = std::make_shared<Request>(Request{url.toString(), std::move(handlers)});
    requests.push_back(r);
    // The cancel function shares ownership of the request, so it stays valid even after a test
    // empties the list.
    return [r] { r->abandoned = true; };
  }
  std::shared_ptr<Request> last(const QString& url) const {
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if ((*it)->url == url) return *it;
    return nullptr;
  }
  std::vector<std::shared_ptr<Request>> requests;
};

// What became of one fetch, without an event loop: the fetcher resumes its callers synchronously.
struct Outcome {
  bool done = false;
  QByteArray bytes;
  std::exception_ptr failure;
  // Empty when nothing failed. An exception_ptr can be read just by throwing it again, hence the
  // rethrow and catch.
  [[nodiscard]] QString failureText() const {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  }
};

// Both parameters are taken by value, so the coroutine frame owns them while it is suspended. done
// is set last on either path, so once it is true the bytes or the failure are in place.
QCoro::Task<void> track(QCoro::Task<QByteArray> task, std::shared_ptr<Outcome> out) {
  try {
    out->bytes = co_await std::move(task);
  } catch (...) {
    out->failure = std::current_exception();
  }
  out->done = true;
}

class MediaFetcherTest : public ::testing::Test {
 protected:
  // clock is declared before scoped, so it exists when scoped is built and outlives it. Swapping
  // the members would break both.
  MediaFetcherTest() : scoped(clock) {
    app::MediaFetcher::resetForTests();
    app::MediaFetcher::setHttp(http);
    app::MediaFetcher::setTraceSink([this](const app::MediaTrace& t) { traces.push_back(t.outcome); });
  }
  ~MediaFetcherTest() override {
    app::MediaFetcher::resetForTests();
    app::MediaFetcher::setHttp(nullptr);
  }
  std::shared_ptr<Outcome> fetch(const QString& path, const QString& link = {}) {
    auto out = std::make_shared<Outcome>();
    track(app::MediaFetcher::fetch(path, link.isEmpty() ? "http://x/" + path : link), out);
    return out;
  }
  QStringList urls() const {
    QStringList out;
    for (const auto& r : http->requests) out << r->url;
    return out;
  }

  pobi::FakeClock clock;
  pobi::ScopedClock scoped;
  std::shared_ptr<ScriptedHttp> http = std::make_shared<ScriptedHttp>();
  QStringList traces;
};

TEST_F(MediaFetcherTest, OneDownloadPerPathServesEveryCaller) {
  auto a = fetch("p1");
  // Joins the job already running for p1, so its own link is not requested.
  auto b = fetch("p1", "http://x/other-link");
  ASSERT_EQ(urls(), QStringList{"http://x/p1"});
  http->requests[0]->head(200);
  http->requests[0]->body("bytes");
  EXPECT_TRUE(a->done && b->done);
  EXPECT_EQ(a->bytes, "bytes");
  EXPECT_EQ(b->bytes, "bytes");
  // Finished jobs leave: a later fetch downloads again.
  fetch("p1");
  EXPECT_EQ(http->requests.size(), 2u);
}

TEST_F(MediaFetcherTest, ThreeRunAtOnceNewestFirst) {
  std::vector<std::shared_ptr<Outcome>> outs;
  for (const char* p : {"a", "b", "c", "d", "e"}) outs.push_back(fetch(p));
  EXPECT_EQ(urls(), (QStringList{"http://x/a", "http://x/b", "http://x/c"}));
  EXPECT_EQ(app::MediaFetcher::runningCount(), 3);
  http->requests[1]->head(200);
  http->requests[1]->body("b");
  // b's end frees a place, and e is taken before d because it was asked for later.
  EXPECT_EQ(urls().last(), "http://x/e");
  // A 404 ends the job at the head, with no body needed, so the freed place goes to d. c, e and d
  // are then running.
  http->requests[0]->head(404);
  EXPECT_EQ(urls().last(), "http://x/d");
  EXPECT_EQ(outs[0]->failureText(), "MediaFetchStatus(404)");
  EXPECT_EQ(app::MediaFetcher::runningCount(), 3);
}

TEST_F(MediaFetcherTest, PassingFailuresAreRetriedOnce) {
  struct Case {
    const char* what;
    std::vector<int> statuses;  // per attempt; 200 brings the body
    const char* failure;        // empty: the bytes arrive
    size_t requests;
  };
  const Case cases[] = {
      {"503 then 200", {503, 200}, "", 2},
      {"503 twice", {503, 503}, "MediaFetchStatus(503)", 2},
      {"404 at once", {404}, "MediaFetchStatus(404)", 1},
      {"403 at once", {403}, "MediaFetchStatus(403)", 1},
      {"408 then 200", {408, 200}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, so that requests[i] is attempt i of this row.
    http->requests.clear();
    traces.clear();
    auto out = fetch(c.what);
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      ASSERT_EQ(http->requests.size(), i + 1);
      http->requests[i]->head(c.statuses[i]);
      if (c.statuses[i] == 200) http->requests[i]->body("ok");
      // Time moves just between attempts. After the last status it stands still, so the job must
      // be done at once.
      if (i + 1 < c.statuses.size()) {
        clock.advance(1'999);
        EXPECT_EQ(http->requests.size(), i + 1) << "the retry waits 2 s";
        clock.advance(1);
      }
    }
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->failureText(), c.failure);
    EXPECT_EQ(http->requests.size(), c.requests);
    // A failure mended by the retry leaves no trace; one that reaches the caller leaves a single
    // "failed".
    EXPECT_EQ(traces, QString(c.failure).isEmpty() ? QStringList{} : QStringList{"failed"});
  }
}

TEST_F(MediaFetcherTest, ASilentServerIsCutOffRetriedThenFails) {
  auto out = fetch("quiet");
  http->requests[0]->head(200);
  http->requests[0]->handlers.onData("part");
  // The silence limit is 20 s: nothing happens at 19999 ms, and the next millisecond cuts the
  // request off. A head and some data did arrive, so a download that stalls midway counts as
  // silent.
  clock.advance(19'999);
  EXPECT_FALSE(http->requests[0]->abandoned);
  clock.advance(1);
  EXPECT_TRUE(http->requests[0]->abandoned);
  // The same 2 s pause as after a failing status comes before the second attempt.
  clock.advance(2'000);
  ASSERT_EQ(http->requests.size(), 2u);
  clock.advance(20'000);  // not even a head this time
  EXPECT_TRUE(http->requests[1]->abandoned);
  ASSERT_TRUE(out->done);
  EXPECT_NE(out->failureText().indexOf("TimeoutException"), -1);
  // The second silence is final; no third request follows.
  EXPECT_EQ(http->requests.size(), 2u);
}

TEST_F(MediaFetcherTest, ASlowButSteadyDownloadIsTracedAsSlow) {
  auto out = fetch("slow");
  http->requests[0]->head(200);
  // Gaps of 1 s stay far below the silence limit, so the download succeeds, but its 6 s in all get
  // it traced.
  for (int i = 0; i < 6; ++i) {
    clock.advance(1'000);
    http->requests[0]->handlers.onData("x");
  }
  http->requests[0]->handlers.onEnd(nullptr);
  EXPECT_EQ(out->bytes, "xxxxxx");
  EXPECT_EQ(traces, QStringList{"slow"});
}

TEST_F(MediaFetcherTest, UnwatchedDownloadsAreDroppedAfterTheirGrace) {
  // Watched before being fetched. a, b and c take the three places, which leaves the fourth in the
  // queue.
  for (const char* p : {"a", "b", "c", "waiting"}) {
    app::MediaFetcher::watch(p);
  }
  auto a = fetch("a");
  fetch("b");
  fetch("c");
  auto waiting = fetch("waiting");
  ASSERT_EQ(http->requests.size(), 3u);

  // Leaving and coming back within the grace touches nothing.
  app::MediaFetcher::unwatch("a");
  // 1500 ms is inside the 2 s grace. The further 5 s show that watching again called off the drop
  // and did not merely delay it.
  clock.advance(1'500);
  app::MediaFetcher::watch("a");
  clock.advance(5'000);
  EXPECT_FALSE(a->done);
  EXPECT_FALSE(http->requests[0]->abandoned);

  // A waiting job is taken out of the queue without any request; a running one is cut off.
  app::MediaFetcher::unwatch("waiting");
  app::MediaFetcher::unwatch("a");
  clock.advance(1'999);
  EXPECT_FALSE(waiting->done);
  clock.advance(1);
  EXPECT_EQ(waiting->failureText(), "MediaFetchDropped");
  EXPECT_EQ(a->failureText(), "MediaFetchDropped");
  EXPECT_TRUE(http->requests[0]->abandoned);
  EXPECT_FALSE(urls().contains("http://x/waiting"));
  EXPECT_TRUE(traces.isEmpty()) << "dropped jobs are not traced";

  // A second watcher keeps it: one unwatch of two leaves the job alone.
  app::MediaFetcher::watch("b");
  app::MediaFetcher::unwatch("b");
  clock.advance(3'000);
  EXPECT_FALSE(http->requests[1]->abandoned);
  // Unpaired unwatch does nothing; a fresh fetch after a drop starts a new job.
  app::MediaFetcher::unwatch("nobody");
  auto again = fetch("a");
  // Counts the dropped request and the new one, so the new fetch did not join the dropped job.
  EXPECT_EQ(urls().count("http://x/a"), 2);
}

TEST_F(MediaFetcherTest, NeverWatchedDownloadsAreNeverDropped) {
  auto out = fetch("avatar");
  // Well past the 2 s grace but short of the 20 s silence limit, so nothing else could have cut it
  // off either.
  clock.advance(10'000);
  EXPECT_FALSE(http->requests[0]->abandoned);
  http->requests[0]->head(200);
  http->requests[0]->body("face");
  EXPECT_EQ(out->bytes, "face");
}

TEST(MediaComeBack, RaisedWhenTheNetworkReturns) {
  app::MediaFetcher::listenForComeBack();
  // Were the second call to connect again, the count below would be 2 after one return.
  app::MediaFetcher::listenForComeBack();  // once only
  auto& state = app::NetworkHealth::instance().state;
  int raised = 0;
  QObject::connect(&app::MediaFetcher::comeBack(), &app::ComeBack::changed, [&] { ++raised; });
  state.setValue(app::NetworkState::online);
  // Being online from the start is not a return.
  EXPECT_EQ(raised, 0);
  state.setValue(app::NetworkState::poor);
  // Passing through poor and offline and back to online counts as one return; setting online once
  // more changes nothing.
  state.setValue(app::NetworkState::offline);
  state.setValue(app::NetworkState::online);
  EXPECT_EQ(raised, 1);
  state.setValue(app::NetworkState::online);
  EXPECT_EQ(raised, 1);
}

}  // namespace
