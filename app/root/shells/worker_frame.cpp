/*
 * Assembles the worker's shell by handing ShellFrame two callbacks: one that computes the whole
 * ShellModel and one that refreshes a tab's data. The model callback reads the profile and the
 * unread chat count through the WatchScope, turns the member's trades into tabs, then derives the
 * sidebar rows and destinations from those tabs before adding the places that are not tabs. Tabs
 * and destinations are dropped when ShellScreens has no worker screen for their id. The callbacks
 * exist before the frame does, so they reach it through a shared holder that is filled last.
 */
#include "app/root/shells/worker_frame.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/data/badge_count.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/ui/shell/split_page.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/notification_bell.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>

namespace app {

// The order here is the order on screen, and the trades shift what follows chat: hours has index 3
// with neither trade, 4 with one and 5 with both. Code that must find a tab again should therefore
// go by its id, not its index.
std::vector<ShellTab> workerTabsFor(const AppLocalizations& t, bool housekeeper, bool handyman) {
  std::vector<ShellTab> tabs;
  auto add = [&](const char* id, LumoGlyph glyph, QString label, QString title) {
    const QString name = QString::fromLatin1(id);
    // The key carries the tab's name, so a tab keeps it when the trades shift its index.
    tabs.push_back({name, glyph, std::move(label), std::move(title), 0, QStringLiteral("tab:") + name});
  };
  add("home", LumoGlyph::home, t.adminTabHome(), t.workerTitleMyWork());
  add("tasks", LumoGlyph::tasks, t.adminTabTasks(), t.workerTitleMyTasks());
  add("chat", LumoGlyph::chat, t.chatTitle(), t.chatTitle());
  if (housekeeper) add("flats", LumoGlyph::bucketDeep, t.pickerFlats(), t.workerTitleMyFlats());
  if (handyman) add("jobs", LumoGlyph::maintenance, t.homeUnfinishedJobs(), t.workerTitleMyJobs());
  add("hours", LumoGlyph::timesheets, t.moreGroupPay(), t.workerTitleMyHours());
  return tabs;
}

namespace {
// A tab's page title, asked again in each language.
PageTitle tabTitle(const QString& id) {
  // Both trades are passed as true so that flats and jobs are found whatever the member's own
  // trades are. An id that is no tab gives an empty title.
  return [id](const AppLocalizations& t) {
    for (const ShellTab& tab : workerTabsFor(t, true, true))
      if (tab.id == id) return tab.title;
    return QString();
  };
}
}  // namespace

QWidget* makeWorkerFrame(pobi::ProviderContainer& container) {
  // The callbacks keep this bare pointer, so the container must outlive the frame.
  pobi::ProviderContainer* c = &container;
  auto holder = std::make_shared<QPointer<QWidget>>();
  auto model = [holder, c](pobi::WatchScope& watch) {
    const auto loaded = watch.watch(profileProvider);
    const ProfileValue* value = loaded.valueOrNull();
    // Null both while no profile value has loaded and when the loaded value is empty; either way
    // the trade tabs stay out until the watched profile brings them in.
    const Profile* profile = value && *value ? &**value : nullptr;
    const auto& t = uiTexts(*holder);
    const auto has = [](const QString& id) { return ShellScreens::has(ShellKind::worker, id); };
    ShellModel m;
    for (ShellTab& tab : workerTabsFor(t, profile && profile->isHousekeeper(), profile && profile->isHandyman()))
      if (has(tab.id)) m.tabs.push_back(std::move(tab));
    // The count has to be set before the rows are made below, because each row copies its tab's
    // badge.
    if (has(QStringLiteral("chat"))) {
      const int unread = badgeCountOf(watch.watch(chatUnreadCountProvider));
      for (ShellTab& tab : m.tabs)
        if (tab.id == QStringLiteral("chat")) tab.badge = unread;
    }
    auto onLanguage = [holder, c] {
      if (*holder) (void)showLanguageSheet(*holder, *c);
    };
    for (const ShellTab& tab : m.tabs) {
      m.rows.push_back({tab.id, tab.glyph, tab.label, tab.badge, {}});
      const QString id = tab.id;
      m.destinations.push_back({id, tabTitle(id), [c, id] { return ShellScreens::make(ShellKind::worker, id, *c); }, false, true});
    }
    // Entries with row false, profile and inbox, become destinations without a sidebar row.
    const struct {
      const char* id;
      LumoGlyph glyph;
      QString (AppLocalizations::*label)() const;
      bool ownsChrome;
      bool row;
    } others[] = {{"my-time-off", LumoGlyph::umbrellaBeach, &AppLocalizations::moreMyTimeOff, true, true},
                  {"profile", LumoGlyph::person, &AppLocalizations::accountProfile, false, false},
                  {"inbox", LumoGlyph::bellTop, &AppLocalizations::shellNotificationsLabel, true, false},
                  {"help", LumoGlyph::helpCircle, &AppLocalizations::helpTitle, false, true}};
    for (const auto& o : others) {
      // This must come before the check that skips missing screens, or the language row would
      // vanish along with help.
      const QString id = QString::fromLatin1(o.id);
      // The language row stands before help, whether help exists or not.
      if (id == QStringLiteral("help")) m.rows.push_back({QStringLiteral("language"), LumoGlyph::globe, t.langTitle(), 0, onLanguage});
      if (!has(id)) continue;
      if (o.row) m.rows.push_back({id, o.glyph, (t.*o.label)(), 0, {}});
      m.destinations.push_back({id, o.label, [c, id] { return ShellScreens::make(ShellKind::worker, id, *c); },
                                o.ownsChrome, false});
    }
    m.phoneActions = [holder, c, onLanguage]() -> std::vector<QWidget*> {
      std::vector<QWidget*> actions;
      actions.push_back(new ShellIconButton(LumoGlyph::globe, &AppLocalizations::langTitle, onLanguage));
      if (ShellScreens::has(ShellKind::worker, QStringLiteral("inbox"))) actions.push_back(new NotificationBell(*c));
      if (ShellScreens::has(ShellKind::worker, QStringLiteral("help"))) {
        // Help opens as a page pushed over the frame, and no screen is made once the frame is
        // gone.
        actions.push_back(new ShellIconButton(LumoGlyph::helpCircle, &AppLocalizations::helpTitle, [holder, c] {
          if (QWidget* screen = *holder ? ShellScreens::make(ShellKind::worker, QStringLiteral("help"), *c) : nullptr)
            (void)pushPage(*holder, screen, &AppLocalizations::helpTitle);
        }));
      }
      if (ShellScreens::has(ShellKind::worker, QStringLiteral("profile"))) actions.push_back(new ProfileAvatarButton(c));
      return actions;
    };
    m.emptyTabs = [holder] {
      const auto& texts = uiTexts(*holder);
      return new AppEmptyState(texts.workerTitleMyWork(), std::nullopt, LumoGlyph::home);
    };
    return m;
  };
  // Only home and hours have data to invalidate here; other tab ids do nothing.
  auto tabRefresh = [holder](const QString& tabId) {
    if (*holder && tabId == QStringLiteral("home")) invalidateTimeclockFrom(*holder);
    if (*holder && tabId == QStringLiteral("hours")) timesheet_providers::invalidateTimesheetsFrom(*holder);
  };
  // The frame gets no parent here, so the caller has to take ownership of it.
  auto* frame = new ShellFrame(ShellKind::worker, container, model, tabRefresh);
  *holder = frame;
  return frame;
}

}  // namespace app
