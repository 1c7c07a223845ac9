#pragma once
// Keyboard focus rings. A ring shows only after the member moved around with the keyboard (Tab,
// Backtab, arrow keys): never for the focus a page gives its first field or button when it opens,
// never after a click or a tap, never for the focus Qt hands on when a focused view is disabled.
// One app-wide watcher keeps that answer; every ring of the kit is painted through `paint`, wholly
// inside the box of the view that paints it.

#include <QRectF>

#include <functional>

class QPainter;
class QWidget;

namespace app {

class FocusRing {
 public:
  FocusRing() = delete;

  // Starts the watcher; later calls do nothing. `paint` and `shown` start it too.
  static void install();
  // Whether focus rings are shown now: the last focus move came from a navigation key.
  [[nodiscard]] static bool shown();
  // Whether `focusOf` holds the focus while rings are shown.
  [[nodiscard]] static bool showsOn(const QWidget* focusOf);

  // Paints the ring inside `r` (cut to `view`'s box) when `focusOf` (by default `view`) shows one;
  // true when it painted.
  static bool paint(QPainter& p, const QWidget* view, const QRectF& r, double radius,
                    const QWidget* focusOf = nullptr);

  // Tests: told of every ring painted, with the view and the ring's box in the view.
  using Observer = std::function<void(const QWidget* view, const QRectF& ring)>;
  static void setObserver(Observer observer);
};

}  // namespace app
