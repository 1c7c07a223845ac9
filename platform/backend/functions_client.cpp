/*
 * Calls server functions over HTTP in three ways: one answer read whole, server-sent events, or
 * text lines. The public methods hand the shared context to free coroutines, which build the
 * request with headers fetched for that call, send it and turn a status of 400 or more into a
 * FunctionException. For the streamed forms the transport's type decides how the body arrives. Its
 * chunks go through a parser or splitter that keeps the unfinished part between chunks, and
 * finish() must follow the last chunk to release the rest.
 */
#include "platform/backend/functions_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroNetworkReply>

#include <utility>

#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

namespace pobi {

// ---- lines ----

QList<QByteArray> LineSplitter::feed(const QByteArray& chunk) {
  // Gives lines without their ends, for LF, CR and CR LF alike. An unfinished line stays in
  // pending_ as bytes, so a UTF-8 character cut by a chunk border is whole again before it is
  // decoded.
  QList<QByteArray> out;
  for (const char c : chunk) {
    // The flag outlives the chunk: "a" CR in one chunk and LF "b" LF in the next give a, then b,
    // with no empty line between. The exchange clears it at the next character, so a further LF
    // does count as an empty line.
    if (std::exchange(afterCr_, false) && c == '\n') continue;  // the second half of a CR LF
    if (c == '\n' || c == '\r') {
      out.append(pending_);
      pending_.clear();
      afterCr_ = c == '\r';
    } else {
      pending_.append(c);
    }
  }
  return out;
}

// Gives the last line when the body did not end in a line break; after a closing break nothing is
// left and no empty line is added.
QList<QByteArray> LineSplitter::finish() {
  QList<QByteArray> out;
  if (!pending_.isEmpty()) out.append(pending_);
  pending_.clear();
  afterCr_ = false;
  return out;
}

// ---- server-sent events ----

QList<SseEvent> SseParser::feed(const QByteArray& chunk) {
  QList<SseEvent> out;
  pending_ += chunk;
  qsizetype start = 0;
  while (true) {
    // A line waits for its LF, and a CR before that is cut off, so a CR LF split between chunks
    // needs no flag here.
    qsizetype nl = pending_.indexOf('\n', start);
    if (nl < 0) break;
    QByteArray line = pending_.mid(start, nl - start);
    if (line.endsWith('\r')) line.chop(1);
    takeLine(line, out);
    start = nl + 1;
  }
  pending_.remove(0, start);
  return out;
}

QList<SseEvent> SseParser::finish() {
  QList<SseEvent> out;
  if (!pending_.isEmpty()) {
    QByteArray line = pending_;
    pending_.clear();
    if (line.endsWith('\r')) line.chop(1);
    takeLine(line, out);
  }
  // A blank line closes an event, so this one releases an event the stream ended without closing;
  // with no data pending it adds nothing.
  takeLine(QByteArray(), out);
  return out;
}

void SseParser::takeLine(const QByteArray& line, QList<SseEvent>& out) {
  if (line.isEmpty()) {
    // hasData_ tells an empty data field, which does make an event, from none at all: "event:
    // ping" and a blank line deliver nothing. The lines "data: a" and "data: b" become one text
    // with a line break between them.
    if (hasData_) {
      current_.data = dataLines_.join(QLatin1Char('\n'));
      out.append(current_);
    }
    QString lastId = current_.id;  // the last id carries over to later events
    current_ = SseEvent{};
    current_.id = lastId;
    dataLines_.clear();
    hasData_ = false;
    return;
  }
  if (line.startsWith(':')) return;  // a comment, often a keep-alive
  qsizetype colon = line.indexOf(':');
  QByteArray field = colon < 0 ? line : line.left(colon);
  QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
  // Just one space belongs to the syntax; a second one is part of the value.
  if (value.startsWith(' ')) value.remove(0, 1);
  if (field == "data") {
    dataLines_.append(QString::fromUtf8(value));
    hasData_ = true;
  } else if (field == "event") {
    current_.event = QString::fromUtf8(value);
  } else if (field == "id" && !value.contains('\0')) {
    current_.id = QString::fromUtf8(value);
  }
}

// ---- calls ----

namespace {

using FunctionsCtx = std::shared_ptr<const FunctionsContext>;

QJsonValue functionsParse(const QByteArray& body) {
  QJsonParseError error{};
  // The brackets let a bare value parse: 5 becomes [5] and gives 5. Broken JSON gives Null, while
  // an empty body makes an empty array and so gives Undefined, which is why functionsData()
  // handles that case first.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return QJsonValue::Null;
  return doc.array().at(0);
}

QJsonValue functionsData(const HttpResponse& response) {
  if (response.body.isEmpty()) return QJsonValue::Null;
  QByteArray type = response.header("Content-Type").value_or(QByteArray()).toLower();
  if (type.contains("json")) return functionsParse(response.body);
  return QString::fromUtf8(response.body);
}

[[noreturn]] void throwFunctionFailure(const HttpResponse& response) {
  // The content type is not asked: a body that parses becomes structured details, and other text
  // such as Bad gateway is kept as a string.
  QJsonValue details = functionsParse(response.body);
  if (details.isNull() && !response.body.isEmpty()) details = QString::fromUtf8(response.body);
  throw FunctionException(response.status, details, QString::fromUtf8(response.reasonPhrase));
}

QCoro::Task<HttpRequest> functionsRequest(FunctionsCtx ctx, QString name, QJsonValue body, HttpHeaders extra,
                                          QByteArray method) {
  HttpRequest request;
  request.method = method;
  QByteArray base = ctx->url.toEncoded();
  while (base.endsWith('/')) base.chop(1);
  // Encoding the name keeps it one path segment: a/b becomes a%2Fb.
  request.url = QUrl::fromEncoded(base + "/" + QUrl::toPercentEncoding(name), QUrl::StrictMode);
  // Replaces the whole header list, so it must come before the setHeader calls.
  request.headers = co_await ctx->headers();
  if (body.isObject()) {
    request.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    request.setHeader("Content-Type", "application/json");
  } else if (body.isArray()) {
    request.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    request.setHeader("Content-Type", "application/json");
  } else if (body.isString()) {
    request.body = body.toString().toUtf8();
    request.setHeader("Content-Type", "text/plain");
  }
  for (const auto& [key, value] : extra) request.setHeader(key, value);
  co_return request;
}

QCoro::Task<FunctionResponse> functionsInvoke(FunctionsCtx ctx, QString name, QJsonValue body, HttpHeaders headers,
                                              QByteArray method) {
  HttpRequest request = co_await functionsRequest(ctx, std::move(name), std::move(body), std::move(headers),
                                                  std::move(method));
  HttpResponse response = co_await ctx->transport->send(std::move(request));
  if (response.status >= 400) throwFunctionFailure(response);
  co_return FunctionResponse{response.status, functionsData(response), response.headers};
}

// Streams through the manager of the default transport: the body is read as it arrives.
QCoro::Task<HttpResponse> functionsStreamOverNam(QNetworkAccessManager* nam, HttpRequest request,
                                                 std::function<void(const QByteArray&)> onChunk,
                                                 std::function<void()> onBegun = {}) {
  QNetworkRequest req(request.url);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = nam->sendCustomRequest(req, request.method, request.body);
  // Runs on return, on a throw and when the waiting coroutine is destroyed. deleteLater() is
  // needed because the coroutine may be resumed from within a signal of this very reply.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) {
    r->disconnect();
    r->deleteLater();
  });
  auto refused = std::make_shared<QByteArray>();
  auto take = [reply, onChunk, refused] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray piece = reply->readAll();
    if (piece.isEmpty()) return;
    // A refusal's body is its details, not events.
    if (status >= 400)
      refused->append(piece);
    else
      onChunk(piece);
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  if (onBegun) {
    auto begun = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [onBegun, begun] {
      if (!std::exchange(*begun, true)) onBegun();
    });
  }
  co_await reply;
  // Takes what arrived after the last readyRead; readAll() has already emptied the buffer of
  // earlier pieces, so nothing is delivered twice.
  take();
  // No status means that no HTTP answer came, which is a transport failure and not a refusal by
  // the function.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid())
    throw TransportException(transportFailureText(reply->error(), request.url, reply->errorString()));
  HttpResponse response;
  response.status = status.toInt();
  response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
  // Holds bytes for a refusal only; other bodies have gone to onChunk already.
  response.body = *refused;
  co_return response;
}

