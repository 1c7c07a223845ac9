#pragma once
// The home card that walks a new admin through the three first steps, with the count done, a row
// per step and a cross that hides it on this device.

#include "app/core/domain/admin/logic/start_progress.h"

#include <QWidget>

#include <functional>

namespace app {

class GetStartedCard : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    StartProgress progress;
    // The step's opener; none when the step's screen does not exist (the row opens nothing).
    std::function<std::function<void()>(StartStep)> openerOf;
    std::function<void()> onHide;
    std::function<void()> onOpenPage;  // the head row opens the full page
  };
  explicit GetStartedCard(Inputs inputs, QWidget* parent = nullptr);
};

}  // namespace app
