/*
 * Builds canned HTTP answers and a client that is already signed in, so a test can begin at the
 * call it cares about. The answer helpers turn their JSON into compact bytes and pass them with a
 * status to pobitest::jsonResponse. The client helper fills an in-memory session store first and
 * then runs initialisation, in that order, so the client starts from the stored session.
 */
#pragma once
// A backend client signed in as a given member over a scripted transport, and answers in the REST
// service's shapes.
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QJsonDocument>

#include <memory>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace timeclocktest {

// The parse result is dereferenced unchecked, so the text must be a valid instant.
inline pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

// The details and hint keys are sent as JSON null, not left out.
inline pobi::HttpResponse restError(int status, const char* code, const char* message) {
  const QJsonObject body{{"code", code}, {"message", message}, {"details", QJsonValue::Null},
                         {"hint", QJsonValue::Null}};
  return pobitest::jsonResponse(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

inline pobi::HttpResponse rows(const QJsonArray& array) {
  return pobitest::jsonResponse(200, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

inline pobi::HttpResponse object(const QJsonObject& obj, int status = 200) {
  return pobitest::jsonResponse(status, QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// It takes a request like a transport handler but throws, so the caller meets a failed connection
// and no HTTP status.
[[noreturn]] inline pobi::HttpResponse offline(const pobi::HttpRequest&) {
  throw pobi::TransportException("SocketException: Connection refused");
}

// A client whose stored session belongs to `memberId` and runs for another hour.
inline std::unique_ptr<pobi::BackendClient> signedInClient(std::shared_ptr<pobi::HttpTransport> transport,
                                                           const QString& memberId = QStringLiteral("w1")) {
  auto store = std::make_shared<pobi::MemorySessionStore>();
  // Whole seconds since the epoch, not milliseconds: 3600 is the hour.
  const qint64 inAnHour = QDateTime::currentSecsSinceEpoch() + 3600;
  store->set(QString::fromUtf8(QJsonDocument(QJsonObject{{"access_token", "token"},
                                                         {"refresh_token", "refresh"},
                                                         {"expires_at", inAnHour},
                                                         {"user", QJsonObject{{"id", memberId}}}})
                                   .toJson(QJsonDocument::Compact)));
  auto client = std::make_unique<pobi::BackendClient>(
      "http://backend.test", "anon", std::move(transport),
      pobi::AuthOptions{.sessionStore = store, .autoRefreshToken = false});
  pobitest::run(client->initialize());
  return client;
}

}  // namespace timeclocktest
