/*
 * Keeps a send count and the time of the last send for each identifier in the preferences, as
 * "count|milliseconds" under a hashed key, and derives the remaining wait from them. Reading and
 * recording both go through entryFor, so a malformed or outdated entry counts as no sends at all.
 */
#include "app/core/auth/otp_backoff.h"

#include <QCryptographicHash>

namespace app {

namespace {

// Equal to the longest wait below, so that wait and the entry run out at the same moment.
constexpr qint64 kForgetAfterMs = 24LL * 3600 * 1000;

qint64 baseWaitMs(qint64 count) {
  if (count <= 0) return 0;
  if (count == 1) return 60'000;
  if (count == 2) return 300'000;
  if (count == 3) return 3'600'000;
  return 86'400'000;
}

}  // namespace

QString OtpBackoff::keyFor(const QString& identifier) {
  const QByteArray digest = QCryptographicHash::hash(identifier.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("otp.") + QString::fromLatin1(digest.left(16));
}

std::optional<OtpBackoff::Entry> OtpBackoff::entryFor(const QString& identifier) const {
  if (!prefs_) return std::nullopt;
  const auto stored = prefs_->getString(keyFor(identifier));
  if (!stored) return std::nullopt;
  const QStringList parts = stored->split(QLatin1Char('|'));
  if (parts.size() != 2) return std::nullopt;
  bool countOk = false, timeOk = false;
  const qint64 count = parts[0].toLongLong(&countOk);
  const qint64 last = parts[1].toLongLong(&timeOk);
  if (!countOk || !timeOk) return std::nullopt;
  if (clock_->nowMs() - last >= kForgetAfterMs) return std::nullopt;
  return Entry{count, last};
}

qint64 OtpBackoff::waitFor(const QString& identifier) const {
  const auto entry = entryFor(identifier);
  if (!entry) return 0;
  // After a second send 100 s ago, 300000 - 100000 leaves 200000 ms.
  const qint64 wait = baseWaitMs(entry->count) - (clock_->nowMs() - entry->lastSendMs);
  return wait > 0 ? wait : 0;
}

void OtpBackoff::recordSend(const QString& identifier) {
  if (!prefs_) return;
  const auto entry = entryFor(identifier);
  // An entry a day old is no longer returned, so the count restarts at 1.
  const qint64 count = (entry ? entry->count : 0) + 1;
  prefs_->setString(keyFor(identifier), QString::number(count) + QLatin1Char('|') + QString::number(clock_->nowMs()));
}

QString formatWait(qint64 waitMs) {
  // Part seconds are cut off: 3725900 ms is 3725 s and gives "1:02:05".
  const qint64 total = waitMs < 0 ? 0 : waitMs / 1000;
  const qint64 hours = total / 3600;
  const qint64 minutes = (total % 3600) / 60;
  const QString seconds = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
  if (hours == 0) return QString::number(minutes) + QLatin1Char(':') + seconds;
  return QString::number(hours) + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) +
         QLatin1Char(':') + seconds;
}

}  // namespace app
