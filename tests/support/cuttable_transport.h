#pragma once
// The transport's fault seam for tests against the local backend: while cut, every request fails as
// a refused connection does.
#include "platform/backend/errors.h"
#include "platform/backend/http_transport.h"

namespace pobitest {

class CuttableTransport : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    if (cut) throw pobi::TransportException(QStringLiteral("SocketException: Connection refused"));
    auto sending = inner_.send(std::move(request));
    co_return co_await std::move(sending);
  }
  bool cut = false;

 private:
  pobi::QNetworkTransport inner_;
};

}  // namespace pobitest
