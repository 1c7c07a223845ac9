#pragma once
// The page's colour on its own, with nothing else of the theme: the program's launcher paints its
// first frame with it before the app is loaded.
#include <QColor>

namespace app {

inline QColor pageColour() { return {250, 248, 243}; }

}  // namespace app
