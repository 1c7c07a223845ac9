#pragma once
// Everything a manager can open from the manager shell: the desktop destinations, the sidebar's top
// rows and groups, and the rows of the phone's more tab. Each place shows only when its screen is
// registered (ShellScreens) and the member's role and trades allow it.

#include "app/core/auth/profile.h"
#include "app/core/ui/shell/desktop_shell.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pobi {
class ProviderContainer;
class WatchScope;
}

namespace app {

class AppLocalizations;

struct ManagerPlace {
  QString id;
  LumoGlyph glyph = LumoGlyph::home;
  QString label;
  QString group;  // empty for the four top rows, else "work", "team", "pay" or "app"
  bool ownsChrome = false;
  bool keepAlive = false;
  std::function<bool(const Profile*)> shows;  // none: everyone
  // The more tab's row: its second line, whether it opens as a plain full page, its view key.
  std::optional<QString> moreLine;
  bool fullPage = false;
  QString moreKey;
  bool inMore = true;
  bool inSidebar = true;
};

// The waiting counts that the team rows carry, in the sidebar and in the more tab.
struct ManagerCounts {
  int timeOff = 0;       // pending time-off requests
  int timeRequests = 0;  // pending time change requests
  [[nodiscard]] int of(const QString& placeId) const;
};
// Watches both pending lists; 0 while one loads or after it failed.
[[nodiscard]] ManagerCounts watchManagerCounts(pobi::WatchScope& watch);

// Every manager place in the order the shell lists them; not filtered.
[[nodiscard]] std::vector<ManagerPlace> managerPlaces(const AppLocalizations& texts);
// The places this member may open now: registered, and allowed by the profile (none: not loaded).
[[nodiscard]] std::vector<ManagerPlace> managerPlacesFor(const AppLocalizations& texts, const Profile* profile);

// A place's page title, the place's label in the language asked.
[[nodiscard]] PageTitle managerPlaceTitle(const QString& id);
[[nodiscard]] std::vector<ShellDestination> adminDestinations(const AppLocalizations& texts, const Profile* profile,
                                                              pobi::ProviderContainer& container);
[[nodiscard]] std::vector<SidebarRow> adminSidebarRows(const AppLocalizations& texts, const Profile* profile);
// `onLanguage` opens the language sheet; the language row stands in the app group.
[[nodiscard]] std::vector<SidebarGroup> adminSidebarGroups(const AppLocalizations& texts, const Profile* profile,
                                                           std::function<void()> onLanguage,
                                                           const ManagerCounts& counts = {});
// The groups' titles and view keys, in order.
struct ManagerGroup {
  QString id;
  QString title;
  QString moreKey;
};
[[nodiscard]] std::vector<ManagerGroup> managerGroups(const AppLocalizations& texts);

}  // namespace app
