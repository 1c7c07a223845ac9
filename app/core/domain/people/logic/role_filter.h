#pragma once
// Finding people: the role a member counts under, the search over names and usernames, and which
// admin actions a member's menu offers.

#include "app/core/auth/profile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace app {

class AppLocalizations;

enum class RoleFilter { owners, admins, managers, workers };
inline constexpr RoleFilter kRoleFilters[] = {RoleFilter::owners, RoleFilter::admins, RoleFilter::managers,
                                              RoleFilter::workers};
[[nodiscard]] QString roleFilterName(RoleFilter filter);
// "admin", "manager" or "worker", as the backend writes a role.
[[nodiscard]] QString roleDbName(AppRole role);
[[nodiscard]] RoleFilter roleFilterOf(const Profile& member);

// Members whose name, username or full name holds the trimmed query, in lower case.
[[nodiscard]] QList<Profile> filterPeople(const QList<Profile>& people, const QString& query);
// Members whose role filter is chosen; everyone when none is.
[[nodiscard]] QList<Profile> filterByRoles(const QList<Profile>& people, const QList<RoleFilter>& roles);

// The tags under a member's name, each with whether it warns.
struct PersonTag {
  QString text;
  bool warning = false;
  bool operator==(const PersonTag&) const = default;
};
[[nodiscard]] std::vector<PersonTag> personTags(const AppLocalizations& t, const Profile& member,
                                                const std::optional<QString>& title, bool usernameOnly);

// The role label of a member: Owner, Admin, Manager or Worker.
[[nodiscard]] QString personRoleLabel(const AppLocalizations& t, const Profile& member);
// The role label, and the trimmed title after " · " when there is one.
[[nodiscard]] QString roleAndTitle(const QString& roleLabel, const std::optional<QString>& title);

// Whether a direct chat between the two may start: not with an inactive member, not with oneself,
// not between two workers; yes when `me` is unknown.
[[nodiscard]] bool canDm(const Profile* me, const Profile& other);

// The admin's menu on a member: "password" when they sign in with a username, "active" for anyone
// else, "remove-org" while they work in other organisations too and "delete" when this is their
// only one; nothing on oneself.
[[nodiscard]] QStringList personMenuChoices(bool viewerIsAdmin, bool isSelf, int otherOrgs, bool hasUsername = false);

}  // namespace app
