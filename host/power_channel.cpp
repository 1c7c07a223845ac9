/*
 * Tells whether the desktop is saving power, both on request and as a stream of changes, by
 * reading properties over the system bus. Each reading is fresh: readPowerState gathers what the
 * services report and lowPowerFrom turns it into one flag. All stream listeners share one
 * PowerWatcher, which is built for the first of them and dropped on a cancel that leaves no one
 * listening. A change signal from the bus only triggers a new reading, and the listeners hear of
 * it only if the flag flips.
 */
#include "host/power_channel.h"

#include "platform/channels/channels.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QObject>

#include <memory>
#include <vector>

namespace host {

namespace {

// The limit for one property read. A reading makes up to four of them, one per profile service and
// two to UPower, so slow services can hold the caller for about 4 s in these reads alone.
constexpr int kBusCallMs = 1000;

struct Service {
  const char* name;
  const char* path;
  const char* interface;
};

// The daemon moved under UPower's name in newer releases; both are asked.
constexpr Service kProfiles[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
     "org.freedesktop.UPower.PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"},
};
constexpr Service kUPower{"org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower"};
constexpr Service kDisplayDevice{"org.freedesktop.UPower", "/org/freedesktop/UPower/devices/DisplayDevice",
                                 "org.freedesktop.UPower.Device"};

// True only for a name that has an owner on the bus right now. No bus or a failed query counts as
// false.
bool registered(const char* service) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  return bus.interface()->isServiceRegistered(QString::fromLatin1(service)).value();
}

// Get wraps its result in a D-Bus variant, hence the extra unwrapping. An error, a timeout or an
// empty reply gives nullopt, which callers can tell from a real false or 0.
std::optional<QVariant> property(const Service& s, const char* name) {
  QDBusInterface iface(QString::fromLatin1(s.name), QString::fromLatin1(s.path),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::systemBus());
  iface.setTimeout(kBusCallMs);
  const QDBusMessage reply =
      iface.call(QStringLiteral("Get"), QString::fromLatin1(s.interface), QString::fromLatin1(name));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

// anyService keeps "nobody to ask" apart from "not low", which would otherwise both read as false.
struct PowerState {
  bool anyService = false;
  bool low = false;
};

PowerState readPowerState() {
  PowerState state;
  std::optional<QString> profile;
  for (const Service& s : kProfiles) {
    if (!registered(s.name)) continue;
    state.anyService = true;
    // A name that is registered but fails to answer still counts as a service, and the next name
    // is tried.
    if (auto v = property(s, "ActiveProfile")) {
      profile = v->toString();
      break;
    }
  }
  // These stay empty when UPower is absent or a read fails; lowPowerFrom then takes them as not on
  // battery and level 0.
  std::optional<bool> onBattery;
  std::optional<uint> warning;
  if (registered(kUPower.name)) {
    state.anyService = true;
    if (auto v = property(kUPower, "OnBattery")) onBattery = v->toBool();
    if (auto v = property(kDisplayDevice, "WarningLevel")) warning = v->toUInt();
  }
  state.low = lowPowerFrom(profile, onBattery, warning);
  return state;
}

// One watcher for every listener of the change channel, alive while any listens.
class PowerWatcher : public QObject {
  Q_OBJECT
 public:
  // Subscribes before the first reading, so a change that falls between the two still brings a
  // signal.
  PowerWatcher() {
    QDBusConnection bus = QDBusConnection::systemBus();
    for (const Service& s : kProfiles) watch(bus, s);
    watch(bus, kUPower);
    watch(bus, kDisplayDevice);
    last_ = readPowerState().low;
  }

  // A new listener gets the current flag at once instead of waiting for the next flip.
  void add(pobi::EventSink sink) {
    sink.success(last_);
    sinks_.push_back(std::move(sink));
  }
  // Also drops the sinks that stopped listening, so the loop that follows it in propertiesChanged
  // meets live ones.
  [[nodiscard]] bool anyListening() {
    std::erase_if(sinks_, [](const pobi::EventSink& s) { return !s.isListening(); });
    return !sinks_.empty();
  }

 private slots:
  // The arguments are ignored because the flag depends on several properties of different
  // services. On battery, a warning level going from 2 to 3 flips the flag and is sent; going from
  // 3 to 4 is not.
  void propertiesChanged(const QString&, const QVariantMap&, const QStringList&) {
    const bool low = readPowerState().low;
    if (low == last_) return;
    last_ = low;
    if (!anyListening()) return;
    for (const auto& sink : sinks_) sink.success(low);
  }

 private:
  void watch(QDBusConnection& bus, const Service& s) {
    bus.connect(QString::fromLatin1(s.name), QString::fromLatin1(s.path), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
  }

  std::vector<pobi::EventSink> sinks_;
  bool last_ = false;
};

std::unique_ptr<PowerWatcher>& watcher() {
  static std::unique_ptr<PowerWatcher> w;
  return w;
}

}  // namespace

// An empty profile never equals the string, so the battery decides. On battery at level 3 is low;
// level 4 on mains is not.
bool lowPowerFrom(const std::optional<QString>& activeProfile, std::optional<bool> onBattery,
                  std::optional<uint> warningLevel) {
  if (activeProfile == QLatin1String("power-saver")) return true;
  // UPower's levels: 1 none, 2 discharging, 3 low, 4 critical, 5 action.
  return onBattery.value_or(false) && warningLevel.value_or(0) >= 3;
}

void registerPowerChannels(pobi::Channels& channels) {
  const QString power = QString::fromLatin1(pobi::channel::kPower);
  channels.setSyncMethodHandler(power, QStringLiteral("isLowPower"), [](const QVariant&) -> QVariant {
    const PowerState state = readPowerState();
    if (!state.anyService) return QVariant();
    return state.low;
  });
  pobi::Channels::StreamHandler changes;
  changes.onListen = [](const QVariant&, pobi::EventSink sink) {
    // Ends the stream before a watcher exists, so a machine without these services gets no
    // subscriptions.
    if (!readPowerState().anyService) {
      sink.endOfStream();
      return;
    }
    if (!watcher()) watcher() = std::make_unique<PowerWatcher>();
    watcher()->add(std::move(sink));
  };
  changes.onCancel = [](const QVariant&) {
    // A listener that comes after this builds a new watcher, which starts from a fresh reading.
    if (watcher() && !watcher()->anyListening()) watcher().reset();
  };
  channels.setStreamHandler(QString::fromLatin1(pobi::channel::kPowerChanges), std::move(changes));
}

}  // namespace host

#include "power_channel.moc"
