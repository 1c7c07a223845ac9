/*
 * Reads the logo's keyframes from JSON and works out its values at any point of the animation.
 * parse() accepts a description only as a whole, and at() then evaluates its five tracks.
 * readLogoTrack() ensures that a track is non-empty, ordered in time and ends at rest, and
 * logoValueAt() relies on that.
 */
#include "app/features/splash/logic/logo_animation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace app {

namespace logo_keys {

// The rectangles of the last frame, as parts of the side (left, top, right, bottom).
constexpr double kLogoIconPart[4] = {0.37515740740740744, 0.29000925925925924, 0.6248425925925927, 0.5396944444444445};
constexpr double kLogoWordPart[4] = {0.28073148148148147, 0.5756481481481482, 0.7192685185185186, 0.6761296296296297};

// The four numbers are two corners, not a corner and a size: at a side of 1000 the icon is about
// 249.7 wide.
QRectF logoPartOf(const double (&r)[4], double side) {
  return QRectF(QPointF(r[0] * side, r[1] * side), QPointF(r[2] * side, r[3] * side));
}

// Slow at both ends and symmetric: 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives 0.9375.
double logoEase(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

std::optional<LogoAnimation::Track> readLogoTrack(const QJsonObject& part, const char* name, double rest) {
  const QJsonValue v = part.value(QLatin1String(name));
  // A missing track is valid and holds its rest value throughout; an explicit null is not
  // undefined and is refused below.
  if (v.isUndefined()) return LogoAnimation::Track{{0, rest}};
  if (!v.isArray() || v.toArray().isEmpty()) return std::nullopt;
  LogoAnimation::Track track;
  double last = -1;
  for (const QJsonValue& key : v.toArray()) {
    const QJsonArray pair = key.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return std::nullopt;
    const double t = pair[0].toDouble();
    // Equal times are allowed and make a jump; going back in time is not.
    if (t < 0 || t > 1 || t < last) return std::nullopt;
    last = t;
    track << QPointF(t, pair[1].toDouble());
  }
  // Anything else would make the last frame differ from the drawn logo.
  if (std::abs(track.last().y() - rest) > 1e-9) return std::nullopt;
  return track;
}

// With keys (0, 0.8) and (0.5, 1), t = 0.125 is a quarter of the span, eases to 0.0625 and gives
// 0.8125.
double logoValueAt(const LogoAnimation::Track& track, double t) {
  if (t <= track.first().x()) return track.first().y();
  for (int i = 1; i < track.size(); ++i) {
    const QPointF a = track[i - 1], b = track[i];
    if (t <= b.x()) {
      const double span = b.x() - a.x();
      // Guards the division against two keys at one time.
      const double f = span <= 0 ? 1 : logoEase((t - a.x()) / span);
      return a.y() + (b.y() - a.y()) * f;
    }
  }
  return track.last().y();
}

}  // namespace logo_keys

using namespace logo_keys;

QRectF logoIconRect(double side) { return logoPartOf(kLogoIconPart, side); }
QRectF logoWordmarkRect(double side) { return logoPartOf(kLogoWordPart, side); }

std::optional<LogoAnimation> LogoAnimation::parse(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  // A missing or non-numeric duration becomes 0 and is refused by the next check.
  const int duration = root.value(QLatin1String("duration_ms")).toInt(0);
  if (duration <= 0 || duration > 10'000) return std::nullopt;
  const QJsonObject icon = root.value(QLatin1String("icon")).toObject();
  const QJsonObject word = root.value(QLatin1String("wordmark")).toObject();
  LogoAnimation a;
  a.durationMs_ = duration;
  const auto scale = readLogoTrack(icon, "scale", 1), opacity = readLogoTrack(icon, "opacity", 1),
             turn = readLogoTrack(icon, "turn", 0), wordOpacity = readLogoTrack(word, "opacity", 1),
             rise = readLogoTrack(word, "rise", 0);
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
  return {logoValueAt(iconScale_, t), logoValueAt(iconOpacity_, t), logoValueAt(iconTurn_, t), logoValueAt(wordOpacity_, t),
          logoValueAt(wordRise_, t)};
}

}  // namespace app
