#pragma once
// Accessible roles and states for the kit's painted views, which Qt would otherwise report as plain
// groupings.

#include "app/core/ui/text/ui_words.h"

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
// `w` is named by `words`, and with `tip` shows them as its tooltip too, in the language shown and
// again in the next one when the language changes. Empty words clear the name.
void nameWith(QWidget* w, UiWords words, bool tip = false);
// `w` shows `words` as its tooltip, so followed; its name stays as it is.
void tipWith(QWidget* w, UiWords words);

}  // namespace app
