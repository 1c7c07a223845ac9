/*
 * Keeps one table of the manager's places and derives the desktop destinations and the sidebar
 * from it. managerPlaces builds the whole table in the language given, and managerPlacesFor drops
 * the places that have no registered screen or whose rule refuses the profile. The destination,
 * row and group builders start from that filtered list, as the phone's more tab does, so a place
 * hidden from one is hidden from the others. Nothing is cached here: a new language, role or
 * registration shows at the next call.
 */
#include "app/root/shells/admin_destinations.h"

#include "app/core/data/badge_count.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

namespace app {

namespace {

// The rules for ManagerPlace::shows. A null profile fails each of them, so a place with a rule
// stays hidden until the profile has loaded.
bool isAdmin(const Profile* p) { return p && p->role() == AppRole::admin; }
bool isManager(const Profile* p) { return p && p->role() == AppRole::manager; }
bool isHousekeeper(const Profile* p) { return p && p->isHousekeeper(); }
bool isHandyman(const Profile* p) { return p && p->isHandyman(); }

}  // namespace

// Called for every row of the sidebar's groups and the more tab, so an id without a count must
// give 0. With timeOff 3 and timeRequests 1, "time-off" gives 3, "time-requests" 1 and "people" 0.
// The ids must match those in managerPlaces.
int ManagerCounts::of(const QString& placeId) const {
  if (placeId == QStringLiteral("time-off")) return timeOff;
  if (placeId == QStringLiteral("time-requests")) return timeRequests;
  return 0;
}

ManagerCounts watchManagerCounts(pobi::WatchScope& watch) {
  // Both lists are watched on the caller's own scope, so a change in either one runs the caller's
  // rebuild again.
  return {.timeOff = badgeLengthOf(watch.watch(pendingTimeOffProvider)),
          .timeRequests = badgeLengthOf(watch.watch(shift_edit_repository::pendingShiftEditsProvider))};
}

// The order here is the order of the headings in the sidebar and in the more tab. Places join a
// group by its id alone, and the more tab's own order refers to the same ids, so a renamed id must
// change in all three.
std::vector<ManagerGroup> managerGroups(const AppLocalizations& t) {
  return {{QStringLiteral("work"), t.shellWorkGroup(), QStringLiteral("more-group-work")},
          {QStringLiteral("team"), t.moreGroupTeam(), QStringLiteral("more-group-team")},
          {QStringLiteral("pay"), t.moreGroupPay(), QStringLiteral("more-group-pay")},
          {QStringLiteral("app"), t.moreGroupApp(), QStringLiteral("more-group-app")}};
}

// The order of the entries is the order of the sidebar's rows within their group. An id must equal
// the one its screen is registered under, or managerPlacesFor leaves the place out. Designated
// initialisers have to follow the order of ManagerPlace's fields.
std::vector<ManagerPlace> managerPlaces(const AppLocalizations& t) {
  // These must equal the ids in managerGroups: a place with an unknown group would still be a
  // destination but would stand in no sidebar group.
  const QString work = QStringLiteral("work"), team = QStringLiteral("team"), pay = QStringLiteral("pay"),
                app = QStringLiteral("app");
  std::vector<ManagerPlace> p;
  // The four places that are also phone tabs.
  p.push_back({.id = "home", .glyph = LumoGlyph::home, .label = t.adminTabHome(), .keepAlive = true, .inMore = false});
  p.push_back({.id = "clock", .glyph = LumoGlyph::stopwatch, .label = t.shellTimeClockLabel(), .keepAlive = true,
               .inMore = false});
  p.push_back({.id = "chat", .glyph = LumoGlyph::chat, .label = t.chatTitle(), .keepAlive = true, .inMore = false});
  p.push_back({.id = "tasks", .glyph = LumoGlyph::tasks, .label = t.adminTabTasks(), .keepAlive = true, .inMore = false});
  // Work.
  p.push_back({.id = "cleaning", .glyph = LumoGlyph::cleaning, .label = t.adminTabCleaning(), .group = work,
               .inMore = false});
  // When the shell frame opens a place as a page over the phone's tabs, one with ownsChrome is
  // pushed bare, while the others are wrapped in a PushedPage with a title.
  p.push_back({.id = "maintenance", .glyph = LumoGlyph::maintenance, .label = t.tileMaintenance(), .group = work,
               .ownsChrome = true, .inMore = false});
  p.push_back({.id = "board", .glyph = LumoGlyph::dashboard, .label = t.tileBoard(), .group = work,
               .moreLine = t.moreBoardSub()});
  p.push_back({.id = "list", .glyph = LumoGlyph::dayList, .label = t.tileList(), .group = work, .inMore = false});
  p.push_back({.id = "map", .glyph = LumoGlyph::map, .label = t.moreMap(), .group = work,
               .moreLine = t.moreWhereWorked()});
  p.push_back({.id = "schedule", .glyph = LumoGlyph::calendarEdit, .label = t.schedTitle(), .group = work,
               .ownsChrome = true, .moreLine = t.schedAddShift(), .fullPage = true});
  p.push_back({.id = "flats-setup", .glyph = LumoGlyph::houseFlats, .label = t.calFlatsAndChecklist(), .group = work,
               .moreKey = "more-flats-setup"});
  p.push_back({.id = "stock", .glyph = LumoGlyph::stock, .label = t.stockTitle(), .group = work, .ownsChrome = true,
               .inMore = false});
  // Shown by trade, not by role. A rule that refuses takes away the destination as well as the
  // row, since both come from the filtered list.
  p.push_back({.id = "my-flats", .glyph = LumoGlyph::broom, .label = t.workerTitleMyFlats(), .group = work,
               .shows = isHousekeeper, .moreLine = t.moreMyFlatsSub(), .moreKey = "more-my-flats"});
  p.push_back({.id = "my-jobs", .glyph = LumoGlyph::wrenchSoft, .label = t.workerTitleMyJobs(), .group = work,
               .shows = isHandyman, .moreLine = t.moreMyJobsSub(), .moreKey = "more-my-jobs"});
  // The group decides the sidebar section, not the position among the work places: the assistant
  // becomes the first row of the app group, before settings and help.
  p.push_back({.id = "assistant", .glyph = LumoGlyph::sparkle, .label = t.assistantTitle(), .group = app,
               .ownsChrome = true, .moreLine = t.assistantHint(), .fullPage = true, .moreKey = "more-assistant"});
  // Team.
  p.push_back({.id = "people", .glyph = LumoGlyph::peopleGroup, .label = t.peopleScreenTitle(), .group = team,
               .moreLine = t.morePeopleSub()});
  p.push_back({.id = "performance", .glyph = LumoGlyph::trendUp, .label = t.performanceTitle(), .group = team,
               .ownsChrome = true, .moreLine = t.performanceSub(), .fullPage = true, .moreKey = "more-performance"});
  p.push_back({.id = "time-off", .glyph = LumoGlyph::umbrellaBeach, .label = t.timeOffTitle(), .group = team,
               .ownsChrome = true, .moreLine = t.moreTimeOffSub(), .fullPage = true, .moreKey = "more-time-off"});
  p.push_back({.id = "time-requests", .glyph = LumoGlyph::calendarClock, .label = t.moreTimeRequests(), .group = team,
               .ownsChrome = true, .moreLine = t.moreTimeRequestsSub(), .fullPage = true});
  // For the manager role alone; an admin gets no such place.
  p.push_back({.id = "my-time-off", .glyph = LumoGlyph::umbrellaBeach, .label = t.moreMyTimeOff(), .group = team,
               .ownsChrome = true, .shows = isManager, .moreLine = t.moreMyTimeOffSub(), .fullPage = true,
               .moreKey = "more-my-time-off"});
  // Pay.
  p.push_back({.id = "timesheets", .glyph = LumoGlyph::receipt, .label = t.tileTimesheets(), .group = pay,
               .moreLine = t.moreTimesheetsSub()});
  // You and the app.
  p.push_back({.id = "settings", .glyph = LumoGlyph::tune, .label = t.moreSettings(), .group = app, .shows = isAdmin,
               .moreLine = t.moreOrgSub()});
  // inSidebar hides just the row. The place stays a destination, which the person row at the foot
  // of the desktop sidebar needs in order to open it.
  p.push_back({.id = "profile", .glyph = LumoGlyph::person, .label = t.accountProfile(), .group = app,
               .moreLine = t.accountProfileSub(), .moreKey = "more-profile", .inSidebar = false});
  // Has a row neither in the sidebar nor in the more tab: on a desktop the bell picks this id. The
  // phone bar also shows its bell only when this screen is registered.
  p.push_back({.id = "inbox", .glyph = LumoGlyph::bellTop, .label = t.shellNotificationsLabel(), .group = app,
               .ownsChrome = true, .inMore = false, .inSidebar = false});
  p.push_back({.id = "help", .glyph = LumoGlyph::helpCircle, .label = t.helpTitle(), .group = app,
               .moreKey = "more-help"});
  return p;
}

std::vector<ManagerPlace> managerPlacesFor(const AppLocalizations& texts, const Profile* profile) {
  std::vector<ManagerPlace> shown;
  for (ManagerPlace& place : managerPlaces(texts)) {
    if (!ShellScreens::has(ShellKind::manager, place.id)) continue;
    // An empty rule means everyone, and calling an empty std::function would throw, so it is
    // tested first. With a null profile the four places that have a rule drop out: my-flats,
    // my-jobs, my-time-off and settings.
    if (place.shows && !place.shows(profile)) continue;
    shown.push_back(std::move(place));
  }
  return shown;
}

// The title is looked up at each call, in the texts passed then, so it follows a change of
// language. The search runs over the unfiltered table, so a place the member may not open still
// has its title; an unknown id gives an empty string.
PageTitle managerPlaceTitle(const QString& id) {
  return [id](const AppLocalizations& t) {
    for (const ManagerPlace& place : managerPlaces(t))
      if (place.id == id) return place.label;
    return QString();
  };
}

std::vector<ShellDestination> adminDestinations(const AppLocalizations& texts, const Profile* profile,
                                                pobi::ProviderContainer& container) {
  std::vector<ShellDestination> out;
  pobi::ProviderContainer* c = &container;
  for (const ManagerPlace& place : managerPlacesFor(texts, profile)) {
    const QString id = place.id;
    // No screen is made here, only the function that makes it when the place opens. It outlives
    // this call, so it holds the id by value and the container by address; the container must
    // outlive the destinations.
    out.push_back({id, managerPlaceTitle(id), [c, id] { return ShellScreens::make(ShellKind::manager, id, *c); },
                   place.ownsChrome, place.keepAlive});
  }
  return out;
}

// Takes the places without a group: home, clock, chat and tasks, as far as they are registered.
// The badges start at 0, and AdminShell fills in the one for chat afterwards.
std::vector<SidebarRow> adminSidebarRows(const AppLocalizations& texts, const Profile* profile) {
  std::vector<SidebarRow> rows;
  for (const ManagerPlace& place : managerPlacesFor(texts, profile)) {
    if (!place.group.isEmpty() || !place.inSidebar) continue;
    // The top rows say "Clock" where the page title says "Time Clock".
    const QString label = place.id == QStringLiteral("clock") ? texts.tabClockShort() : place.label;
    rows.push_back({place.id, place.glyph, label, 0, {}});
  }
  return rows;
}

// Goes through the filtered places once per group, so rows keep the table's order. The language
// row is no place and has no screen, so it is put in by hand with its own action, and it is left
// out when `onLanguage` is empty.
std::vector<SidebarGroup> adminSidebarGroups(const AppLocalizations& texts, const Profile* profile,
                                             std::function<void()> onLanguage, const ManagerCounts& counts) {
  const std::vector<ManagerPlace> places = managerPlacesFor(texts, profile);
  std::vector<SidebarGroup> groups;
  for (const ManagerGroup& g : managerGroups(texts)) {
    SidebarGroup group{g.id, g.title, {}};
    for (const ManagerPlace& place : places) {
      if (place.group != g.id || !place.inSidebar) continue;
      // The language row stands before help.
      if (place.id == QStringLiteral("help") && onLanguage)
        group.rows.push_back({QStringLiteral("language"), LumoGlyph::globe, texts.langTitle(), 0, onLanguage});
      group.rows.push_back({place.id, place.glyph, place.label, counts.of(place.id), {}});
    }
    // Without a registered help screen the loop never reaches the spot for the language row, so it
    // goes to the end: settings, language. With help it is already there (settings, language,
    // help), and the check keeps it from appearing twice.
    if (g.id == QStringLiteral("app") && onLanguage &&
        std::none_of(group.rows.begin(), group.rows.end(), [](const SidebarRow& r) { return r.id == "language"; }))
      group.rows.push_back({QStringLiteral("language"), LumoGlyph::globe, texts.langTitle(), 0, onLanguage});
    // A group without rows loses its heading too: pay holds timesheets alone, so it disappears
    // when that screen is not registered.
    if (!group.rows.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace app
