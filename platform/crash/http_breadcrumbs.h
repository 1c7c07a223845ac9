#pragma once
// The crash reporter's HTTP wrapper: every request through it leaves one "http" breadcrumb
// (method, URL without its query, status), whatever transport it wraps.
#include <functional>
#include <memory>

#include "platform/backend/http_transport.h"
#include "platform/crash/crash_event.h"

namespace pobi {

class CrashClient;

class BreadcrumbTransport : public HttpTransport {
 public:
  using Sink = std::function<void(Breadcrumb)>;
  // The process-wide reporter, looked up per request, so the wrapper may be built before it starts.
  using ClientSource = std::function<CrashClient*()>;

  // inner null: a QNetworkTransport of its own.
  explicit BreadcrumbTransport(std::shared_ptr<HttpTransport> inner = nullptr, Sink sink = {},
                               ClientSource client = {});

  QCoro::Task<HttpResponse> send(HttpRequest request) override;

  [[nodiscard]] const std::shared_ptr<HttpTransport>& inner() const { return inner_; }

 private:
  std::shared_ptr<HttpTransport> inner_;
  Sink sink_;
  ClientSource client_;
};

// The breadcrumb for one request; status none when no answer came.
[[nodiscard]] Breadcrumb httpBreadcrumb(const HttpRequest& request, std::optional<int> status);

}  // namespace pobi
