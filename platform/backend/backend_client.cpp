/*
 * Wires one backend client together: it derives the service URLs from the base address, picks the
 * transport, and lets sign-in changes drive the realtime socket. REST calls and
 * authorizedHeaders() ask the AuthClient for a token at request time and fall back to the public
 * key when it is empty. With several addresses, requests and socket share one BackendAddresses, so
 * a move caused by either is followed by the other.
 */
#include "platform/backend/backend_client.h"

#include <QPointer>

namespace pobi {

namespace {

QUrl backendServiceUrl(const QUrl& base, const QString& servicePath) {
  QString path = base.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  QUrl url = base;
  url.setPath(path + servicePath);
  return url;
}

std::shared_ptr<const RestContext> backendRestContext(const QUrl& base, const QByteArray& key,
                                                      const std::shared_ptr<HttpTransport>& transport,
                                                      AuthClient* auth) {
  auto context = std::make_shared<RestContext>();
  context->restUrl = backendServiceUrl(base, QStringLiteral("/rest/v1"));
  context->apiKey = key;
  context->transport = transport;
  QPointer<AuthClient> guard(auth);
  // The captures live in this stored lambda and not in the coroutine's frame, so the context must
  // outlive a running call. The QPointer covers an AuthClient that is deleted before a call
  // starts.
  context->bearer = [guard, key]() -> QCoro::Task<QString> {
    QString token;
    if (guard) token = co_await guard->accessTokenForRequest();
    co_return token.isEmpty() ? QString::fromUtf8(key) : token;
  };
  return context;
}

// ws(s)://host/.../realtime/v1/websocket for an http(s) base address.
QUrl backendRealtimeUrl(const QUrl& base) {
  QUrl url = backendServiceUrl(base, QStringLiteral("/realtime/v1/websocket"));
  url.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
  return url;
}

}  // namespace

// With more than one address the requests go through the failover, which picks among them.
std::shared_ptr<HttpTransport> backendTransport(std::shared_ptr<HttpTransport> transport,
                                                const std::shared_ptr<BackendAddresses>& addresses) {
  if (!transport) transport = std::make_shared<QNetworkTransport>();
  if (addresses->count() < 2) return transport;
  return std::make_shared<FailoverTransport>(std::move(transport), addresses);
}

// The initializers run in the order of the header's fields: auth_ and rest_ read baseUrl_,
// publicKey_ and transport_, so those must stay declared before them.
BackendClient::BackendClient(const QString& baseUrl, const QString& publicKey,
                             std::shared_ptr<HttpTransport> transport, AuthOptions authOptions, QObject* parent)
    : QObject(parent),
      addresses_(std::make_shared<BackendAddresses>(backendAddressList(baseUrl))),
      baseUrl_(addresses_->count() > 1 ? addresses_->current() : QUrl(baseUrl)),
      publicKey_(publicKey.toUtf8()),
      transport_(backendTransport(std::move(transport), addresses_)),
      auth_(new AuthClient(backendServiceUrl(baseUrl_, QStringLiteral("/auth/v1")), publicKey_, transport_,
                           std::move(authOptions), this)),
      rest_(backendRestContext(baseUrl_, publicKey_, transport_, auth_)) {
  // clock is a raw pointer, which moving authOptions leaves unchanged, so it can still be read
  // here.
  realtime_ = new RealtimeClient(backendRealtimeUrl(baseUrl_), publicKey_, authOptions.clock, this);
  connect(auth_, &AuthClient::authStateChanged, realtime_, [rt = realtime_](const AuthState& state) {
    rt->setAuth(state.session ? state.session->accessToken : QString());
  });
  if (addresses_->count() > 1) {
    // The socket follows the requests to the address in use, and a socket that cannot connect
    // moves them all on.
    QPointer<RealtimeClient> rt(realtime_);
    // addresses_ is shared with the transport, which may outlive this client, hence the guarded
    // pointer.
    addresses_->onMoved = [rt](const QUrl& next) {
      if (rt) rt->setEndpoint(backendRealtimeUrl(next));
    };
    connect(realtime_, &RealtimeClient::connectFailed, this, [this] { addresses_->failed(addresses_->current()); });
  }
}

BackendClient::~BackendClient() = default;

QCoro::Task<void> BackendClient::initialize() { co_await auth_->initialize(); }

QCoro::Task<HttpHeaders> BackendClient::authorizedHeaders() {
  QString token = co_await auth_->accessTokenForRequest();
  if (token.isEmpty()) token = QString::fromUtf8(publicKey_);
  co_return HttpHeaders{{"apikey", publicKey_}, {"Authorization", "Bearer " + token.toUtf8()}};
}

}  // namespace pobi
