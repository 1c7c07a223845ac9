#pragma once
// Sample screens built from the chrome's views, for the gallery program, the screenshots and the
// benchmark. Nothing here is part of the app.

#include <QWidget>

class QAbstractScrollArea;

namespace gallery {

// The desktop shell with `tabs` sample destinations (rows, a group and a split page among them).
QWidget* desktopShell(int tabs = 7);
// A phone shell: glass top bar over scrolling tabs and the floating bottom bar.
QWidget* phoneShell(int tabs = 5);
// Every view of the chrome in its states, in one scrolling page.
QWidget* allViews();
// The scroll view of the phone shell's first tab (for the scroll benchmark).
QAbstractScrollArea* scrollOf(QWidget* phoneShell);

}  // namespace gallery
