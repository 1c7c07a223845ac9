#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace pobi {

// Names of the app's native channels.
namespace channel {
inline constexpr const char* kJpeg = "pobi/jpeg";
inline constexpr const char* kPower = "pobi/power";
inline constexpr const char* kPowerChanges = "pobi/power/changes";
inline constexpr const char* kTimezone = "pobi/timezone";
inline constexpr const char* kShareIn = "pobi/share_in";
}  // namespace channel

// No native side answered: nothing registered for the channel or method, or the
// handler did not understand the call. Callers treat it as "not available".
class MissingPlugin : public std::runtime_error {
 public:
  MissingPlugin(const QString& channel, const QString& method)
      : std::runtime_error(("no implementation for " + method + " on " + channel).toStdString()),
        channel(channel), method(method) {}
  QString channel;
  QString method;
};

// The native side ran and reported a failure.
class PlatformFailure : public std::runtime_error {
 public:
  PlatformFailure(QString code, QString message, QVariant details = {})
      : std::runtime_error((code + ": " + message).toStdString()),
        code(std::move(code)), message(std::move(message)), details(std::move(details)) {}
  QString code;
  QString message;
  QVariant details;
};

// What an event-channel handler pushes into one listener's stream. Copies share the
// listener; once it has cancelled, or after the end, calls do nothing.
class EventSink {
 public:
  struct Listener;
  EventSink() = default;
  explicit EventSink(std::weak_ptr<Listener> l) : l_(std::move(l)) {}
  void success(const QVariant& event) const;
  void error(const QString& code, const QString& message) const;
  void endOfStream() const;
  [[nodiscard]] bool isListening() const;

 private:
  std::weak_ptr<Listener> l_;
};

struct EventSink::Listener {
  std::function<void(const QVariant&)> onEvent;
  std::function<void(const PlatformFailure&)> onError;
  std::function<void()> onDone;
  std::function<void()> cancelNative;
  bool open = true;
};

// A listener's handle: ends the subscription when cancelled or destroyed.
class EventSubscription {
 public:
  EventSubscription() = default;
  explicit EventSubscription(std::shared_ptr<EventSink::Listener> l) : l_(std::move(l)) {}
  EventSubscription(EventSubscription&&) noexcept = default;
  EventSubscription& operator=(EventSubscription&& other) noexcept;
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;
  ~EventSubscription() { cancel(); }
  void cancel();
  [[nodiscard]] bool isActive() const { return l_ && l_->open; }

 private:
  std::shared_ptr<EventSink::Listener> l_;
};

// The registry of method and event channels by name. The host registers handlers;
// the app calls through it. A channel or method with no handler is not an error for
// the app: invokeOr gives the caller's neutral answer and listen gives an empty stream.
class Channels {
 public:
  using MethodHandler = std::function<QCoro::Task<QVariant>(const QVariant& args)>;
  using SyncMethodHandler = std::function<QVariant(const QVariant& args)>;
  struct StreamHandler {
    // Called once per listener; pushes events through the sink until cancelled.
    std::function<void(const QVariant& args, EventSink sink)> onListen;
    std::function<void(const QVariant& args)> onCancel;
  };

  // The process-wide registry shared by the host and the app.
  static Channels& instance();

  // A null handler removes the registration.
  void setMethodHandler(const QString& channel, const QString& method, MethodHandler handler);
  void setSyncMethodHandler(const QString& channel, const QString& method, SyncMethodHandler handler);
  void setStreamHandler(const QString& channel, StreamHandler handler);
  [[nodiscard]] bool hasMethodHandler(const QString& channel, const QString& method) const;
  [[nodiscard]] bool hasStreamHandler(const QString& channel) const;

  // Throws MissingPlugin when nothing answers, PlatformFailure when the native side
  // fails; whatever else a handler throws passes through.
  QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariant args = {});
  // `neutral` when nothing answers or the native side fails; other failures pass through.
  QCoro::Task<QVariant> invokeOr(QString channel, QString method, QVariant args, QVariant neutral);

  // Without a handler the stream is empty: onDone comes on the next event-loop turn.
  [[nodiscard]] EventSubscription listen(const QString& channel, const QVariant& args,
                                         std::function<void(const QVariant&)> onEvent,
                                         std::function<void(const PlatformFailure&)> onError = {},
                                         std::function<void()> onDone = {});

 private:
  static QString methodKey(const QString& channel, const QString& method) { return channel + '\n' + method; }
  QHash<QString, MethodHandler> methods_;
  QHash<QString, StreamHandler> streams_;
};

}  // namespace pobi
