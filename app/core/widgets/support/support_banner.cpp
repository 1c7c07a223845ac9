#include "app/core/widgets/support/support_banner.h"

#include "app/core/support/support_codes.h"
#include "platform/ui/watch_scope.h"

namespace app {

SupportBanner::SupportBanner(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("support-banner"));
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(0);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void SupportBanner::render() {
  // No support session ever exists here; the strip stays empty and hidden either way.
  (void)watch_->watch(supportModeProvider);
  setVisible(false);
}

}  // namespace app
