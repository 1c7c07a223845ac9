#pragma once
// The last known value of each manager-home count, per member, on this device: the home shows it
// at once while its sources load again. Only a change of organisation empties it.

#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QString>

#include <optional>

namespace app {

class AttentionCache {
 public:
  static constexpr const char* kPrefix = "home_attention_";
  static constexpr const char* kLastUser = "home_attention_last_user";

  // No store: nothing is remembered.
  explicit AttentionCache(pobi::Prefs* prefs) : prefs_(prefs) {}
  [[nodiscard]] std::optional<int> read(const std::optional<QString>& memberId, const QString& name) const;
  void write(const std::optional<QString>& memberId, const QString& name, int value) const;
  [[nodiscard]] std::optional<QString> lastUserId() const;
  void clearNow() const;

 private:
  pobi::Prefs* prefs_;
};

extern const pobi::Provider<AttentionCache> attentionCacheProvider;

}  // namespace app
