#pragma once
// The page that screens knowing only an assignment flat id push: it loads the flat and shows its
// checklist, or a loading, empty or error page.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "platform/state/provider.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

QCoro::Task<std::optional<AssignmentFlat>> readAssignmentFlatById(pobi::Ref& ref, QString id);
// Kept ten minutes after its last watcher leaves, so reopening the same flat shows it at once.
inline const pobi::FutureProviderFamily<std::optional<AssignmentFlat>, QString> assignmentFlatByIdProvider{
    QStringLiteral("assignmentFlatByIdProvider"), readAssignmentFlatById, pobi::Lifetime::autoDispose};

class AssignmentFlatScreen : public QWidget {
  Q_OBJECT
 public:
  AssignmentFlatScreen(pobi::ProviderContainer& providers, QString assignmentFlatId, QWidget* parent = nullptr);
  // "loading", "error", "empty" or "found".
  [[nodiscard]] QString shown() const { return shown_; }

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QString id_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QString shown_;
};

}  // namespace app
