#pragma once
// Accessible roles and states for the kit's painted views, which Qt would otherwise report as plain
// groupings.

#include <QAccessible>

class QWidget;

namespace app {

// Reports `w` to assistive technology with `role` (for example a button or a static text).
void setAccessibleRole(QWidget* w, QAccessible::Role role);
// Selected and checked states the views set as they change.
void setAccessibleSelected(QWidget* w, bool selected);
void setAccessibleChecked(QWidget* w, bool checked);
// Marks `w` as a live region: changes of its name are announced.
void setLiveRegion(QWidget* w);
// Announces a change of `w`'s accessible name.
void announce(QWidget* w);

}  // namespace app
