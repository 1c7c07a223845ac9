/*
 * Turns exceptions, messages and breadcrumbs into envelopes and hands them to an EnvelopeSender.
 * captureException and captureMessage build an event and pass it to captureEvent, which merges the
 * scope in, lets the before-send hook and sampling drop it, and sends what is left. The second
 * half keeps one shared client in a mutex-guarded slot and installs a Qt message handler that
 * feeds warnings into its trail. A breadcrumb added through the hub takes the hub mutex first and
 * the client's mutex second, so nothing may take them the other way round.
 */
#include "platform/crash/crash_client.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

namespace pobi {

NetworkEnvelopeSender::NetworkEnvelopeSender() : nam_(std::make_unique<QNetworkAccessManager>()) {}
// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the full type to delete it.
NetworkEnvelopeSender::~NetworkEnvelopeSender() = default;

void NetworkEnvelopeSender::send(const QUrl& url, const QByteArray& authHeader, const QByteArray& envelope,
                                 std::function<void(int)> done) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-sentry-envelope"));
  request.setRawHeader("X-Sentry-Auth", authHeader);
  // In milliseconds. A stalled transfer is aborted, which still emits finished, so done runs for
  // it too.
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = nam_->post(request, envelope);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
    // Without an HTTP answer the attribute is an invalid QVariant, and toInt() turns that into the
    // 0 that done expects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reply is still emitting its own signal here, so it must not be deleted directly.
    reply->deleteLater();
    if (done) done(status);
  });
}

CrashClient::CrashClient(CrashOptions options, std::unique_ptr<EnvelopeSender> sender, QObject* parent)
    : QObject(parent), options_(std::move(options)), sender_(std::move(sender)) {
  // A blank dsn leaves dsn_ empty and the client inactive. A DsnError from parse leaves the
  // constructor, so no half-built client exists.
  if (!options_.dsn.trimmed().isEmpty()) dsn_ = Dsn::parse(options_.dsn);
  // With a negative limit the trimming loop in addBreadcrumb would keep popping from an empty
  // deque, since size 0 > -1 stays true.
  if (options_.maxBreadcrumbs < 0) options_.maxBreadcrumbs = 0;
  if (dsn_ && !sender_) sender_ = std::make_unique<NetworkEnvelopeSender>();
}

CrashClient::~CrashClient() = default;

QString CrashClient::captureEvent(CrashEvent event) {
  // An inactive client returns before any signal, so eventDropped is not emitted for it.
  if (!dsn_) return {};
  if (event.eventId.isEmpty()) event.eventId = newEventId();
  if (event.environment.isEmpty()) event.environment = options_.environment;
  {
    // The lock ends with this block. The hook and the sender below run without it, so a hook may
    // add breadcrumbs or read the scope without deadlocking.
    QMutexLocker lock(&mutex_);
    scope_.applyTo(event);
  }
  // Taken before the hook runs: the return value and both signals use this id.
  const QString id = event.eventId;
  if (options_.beforeSend) {
    std::optional<CrashEvent> kept;
    try {
      // The hook gets a copy, so the event is still whole for the catch branch if it throws.
      kept = options_.beforeSend(event);
    } catch (...) {
      kept = event;  // a faulty hook must not lose the report
    }
    if (!kept) {
      emit eventDropped(id);
      return {};
    }
    event = std::move(*kept);
  }
  // generateDouble() is in [0, 1). At rate 0.25 a draw of 0.2 is sent and 0.25 is dropped; at 0
  // every draw is dropped, and at 1.0 none is made.
  if (options_.sampleRate < 1.0 && QRandomGenerator::global()->generateDouble() >= options_.sampleRate) {
    emit eventDropped(id);
    return {};
  }
  const QByteArray envelope = buildEnvelope(event, *dsn_);
  // Counted before send, so a sender that calls done at once still finds the count raised.
  ++pending_;
  QPointer<CrashClient> self(this);
  sender_->send(dsn_->envelopeUrl(), dsn_->authHeader(), envelope, [self, id](int status) {
    if (!self) return;
    // Lowered before the signal, so a slot that reads pendingDeliveries() no longer counts this
    // event.
    --self->pending_;
    emit self->eventSent(id, status);
  });
  return id;
}

// The level stays at CrashEvent's default, "error".
QString CrashClient::captureException(ExceptionValue exception, const QMap<QString, QString>& eventTags) {
  CrashEvent event;
  event.exceptions.push_back(std::move(exception));
  event.tags = eventTags;
  return captureEvent(std::move(event));
}

QString CrashClient::captureMessage(const QString& message, const QString& level,
                                    const QMap<QString, QString>& eventTags) {
  CrashEvent event;
  event.message = message;
  event.level = level;
  event.tags = eventTags;
  return captureEvent(std::move(event));
}