QCoro::Task<FunctionResponse> functionsInvokeStreamed(FunctionsCtx ctx, QString name, QJsonValue body,
                                                      std::function<void(const SseEvent&)> onEvent,
                                                      HttpHeaders headers) {
  QByteArray post("POST");
  HttpRequest request = co_await functionsRequest(ctx, std::move(name), std::move(body), std::move(headers), post);
  request.setHeader("Accept", "text/event-stream");
  // Shared because the lambda is copied into a std::function: the copies and finish() below must
  // work on the same partial line.
  auto parser = std::make_shared<SseParser>();
  auto onChunk = [parser, onEvent](const QByteArray& chunk) {
    for (const auto& event : parser->feed(chunk)) onEvent(event);
  };
  HttpResponse response;
  if (auto* streaming = dynamic_cast<StreamingHttpTransport*>(ctx->transport.get())) {
    response = co_await streaming->sendStreamed(std::move(request), onChunk);
  } else if (auto* plain = dynamic_cast<QNetworkTransport*>(ctx->transport.get())) {
    response = co_await functionsStreamOverNam(plain->manager(), std::move(request), onChunk);
  } else {
    // Other transports, FailoverTransport among them, answer whole, so the events come in one go.
    // A refusal's body is left in place for throwFunctionFailure().
    response = co_await ctx->transport->send(std::move(request));
    if (response.status < 400) {
      onChunk(response.body);
      response.body.clear();
    }
  }
  if (response.status >= 400) throwFunctionFailure(response);
  for (const auto& event : parser->finish()) onEvent(event);
  co_return FunctionResponse{response.status, QJsonValue::Null, response.headers};
}

