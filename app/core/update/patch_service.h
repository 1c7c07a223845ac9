#pragma once
// Code patches through the platform's updater. The desktop build takes none, so every check stops
// at "not available"; the app never downloads or runs code of its own accord.

#include "platform/state/provider.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace app {

class PatchService {
 public:
  PatchService() = delete;
  // Asks the updater; a newer patch is downloaded and installed for the next start, and a patch
  // waiting for a restart raises patchReadyProvider while `mounted` still holds. Never raises.
  static QCoro::Task<void> checkAndDownload(pobi::ProviderContainer& container, std::function<bool()> mounted);
  // The installed patch's number; none without a patch, without an updater, or on failure.
  static QCoro::Task<std::optional<int>> currentPatchNumber();
};

}  // namespace app
