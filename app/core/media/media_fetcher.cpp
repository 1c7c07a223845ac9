/*
 * Each fetch finds or creates a Job in one process-wide FetcherState and awaits that Job's result,
 * so callers asking for the same path share it. pump moves queued jobs into run, run calls
 * transfer for the retry policy, and transfer calls once for a single attempt built from MediaHttp
 * callbacks. When run ends, it settles the result, frees its slot and calls pump again, which
 * keeps the queue moving. Alongside this, watch and unwatch count viewers, and the last unwatch
 * starts a timer whose drop cancels the job. FetcherState has no lock, so its users must share one
 * thread.
 */
#include "app/core/media/media_fetcher.h"

#include "app/core/media/completer.h"
#include "app/core/net/network_health.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "platform/crash/crash_client.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <deque>

namespace app {

namespace {

// The request was abandoned through its abort trigger.
class RequestAbandoned : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "RequestAbandoned"; }
};

// A failure of the network client itself (no answer at all).
class MediaHttpFailure : public std::exception {
 public:
  explicit MediaHttpFailure(QString text) : text_(text.toStdString()) {}
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

class NetworkMediaHttp : public MediaHttp {
 public:
  std::function<void()> get(const QUrl& url, Handlers handlers) override {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The QPointer turns null once the reply is deleted, so the abandon function given back below
    // can still be called after the request has ended.
    QPointer<QNetworkReply> reply = nam_.get(request);
    auto h = std::make_shared<Handlers>(std::move(handlers));
    auto headSent = std::make_shared<bool>(false);
    // Called from all three signals below, since whichever comes first must deliver the status
    // ahead of the data. headSent keeps onHead from running twice; while there is no status yet,
    // nothing is marked and a later signal tries again.
    const auto head = [reply, h, headSent] {
      if (*headSent || !reply) return;
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (!status.isValid()) return;
      *headSent = true;
      if (h->onHead) h->onHead(status.toInt());
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, head);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, h, head] {
      head();
      if (reply && h->onData) h->onData(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, h, head] {
      if (!reply) return;
      reply->deleteLater();
      if (reply->error() == QNetworkReply::NoError || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        head();
        if (h->onData) h->onData(reply->readAll());
        if (h->onEnd) h->onEnd(nullptr);
        return;
      }
      if (h->onEnd)
        h->onEnd(std::make_exception_ptr(pobi::TransportException(
            pobi::transportFailureText(reply->error(), reply->url(), reply->errorString()))));
    });
    // The handlers are emptied before abort, because abort makes the reply emit finished and the
    // lambda above would otherwise report an end to a caller that has let go. h is shared with the
    // lambdas, so clearing it here reaches them too.
    return [reply, h] {
      *h = Handlers{};
      if (reply) {
        reply->abort();
        reply->deleteLater();
      }
    };
  }

 private:
  QNetworkAccessManager nam_;
};

}  // namespace

// Named, not anonymous: the coroutine frames below hold it.
namespace media_fetcher_detail {
// One download, shared by the fetch calls that joined it. Once dropped is set it stays set; a
// dropped running job can remain in jobs until run finishes, and fetch replaces it instead of
// joining it.
struct Job {
  QString path;
  QString link;
  Completer<QByteArray> result;
  std::function<void()> abort;  // completes this attempt's abort trigger
  bool dropped = false;
};

// jobs holds the current job of a path, queued or running, while waiting holds only the queued
// ones. running counts occupied slots, including jobs that sleep before a retry. A path in
// watchers has a count of at least 1, and leaving holds the drop timer of a path whose last viewer
// has gone.
struct FetcherState {
  QHash<QString, std::shared_ptr<Job>> jobs;
  std::deque<std::shared_ptr<Job>> waiting;
  int running = 0;
  QHash<QString, int> watchers;
  QHash<QString, pobi::TimerId> leaving;
  std::shared_ptr<MediaHttp> http;
  std::function<void(const MediaTrace&)> trace;
  bool listening = false;
};
}  // namespace media_fetcher_detail

