/*
 * Clears what belonged to the previous member when the signed-in id changes. Features register
 * reset callbacks in OrgScopedCaches, which keeps them sorted by step. runSessionReset listens to
 * the id and hands a real change to resetForNewMember, which stops tracking, runs the resets and
 * then starts clearing the row cache.
 */
#include "app/core/auth/session_reset.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/refresh_gate.h"
#include "app/core/data/row_cache.h"
#include "app/core/push/push_service.h"
#include "app/core/platform/share_in.h"
#include "app/core/platform/share_in/share_suggestions.h"
#include "app/core/places/tracking.h"

#include <QDebug>

#include <algorithm>

namespace app {

// Built on first use, so registrations from namespace-scope initialisers work whatever order the
// source files are initialised in.
OrgScopedCaches& OrgScopedCaches::instance() {
  static OrgScopedCaches caches;
  return caches;
}

bool OrgScopedCaches::add(OrgCacheStep step, QString what, Reset reset) {
  // seq is the list size before the push, and it settles ties within a step. With tasks (12) added
  // first as seq 0 and openChat (2) next as seq 1, openChat runs first.
  entries_.push_back({step, int(entries_.size()), std::move(what), std::move(reset)});
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.step != b.step ? int(a.step) < int(b.step) : a.seq < b.seq;
  });
  return true;
}

void OrgScopedCaches::resetAll(pobi::ProviderContainer& container) const {
  const auto entries = entries_;  // a reset may register more
  for (const Entry& e : entries) {
    try {
      e.reset(container);
    } catch (const std::exception& ex) {
      qWarning() << "reset of" << e.what << "failed:" << ex.what();
    }
  }
}

QStringList OrgScopedCaches::names() const {
  QStringList out;
  for (const Entry& e : entries_) out << e.what;
  return out;
}

void resetOrgDataCaches(pobi::ProviderContainer& container) { OrgScopedCaches::instance().resetAll(container); }

namespace {

// Gated refreshes may all run again at once for the new member.
const bool kRefreshGateRegistered = OrgScopedCaches::instance().add(
    OrgCacheStep::refreshGate, QStringLiteral("refreshGateProvider"),
    [](pobi::ProviderContainer& c) { c.read(refreshGateProvider)->clear(); });

// What the share side holds was the previous member's; failures are of no interest here.
QCoro::Task<void> clearShareSideQuietly() {
  try {
    co_await ShareInPlatform::instance().clearAccount();
    co_await ShareInPlatform::instance().clearShared();
  } catch (...) {
  }
}

QCoro::Task<void> clearRowCacheQuietly(pobi::Prefs* prefs) {
  try {
    co_await RowCache(*prefs).clear();
  } catch (const std::exception& e) {
    qWarning() << "row cache clear failed:" << e.what();
  }
}

void resetForNewMember(pobi::ProviderContainer& c, const std::optional<QString>& previous) {
  stopTracking();
  PendingPushTap::clear();
  if (previous) {
    // Started but not awaited: the resets below don't wait for the share side to finish.
    [[maybe_unused]] auto clearing = clearShareSideQuietly();
    try {
      [[maybe_unused]] auto forgetting = c.read(shareSuggestionsProvider)->forget();
    } catch (...) {
    }
  }
  resetOrgDataCaches(c);
  // Stays null when the preferences can't be read; the row cache is then left alone and the rest
  // of the reset still counts.
  pobi::Prefs* prefs = nullptr;
  try {
    prefs = c.read(sharedPreferencesProvider);
  } catch (...) {
  }
  if (prefs) clearRowCacheQuietly(prefs);
}

}  // namespace

Unit runSessionReset(pobi::Ref& ref) {
  struct Seen {
    bool first = true;
    std::optional<QString> id;
  };
  auto seen = std::make_shared<Seen>();
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  ref.listen(
      currentUserIdProvider,
      [seen, core](const std::optional<QString>& id) {
        // The first value is only the starting point, so a member restored at launch keeps the
        // caches.
        if (seen->first) {
          seen->first = false;
          seen->id = id;
          return;
        }
        if (id == seen->id) return;
        // The new id is stored before the reset, so a repeat of the same id returns above.
        const std::optional<QString> previous = std::exchange(seen->id, id);
        auto c = core.lock();
        if (!c || c->disposed || !c->owner) return;
        resetForNewMember(*c->owner, previous);
      },
      /*fireImmediately=*/true);
  return {};
}

}  // namespace app
