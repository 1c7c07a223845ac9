#pragma once
// How much room the app's local copies take on this device, and clearing them.

#include "app/core/widgets/auth/profile_screen.h"

#include <QCoroTask>

namespace app {

struct StorageUse;

// The clear button's label: "Clear" after a failed measure, "Measuring…" while there is none,
// "Clear {size}" above nothing, "Nothing to clear" otherwise.
[[nodiscard]] QString storageButtonLabel(const AppLocalizations& t, bool failed, const std::optional<StorageUse>& use);

class StorageBody : public WatchedView {
  Q_OBJECT
 public:
  explicit StorageBody(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] bool busy() const { return busy_; }

 protected:
  void render() override;

 private:
  QCoro::Task<void> clear(qint64 before);
  bool busy_ = false;
  bool remeasured_ = false;
  QWidget* body_ = nullptr;
};

}  // namespace app
