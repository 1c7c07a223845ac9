/*
 * Keeps track of the gateway address in use and rewrites requests onto it. When the inner
 * transport throws a transport or timeout failure, that address is reported as failed and the next
 * one takes over. An HTTP error status is an ordinary answer here and moves nothing.
 */
#include "platform/backend/failover_transport.h"

#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

namespace pobi {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}

}  // namespace

BackendAddresses::BackendAddresses(QList<QUrl> bases) : bases_(std::move(bases)) {}

QUrl BackendAddresses::current() const {
  std::lock_guard lock(mutex_);
  return bases_.value(current_);
}

// bases_ is fixed after construction, so it is read without the lock that guards current_.
qsizetype BackendAddresses::indexOf(const QUrl& url) const {
  for (qsizetype i = 0; i < bases_.size(); ++i) {
    const QUrl& base = bases_[i];
    if (sameOrigin(url, base) && url.path().startsWith(base.path())) return i;
  }
  return -1;
}

bool BackendAddresses::covers(const QUrl& url) const { return indexOf(url) >= 0; }

QUrl BackendAddresses::onCurrent(const QUrl& url) const {
  const qsizetype at = indexOf(url);
  if (at < 0) return url;
  const QUrl from = bases_[at];
  const QUrl to = current();
  QUrl out = url;
  out.setScheme(to.scheme());
  out.setHost(to.host());
  out.setPort(to.port(-1));
  out.setPath(to.path() + url.path().mid(from.path().size()));
  return out;
}

void BackendAddresses::failed(const QUrl& failed) {
  QUrl next;
  {
    std::lock_guard lock(mutex_);
    // Two requests may fail on the same address: the first moves on, and the second no longer
    // matches the current one, so it does not skip a gateway.
    if (bases_.size() < 2 || !sameOrigin(failed, bases_[current_])) return;
    current_ = (current_ + 1) % bases_.size();
    next = bases_[current_];
  }
  // Called after the lock is released, since a listener that asks for current() would deadlock on
  // it.
  if (onMoved) onMoved(next);
}

FailoverTransport::FailoverTransport(std::shared_ptr<HttpTransport> inner, std::shared_ptr<BackendAddresses> addresses)
    : inner_(std::move(inner)), addresses_(std::move(addresses)) {}

QCoro::Task<HttpResponse> FailoverTransport::send(HttpRequest request) {
  if (!addresses_->covers(request.url)) co_return co_await inner_->send(std::move(request));
  const QUrl asked = request.url;
  for (qsizetype tries = 1;; ++tries) {
    const QUrl target = addresses_->onCurrent(asked);
    HttpRequest attempt = request;
    attempt.url = target;
    try {
      co_return co_await inner_->send(std::move(attempt));
    } catch (const TransportException& e) {
      const bool refused = e.text().contains(QLatin1String("Connection refused"));
      addresses_->failed(target);
      // With two addresses a call tries at most twice: the second refusal finds tries at 2 and is
      // thrown. The retry depends on the words "Connection refused" in the transport's text.
      if (!refused || tries >= addresses_->count()) throw;
    } catch (const TimeoutException&) {
      addresses_->failed(target);
      throw;
    }
  }
}

QList<QUrl> backendAddressList(const QString& text) {
  QList<QUrl> out;
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) out.append(QUrl(trimmed));
  }
  return out;
}

}  // namespace pobi