namespace {

using media_fetcher_detail::FetcherState;
using media_fetcher_detail::Job;

FetcherState& fetcher() {
  static FetcherState s;
  return s;
}

pobi::Clock& clock() { return pobi::Clock::instance(); }

MediaHttp& http() {
  auto& s = fetcher();
  // Created on first use, and again after setHttp was given null.
  if (!s.http) s.http = std::make_shared<NetworkMediaHttp>();
  return *s.http;
}

void defaultTrace(const MediaTrace& t) {
  pobi::Breadcrumb crumb;
  crumb.type = QStringLiteral("http");
  crumb.category = QStringLiteral("photo download");
  crumb.message = QStringLiteral("http.client");
  crumb.timestamp = t.start;
  crumb.data = {{QStringLiteral("outcome"), t.outcome}, {QStringLiteral("bytes"), t.bytes},
                {QStringLiteral("origin"), QStringLiteral("manual")}};
  pobi::addCrashBreadcrumb(crumb);
}

// A throwing sink is swallowed, so tracing can neither change a download's result nor stop run
// from freeing its slot.
void note(const QDateTime& start, const char* outcome, qint64 bytes) {
  try {
    auto& sink = fetcher().trace;
    (sink ? sink : defaultTrace)(MediaTrace{start, QLatin1String(outcome), bytes});
  } catch (...) {
  }
}

// Decides whether transfer may try a second time. Of the statuses only these five count as
// passing: a 503 is retried, a 404 is final. Exceptions not listed are final too.
bool isNetworkFailure(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const MediaFetchStatus& s) {
    return s.code == 408 || s.code == 500 || s.code == 502 || s.code == 503 || s.code == 504;
  } catch (const pobi::TimeoutException&) {
    return true;
  } catch (const pobi::TransportException&) {
    return true;
  } catch (const MediaHttpFailure&) {
    return true;
  } catch (const RequestAbandoned&) {
    return true;
  } catch (...) {
    return false;
  }
}

bool isAbandoned(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const RequestAbandoned&) {
    return true;
  } catch (...) {
    return false;
  }
}

// One attempt: the head within 20 s, then every next piece within 20 s.
struct Attempt {
  Completer<QByteArray> done;
  QByteArray body;
  pobi::Timer stall;
  std::function<void()> cancelRequest;
};

// Takes a strong reference: completing resumes the waiting coroutine, which may let go of it.
void endAttempt(std::shared_ptr<Attempt> a, std::exception_ptr failure, bool abandonRequest) {
  // The first outcome wins. A stall, an abort, a bad status and the end of the body can each
  // arrive here, and the later ones are ignored.
  if (a->done.isCompleted()) return;
  a->stall.cancel();
  // The member is emptied before the call, so the request is not abandoned twice.
  if (abandonRequest && a->cancelRequest) std::exchange(a->cancelRequest, {})();
  if (failure) a->done.fail(failure);
  else a->done.complete(a->body);
}

// Called at the start, on the head and on each piece, so the limit measures silence and not total
// time: a piece every 15 s keeps a long download alive, while 20 s without one ends it. The timer
// lives inside the attempt, so a strong pointer in its callback would form a cycle.
void armStall(const std::shared_ptr<Attempt>& a) {
  std::weak_ptr<Attempt> weak = a;
  a->stall.start(clock(), MediaFetcher::kStallMs, [weak] {
    if (auto a = weak.lock())
      endAttempt(a, std::make_exception_ptr(pobi::TimeoutException(MediaFetcher::kStallMs)), true);
  });
}

