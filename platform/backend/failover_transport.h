#pragma once
// A backend served by several gateways, each at an address of its own: requests go to one of them
// and move to the next when it stops answering.
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

#include "platform/backend/http_transport.h"

namespace pobi {

// The addresses of one backend and the one in use; shared by the transport and the realtime socket.
class BackendAddresses {
 public:
  // `bases` must not be empty; the first is used first.
  explicit BackendAddresses(QList<QUrl> bases);

  [[nodiscard]] QUrl current() const;
  [[nodiscard]] qsizetype count() const { return bases_.size(); }
  // Whether the URL is on one of the addresses.
  [[nodiscard]] bool covers(const QUrl& url) const;
  // The same URL on the address in use; one on none of them stays as it is.
  [[nodiscard]] QUrl onCurrent(const QUrl& url) const;
  // `failed` stopped answering: the next address is used, unless another request moved on already.
  void failed(const QUrl& failed);
  // Told the new address after each move.
  std::function<void(const QUrl&)> onMoved;

 private:
  [[nodiscard]] qsizetype indexOf(const QUrl& url) const;
  QList<QUrl> bases_;
  mutable std::mutex mutex_;
  qsizetype current_ = 0;
};

// Sends each request for the backend to the address in use. A refused connection reached no
// gateway, so the request goes on to the next address at once; any other failure may have reached
// one (a write may have landed), so it is thrown, and only the requests after it move on.
class FailoverTransport : public HttpTransport {
 public:
  FailoverTransport(std::shared_ptr<HttpTransport> inner, std::shared_ptr<BackendAddresses> addresses);
  QCoro::Task<HttpResponse> send(HttpRequest request) override;

 private:
  std::shared_ptr<HttpTransport> inner_;
  std::shared_ptr<BackendAddresses> addresses_;
};

// "http://a:1,http://b:2" as its addresses, blanks around each dropped; empty parts are skipped.
[[nodiscard]] QList<QUrl> backendAddressList(const QString& text);

}  // namespace pobi
