#pragma once
// Test helpers: run a coroutine to its end on a nested event loop (bounded), and a transport that
// records requests and answers from a script.
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/backend/http_transport.h"

namespace pobitest {

namespace detail {

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error, bool* done,
                        QEventLoop* loop) {
  try {
    *result = co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done, QEventLoop* loop) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}

inline void spin(QEventLoop& loop, const bool& done, int boundMs) {
  if (done) return;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  bound.start(boundMs);
  loop.exec();
  if (!done) throw std::runtime_error("coroutine did not finish in time");
}

}  // namespace detail

// Runs the task to its end; rethrows what it threw.
template <typename T>
T run(QCoro::Task<T> task, int boundMs = 30'000) {
  QEventLoop loop;
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  auto driver = detail::drive<T>(std::move(task), &result, &error, &done, &loop);
  detail::spin(loop, done, boundMs);
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void run(QCoro::Task<void> task, int boundMs = 30'000) {
  QEventLoop loop;
  std::exception_ptr error;
  bool done = false;
  auto driver = detail::driveVoid(std::move(task), &error, &done, &loop);
  detail::spin(loop, done, boundMs);
  if (error) std::rethrow_exception(error);
}

inline pobi::HttpResponse jsonResponse(int status, const QByteArray& json, pobi::HttpHeaders headers = {}) {
  pobi::HttpResponse r;
  r.status = status;
  r.body = json;
  r.headers = std::move(headers);
  r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  return r;
}

// Answers every request with the handler's response (default: 200 "[]") and keeps what was sent.
class FakeTransport : public pobi::HttpTransport {
 public:
  using Handler = std::function<pobi::HttpResponse(const pobi::HttpRequest&)>;

  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    requests.push_back(request);
    if (yieldFirst) {
      // Give other coroutines a turn before answering, as a real network would.
      QTimer turn;
      turn.setSingleShot(true);
      turn.start(0);
      co_await qCoro(&turn, &QTimer::timeout);
    }
    if (!queued.empty()) {
      auto next = queued.front();
      queued.pop_front();
      co_return next(request);
    }
    co_return handler ? handler(request) : jsonResponse(200, "[]");
  }

  void answer(pobi::HttpResponse response) {
    queued.push_back([response](const pobi::HttpRequest&) { return response; });
  }
  void answer(Handler h) { queued.push_back(std::move(h)); }

  [[nodiscard]] const pobi::HttpRequest& last() const { return requests.back(); }

  std::vector<pobi::HttpRequest> requests;
  std::deque<Handler> queued;
  Handler handler;
  bool yieldFirst = false;
};

}  // namespace pobitest