// Bridges the callbacks to a coroutine: whatever reaches endAttempt first completes done, and the
// co_await below then gives the body or throws. The callbacks hold only weak pointers, so one that
// arrives after the attempt is gone does nothing.
QCoro::Task<QByteArray> once(std::shared_ptr<Job> job) {
  auto attempt = std::make_shared<Attempt>();
  std::weak_ptr<Attempt> weak = attempt;
  job->abort = [weak] {
    if (auto a = weak.lock()) endAttempt(a, std::make_exception_ptr(RequestAbandoned()), true);
  };
  // Armed before the request starts, so a server that never sends a head is cut off too.
  armStall(attempt);
  MediaHttp::Handlers handlers;
  handlers.onHead = [weak](int status) {
    auto a = weak.lock();
    if (!a || a->done.isCompleted()) return;
    if (status != 200) {
      // The body drains on its own; nobody reads it.
      endAttempt(a, std::make_exception_ptr(MediaFetchStatus(status)), false);
      return;
    }
    armStall(a);
  };
  handlers.onData = [weak](const QByteArray& piece) {
    auto a = weak.lock();
    if (!a || a->done.isCompleted()) return;
    a->body.append(piece);
    armStall(a);
  };
  handlers.onEnd = [weak](std::exception_ptr failure) {
    if (auto a = weak.lock()) endAttempt(a, failure, false);
  };
  attempt->cancelRequest = http().get(QUrl(job->link), std::move(handlers));
  QCoro::Task<QByteArray> waiting = attempt->done.future();
  QByteArray bytes = co_await std::move(waiting);
  co_return bytes;
}

// Makes at most two attempts. If the first stays silent it ends at 20 s, the second starts at 22
// s, and if that is silent as well its TimeoutException reaches run at 42 s. A 404 is thrown after
// the first attempt, without the pause.
QCoro::Task<QByteArray> transfer(std::shared_ptr<Job> job) {
  bool retried = false;
  while (!job->dropped) {
    std::exception_ptr failure;
    try {
      co_return co_await once(job);
    } catch (...) {
      // Carried out of the handler because co_await, needed for the pause below, is not allowed
      // inside a catch block.
      failure = std::current_exception();
    }
    // drop sets the flag before it aborts, so the abort's failure becomes MediaFetchDropped here
    // and is not retried.
    if (job->dropped) throw MediaFetchDropped();
    if (isAbandoned(failure)) {
      if (retried) throw pobi::TimeoutException(MediaFetcher::kStallMs, QStringLiteral("The download went silent"));
    } else if (!isNetworkFailure(failure) || retried) {
      std::rethrow_exception(failure);
    }
    // A drop during this pause finds no attempt to abort; the loop condition notices the flag
    // afterwards.
    co_await clock().sleep(MediaFetcher::kRetryAfterMs);
    retried = true;
  }
  throw MediaFetchDropped();
}

void pump();

// Holds one slot from pump until the end, retry included. Failures go into the job's result,
// because pump does not await this task.
QCoro::Task<void> run(std::shared_ptr<Job> job) {
  const QDateTime start = QDateTime::currentDateTimeUtc();
  const qint64 startMs = clock().nowMs();
  std::exception_ptr failure;
  QByteArray bytes;
  try {
    bytes = co_await transfer(job);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // Counted from the start of the run, without the time in the queue but with the retry pause:
    // failing after 1 s, pausing 2 s and finishing 2.5 s later makes 5.5 s, which is traced as
    // slow.
    if (clock().nowMs() - startMs >= MediaFetcher::kSlowMs) note(start, "slow", bytes.size());
    job->result.complete(bytes);
  } else {
    if (!job->dropped) note(start, "failed", 0);
    job->result.fail(job->dropped ? std::make_exception_ptr(MediaFetchDropped()) : failure);
  }
  auto& s = fetcher();
  s.running -= 1;
  // After a drop, fetch may have put a newer job under this path, so only this job's own entry may
  // go.
  if (s.jobs.value(job->path) == job) s.jobs.remove(job->path);
  pump();
}

// Called after a job is queued and after a run ends. With three running and D then E queued, the
// next free slot goes to E.
void pump() {
  auto& s = fetcher();
  while (s.running < MediaFetcher::kMostRunning && !s.waiting.empty()) {
    std::shared_ptr<Job> job = s.waiting.back();  // the newest request first
    s.waiting.pop_back();
    // Raised before run, which starts at once and could finish, lower the count and re-enter pump
    // before it returns.
    s.running += 1;
    run(job);
  }
}

