#pragma once
// A scrolled page keeps the member's place when it changes under her. A screen that rebuilds its rows
// after an action (a tick, a choice in a sheet, a started flat, a saved rating) moves what she looks
// at three ways: the control she tapped, hidden with the rebuild while it has the focus, hands the
// focus on down the page and the scroll area follows it there; the old rows go at once while the new
// ones show a turn later, so for a moment the page is short and the scroll value is cut to it; and
// rows above her grow or shrink. The row she tapped (or, without a tap, the one under the pointer or
// in the middle of the view) is noted with where it stood, found again after the change (itself, the
// row made in its place under the same object name, or the nearest part of the page around it that
// is left) and put back where it stood in the view, as far as the page allows; the focus of a
// control that goes stays on the page around it. Her own scrolling, or a scroll the screen asks for,
// notes the place anew. At the very top nothing is held, so what comes in above shows.

class QScrollArea;

namespace app {

class ScrollPlace {
 public:
  ScrollPlace() = delete;
  // Keeps the place of every scroll area of widgets shown from now on, app-wide; later calls do
  // nothing.
  static void install();
  // Keeps the place of this one.
  static void keep(QScrollArea* area);
};

}  // namespace app
