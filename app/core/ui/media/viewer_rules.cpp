/*
 * Free functions that turn drags, player times, file names and errors into numbers and strings.
 * They keep no state between calls beyond constants and one compiled pattern, so they can run in
 * any order. A release passes through projectedThrow, and settlePage and dropDismisses judge where
 * the motion would end rather than where the finger left. videoFailureText sends free text through
 * scrubQueries and builds the address from host and path alone.
 */
#include "app/core/ui/media/viewer_rules.h"

#include "app/core/time/signature_format.h"
#include "app/l10n/app_localizations.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace app {

namespace {
const QString kDot = QStringLiteral(" · ");
constexpr double kDecay = 0.998;
}  // namespace

// A frame without height gives no fade instead of a division by zero. A drag of 200 either way in
// a height of 800 gives 0.5.
double viewerFadeFor(double offset, double height) {
  if (height <= 0) return 0;
  return std::clamp(std::abs(offset) / (height / 2), 0.0, 1.0);
}

// The sign is dropped too, so -1500 ms reads "0:01". For 3,725,999 ms the whole seconds are 3725,
// which split into 1, 2 and 5 and give "1:02:05".
QString clipTime(qint64 ms) {
  const qint64 s = std::llabs(ms / 1000);
  const qint64 h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
  const QString ss = QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
  if (h == 0) return QStringLiteral("%1:%2").arg(m).arg(ss);
  return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
}

double scrubFraction(qint64 positionMs, qint64 durationMs) {
  if (durationMs < 1) return 0;
  return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

double scrubFractionAt(double x, double width, bool rightToLeft) {
  if (width <= 0) return 0;
  // Clamped before mirroring, so a pointer past either end still lands on exactly 0 or 1 in both
  // directions.
  const double f = std::clamp(x / width, 0.0, 1.0);
  return rightToLeft ? 1 - f : f;
}

qint64 scrubPositionAt(double fraction, qint64 durationMs) { return std::llround(double(durationMs) * fraction); }

// Rounds where clipTime cuts: 1500 ms is spoken as "2 s" but shown as "0:01".
QString scrubSpoken(qint64 positionMs) {
  return QString::number(std::llround(double(positionMs) / 1000.0)) + QStringLiteral(" s");
}

QString mediaCaption(const AppLocalizations& texts, const pobi::Instant& time,
                     std::optional<TaskAttachmentSource> source, const QString& zone,
                     const std::optional<QString>& name, const QString& words) {
  QStringList parts;
  if (const QString said = words.trimmed(); !said.isEmpty()) parts << said;
  if (source) parts << (*source == TaskAttachmentSource::camera ? texts.attachTakenInApp() : texts.attachUploaded());
  parts << SignatureFormat::stamp(time, zone, false, texts.localeName());
  if (name) parts << texts.signatureAdded() + QLatin1Char(' ') + *name;
  return parts.join(kDot);
}

std::optional<QString> galleryCaption(int index, int count, const std::optional<QString>& caption) {
  QStringList parts;
  if (count >= 2) parts << QStringLiteral("%1 / %2").arg(index + 1).arg(count);
  if (caption && !caption->isEmpty()) parts << *caption;
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(kDot);
}

QString mimeForName(const QString& name) {
  const QString n = name.toLower();
  if (n.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (n.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
  if (n.endsWith(QLatin1String(".heic"))) return QStringLiteral("image/heic");
  if (n.endsWith(QLatin1String(".mp4"))) return QStringLiteral("video/mp4");
  if (n.endsWith(QLatin1String(".mov"))) return QStringLiteral("video/quicktime");
  return QStringLiteral("image/jpeg");
}

// The sum of a step that shrinks by kDecay each millisecond, with velocity per second: 1000 throws
// 499, and the sign is kept.
double projectedThrow(double velocity) { return velocity * kDecay / (1000 * (1 - kDecay)); }

int settlePage(double offset, double velocityX, double pageWidth, int startPage, int count) {
  if (pageWidth <= 0 || count <= 0) return std::clamp(startPage, 0, std::max(0, count - 1));
  // The offset grows as the finger moves left, hence the minus. With pages 400 wide, a start on
  // page 1, offset 500 and velocity -300, the projection is 649.7, which rounds to page 2; without
  // the throw it would stay on 1.
  const double projected = offset - projectedThrow(velocityX);
  const int page = int(std::round(projected / pageWidth));
  return std::clamp(std::clamp(page, startPage - 1, startPage + 1), 0, count - 1);
}

bool dropDismisses(double drop, double velocityY, double height, bool zoomed, bool firstRoute) {
  if (zoomed || firstRoute || height <= 0) return false;
  return drop + projectedThrow(velocityY) > height / 4;
}

double clampZoom(double scale) { return std::clamp(scale, kZoomMin, kZoomMax); }

QString scrubQueries(const QString& text) {
  // The match stops before a closing bracket or quote, so the text around a link survives; a
  // second "?" inside a query goes with the first.
  static const QRegularExpression query(QStringLiteral("\\?[^\\s\\)\\]\"']*"));
  QString out = text;
  out.replace(query, QStringLiteral("?…"));
  return out;
}

QString videoFailureText(const QString& url, const QString& error, const std::optional<QString>& description) {
  // Strict parsing rejects malformed links, which are then reported as "unparsable" rather than
  // quoted.
  const QUrl parsed(url, QUrl::StrictMode);
  const QString where = parsed.isValid() && !url.isEmpty() ? parsed.host() + parsed.path() : QStringLiteral("unparsable");
  return QStringLiteral("video load failed: ") + (description ? scrubQueries(*description) : QStringLiteral("-")) +
         QStringLiteral(" (") + scrubQueries(error) + QStringLiteral(") at ") + where;
}

QString videoMimeFor(const QString& fileName) {
  const QString n = fileName.toLower();
  if (n.endsWith(QLatin1String(".mov"))) return QStringLiteral("video/quicktime");
  if (n.endsWith(QLatin1String(".webm"))) return QStringLiteral("video/webm");
  if (n.endsWith(QLatin1String(".m4v"))) return QStringLiteral("video/x-m4v");
  return QStringLiteral("video/mp4");
}

}  // namespace app
