#pragma once
// A strip a shell may put above its content for a staff support session. There is never one in this
// app, so it shows nothing and takes no space.
#include <QWidget>

#include "platform/state/provider.h"

namespace pobi {
class WatchScope;
}

namespace app {

class SupportBanner : public QWidget {
  Q_OBJECT

 public:
  explicit SupportBanner(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override { return {0, 0}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 private:
  void render();
  pobi::WatchScope* watch_;
};

}  // namespace app
