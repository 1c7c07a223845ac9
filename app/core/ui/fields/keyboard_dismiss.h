#pragma once
// When a text field gives up its focus. A desktop window has no on-screen keyboard to hide: a
// mouse press beside the focused field takes the focus from it at once, and a closed sheet gives
// the focus back where it was (the navigator does that).

class QWidget;

namespace app {

class KeyboardDismiss {
 public:
  KeyboardDismiss() = delete;
  // Starts watching pointer presses app-wide; later calls do nothing.
  static void install();
  // Whether the focus is in an editable text.
  [[nodiscard]] static bool focusedFieldExists();
  [[nodiscard]] static bool isEditableText(const QWidget* w);
};

}  // namespace app