void CrashClient::addBreadcrumb(Breadcrumb breadcrumb) {
  QMutexLocker lock(&mutex_);
  if (options_.maxBreadcrumbs == 0) return;
  // Appended first, then trimmed from the front: with a limit of 2, a, b, c leaves b, c. It is a
  // loop because configureScope can leave a trail longer than the limit.
  scope_.breadcrumbs.push_back(std::move(breadcrumb));
  while (int(scope_.breadcrumbs.size()) > options_.maxBreadcrumbs) scope_.breadcrumbs.pop_front();
}

void CrashClient::configureScope(const std::function<void(CrashScope&)>& change) {
  // The mutex is not recursive and stays held while change runs, so change must not call this
  // client's addBreadcrumb, scope or configureScope.
  QMutexLocker lock(&mutex_);
  change(scope_);
}

CrashScope CrashClient::scope() const {
  QMutexLocker lock(&mutex_);
  // A copy made under the lock, so the caller can read it while other threads go on adding.
  return scope_;
}

// ---------------------------------------------------------------------------------------------------
// The process-wide client.

namespace {

// A QPointer because the client is a child of the application object: when that deletes it, the
// slot reads as null.
QPointer<CrashClient>& hubSlot() {
  static QPointer<CrashClient> hub;
  return hub;
}
// Breadcrumbs may come from any thread while the UI thread replaces the client.
QMutex& hubMutex() {
  static QMutex m;
  return m;
}

QtMessageHandler& previousMessageHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}
bool& messageHandlerInstalled() {
  static bool installed = false;
  return installed;
}

// Toolkit warnings are the desktop's "native" breadcrumbs; chatter below warnings is left out.
void crashMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Handlers installed around ours may chain back to it; never go round twice. The flag starts
  // true so it lands in initialised thread-local data: a lone zero-filled one-byte thread-local
  // can make the linker start the read-only-after-relocation area on an unmapped page, and the
  // program then fails to load.
  static thread_local bool outside = true;
  if (!outside) {
    qt_message_output(type, context, text);
    return;
  }
  // While this is false, a message logged further down on this thread takes no breadcrumb and so
  // does not try to lock the hub mutex a second time.
  outside = false;
  if (type != QtDebugMsg && type != QtInfoMsg) {
    Breadcrumb b;
    b.type = QStringLiteral("debug");
    b.category = context.category && *context.category ? QString::fromUtf8(context.category)
                                                         : QStringLiteral("console");
    // Critical and fatal messages both become "error".
    b.level = type == QtWarningMsg ? QStringLiteral("warning") : QStringLiteral("error");
    b.message = text;
    addCrashBreadcrumb(std::move(b));
  }
  // The text is passed on whatever its type, so recording breadcrumbs does not silence the normal
  // log.
  if (auto previous = previousMessageHandler())
    previous(type, context, text);
  else
    qt_message_output(type, context, text);
  outside = true;
}

void restoreMessageHandler() {
  if (!messageHandlerInstalled()) return;
  // Qt reveals the installed handler only by swapping it, so the earlier one goes in first and the
  // returned pointer decides whether that stands.
  const QtMessageHandler current = qInstallMessageHandler(previousMessageHandler());
  // A handler installed after ours stays; it may still chain to ours, which then only forwards.
  if (current != crashMessageHandler) qInstallMessageHandler(current);
  messageHandlerInstalled() = false;
}

}  // namespace

CrashClient* crashHub() {
  QMutexLocker lock(&hubMutex());
  return hubSlot().data();
}

CrashClient* startCrashHub(CrashOptions options, std::unique_ptr<EnvelopeSender> sender) {
  // Read now because options is moved from on the next line.
  const bool autoBreadcrumbs = options.enableAutoBreadcrumbs;
  // Built before the old client is stopped: if the constructor throws, the running one is
  // untouched.
  auto* client = new CrashClient(std::move(options), std::move(sender), QCoreApplication::instance());
  stopCrashHub();
  {
    QMutexLocker lock(&hubMutex());
    hubSlot() = client;
  }
  if (autoBreadcrumbs) {
    const QtMessageHandler previous = qInstallMessageHandler(crashMessageHandler);
    // Our own function must not be saved as its own predecessor, or it would forward messages to
    // itself.
    if (previous != crashMessageHandler) previousMessageHandler() = previous;
    messageHandlerInstalled() = true;
  }
  return client;
}

void stopCrashHub() {
  // Done first, so toolkit messages normally stop arriving before the slot is emptied.
  restoreMessageHandler();
  CrashClient* old = nullptr;
  {
    // addCrashBreadcrumb holds this mutex for its whole call, so once the slot is cleared no
    // thread is still adding to the old client through it.
    QMutexLocker lock(&hubMutex());
    old = hubSlot().data();
    hubSlot() = nullptr;
  }
  if (old) {
    // Deliveries in flight finish into nothing: their callbacks hold a guard.
    old->deleteLater();
  }
}

void addCrashBreadcrumb(Breadcrumb breadcrumb) {
  // Held until addBreadcrumb returns, so the client cannot be swapped out and deleted by
  // stopCrashHub in the middle of the call.
  QMutexLocker lock(&hubMutex());
  if (CrashClient* hub = hubSlot().data()) hub->addBreadcrumb(std::move(breadcrumb));
}

}  // namespace pobi
