#pragma once
// The full page of a new team's three first steps, the step cards it shows, the watcher that judges
// the steps from the team's data, and the one-time opening after a team was created.

#include "app/core/domain/admin/logic/start_progress.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

// The steps' state for the organisation, none while its data is not ready. With `lenient` a failed
// load counts as nothing there yet (no members, no flats, nothing planned).
[[nodiscard]] std::optional<StartProgress> watchStartProgress(pobi::WatchScope& watch, pobi::ProviderContainer& container,
                                                              const AppLocalizations& texts, const QString& orgId,
                                                              bool lenient = false);

// Opens what a step needs over `view`; none when the step's screen does not exist in this build.
[[nodiscard]] std::function<void()> startStepOpener(QWidget* view, pobi::ProviderContainer& container, StartStep step,
                                                    QDate tomorrow);

// Pushes the get-started page over `view` as a full page.
void pushGetStartedScreen(QWidget* view, pobi::ProviderContainer& container);

// After a team was created on this device: schedules the get-started page once and gives true.
[[nodiscard]] bool openGetStartedOnce(QWidget* view, pobi::ProviderContainer& container);

class GetStartedSteps : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    StartProgress progress;
    std::function<std::function<void()>(StartStep)> openerOf;
    QList<StartStep> later;  // put off with Later
    std::function<void(StartStep, bool)> onLater;  // step, put off (true) or taken back
  };
  explicit GetStartedSteps(Inputs inputs, QWidget* parent = nullptr);
};

class GetStartedScreen : public QWidget {
  Q_OBJECT
 public:
  explicit GetStartedScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  // A phone gets the back bar over a centred column; a desktop pane the title bar over the steps at
  // its start edge, as the day list has them.
  void applyForm();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* phoneBar_ = nullptr;
  QWidget* desktopBar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* title_ = nullptr;
  std::optional<bool> desktop_;
  QWidget* column_ = nullptr;
  QList<StartStep> later_;
  QString shownKey_;
};

}  // namespace app
