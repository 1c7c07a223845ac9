#pragma once
// Where admins and managers answer the workers' requests to change a shift's times: the waiting ones,
// approved or declined with one tap, and the ones already decided. An approval replaces the shift's
// times on the backend, which also refuses it on a locked period or over another shift.
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QResizeEvent;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class DetailHost;
class PobiGlassAppBar;

class AdminTimeRequestsScreen : public QWidget {
  Q_OBJECT
 public:
  // `requestId`: the request to bring into view, on the tab that holds it.
  explicit AdminTimeRequestsScreen(pobi::ProviderContainer& container, std::optional<QString> requestId = {},
                                   QWidget* parent = nullptr);
  [[nodiscard]] bool showsDecided() const;
  void showDecided(bool decided);
  [[nodiscard]] const std::optional<QString>& focus() const { return focus_; }

  QCoro::Task<void> decide(ShiftEditRequest request, bool approve);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  // The whole request; with `then`, the decide buttons, which run it once the decision has ended.
  QWidget* card(const ShiftEditRequest& request, bool decidable, std::function<void()> then = {});
  // A desktop's short row: tapping it opens the card in the pane beside the list.
  QWidget* row(const ShiftEditRequest& request, bool decided);
  void openPane(const ShiftEditRequest& request, bool decided);

  pobi::ProviderContainer& container_;
  std::optional<QString> focus_;
  std::optional<bool> autoTab_;
  std::optional<bool> chosenTab_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* listBox_ = nullptr;
  DetailHost* host_ = nullptr;
  PobiGlassAppBar* bar_ = nullptr;
  bool renderedDesktop_ = false;
  QWidget* body_ = nullptr;
};

}  // namespace app
