#pragma once
// Server functions of the backend (/functions/v1/<name>): JSON in and out, or a stream of
// server-sent events. An answer of 400 or more throws FunctionException with the parsed answer.
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "platform/backend/http_transport.h"

namespace pobi {

struct FunctionsContext {
  QUrl url{};  // the service root, e.g. http://127.0.0.1:54321/functions/v1
  std::shared_ptr<HttpTransport> transport{};
  std::function<QCoro::Task<HttpHeaders>()> headers{};  // apikey and bearer of the moment
};

struct FunctionResponse {
  int status = 0;
  QJsonValue data{};  // parsed JSON, or the body as text when it is not JSON
  HttpHeaders headers{};
};

struct SseEvent {
  QString event{};  // empty for the default "message"
  QString data{};
  QString id{};
};

// Splits a server-sent event stream into events, whatever the pieces it arrives in.
class SseParser {
 public:
  [[nodiscard]] QList<SseEvent> feed(const QByteArray& chunk);
  // The last event when the stream ended without its blank line.
  [[nodiscard]] QList<SseEvent> finish();

 private:
  void takeLine(const QByteArray& line, QList<SseEvent>& out);

  QByteArray pending_;
  SseEvent current_;
  QStringList dataLines_;
  bool hasData_ = false;
};

// Splits a response body into lines at a line feed, a carriage return or both, whatever the pieces it
// arrives in. Every line is handed on, blank and comment lines too.
class LineSplitter {
 public:
  [[nodiscard]] QList<QByteArray> feed(const QByteArray& chunk);
  // The last line when the body ended without a line break.
  [[nodiscard]] QList<QByteArray> finish();

 private:
  QByteArray pending_;
  bool afterCr_ = false;
};

// A transport that can hand a response body over piece by piece as it arrives. Transports
// without it still work for streamed calls; their events then come once the answer is complete.
class StreamingHttpTransport {
 public:
  virtual ~StreamingHttpTransport() = default;
  virtual QCoro::Task<HttpResponse> sendStreamed(HttpRequest request,
                                                 std::function<void(const QByteArray&)> onChunk) = 0;
};

class FunctionsClient {
 public:
  explicit FunctionsClient(FunctionsContext context)
      : context_(std::make_shared<const FunctionsContext>(std::move(context))) {}

  // body: an object or array goes as JSON, a text as plain text, null as no body.
  [[nodiscard]] QCoro::Task<FunctionResponse> invoke(QString name, QJsonValue body = QJsonValue::Null,
                                                     HttpHeaders headers = {}, QByteArray method = "POST") const;
  // Calls onEvent for every event as it arrives; ends when the stream does. The response's data is
  // null; a refusal throws FunctionException before any event.
  [[nodiscard]] QCoro::Task<FunctionResponse> invokeStreamed(QString name, QJsonValue body,
                                                             std::function<void(const SseEvent&)> onEvent,
                                                             HttpHeaders headers = {}) const;
  // Calls onLine for every line of the body as it arrives, and onBegun once when the response has
  // begun (its status and headers are in). A refusal throws FunctionException before any line.
  [[nodiscard]] QCoro::Task<FunctionResponse> invokeLines(QString name, QJsonValue body,
                                                          std::function<void(const QString&)> onLine,
                                                          HttpHeaders headers = {},
                                                          std::function<void()> onBegun = {}) const;

 private:
  std::shared_ptr<const FunctionsContext> context_;
};

}  // namespace pobi
