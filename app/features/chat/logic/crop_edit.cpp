/*
 * Holds the frame arithmetic of photo cropping. gripAt works in screen points, while the turning
 * and dragging code works in fractions of the turned image, from 0 to 1. A press first picks a
 * grip, dragged then returns a new edit with that grip's edges moved, and cropPixels finally
 * scales the frame to whole pixels.
 */
#include "app/features/chat/logic/crop_edit.h"

#include <algorithm>
#include <cmath>

namespace app {

// The old bottom edge becomes the left one, so the left half {0, 0, 0.5, 1} turns into the top
// half {0, 0, 1, 0.5}.
CropRect turnRect(const CropRect& r) { return CropRect{1 - r.bottom, r.left, 1 - r.top, r.right}; }

QSize turnedSize(int width, int height, int quarterTurns) {
  return quarterTurns % 2 != 0 ? QSize(height, width) : QSize(width, height);
}

std::optional<CropGrip> gripAt(QPointF p, const CropRect& f) {
  const bool nearLeft = std::abs(p.x() - f.left) <= kCropGripReach;
  const bool nearRight = std::abs(p.x() - f.right) <= kCropGripReach;
  const bool nearTop = std::abs(p.y() - f.top) <= kCropGripReach;
  const bool nearBottom = std::abs(p.y() - f.bottom) <= kCropGripReach;
  const bool across = f.left <= p.x() && p.x() <= f.right;
  const bool down = f.top <= p.y() && p.y() <= f.bottom;
  // Corners need no inside test, so a press just outside both edges still counts. On a frame
  // narrower than the reach both sides can be near, and the left and top tests win by coming
  // first.
  if (nearLeft && nearTop) return CropGrip::topLeft;
  if (nearRight && nearTop) return CropGrip::topRight;
  if (nearLeft && nearBottom) return CropGrip::bottomLeft;
  if (nearRight && nearBottom) return CropGrip::bottomRight;
  if (nearLeft && down) return CropGrip::left;
  if (nearRight && down) return CropGrip::right;
  if (nearTop && across) return CropGrip::top;
  if (nearBottom && across) return CropGrip::bottom;
  if (across && down) return CropGrip::move;
  return std::nullopt;
}

CropEdit CropEdit::dragged(CropGrip grip, QPointF delta, QPointF minimumSize) const {
  CropRect r = rect;
  if (grip == CropGrip::move) {
    // Limiting the shift rather than the edges keeps the frame's size: with left 0.2 and right
    // 0.7, a delta of 0.5 is cut to 0.3.
    const double dx = std::clamp(delta.x(), -r.left, 1 - r.right);
    const double dy = std::clamp(delta.y(), -r.top, 1 - r.bottom);
    return CropEdit{quarterTurns, CropRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}};
  }
  const bool leftSide = grip == CropGrip::left || grip == CropGrip::topLeft || grip == CropGrip::bottomLeft;
  const bool rightSide = grip == CropGrip::right || grip == CropGrip::topRight || grip == CropGrip::bottomRight;
  const bool topSide = grip == CropGrip::top || grip == CropGrip::topLeft || grip == CropGrip::topRight;
  const bool bottomSide = grip == CropGrip::bottom || grip == CropGrip::bottomLeft || grip == CropGrip::bottomRight;
  const CropRect old = rect;
  // With right at 0.5 and a minimum of 0.1, left stops at 0.4. If it already stands at 0.45, the
  // max makes 0.45 the limit, so a too small frame does not jump.
  if (leftSide) r.left = std::clamp(old.left + delta.x(), 0.0, std::max(old.left, old.right - minimumSize.x()));
  if (rightSide) r.right = std::clamp(old.right + delta.x(), std::min(old.right, old.left + minimumSize.x()), 1.0);
  if (topSide) r.top = std::clamp(old.top + delta.y(), 0.0, std::max(old.top, old.bottom - minimumSize.y()));
  if (bottomSide) r.bottom = std::clamp(old.bottom + delta.y(), std::min(old.bottom, old.top + minimumSize.y()), 1.0);
  return CropEdit{quarterTurns, r};
}

CropPixels cropPixels(int imageWidth, int imageHeight, const CropEdit& edit) {
  const QSize turned = turnedSize(imageWidth, imageHeight, edit.quarterTurns);
  const int w = turned.width();
  const int h = turned.height();
  // std::lround takes halves away from zero.
  const int left = std::clamp(static_cast<int>(std::lround(edit.rect.left * w)), 0, w - 1);
  const int top = std::clamp(static_cast<int>(std::lround(edit.rect.top * h)), 0, h - 1);
  // Edges are rounded separately and the width is their difference: 0.25 and 0.75 of 50 pixels
  // give 13 and 38, so 25.
  const int right = std::clamp(static_cast<int>(std::lround(edit.rect.right * w)), left + 1, w);
  const int bottom = std::clamp(static_cast<int>(std::lround(edit.rect.bottom * h)), top + 1, h);
  return CropPixels{left, top, right - left, bottom - top};
}

}  // namespace app