void drop(const QString& path) {
  auto& s = fetcher();
  s.leaving.remove(path);
  std::shared_ptr<Job> job = s.jobs.value(path);
  // The state is checked again because it may have changed while the timer ran.
  if (s.watchers.contains(path) || !job || job->dropped) return;
  job->dropped = true;
  // A queued job has no run to clean up after it, so it is unlisted and failed here. A running one
  // is only aborted, and run then settles its result and frees the slot.
  const auto queued = std::find(s.waiting.begin(), s.waiting.end(), job);
  if (queued != s.waiting.end()) {
    s.waiting.erase(queued);
    s.jobs.remove(path);
    job->result.fail(std::make_exception_ptr(MediaFetchDropped()));
    return;
  }
  if (job->abort) job->abort();
}

}  // namespace

void ComeBack::raise() {
  value_ += 1;
  emit changed(value_);
}

QCoro::Task<QByteArray> MediaFetcher::fetch(QString path, QString link) {
  auto& s = fetcher();
  std::shared_ptr<Job> job = s.jobs.value(path);
  // A dropped job is about to fail, so a new one takes its place. A caller that joins a live job
  // gets that job's bytes, and its own link goes unused.
  if (!job || job->dropped) {
    job = std::make_shared<Job>();
    job->path = path;
    job->link = link;
    s.jobs.insert(path, job);
    s.waiting.push_back(job);
    pump();
  }
  QCoro::Task<QByteArray> waiting = job->result.future();
  QByteArray bytes = co_await std::move(waiting);
  co_return bytes;
}

void MediaFetcher::watch(const QString& path) {
  auto& s = fetcher();
  // A view that returns within the 2 s grace cancels the pending drop, so the download carries on.
  if (const pobi::TimerId timer = s.leaving.take(path)) clock().cancel(timer);
  s.watchers[path] += 1;
}

// Only the last viewer starts the timer: from a count of 2 the first call leaves 1 and returns,
// and the second erases the entry. A call without a matching watch changes nothing.
void MediaFetcher::unwatch(const QString& path) {
  auto& s = fetcher();
  const auto it = s.watchers.find(path);
  if (it == s.watchers.end()) return;
  if (*it >= 2) {
    *it -= 1;
    return;
  }
  s.watchers.erase(it);
  if (!s.jobs.contains(path)) return;
  if (const pobi::TimerId timer = s.leaving.take(path)) clock().cancel(timer);
  s.leaving.insert(path, clock().schedule(kDropAfterMs, [path] { drop(path); }));
}

ComeBack& MediaFetcher::comeBack() {
  static ComeBack signal;
  return signal;
}

void MediaFetcher::listenForComeBack() {
  auto& s = fetcher();
  if (s.listening) return;
  s.listening = true;
  // The previous state is kept so that only a change into online raises the signal, not a repeated
  // online.
  auto last = std::make_shared<NetworkState>(NetworkHealth::instance().state.value());
  QObject::connect(&NetworkHealth::instance().state, &NetworkStateValue::changed, &comeBack(),
                   [last](NetworkState next) {
                     if (*last != NetworkState::online && next == NetworkState::online) comeBack().raise();
                     *last = next;
                   });
  // Without a QGuiApplication there is no foreground state to follow, and only the network hook is
  // installed.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    auto wasActive = std::make_shared<bool>(QGuiApplication::applicationState() == Qt::ApplicationActive);
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, &comeBack(),
                     [wasActive](Qt::ApplicationState state) {
                       const bool active = state == Qt::ApplicationActive;
                       if (active && !*wasActive) comeBack().raise();
                       *wasActive = active;
                     });
  }
}

MediaHttp& MediaFetcher::httpClient() { return http(); }

void MediaFetcher::setHttp(std::shared_ptr<MediaHttp> client) { fetcher().http = std::move(client); }
void MediaFetcher::setTraceSink(std::function<void(const MediaTrace&)> sink) { fetcher().trace = std::move(sink); }
int MediaFetcher::runningCount() { return fetcher().running; }

// The HTTP client and the listening flag are kept, so a later listenForComeBack does not connect a
// second time.
void MediaFetcher::resetForTests() {
  auto& s = fetcher();
  for (const pobi::TimerId timer : std::as_const(s.leaving)) clock().cancel(timer);
  s.jobs.clear();
  s.waiting.clear();
  s.running = 0;
  s.watchers.clear();
  s.leaving.clear();
  s.trace = {};
}

}  // namespace app
