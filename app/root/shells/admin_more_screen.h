#pragma once
// The manager's phone "More" tab: the places that are not tabs, in four groups of rows.

#include "app/core/auth/profile.h"

#include <QStringList>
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
  // The places of the rows shown, in order ("language" for the language row).
  [[nodiscard]] const QStringList& rowIds() const { return rowIds_; }

 protected:

 private:
  void render();
  void open(const QString& id, bool fullPage);
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  QWidget* column_ = nullptr;
  QString shownKey_;
  QStringList rowIds_;
};

}  // namespace app
