#pragma once
// After a page, sheet or dialog has gone, the keyboard goes too unless a text field still has the
// focus: a field of the closed route leaves no keyboard over a screen without one. A desktop window
// has no keyboard on screen; the platform's text input (an input panel, a tablet's keyboard) is told
// all the same, and the focus a closed route held is put down by the navigator.

#include <functional>

namespace pobi {
class Navigator;
class Route;
}  // namespace pobi

namespace app {

class KeyboardGuard {
 public:
  KeyboardGuard() = delete;
  // Watches the routes that leave `navigator`, for as long as it lives.
  static void observe(pobi::Navigator* navigator);
  // A route has gone from its navigator: once it is off screen (its closing transition has run),
  // hideIfOrphaned.
  static void afterGone(pobi::Route* route);
  // After the next frame (a field of the screen now on top may take the focus meanwhile), hides the
  // keyboard unless a text field has the focus.
  static void hideIfOrphaned();
  // Whether a text field on screen has the focus.
  [[nodiscard]] static bool focusedFieldExists();
  // What hiding does: the platform's input method, unless a test puts its own (none: the default).
  static void setHide(std::function<void()> hide);
};

}  // namespace app