QCoro::Task<FunctionResponse> functionsInvokeLines(FunctionsCtx ctx, QString name, QJsonValue body,
                                                   std::function<void(const QString&)> onLine, HttpHeaders headers,
                                                   std::function<void()> onBegun) {
  QByteArray post("POST");
  HttpRequest request = co_await functionsRequest(ctx, std::move(name), std::move(body), std::move(headers), post);
  auto splitter = std::make_shared<LineSplitter>();
  auto begun = std::make_shared<bool>(false);
  // Called by the chunks and, on the QNetworkTransport route, by the arrival of the headers; the
  // shared flag lets whichever comes first call onBegun.
  const auto begin = [onBegun, begun] {
    if (onBegun && !std::exchange(*begun, true)) onBegun();
  };
  auto onChunk = [splitter, onLine, begin](const QByteArray& chunk) {
    begin();
    for (const QByteArray& line : splitter->feed(chunk)) onLine(QString::fromUtf8(line));
  };
  HttpResponse response;
  if (auto* streaming = dynamic_cast<StreamingHttpTransport*>(ctx->transport.get())) {
    response = co_await streaming->sendStreamed(std::move(request), onChunk);
  } else if (auto* plain = dynamic_cast<QNetworkTransport*>(ctx->transport.get())) {
    response = co_await functionsStreamOverNam(plain->manager(), std::move(request), onChunk, begin);
  } else {
    response = co_await ctx->transport->send(std::move(request));
    if (response.status < 400) {
      // Runs begin() even when the body is empty, so an answer without lines still counts as
      // begun.
      onChunk(response.body);
      response.body.clear();
    }
  }
  if (response.status >= 400) throwFunctionFailure(response);
  for (const QByteArray& line : splitter->finish()) onLine(QString::fromUtf8(line));
  co_return FunctionResponse{response.status, QJsonValue::Null, response.headers};
}

QCoro::Task<HttpHeaders> functionsHeadersOf(QPointer<BackendClient> client, QByteArray key) {
  // The client may be gone while a FunctionsClient lives on; calls then go out under the public
  // key.
  if (client) co_return co_await client->authorizedHeaders();
  co_return HttpHeaders{{"apikey", key}, {"Authorization", "Bearer " + key}};
}

}  // namespace

QCoro::Task<FunctionResponse> FunctionsClient::invoke(QString name, QJsonValue body, HttpHeaders headers,
                                                      QByteArray method) const {
  // Not a coroutine itself: the task holds the shared context and not this object, so a temporary
  // from functions() may be gone before the call ends.
  return functionsInvoke(context_, std::move(name), std::move(body), std::move(headers), std::move(method));
}

QCoro::Task<FunctionResponse> FunctionsClient::invokeStreamed(QString name, QJsonValue body,
                                                              std::function<void(const SseEvent&)> onEvent,
                                                              HttpHeaders headers) const {
  return functionsInvokeStreamed(context_, std::move(name), std::move(body), std::move(onEvent), std::move(headers));
}

QCoro::Task<FunctionResponse> FunctionsClient::invokeLines(QString name, QJsonValue body,
                                                           std::function<void(const QString&)> onLine,
                                                           HttpHeaders headers, std::function<void()> onBegun) const {
  return functionsInvokeLines(context_, std::move(name), std::move(body), std::move(onLine), std::move(headers),
                              std::move(onBegun));
}

FunctionsClient BackendClient::functions() {
  // This is the address the client started with; when there are several, the failover transport
  // moves the finished URL to the one in use.
  QUrl url = baseUrl_;
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QStringLiteral("/functions/v1"));
  QPointer<BackendClient> self(this);
  QByteArray key = publicKey_;
  return FunctionsClient(FunctionsContext{url, transport_, [self, key] { return functionsHeadersOf(self, key); }});
}

}  // namespace pobi
