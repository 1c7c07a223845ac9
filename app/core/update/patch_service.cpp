/*
 * Drives the platform's updater from coroutines: check, download when outdated, then flag a patch
 * that waits for a restart. Where the updater is unavailable both functions end early, and a
 * failure while talking to it becomes a log line or an empty result.
 */
#include "app/core/update/patch_service.h"

#include "app/core/update/update_providers.h"
#include "platform/device/device.h"

#include <QDebug>

namespace app {

QCoro::Task<void> PatchService::checkAndDownload(pobi::ProviderContainer& container, std::function<bool()> mounted) {
  pobi::CodePatches& updater = pobi::Device::instance().codePatches();
  if (!updater.isAvailable()) co_return;
  // Held weakly because the container may be gone once the awaits below finish; `container` itself
  // is not touched after this line.
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  try {
    pobi::PatchStatus status = co_await updater.checkForUpdate();
    if (status == pobi::PatchStatus::outdated) {
      co_await updater.update();
      // A patch just installed now takes the same path as one found already waiting.
      status = pobi::PatchStatus::restartRequired;
    }
    if (status != pobi::PatchStatus::restartRequired) co_return;
    auto c = core.lock();
    // An empty `mounted` counts as still mounted.
    if (c && !c->disposed && c->owner && (!mounted || mounted())) c->owner->notifier(patchReadyProvider).set(true);
  } catch (const std::exception& e) {
    qDebug().noquote() << "patch check failed: " + QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << "patch check failed: unknown failure";
  }
}

QCoro::Task<std::optional<int>> PatchService::currentPatchNumber() {
  pobi::CodePatches& updater = pobi::Device::instance().codePatches();
  if (!updater.isAvailable()) co_return std::nullopt;
  try {
    co_return co_await updater.currentPatchNumber();
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace app
