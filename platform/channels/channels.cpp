/*
 * Routes calls and event streams between the app and the handlers registered under channel names.
 * A stream's state is one Listener: the subscription owns it, while sinks hold it weakly, so
 * dropping the subscription silences the handler. Its open flag is cleared once, by the end of the
 * stream or by a cancel, whichever comes first.
 */
#include "platform/channels/channels.h"

#include <QCoreApplication>
#include <QTimer>

namespace pobi {

void EventSink::success(const QVariant& event) const {
  // The locked pointer keeps the listener alive during the callback, even if that callback cancels
  // its own subscription.
  auto l = l_.lock();
  if (l && l->open && l->onEvent) l->onEvent(event);
}

// Leaves the stream open: further events may follow an error.
void EventSink::error(const QString& code, const QString& message) const {
  auto l = l_.lock();
  if (l && l->open && l->onError) l->onError(PlatformFailure(code, message));
}

void EventSink::endOfStream() const {
  auto l = l_.lock();
  if (!l || !l->open) return;
  // Cleared before onDone, so a cancel from inside it does not call the native side.
  l->open = false;
  if (l->onDone) l->onDone();
}

bool EventSink::isListening() const {
  auto l = l_.lock();
  return l && l->open;
}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
  if (this != &other) {
    // The subscription held so far is ended before the new one is taken over.
    cancel();
    l_ = std::move(other.l_);
  }
  return *this;
}

void EventSubscription::cancel() {
  if (!l_) return;
  // Emptying the handle and closing first makes a nested cancel harmless and drops events pushed
  // from within onCancel.
  auto l = std::move(l_);
  if (!l->open) return;
  l->open = false;
  if (l->cancelNative) l->cancelNative();
}

Channels& Channels::instance() {
  static Channels registry;
  return registry;
}

void Channels::setMethodHandler(const QString& channel, const QString& method, MethodHandler handler) {
  if (handler) {
    methods_.insert(methodKey(channel, method), std::move(handler));
  } else {
    methods_.remove(methodKey(channel, method));
  }
}

void Channels::setSyncMethodHandler(const QString& channel, const QString& method, SyncMethodHandler handler) {
  // Must be caught here: the wrapping lambda below is never null, so an empty handler would be
  // registered.
  if (!handler) {
    setMethodHandler(channel, method, nullptr);
    return;
  }
  setMethodHandler(channel, method, [h = std::move(handler)](const QVariant& args) -> QCoro::Task<QVariant> {
    co_return h(args);
  });
}

void Channels::setStreamHandler(const QString& channel, StreamHandler handler) {
  // A handler without onListen removes the registration, even if onCancel is set.
  if (handler.onListen) {
    streams_.insert(channel, std::move(handler));
  } else {
    streams_.remove(channel);
  }
}

bool Channels::hasMethodHandler(const QString& channel, const QString& method) const {
  return methods_.contains(methodKey(channel, method));
}

bool Channels::hasStreamHandler(const QString& channel) const { return streams_.contains(channel); }

QCoro::Task<QVariant> Channels::invokeMethod(QString channel, QString method, QVariant args) {
  const auto it = methods_.constFind(methodKey(channel, method));
  if (it == methods_.constEnd()) throw MissingPlugin(channel, method);
  // A copy: the registration may change while the call is suspended.
  const MethodHandler handler = *it;
  co_return co_await handler(args);
}

QCoro::Task<QVariant> Channels::invokeOr(QString channel, QString method, QVariant args, QVariant neutral) {
  try {
    co_return co_await invokeMethod(channel, method, args);
  } catch (const MissingPlugin&) {
  } catch (const PlatformFailure&) {
  }
  co_return neutral;
}

EventSubscription Channels::listen(const QString& channel, const QVariant& args,
                                   std::function<void(const QVariant&)> onEvent,
                                   std::function<void(const PlatformFailure&)> onError,
                                   std::function<void()> onDone) {
  auto l = std::make_shared<EventSink::Listener>();
  l->onEvent = std::move(onEvent);
  l->onError = std::move(onError);
  l->onDone = std::move(onDone);
  std::weak_ptr<EventSink::Listener> weak = l;

  const auto it = streams_.constFind(channel);
  if (it == streams_.constEnd()) {
    // Empty stream: it ends, later, unless the listener left first.
    QTimer::singleShot(0, QCoreApplication::instance(), [weak] { EventSink(weak).endOfStream(); });
    return EventSubscription(std::move(l));
  }
  const StreamHandler handler = *it;
  if (handler.onCancel) l->cancelNative = [cancel = handler.onCancel, args] { cancel(args); };
  // Exists before onListen runs, so if that throws, its destructor still calls onCancel. Events
  // may also arrive before listen() returns.
  EventSubscription sub(l);
  handler.onListen(args, EventSink(weak));
  return sub;
}

}  // namespace pobi
