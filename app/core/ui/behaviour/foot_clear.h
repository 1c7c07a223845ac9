#pragma once
// Scrolling a field or button into view keeps it clear of what floats over its scroll view: the foot
// of buttons a page or sheet reserves at the bottom (FootReserve) and a shell's glass top bar
// (TopReserve). Qt scrolls a widget that takes the focus by Tab only 50 points in from the viewport's
// edges, under such a foot; FootClear::install puts it where the member sees it.

class QWidget;

namespace app {

// Scrolls the nearest scroll view holding `w` just far enough that `w` stands `margin` clear of the
// reserved foot and top; its top wins when it is taller than the room. False outside a scroll view.
bool revealClearOfFoot(QWidget* w, int margin = 20);

class FootClear {
 public:
  FootClear() = delete;
  // Once per program: a widget that takes the focus by Tab or Shift+Tab is revealed clear of the foot.
  static void install();
};

}  // namespace app
