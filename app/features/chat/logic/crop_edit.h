#pragma once
// The geometry of cropping and turning a photo before it is sent: quarter turns, the grip under the
// pointer, dragging a grip, and the final crop in pixels. The frame lives in the turned image's unit
// square, so it does not depend on the photo's pixel size.
#include <QPointF>
#include <QSize>

#include <optional>

namespace app {

// Kept as four edges, not origin and size, so "untouched" compares exactly.
struct CropRect {
  double left = 0;
  double top = 0;
  double right = 1;
  double bottom = 1;
  bool operator==(const CropRect&) const = default;
};

enum class CropGrip { topLeft, topRight, bottomLeft, bottomRight, left, right, top, bottom, move };

// How far either side of an edge line a press still grabs it, in screen points.
inline constexpr double kCropGripReach = 24;

struct CropPixels {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const CropPixels&) const = default;
};

// A quarter turn clockwise: (x, y) goes to (1 - y, x).
[[nodiscard]] CropRect turnRect(const CropRect& rect);
[[nodiscard]] QSize turnedSize(int width, int height, int quarterTurns);
// Corners first, then edges, then the inside; none outside their reach. Screen points.
[[nodiscard]] std::optional<CropGrip> gripAt(QPointF point, const CropRect& frame);

struct CropEdit {
  int quarterTurns = 0;  // clockwise, 0 to 3
  CropRect rect;

  [[nodiscard]] bool changed() const { return quarterTurns != 0 || rect != CropRect{}; }
  // The frame turns with the photo, so it keeps covering the same part of it.
  [[nodiscard]] CropEdit turned() const { return CropEdit{(quarterTurns + 1) % 4, turnRect(rect)}; }
  // Delta and minimum size in crop units. An edge never crosses the opposite one, and a drag never
  // shrinks the frame below the minimum (a smaller frame may still grow).
  [[nodiscard]] CropEdit dragged(CropGrip grip, QPointF delta, QPointF minimumSize) const;
  bool operator==(const CropEdit&) const = default;
};

// The crop in the turned image's pixels: at least one pixel each way and inside the image.
[[nodiscard]] CropPixels cropPixels(int imageWidth, int imageHeight, const CropEdit& edit);

}  // namespace app
