#pragma once
// The logo intro's animation: keyframed tracks of the icon and the wordmark, read from the app's
// own asset. A valid asset ends on the resting logo, so its last frame and the drawn logo are one.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace app {

// Where the icon and the wordmark stand in the last frame, as parts of the square's side.
[[nodiscard]] QRectF logoIconRect(double side);
[[nodiscard]] QRectF logoWordmarkRect(double side);

struct LogoFrame {
  double iconScale = 1;
  double iconOpacity = 1;
  double iconTurn = 0;      // degrees
  double wordOpacity = 1;
  double wordRise = 0;      // part of the side the wordmark stands below its place
  bool operator==(const LogoFrame&) const = default;
};

class LogoAnimation {
 public:
  using Track = QList<QPointF>;  // (progress 0..1, value), progress rising

  // None for an asset that does not read, has no duration, or does not end on the resting logo.
  [[nodiscard]] static std::optional<LogoAnimation> parse(const QByteArray& json);

  [[nodiscard]] int durationMs() const { return durationMs_; }
  // The frame at progress t (0..1); eased between keyframes, held before the first and after the last.
  [[nodiscard]] LogoFrame at(double t) const;

 private:
  int durationMs_ = 0;
  Track iconScale_, iconOpacity_, iconTurn_, wordOpacity_, wordRise_;
};

}  // namespace app
