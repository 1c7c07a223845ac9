#pragma once
// The one client of the hosted backend: REST queries and procedures, authentication, and the
// shared pieces (address, public key, transport, bearer token) that storage, server functions and
// realtime build on.
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <memory>

#include "platform/backend/auth_client.h"
#include "platform/backend/errors.h"
#include "platform/backend/failover_transport.h"
#include "platform/backend/functions_client.h"
#include "platform/backend/http_transport.h"
#include "platform/backend/instant.h"
#include "platform/backend/postgrest.h"
#include "platform/backend/realtime.h"
#include "platform/backend/session.h"
#include "platform/backend/storage_client.h"

namespace pobi {

class BackendClient : public QObject {
  Q_OBJECT

 public:
  // transport may be null: a QNetworkTransport of its own is used. baseUrl may name several
  // gateways of one backend, comma-separated: requests use one and move on when it stops answering.
  BackendClient(const QString& baseUrl, const QString& publicKey, std::shared_ptr<HttpTransport> transport,
                AuthOptions authOptions = {}, QObject* parent = nullptr);
  ~BackendClient() override;

  // Restores the stored session; call once before the first request.
  QCoro::Task<void> initialize();

  [[nodiscard]] const PostgrestClient& rest() const { return rest_; }
  [[nodiscard]] PostgrestQuery from(const QString& table) const { return rest_.from(table); }
  [[nodiscard]] PostgrestQuery rpc(const QString& name, const QJsonObject& args = {},
                                   const RpcOptions& options = {}) const {
    return rest_.rpc(name, args, options);
  }
  [[nodiscard]] AuthClient& auth() { return *auth_; }
  // Realtime channels; joins carry the signed-in member's token, kept current as the session changes.
  [[nodiscard]] RealtimeClient& realtime() { return *realtime_; }
  RealtimeChannel* channel(const QString& topic, RealtimeChannelOptions options = {}) {
    return realtime_->channel(topic, std::move(options));
  }
  QCoro::Task<void> removeChannel(RealtimeChannel* channel) { return realtime_->removeChannel(channel); }
  [[nodiscard]] StorageClient storage();
  [[nodiscard]] FunctionsClient functions();

  [[nodiscard]] const QUrl& baseUrl() const { return baseUrl_; }
  [[nodiscard]] const QByteArray& publicKey() const { return publicKey_; }
  // The transport of the backend's requests (through the failover when there are several addresses).
  [[nodiscard]] const std::shared_ptr<HttpTransport>& transport() const { return transport_; }
  // "apikey" and "Authorization: Bearer <access token or public key>" for a request of the moment.
  QCoro::Task<HttpHeaders> authorizedHeaders();

 private:
  std::shared_ptr<BackendAddresses> addresses_;
  QUrl baseUrl_;
  QByteArray publicKey_;
  std::shared_ptr<HttpTransport> transport_;
  AuthClient* auth_;
  PostgrestClient rest_;
  RealtimeClient* realtime_ = nullptr;
};

}  // namespace pobi
