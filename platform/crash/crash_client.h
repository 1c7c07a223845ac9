#pragma once
// A small client of the error-report envelope protocol: a scope (user, tags, breadcrumbs), events
// captured with it, and asynchronous delivery whose failures are swallowed. The app reaches the one
// process-wide client through crashHub(); it is off (null) until startCrashHub().
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/crash/crash_event.h"
#include "platform/crash/dsn.h"

class QNetworkAccessManager;

namespace pobi {

struct CrashOptions {
  QString dsn{};  // empty: nothing is ever sent
  QString environment = QStringLiteral("production");
  double sampleRate = 1.0;        // share of events that are sent
  double tracesSampleRate = 0.0;  // kept for the service; this client sends no traces
  int appHangTimeoutMs = 0;       // 0: no watch of a blocked UI thread
  bool captureFailedRequests = false;  // the HTTP wrapper sends an event for a 5xx answer
  bool enableAutoBreadcrumbs = true;   // toolkit warnings become breadcrumbs
  int maxBreadcrumbs = 100;
  // Gets every event just before it is sent: none drops it.
  std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend{};
};

// Delivers one envelope; done(status) gets the HTTP status, or 0 when no answer came.
class EnvelopeSender {
 public:
  virtual ~EnvelopeSender() = default;
  virtual void send(const QUrl& url, const QByteArray& authHeader, const QByteArray& envelope,
                    std::function<void(int status)> done) = 0;
};

// POSTs envelopes through its own QNetworkAccessManager.
class NetworkEnvelopeSender : public EnvelopeSender {
 public:
  NetworkEnvelopeSender();
  ~NetworkEnvelopeSender() override;
  void send(const QUrl& url, const QByteArray& authHeader, const QByteArray& envelope,
            std::function<void(int status)> done) override;

 private:
  std::unique_ptr<QNetworkAccessManager> nam_;
};

class CrashClient : public QObject {
  Q_OBJECT

 public:
  // Throws DsnError when options.dsn is set but unusable. sender null: NetworkEnvelopeSender.
  explicit CrashClient(CrashOptions options, std::unique_ptr<EnvelopeSender> sender = nullptr,
                       QObject* parent = nullptr);
  ~CrashClient() override;

  [[nodiscard]] bool isActive() const { return dsn_.has_value(); }
  [[nodiscard]] const CrashOptions& options() const { return options_; }

  // The id of the event handed to delivery, or empty when it was dropped (off, before-send, sampling).
  // `eventScope` adds to this event only (its tags win over the scope's).
  QString captureEvent(CrashEvent event);
  QString captureException(ExceptionValue exception, const QMap<QString, QString>& eventTags = {});
  QString captureMessage(const QString& message, const QString& level = QStringLiteral("info"),
                         const QMap<QString, QString>& eventTags = {});

  // Safe from any thread.
  void addBreadcrumb(Breadcrumb breadcrumb);
  void configureScope(const std::function<void(CrashScope&)>& change);
  [[nodiscard]] CrashScope scope() const;

  [[nodiscard]] int pendingDeliveries() const { return pending_; }

 signals:
  // status: the service's HTTP answer, 0 when none came.
  void eventSent(const QString& eventId, int status);
  void eventDropped(const QString& eventId);

 private:
  CrashOptions options_;
  std::optional<Dsn> dsn_;
  std::unique_ptr<EnvelopeSender> sender_;
  mutable QMutex mutex_;
  CrashScope scope_;
  int pending_ = 0;
};

// The process-wide client, or null while reporting is off.
[[nodiscard]] CrashClient* crashHub();
// Starts (or replaces) the process-wide client. Throws DsnError, leaving the previous one in place.
CrashClient* startCrashHub(CrashOptions options, std::unique_ptr<EnvelopeSender> sender = nullptr);
void stopCrashHub();
// Adds to the process-wide client's trail; nothing while it is off.
void addCrashBreadcrumb(Breadcrumb breadcrumb);

}  // namespace pobi
