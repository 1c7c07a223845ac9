/*
 * Puts together the shell in which managers work: a function that describes its content, a hook
 * that refreshes a tab, and the widgets around the frame. ShellFrame calls the model function on
 * its own watch scope, so a change in the profile, the unread count or a pending list runs it
 * again; the frame then rebuilds its form if the ids or words differ, and otherwise just updates
 * the badges. One model feeds both the phone tabs and the desktop sidebar.
 */
#include "app/root/shells/admin_shell.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/data/badge_count.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/widgets/support/support_banner.h"
#include "app/features/admin/ui/get_started_screen.h"
#include "app/features/timeclock/ui/location_compliance_watcher.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/admin_destinations.h"
#include "app/root/shells/notification_bell.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

AdminShell::AdminShell(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin-shell"));
  // The functions below are kept by the frame and run after this constructor returns, so they hold
  // the container's address and a guarded pointer to the shell.
  pobi::ProviderContainer* c = &container;
  QPointer<AdminShell> self(this);
  auto model = [self, c](pobi::WatchScope& watch) {
    const auto loaded = watch.watch(profileProvider);
    const ProfileValue* value = loaded.valueOrNull();
    const Profile* profile = value && *value ? &**value : nullptr;
    const auto& t = uiTexts(self);
    ShellModel m;
    // The phone tabs keep their index in the refresh key whichever of them exist.
    const struct {
      const char* id;
      LumoGlyph glyph;
      QString label;
      QString title;
    } tabs[] = {{"home", LumoGlyph::home, t.adminTabHome(), t.adminTabHome()},
                {"clock", LumoGlyph::stopwatch, t.tabClockShort(), t.shellTimeClockLabel()},
                {"chat", LumoGlyph::chat, t.chatTitle(), t.chatTitle()},
                {"tasks", LumoGlyph::tasks, t.adminTabTasks(), t.adminTabTasks()},
                {"more", LumoGlyph::moreDots, t.commonMore(), t.commonMore()}};
    for (int i = 0; i < 5; ++i) {
      const QString id = QString::fromLatin1(tabs[i].id);
      if (!ShellScreens::has(ShellKind::manager, id)) continue;
      // The key uses the position in the full list: without a clock screen, chat is the second tab
      // but keeps "tab:2". The refresh gate decides by this key whether a tab is due.
      m.tabs.push_back({id, tabs[i].glyph, tabs[i].label, tabs[i].title, 0, QStringLiteral("tab:") + QString::number(i)});
    }
    m.destinations = adminDestinations(t, profile, *c);
    m.rows = adminSidebarRows(t, profile);
    // The unread count is watched only when there is a chat to show it on. The tabs and rows must
    // already be filled, as the badge is written into both.
    if (ShellScreens::has(ShellKind::manager, QStringLiteral("chat"))) {
      const int unread = badgeCountOf(watch.watch(chatUnreadCountProvider));
      for (ShellTab& tab : m.tabs)
        if (tab.id == QStringLiteral("chat")) tab.badge = unread;
      for (SidebarRow& row : m.rows)
        if (row.id == QStringLiteral("chat")) row.badge = unread;
    }
    m.groups = adminSidebarGroups(t, profile, [self, c] {
      if (self) (void)showLanguageSheet(self, *c);
    }, watchManagerCounts(watch));
    // A function and not ready widgets, because the frame makes a new top bar at each change of
    // tab and needs new buttons for it.
    m.phoneActions = [c]() -> std::vector<QWidget*> {
      std::vector<QWidget*> actions;
      if (ShellScreens::has(ShellKind::manager, QStringLiteral("inbox"))) actions.push_back(new NotificationBell(*c));
      if (ShellScreens::has(ShellKind::manager, QStringLiteral("profile"))) actions.push_back(new ProfileAvatarButton(c));
      return actions;
    };
    return m;
  };
  auto tabRefresh = [self](const QString& tabId) {
    if (!self) return;
    // Called once the gate finds the tab due. Home and clock have their time clock data read
    // again; the other tabs do nothing here.
    if (tabId == QStringLiteral("home") || tabId == QStringLiteral("clock")) invalidateTimeclockFrom(self);
  };
  // The frame runs the model inside its own constructor, before frame_ is assigned, so the model
  // must not use frame_.
  frame_ = new ShellFrame(ShellKind::manager, container, model, tabRefresh, this);
  // The staff support strip stands above the shell's form, which fills the rest.
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("admin-shell-column"));
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(new SupportBanner(container));
  rows->addWidget(frame_, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new LocationComplianceWatcher(container, column));
  // Right after this device created a team, its first steps open once over the home.
  (void)openGetStartedOnce(this, container);
}

}  // namespace app
