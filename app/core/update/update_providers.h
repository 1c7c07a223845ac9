#pragma once
// The release configuration and the installed build, and whether they call for the update wall.

#include "app/core/update/release_config.h"
#include "platform/state/provider.h"
#include "platform/ui/watch_scope.h"

#include <QCoroTask>

#include <optional>

namespace app {

// This build's number, from the build settings.
[[nodiscard]] QString appBuildNumberText();
// Decimal digits only, else 0.
[[nodiscard]] int parseBuildNumber(const QString& text);

// None when there is no row or it cannot be read: the wall then stays open.
QCoro::Task<std::optional<ReleaseConfig>> readReleaseConfig(pobi::Ref& ref);
inline const pobi::FutureProvider<std::optional<ReleaseConfig>> releaseConfigProvider{
    QStringLiteral("releaseConfigProvider"), readReleaseConfig};

inline const pobi::FutureProvider<int> currentBuildProvider{
    QStringLiteral("currentBuildProvider"),
    [](pobi::Ref&) -> QCoro::Task<int> { co_return parseBuildNumber(appBuildNumberText()); }};

// The configuration when the installed build is below its minimum (strictly); none otherwise or
// while either is loading. Watches both.
[[nodiscard]] std::optional<ReleaseConfig> updateRequiredFrom(pobi::WatchScope& scope);
[[nodiscard]] std::optional<ReleaseConfig> updateRequired(const pobi::AsyncValue<std::optional<ReleaseConfig>>& config,
                                                          const pobi::AsyncValue<int>& build);

// A downloaded code patch waits for the next start.
class PatchReadyNotifier : public pobi::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool ready) { setState(ready); }
};
inline const pobi::NotifierProvider<PatchReadyNotifier> patchReadyProvider{QStringLiteral("patchReadyProvider")};

}  // namespace app
