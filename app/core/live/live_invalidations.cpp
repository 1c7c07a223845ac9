/*
 * Holds callbacks under names and runs them against a provider container. Features fill the maps
 * through add and addRowHook; the watchdog later calls run and runRowHook with names from its
 * table list. A name is looked up among the registered routines first, then among the composites,
 * whose parts go through the same lookup. Exceptions derived from std::exception end here, so one
 * failing feature does not stop the others.
 */
#include "app/core/live/live_invalidations.h"

#include <QDebug>

namespace app {

// Built on the first call, so an initialiser in another source file can register before this
// file's own statics are set up.
LiveInvalidations& LiveInvalidations::instance() {
  static LiveInvalidations registry;
  return registry;
}

bool LiveInvalidations::add(const QString& name, Routine routine) {
  routines_.insert(name, std::move(routine));
  return true;
}

bool LiveInvalidations::add(const pobi::ProviderBase& provider) {
  return add(provider.name(), [&provider](pobi::ProviderContainer& c) { c.invalidate(provider); });
}

bool LiveInvalidations::add(const pobi::FamilyBase& family) {
  return add(family.name(), [&family](pobi::ProviderContainer& c) { c.invalidate(family); });
}

bool LiveInvalidations::addRowHook(const QString& name, RowHook hook) {
  rowHooks_.insert(name, std::move(hook));
  return true;
}

bool LiveInvalidations::setRosterLookup(RosterLookup lookup) {
  roster_ = std::move(lookup);
  return true;
}

const QHash<QString, QStringList>& LiveInvalidations::composites() {
  static const QHash<QString, QStringList> kComposites{
      {QStringLiteral("invalidateRosterIn"),
       {QStringLiteral("orgRosterProvider"), QStringLiteral("orgPayOverviewProvider"),
        QStringLiteral("orgProfilesProvider"), QStringLiteral("allPeopleProvider")}},
      // The pay and ratings features keep the lists of their providers, in the order they reload.
      {QStringLiteral("invalidateTimesheetsIn"), {QStringLiteral("payProviders")}},
      {QStringLiteral("invalidateRatingsIn"), {QStringLiteral("ratingProviders")}},
      {QStringLiteral("invalidatePrideBadgesIn"),
       {QStringLiteral("prideBadgeProviders"), QStringLiteral("prideBadgeMonthProviders")}},
      {QStringLiteral("invalidateDraftRequestsIn"),
       {QStringLiteral("draftRequestsProvider"), QStringLiteral("draftRepeatsProvider")}},
      {QStringLiteral("invalidateOrgNamesIn"),
       {QStringLiteral("myMembershipsProvider"), QStringLiteral("invalidatePrideSwitchIn"),
        QStringLiteral("invalidatePrideMonthsSwitchIn")}},
  };
  return kComposites;
}

// A registered routine replaces the composite of the same name; the two never both run. Such a
// routine must not call the free function of that name, which leads back here and would recurse
// without end.
void LiveInvalidations::run(const QString& name, pobi::ProviderContainer& container) const {
  if (auto it = routines_.constFind(name); it != routines_.constEnd()) {
    try {
      (*it)(container);
    } catch (const std::exception& e) {
      qWarning() << "live routine" << name << "failed:" << e.what();
    }
    return;
  }
  if (auto it = composites().constFind(name); it != composites().constEnd()) {
    // Parts may be composites themselves, so the table must stay free of cycles. Each part catches
    // its own failure, and the later parts still run.
    for (const QString& part : *it) run(part, container);
  }
}

void LiveInvalidations::runRowHook(const QString& name, pobi::ProviderContainer& container,
                                   const QJsonObject& newRow) const {
  const auto it = rowHooks_.constFind(name);
  if (it == rowHooks_.constEnd()) return;
  try {
    (*it)(container, newRow);
  } catch (const std::exception& e) {
    qWarning() << "live row hook" << name << "failed:" << e.what();
  }
}

std::optional<Profile> LiveInvalidations::rosterMember(pobi::ProviderContainer& container,
                                                       const QString& memberId) const {
  if (!roster_) return std::nullopt;
  try {
    return roster_(container, memberId);
  } catch (const std::exception&) {
    // A failed lookup counts as an unknown member, so the caller keeps the change instead of
    // dropping it.
    return std::nullopt;
  }
}

}  // namespace app
