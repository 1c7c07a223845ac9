#pragma once
// The one place where features hand the live change feed what to refresh when rows of a table
// change elsewhere. The table list of the organisation's live watchdog names routines; a feature
// registers each routine it owns once, by that name, from a namespace-scope initialiser:
//
//   const bool kLiveRounds = app::LiveInvalidations::instance().add("invalidateRoundsIn", invalidateRoundsIn);
//   const bool kLiveEtas = app::LiveInvalidations::instance().add(flatDayEtasProvider);
//
// A name nobody registered yet does nothing, so the table lists routines of features that come later.

#include "app/core/auth/profile.h"
#include "platform/state/provider.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

class LiveInvalidations {
 public:
  using Routine = std::function<void(pobi::ProviderContainer&)>;
  using RowHook = std::function<void(pobi::ProviderContainer&, const QJsonObject& newRow)>;
  using RosterLookup = std::function<std::optional<Profile>(pobi::ProviderContainer&, const QString& memberId)>;

  // The app's registry.
  static LiveInvalidations& instance();

  // The routine the table list names `name`; a later one under the same name replaces it. Each
  // returns true, for registering from an initialiser.
  bool add(const QString& name, Routine routine);
  // Invalidates the provider, or every member of the family; its name is the provider's. Only for
  // providers defined at namespace scope (the registry keeps a reference).
  bool add(const pobi::ProviderBase& provider);
  bool add(const pobi::FamilyBase& family);
  // Sees the new row of a change as it arrives, before any debounce ("rememberArrival").
  bool addRowHook(const QString& name, RowHook hook);
  // A member of the organisation's roster as the screens hold it, so an echo of "profiles" that
  // changes nothing they show is dropped. Without one, every change of "profiles" counts.
  bool setRosterLookup(RosterLookup lookup);

  // The routine registered under `name`; else the core's routine of that name made of others; else
  // nothing. A routine that throws is logged and does not stop the caller.
  void run(const QString& name, pobi::ProviderContainer& container) const;
  void runRowHook(const QString& name, pobi::ProviderContainer& container, const QJsonObject& newRow) const;
  [[nodiscard]] std::optional<Profile> rosterMember(pobi::ProviderContainer& container, const QString& memberId) const;
  [[nodiscard]] bool has(const QString& name) const { return routines_.contains(name); }

  // The core's routines made of others, by name, each with the names it runs in order.
  [[nodiscard]] static const QHash<QString, QStringList>& composites();

 private:
  QHash<QString, Routine> routines_;
  QHash<QString, RowHook> rowHooks_;
  RosterLookup roster_;
};

// The registry the app's watchdog uses; tests put their own in place.
inline const pobi::Provider<const LiveInvalidations*> liveInvalidationsProvider{
    QStringLiteral("liveInvalidationsProvider"), [](pobi::Ref&) -> const LiveInvalidations* {
      return &LiveInvalidations::instance();
    }};

}  // namespace app
