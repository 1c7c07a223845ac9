#include "app/features/splash/logic/logo_animation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace app {

namespace {

// The rectangles of the last frame, as parts of the side (left, top, right, bottom).
constexpr double kIcon[4] = {0.37515740740740744, 0.29000925925925924, 0.6248425925925927, 0.5396944444444445};
constexpr double kWord[4] = {0.28073148148148147, 0.5756481481481482, 0.7192685185185186, 0.6761296296296297};

QRectF partOf(const double (&r)[4], double side) {
  return QRectF(QPointF(r[0] * side, r[1] * side), QPointF(r[2] * side, r[3] * side));
}

double easeInOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

std::optional<LogoAnimation::Track> readTrack(const QJsonObject& part, const char* name, double rest) {
  const QJsonValue v = part.value(QLatin1String(name));
  if (v.isUndefined()) return LogoAnimation::Track{{0, rest}};
  if (!v.isArray() || v.toArray().isEmpty()) return std::nullopt;
  LogoAnimation::Track track;
  double last = -1;
  for (const QJsonValue& key : v.toArray()) {
    const QJsonArray pair = key.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return std::nullopt;
    const double t = pair[0].toDouble();
    if (t < 0 || t > 1 || t < last) return std::nullopt;
    last = t;
    track << QPointF(t, pair[1].toDouble());
  }
  // Anything else would make the last frame differ from the drawn logo.
  if (std::abs(track.last().y() - rest) > 1e-9) return std::nullopt;
  return track;
}

double valueAt(const LogoAnimation::Track& track, double t) {
  if (t <= track.first().x()) return track.first().y();
  for (int i = 1; i < track.size(); ++i) {
    const QPointF a = track[i - 1], b = track[i];
    if (t <= b.x()) {
      const double span = b.x() - a.x();
      const double f = span <= 0 ? 1 : easeInOutCubic((t - a.x()) / span);
      return a.y() + (b.y() - a.y()) * f;
    }
  }
  return track.last().y();
}

}  // namespace

QRectF logoIconRect(double side) { return partOf(kIcon, side); }
QRectF logoWordmarkRect(double side) { return partOf(kWord, side); }

std::optional<LogoAnimation> LogoAnimation::parse(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  const int duration = root.value(QLatin1String("duration_ms")).toInt(0);
  if (duration <= 0 || duration > 10'000) return std::nullopt;
  const QJsonObject icon = root.value(QLatin1String("icon")).toObject();
  const QJsonObject word = root.value(QLatin1String("wordmark")).toObject();
  LogoAnimation a;
  a.durationMs_ = duration;
  const auto scale = readTrack(icon, "scale", 1), opacity = readTrack(icon, "opacity", 1),
             turn = readTrack(icon, "turn", 0), wordOpacity = readTrack(word, "opacity", 1),
             rise = readTrack(word, "rise", 0);
  if (!scale || !opacity || !turn || !wordOpacity || !rise) return std::nullopt;
  a.iconScale_ = *scale;
  a.iconOpacity_ = *opacity;
  a.iconTurn_ = *turn;
  a.wordOpacity_ = *wordOpacity;
  a.wordRise_ = *rise;
  return a;
}

LogoFrame LogoAnimation::at(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  return {valueAt(iconScale_, t), valueAt(iconOpacity_, t), valueAt(iconTurn_, t), valueAt(wordOpacity_, t),
          valueAt(wordRise_, t)};
}

}  // namespace app
