#pragma once
// Scroll views follow a drag as on a phone: a touch, mouse or pen drag on passive content, on a
// tappable row or on the rows of a list (an item view) moves the view along its axis, a fast release runs on and slows down, and starting a
// drag puts the focus of a text field down. Content can be pulled past either end, against a rubber
// band, and springs back when let go; a fling that reaches an end bounces. Content shorter than its
// view drags and bounces too. A press that a view takes for itself (a field, a slider, a map, a
// drawing pad, a reorder handle) is left to it; so is a press a list's own gesture takes over
// (takePress). While a text field is typed in, the scroll view around it keeps its caret in sight.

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
  // Whether a run set off by a release (a fling, a spring back from past an end) is still going.
  [[nodiscard]] static bool flinging();
  // Whether a drag is moving a scroll view now.
  [[nodiscard]] static bool dragging();
  // Whether `area`'s content stands past one of its ends now (pulled, or springing back): it moves
  // as it is, so a view that paints its rows afresh every frame may put them down as they were.
  [[nodiscard]] static bool pulled(const QAbstractScrollArea* area);
  // The press going on is taken by a gesture of the view under it (a row picked up, a note's bar
  // scrubbed, a row swiped aside): no scroll view follows it.
  static void takePress();
  // `area` stops at its ends: a drag never pulls it past them (a sheet's room, whose pull moves the
  // sheet instead).
  static void keepWithinEnds(QAbstractScrollArea* area);
};

}  // namespace app
