#include "app/root/app_restart_root.h"

#include "app/core/session/session_restart.h"

#include <QTimer>
#include <QVBoxLayout>

namespace app {

AppRestartRoot::AppRestartRoot(AppEpoch& epoch, std::function<QWidget*()> child, QWidget* parent)
    : QWidget(parent), build_(std::move(child)) {
  setObjectName(QStringLiteral("app-restart-root"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild(epoch.value());
  // Queued: the error box that raises the epoch lives inside the tree being replaced.
  connect(&epoch, &AppEpoch::changed, this, &AppRestartRoot::rebuild, Qt::QueuedConnection);
}

void AppRestartRoot::rebuild(int epoch) {
  delete child_.data();
  child_ = build_();
  if (!child_) return;
  child_->setObjectName(QStringLiteral("app-epoch-%1").arg(epoch));
  layout()->addWidget(child_);
}

}  // namespace app
