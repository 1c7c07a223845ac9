#pragma once
// Scroll views follow a drag as on a phone: a mouse or pen drag on passive content or on a tappable
// row moves the view along its axis, a fast release runs on and slows down, and starting a drag puts
// the focus of a text field down. A press that a view takes for itself (a field, a slider, a map, a
// drawing pad, a reorder handle) is left to it. While a text field is typed in, the scroll view around
// it keeps its caret in sight.

class QAbstractScrollArea;
class QWidget;

namespace app {

class DragScroll {
 public:
  DragScroll() = delete;
  // Starts watching pointer and key events app-wide; later calls do nothing.
  static void install();
  // Brings the caret of `field` into view in the scroll views around it (not the field's own).
  static void revealCaret(QWidget* field);
  // Whether a fling set off by a release is still running.
  [[nodiscard]] static bool flinging();
};

}  // namespace app
