#pragma once
// The catalogue order requests pick from: its categories, and the items of one category; each is
// added, renamed and removed here.
#include "app/core/domain/orders/data/draft_models.h"
#include "app/core/ui/shell/split_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class InkPillButton;

class DraftInventoryScreen : public QWidget, public PushedPageActions {
  Q_OBJECT
 public:
  // Without a category: the categories; with one: its items.
  explicit DraftInventoryScreen(pobi::ProviderContainer& container, std::optional<DraftCategory> category = {},
                                QWidget* parent = nullptr);
  [[nodiscard]] std::vector<QWidget*> titleActions() override;

  QCoro::Task<void> add();
  QCoro::Task<void> openMenu(QString id, QString label);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  QCoro::Task<void> write(QString label, std::function<QCoro::Task<void>()> action, bool items, bool categories);
  pobi::ProviderContainer& container_;
  std::optional<DraftCategory> category_;
  QVBoxLayout* page_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<InkPillButton> addPill_;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
