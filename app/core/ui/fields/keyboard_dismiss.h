#pragma once
// When a text field gives up its focus, and with it the keyboard. A mouse, trackpad or pen press
// beside the focused field takes the focus from it at once; a touch beside it takes the focus when it
// lifts less than 18 points from where it went down (a tap), and leaves it when it moved farther (a
// scroll). A press on a field's own row gives the field the focus, and a closed sheet gives the focus
// back where it was (the navigator does that). A field that is disabled while the app works keeps its
// focus for when it is enabled again.

#include <QList>
#include <QPointF>

#include <optional>

class QWidget;

namespace app {

class KeyboardDismiss {
 public:
  KeyboardDismiss() = delete;
  // Starts watching pointer presses app-wide; later calls do nothing.
  static void install();
  // Where the last touch beside the focused field went down, until its lift (or a press of another
  // pointer); none otherwise.
  [[nodiscard]] static std::optional<QPointF> touchDown();
  // Whether the focus is in an editable text.
  [[nodiscard]] static bool focusedFieldExists();
  [[nodiscard]] static bool isEditableText(const QWidget* w);

  // Enables or disables the `parts` of `field`. Disabling a focused part would hand the focus to
  // the next control in the chain (a back button or a link that Enter then presses), so the focus
  // waits on `field` itself meanwhile; enabled again, the part takes it back, unless the focus
  // moved on in between (a page opened, the member clicked elsewhere).
  static void setEnabledHoldingFocus(QWidget* field, const QList<QWidget*>& parts, bool enabled);
  // After a failure, gives the focus to the part the member must fix, when it can take it.
  static void refocus(QWidget* part);
  // A tap anywhere on `row` (its title, its padding) that no control inside takes focuses `field`.
  static void focusOnTap(QWidget* row, QWidget* field);
};

}  // namespace app
