#include "app/root/provider_scope.h"

#include "app/core/data/providers_of.h"

#include <QVBoxLayout>

namespace app {

ProviderScope::ProviderScope(pobi::ProviderContainer::Options options, const ChildBuilder& child, QWidget* parent)
    : QWidget(parent), container_(std::move(options)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Marked before the child is built, so the child can already find its container.
  ProvidersOf::setScope(this, &container_);
  child_ = child(container_);
  if (child_) layout->addWidget(child_);
}

ProviderScope::~ProviderScope() {
  // Listeners still due (the session reset of the member who just left among them) run in this
  // container before it goes.
  try {
    if (!container_.isDisposed()) container_.flush();
  } catch (...) {
  }
  delete child_.data();
  container_.dispose();
}

}  // namespace app
