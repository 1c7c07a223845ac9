#pragma once
// The one way other screens open the day builder for a fixed day.
#include <QDate>

class QWidget;

namespace app {

// Pushes the day builder for `day` from `from` (in the detail pane when inside one, else as a page).
void openDayBuilderFor(QWidget* from, const QDate& day);

}  // namespace app
