#pragma once
// Every request of the backend client goes through one HttpTransport, so the app can wrap it
// (network health, per-path time limits, breadcrumbs) and tests can answer without a network.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace pobi {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// First value of a header, names compared without case.
[[nodiscard]] std::optional<QByteArray> findHeader(const HttpHeaders& headers, const QByteArray& name);

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url{};
  HttpHeaders headers{};
  QByteArray body{};
  // Cut the request when nothing arrives for this long (0: the transport's own setting). Before the
  // response head that is a plain time-out; after it the time-out's message is "body stalled".
  int idleTimeoutMs = 0;
  // Called once when the response head has arrived, before the body is read.
  std::function<void()> onHead{};
  // Read at most this many bytes of the body and drop the rest (0: read it all).
  qint64 maxBodyBytes = 0;

  [[nodiscard]] std::optional<QByteArray> header(const QByteArray& name) const { return findHeader(headers, name); }
  void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
  int status = 0;
  QByteArray reasonPhrase{};
  HttpHeaders headers{};
  QByteArray body{};
  // The body went past the request's cap and holds only its first part.
  bool bodyCut = false;

  [[nodiscard]] std::optional<QByteArray> header(const QByteArray& name) const { return findHeader(headers, name); }
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Any HTTP status is an answer; a request that got no answer throws (TransportException, or the
  // time-out of whoever wraps the transport).
  virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

// The default transport over one QNetworkAccessManager.
class QNetworkTransport : public HttpTransport {
 public:
  // nam may be null: the transport then owns a manager of its own. transferTimeoutMs > 0 makes a
  // request that stays silent that long fail with TimeoutException; the app's own wrapper usually
  // sets the limits instead.
  explicit QNetworkTransport(QNetworkAccessManager* nam = nullptr, int transferTimeoutMs = 0);
  ~QNetworkTransport() override;

  QCoro::Task<HttpResponse> send(HttpRequest request) override;

  [[nodiscard]] QNetworkAccessManager* manager() const { return nam_; }

 private:
  QNetworkAccessManager* nam_;
  bool owned_;
  int transferTimeoutMs_;
};

// The text form of a request that got no answer, in the wording the app's offline tests know.
[[nodiscard]] QString transportFailureText(QNetworkReply::NetworkError error, const QUrl& url,
                                           const QString& detail);

}  // namespace pobi
