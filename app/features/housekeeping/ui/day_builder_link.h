#pragma once
// How the live board opens the day builder for one day.

#include <QDate>

class QWidget;

namespace app {

// Pushes the day builder of `day` as a page over the screen holding `from`.
void openDayBuilderFor(QWidget* from, const QDate& day);

}  // namespace app
