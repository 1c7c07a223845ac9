/*
 * Remembers one integer per member and name in the preferences store, along with the id written
 * last. Reads and writes build the same prefixed key and do nothing without a store or a member
 * id. A clearer registered during static initialisation empties it when the organisation changes.
 */
#include "app/core/domain/admin/data/attention_cache.h"

#include "app/core/orgs/org_switch.h"
#include "app/core/session/app_providers.h"

namespace app {

namespace {

// Member "m7" and name "open" give "home_attention_m7_open".
std::optional<QString> keyOf(const std::optional<QString>& memberId, const QString& name) {
  if (!memberId) return std::nullopt;
  return QString::fromLatin1(AttentionCache::kPrefix) + *memberId + QLatin1Char('_') + name;
}

// The home's remembered counts were the other organisation's.
const bool kClearedOnOrgChange = addOrgPrefsClearer([](pobi::Prefs& prefs) { AttentionCache(&prefs).clearNow(); });

}  // namespace

std::optional<int> AttentionCache::read(const std::optional<QString>& memberId, const QString& name) const {
  const auto key = keyOf(memberId, name);
  if (!prefs_ || !key) return std::nullopt;
  const std::optional<qint64> v = prefs_->getInt(*key);
  return v ? std::optional<int>(int(*v)) : std::nullopt;
}

void AttentionCache::write(const std::optional<QString>& memberId, const QString& name, int value) const {
  const auto key = keyOf(memberId, name);
  if (!prefs_ || !key) return;
  // Unchanged values are not stored again, which spares the store a needless write.
  if (prefs_->getInt(*key) != std::optional<qint64>(value)) prefs_->setInt(*key, value);
  const QString last = QString::fromLatin1(kLastUser);
  if (prefs_->getString(last) != memberId) prefs_->setString(last, *memberId);
}

std::optional<QString> AttentionCache::lastUserId() const {
  return prefs_ ? prefs_->getString(QString::fromLatin1(kLastUser)) : std::nullopt;
}

void AttentionCache::clearNow() const {
  // The last-user key starts with the same prefix, so it goes too.
  if (prefs_) prefs_->removeWithPrefix(QString::fromLatin1(kPrefix));
}

const pobi::Provider<AttentionCache> attentionCacheProvider{
    QStringLiteral("attentionCacheProvider"), [](pobi::Ref& ref) {
      // A store that cannot be had gives a cache that remembers nothing, so its readers need no
      // error handling.
      try {
        return AttentionCache(ref.watch(sharedPreferencesProvider));
      } catch (...) {
        return AttentionCache(nullptr);
      }
    }};

}  // namespace app
