#include "app/main.h"

#include "app/core/env/app_config.h"
#include "app/core/env/misconfigured_app.h"
#include "app/core/theme/app_type.h"
#include "platform/shell/shell.h"

#include <QPalette>
#include <QWidget>

namespace app {

namespace {

// Stands where the app's root view goes until it exists.
QWidget* makeRootPlaceholder() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("app-root"));
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, AppColors::page());
  root->setPalette(pal);
  return root;
}

QCoro::Task<> startApp() {
  // The toolkit is bound by the host's QApplication; QTimeZone reads the system's
  // zone database on demand, so there is nothing to load up front.
  std::optional<AppConfig> config = co_await loadAppConfig();
  if (!config) {
    pobi::Shell::setRoot(new detail::MisconfiguredApp);
    co_return;
  }
  AppConfig::current = std::move(config);

  pobi::Shell::setRoot(makeRootPlaceholder());
}

}  // namespace

void main() {
  // Runs up to its first real wait before returning; the rest continues on the event loop.
  startApp();
}

}  // namespace app
