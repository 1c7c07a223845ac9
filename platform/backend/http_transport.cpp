/*
 * Sends an HttpRequest through QNetworkAccessManager and awaits the reply in a coroutine. The send
 * path picks the Qt call by method, hooks the reply's signals for the head callback and the body
 * cap, and sorts the finished reply into a capped answer, a time-out, a transport failure or a
 * full answer, in that order of checks. A status such as 404 or 500 is handed back as an ordinary
 * answer; a reply without a status becomes an exception.
 */
#include "platform/backend/http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QCoroNetworkReply>

#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

namespace pobi {

std::optional<QByteArray> findHeader(const HttpHeaders& headers, const QByteArray& name) {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

// Overwrites the first entry whose name matches without regard to case and keeps that entry's
// spelling, so setting "accept" after "Accept" does not add a second header.
void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& entry : headers) {
    if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
      entry.second = value;
      return;
    }
  }
  headers.append({name, value});
}

QString transportFailureText(QNetworkReply::NetworkError error, const QUrl& url, const QString& detail) {
  const QString host = url.host();
  // The port appears in the text even when the URL has none: 443 for https, 80 for any other
  // scheme.
  const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
  const QString where = QStringLiteral("address = %1, port = %2").arg(host).arg(port);
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("SocketException: Connection refused (%1)").arg(where);
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("SocketException: Failed host lookup: '%1' (%2)").arg(host, detail);
    case QNetworkReply::TimeoutError:
      return QStringLiteral("SocketException: Connection timed out (%1)").arg(where);
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("ClientException: Connection closed before full header was received (%1)").arg(where);
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
      return QStringLiteral("SocketException: Network is unreachable (%1)").arg(where);
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("HandshakeException: Handshake error in client (%1)").arg(detail);
    default:
      return QStringLiteral("ClientException: %1 (%2)").arg(detail, where);
  }
}

// Only a manager created here is owned; one passed in is left alone by the destructor and must
// outlive the transport.
QNetworkTransport::QNetworkTransport(QNetworkAccessManager* nam, int transferTimeoutMs)
    : nam_(nam ? nam : new QNetworkAccessManager()), owned_(nam == nullptr), transferTimeoutMs_(transferTimeoutMs) {}

QNetworkTransport::~QNetworkTransport() {
  if (owned_) delete nam_;
}

QCoro::Task<HttpResponse> QNetworkTransport::send(HttpRequest request) {
  QNetworkRequest req(request.url);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  // The backend client decides about redirects and caching itself.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // The request's own limit wins over the transport's. When both are 0 there is no idle limit, and
  // a cancelled reply is then not reported as a time-out.
  const int idleMs = request.idleTimeoutMs > 0 ? request.idleTimeoutMs : transferTimeoutMs_;
  if (idleMs > 0) req.setTransferTimeout(idleMs);

  QNetworkReply* reply = nullptr;
  // A GET that carries a body falls through to sendCustomRequest, because get() would drop the
  // body.
  if (request.method == "GET" && request.body.isEmpty()) {
    reply = nam_->get(req);
  } else if (request.method == "HEAD") {
    reply = nam_->head(req);
  } else {
    reply = nam_->sendCustomRequest(req, request.method, request.body);
  }
  // The reply is released on every exit, throws included. deleteLater matters because the
  // coroutine may resume from inside one of the reply's own signals, where a direct delete would
  // destroy the sender.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
  if (request.onHead) {
    auto onHead = std::make_shared<std::function<void()>>(request.onHead);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, onHead] {
      // metaDataChanged can fire more than once. The shared function is emptied before it is
      // called, so onHead runs a single time, and not before a status code is known.
      if (*onHead && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) std::exchange(*onHead, {})();
    });
  }

  // A capped body is read as it comes, and the transfer ends as soon as the cap is passed.
  auto capped = std::make_shared<QByteArray>();
  auto cut = std::make_shared<bool>(false);
  if (request.maxBodyBytes > 0) {
    const qint64 cap = request.maxBodyBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, capped, cut, cap] {
      if (*cut) return;
      // Asks for one byte more than the cap allows, to tell a full body from an overlong one. With
      // a cap of 10 and 10 bytes held it reads 1 more; if that byte comes, size 11 exceeds 10 and
      // the body is cut back to 10.
      capped->append(reply->read(cap + 1 - capped->size()));
      if (capped->size() > cap) {
        capped->truncate(cap);
        *cut = true;
        // The flag has to be set before this call: abort emits finished, and the code after the
        // await must already see that the cap caused it.
        reply->abort();
      }
    });
  }

  co_await reply;

  // Tested before the error checks, since the abort leaves OperationCanceledError behind and an
  // idle limit would turn that into a time-out.
  if (*cut) {
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
    response.body = *capped;
    response.bodyCut = true;
    co_return response;
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    if (reply->error() == QNetworkReply::OperationCanceledError && idleMs > 0) {
      throw TimeoutException(idleMs);
    }
    throw TransportException(transportFailureText(reply->error(), request.url, reply->errorString()));
  }
  // The head came but the body stopped: a cut body is no answer to hand on.
  if (reply->error() == QNetworkReply::OperationCanceledError && idleMs > 0) {
    throw TimeoutException(idleMs, QStringLiteral("body stalled"));
  }
  HttpResponse response;
  response.status = status.toInt();
  response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
  // Bytes drained by the readyRead handler come first, then what is still buffered. Without a cap
  // the first part is empty; with one, the size check below covers the joined body.
  response.body = *capped + reply->readAll();
  if (request.maxBodyBytes > 0 && response.body.size() > request.maxBodyBytes) {
    response.body.truncate(request.maxBodyBytes);
    response.bodyCut = true;
  }
  co_return response;
}

}  // namespace pobi
