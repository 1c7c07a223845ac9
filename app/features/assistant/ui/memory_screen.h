#pragma once
// The assistant's memory: short notes it keeps in mind when it answers about the organisation. A
// member adds one; its author rewords it; its author or an admin removes it.

#include "app/core/domain/assistant/data/assistant_models.h"
#include "app/core/ui/shell/split_page.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

class QVBoxLayout;

namespace app {

class MemoryScreen : public QWidget, public PushedPageActions {
  Q_OBJECT
 public:
  explicit MemoryScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] std::vector<QWidget*> titleActions() override;

  // Rejects an empty note or one longer than 500 code units.
  [[nodiscard]] static std::optional<QString> checkNote(const QString& text, const QString& refusal);
  // A note's day on its card: the device's local day, month abbreviated, in the language's own order.
  [[nodiscard]] static QString dateText(const pobi::Instant& createdAt, const QString& localeName);

  QCoro::Task<void> rememberSomething();

 private:
  void render();
  [[nodiscard]] QWidget* card(const MemoryNote& note, bool mine, bool canRemove);
  QCoro::Task<void> edit(MemoryNote note);
  QCoro::Task<void> remove(MemoryNote note);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QList<MemoryNote> added_;  // newest first, while the screen lives
  QSet<QString> pending_;
  QHash<QString, QString> overrides_;
};

}  // namespace app
