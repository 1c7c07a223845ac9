#pragma once
// What the order request editor and the lost-and-found form build alike: the slots rows are swapped
// into, the bare one-line field, and the save button at the page's foot.
#include "app/core/ui/shell/page_width.h"

#include <QString>
#include <QWidget>

class QLineEdit;

namespace app {

// An empty holder for a row that is built again on every refresh.
[[nodiscard]] QWidget* draftFormSlot();
// Puts the content in the slot in place of what it held.
void fillDraftFormSlot(QWidget* place, QWidget* content);

// A frameless line on a transparent ground, in the form's ink.
[[nodiscard]] QLineEdit* draftPlainLine(const QString& hint, const QString& key);

// The save button on the page's foot band.
class DraftSaveFoot : public FootBand {
  Q_OBJECT
 public:
  DraftSaveFoot(QWidget* page, QWidget* button);
};
// Lays the foot over the bottom of its page, as wide as the page's column (at most 600).
void placeDraftSaveFoot(QWidget* foot);

}  // namespace app
