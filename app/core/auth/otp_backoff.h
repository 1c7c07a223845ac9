#pragma once
// How often a one-time code may be sent to one address: a minute after the first, five after the
// second, an hour after the third, then a day. A day without sends starts the count again. The
// backend keeps its own limit; this one spares the member a refusal.

#include "app/core/session/app_providers.h"
#include "platform/async/clock.h"

#include <QString>

namespace app {

class OtpBackoff {
 public:
  OtpBackoff(pobi::Prefs* prefs, pobi::Clock& clock) : prefs_(prefs), clock_(&clock) {}

  // Milliseconds still to wait before another code may go to this identifier; 0 when none.
  [[nodiscard]] qint64 waitFor(const QString& identifier) const;
  void recordSend(const QString& identifier);

  // "otp." and the first 16 hex digits of the identifier's SHA-256.
  [[nodiscard]] static QString keyFor(const QString& identifier);

 private:
  struct Entry {
    qint64 count;
    qint64 lastSendMs;
  };
  [[nodiscard]] std::optional<Entry> entryFor(const QString& identifier) const;

  pobi::Prefs* prefs_;
  pobi::Clock* clock_;
};

// "4:05" under an hour, "1:00:00" from an hour on; negative counts as 0.
[[nodiscard]] QString formatWait(qint64 waitMs);

inline const pobi::Provider<OtpBackoff> otpBackoffProvider{
    QStringLiteral("otpBackoffProvider"),
    [](pobi::Ref& ref) { return OtpBackoff(ref.watch(sharedPreferencesProvider), ref.clock()); }};

}  // namespace app
