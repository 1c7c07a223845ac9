/*
 * Sorts members into role filters, searches them, and derives the tags, labels and menu choices
 * shown for a member. Everything is computed from the arguments alone, with no state kept between
 * calls. Ownership is not a role of its own: it is a flag that only matters on an admin, so the
 * filter and the label both test it inside the admin case.
 */
#include "app/core/domain/people/logic/role_filter.h"

#include "app/l10n/app_localizations.h"

namespace app {

QString roleFilterName(RoleFilter filter) {
  switch (filter) {
    case RoleFilter::owners: return QStringLiteral("owners");
    case RoleFilter::admins: return QStringLiteral("admins");
    case RoleFilter::managers: return QStringLiteral("managers");
    case RoleFilter::workers: break;
  }
  return QStringLiteral("workers");
}

QString roleDbName(AppRole role) {
  switch (role) {
    case AppRole::admin: return QStringLiteral("admin");
    case AppRole::manager: return QStringLiteral("manager");
    case AppRole::worker: break;
  }
  return QStringLiteral("worker");
}

RoleFilter roleFilterOf(const Profile& member) {
  switch (member.role()) {
    case AppRole::admin: return member.isOwner() ? RoleFilter::owners : RoleFilter::admins;
    case AppRole::manager: return RoleFilter::managers;
    case AppRole::worker: break;
  }
  return RoleFilter::workers;
}

QList<Profile> filterPeople(const QList<Profile>& people, const QString& query) {
  const QString q = query.trimmed().toLower();
  // A blank or all-space query means no search, so the list comes back whole and in its order.
  if (q.isEmpty()) return people;
  QList<Profile> out;
  for (const Profile& p : people) {
    if (p.displayName().toLower().contains(q) || p.username().value_or(QString()).toLower().contains(q) ||
        p.fullName().value_or(QString()).toLower().contains(q))
      out << p;
  }
  return out;
}

QList<Profile> filterByRoles(const QList<Profile>& people, const QList<RoleFilter>& roles) {
  if (roles.isEmpty()) return people;
  QList<Profile> out;
  // Input order is kept, and each member falls under exactly one filter, so choosing several never
  // lists anyone twice.
  for (const Profile& p : people)
    if (roles.contains(roleFilterOf(p))) out << p;
  return out;
}

QString personRoleLabel(const AppLocalizations& t, const Profile& member) {
  switch (member.role()) {
    case AppRole::admin: return member.isOwner() ? t.roleOwner() : t.roleAdmin();
    case AppRole::manager: return t.roleManager();
    case AppRole::worker: break;
  }
  return t.roleWorker();
}

// The title comes from the caller, not from the member, so one still being saved can be shown. A
// plain active worker with no title, work or username-only sign-in gets no tags at all.
std::vector<PersonTag> personTags(const AppLocalizations& t, const Profile& member,
                                  const std::optional<QString>& title, bool usernameOnly) {
  std::vector<PersonTag> tags;
  if (member.role() != AppRole::worker) tags.push_back({personRoleLabel(t, member)});
  if (const QString shown = title.value_or(QString()).trimmed(); !shown.isEmpty()) tags.push_back({shown});
  if (member.isHousekeeper()) tags.push_back({t.roleHousekeeper()});
  if (member.isHandyman()) tags.push_back({t.roleHandyman()});
  if (!member.active()) tags.push_back({t.peopleInactive(), true});
  if (usernameOnly) tags.push_back({t.peopleUsernameOnly(), true});
  return tags;
}

QString roleAndTitle(const QString& roleLabel, const std::optional<QString>& title) {
  const QString shown = title.value_or(QString()).trimmed();
  return shown.isEmpty() ? roleLabel : roleLabel + QStringLiteral(" · ") + shown;
}

bool canDm(const Profile* me, const Profile& other) {
  // Tested before the unknown-viewer case, so an inactive member is refused even when `me` is
  // null.
  if (!other.active()) return false;
  if (!me) return true;
  if (me->id() == other.id()) return false;
  return !(me->role() == AppRole::worker && other.role() == AppRole::worker);
}

// The order here is the menu's order: with a username and otherOrgs 2 the result is "password",
// "active", "remove-org"; with 0 the last becomes "delete".
QStringList personMenuChoices(bool viewerIsAdmin, bool isSelf, int otherOrgs, bool hasUsername) {
  QStringList choices;
  if (!viewerIsAdmin || isSelf) return choices;
  if (hasUsername) choices << QStringLiteral("password");
  choices << QStringLiteral("active");
  choices << (otherOrgs > 0 ? QStringLiteral("remove-org") : QStringLiteral("delete"));
  return choices;
}

}  // namespace app
