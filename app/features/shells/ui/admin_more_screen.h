#pragma once
// The manager's phone "More" tab: the places that are not tabs, in four groups of rows.

#include "app/core/auth/profile.h"

#include <QWidget>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AdminMoreScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminMoreScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  void open(const QString& id, const QString& title, bool fullPage);
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  QWidget* column_ = nullptr;
  QString shownKey_;
};

}  // namespace app
