#pragma once
// A screen's provider container, held so that a write finishing after the screen closed can still
// refresh what it changed, and never once the session that owned the container has ended.

#include "platform/state/provider.h"

#include <memory>

namespace app {

class HeldContainer {
 public:
  explicit HeldContainer(pobi::ProviderContainer& c) : container_(&c), core_(c.core()) {}
  // The container while its session lasts, else none.
  [[nodiscard]] pobi::ProviderContainer* get() const {
    const auto core = core_.lock();
    return core && !core->disposed && core->owner == container_ ? container_ : nullptr;
  }

 private:
  pobi::ProviderContainer* container_;
  std::weak_ptr<pobi::ContainerCore> core_;
};

}  // namespace app
