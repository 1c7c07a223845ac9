#pragma once
// What the scheduling screens share.
class QWidget;

namespace app {

// A screen that rebuilds its list when a value changes keeps the member's place in it: the first
// scroll area under `to` takes the offset of the first one under `from` once laid out.
void keepScrollPlace(QWidget* from, QWidget* to);

}  // namespace app
