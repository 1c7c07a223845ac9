#pragma once
// The saved shift shapes to plan from: one is chosen with a tap, removed with a long press.
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <exception>
#include <optional>

namespace app {

class SheetAsyncView;

// "22:00 – 06:00 · Deep clean · 3 ✓": the times, the title when there is one, the to-do count.
[[nodiscard]] QString templateLine(const ShiftTemplate& shiftTemplate);

class TemplatePicker : public QWidget {
  Q_OBJECT
 public:
  explicit TemplatePicker(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  QCoro::Task<void> askRemove(ShiftTemplate shiftTemplate);
  QCoro::Task<void> removeNow(ShiftTemplate shiftTemplate);

 private:
  void render();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  SheetAsyncView* list_ = nullptr;
  // Hidden from the moment their removal starts; back only when it fails.
  QSet<QString> removing_;
  std::optional<std::pair<std::exception_ptr, ShiftTemplate>> failure_;
};

QCoro::Task<std::optional<ShiftTemplate>> showTemplatePicker(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
