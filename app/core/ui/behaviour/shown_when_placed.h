#pragma once
// A view that decides for itself whether it shows (a banner with nothing to say, a card of an empty
// list) often decides before a layout has taken it in. Shown then, without a parent, it becomes a
// window of its own on the screen, over the app's window and taking its taps, however soon it is put
// in place afterwards. This shows it only once it has a parent, and meanwhile keeps what was asked.

class QWidget;

namespace app {

// setVisible for a view that may not have a parent yet.
void setShownWhenPlaced(QWidget* view, bool shown);

}  // namespace app
