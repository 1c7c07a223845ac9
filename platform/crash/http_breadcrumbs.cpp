/*
 * Wraps an HTTP transport so that each finished or failed request leaves a breadcrumb in the sink.
 * Responses and exceptions still reach the caller as they came. A status of 500 or more can also
 * be captured as an event of its own.
 */
#include "platform/crash/http_breadcrumbs.h"

#include "platform/crash/crash_client.h"

namespace pobi {

Breadcrumb httpBreadcrumb(const HttpRequest& request, std::optional<int> status) {
  Breadcrumb b;
  b.type = QStringLiteral("http");
  b.category = QStringLiteral("http");
  b.data.insert("method", QString::fromLatin1(request.method));
  b.data.insert("url", breadcrumbUrl(request.url));
  if (status) {
    b.data.insert("status_code", *status);
    // 404 gives "warning" and 503 gives "error"; below 400 the default "info" stays.
    if (*status >= 400) b.level = *status >= 500 ? QStringLiteral("error") : QStringLiteral("warning");
  } else {
    // The failure's text may repeat the full URL, so only the fact is kept.
    b.data.insert("reason", QStringLiteral("no answer"));
    b.level = QStringLiteral("error");
  }
  return b;
}

BreadcrumbTransport::BreadcrumbTransport(std::shared_ptr<HttpTransport> inner, Sink sink, ClientSource client)
    : inner_(inner ? std::move(inner) : std::make_shared<QNetworkTransport>()),
      sink_(sink ? std::move(sink) : Sink(&addCrashBreadcrumb)),
      client_(client ? std::move(client) : ClientSource(&crashHub)) {}

QCoro::Task<HttpResponse> BreadcrumbTransport::send(HttpRequest request) {
  // Keep what the breadcrumb needs: the request is moved into the inner transport.
  HttpRequest described;
  // Only the method and URL are copied, not the rest of the request.
  described.method = request.method;
  described.url = request.url;
  std::optional<HttpResponse> response;
  try {
    response = co_await inner_->send(std::move(request));
  } catch (...) {
    // Recorded before the rethrow, so the trail already holds the failure when the caller handles
    // it.
    sink_(httpBreadcrumb(described, std::nullopt));
    throw;
  }
  sink_(httpBreadcrumb(described, response->status));
  if (response->status >= 500) {
    // Looked up after the await, because the client may have been replaced while the request was
    // running.
    CrashClient* client = client_();
    if (client && client->options().captureFailedRequests) {
      client->captureMessage(QStringLiteral("HTTP Client Error with status code: %1").arg(response->status),
                             QStringLiteral("error"));
    }
  }
  co_return std::move(*response);
}

}  // namespace pobi
