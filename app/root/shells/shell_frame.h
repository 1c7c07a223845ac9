#pragma once
// The frame both shells share: the phone form (glass top bar, lazily built tabs, bottom bar) or the
// desktop form (DesktopShell with its sidebar or rail), chosen again whenever the window crosses the
// desktop or rail width, and the chores of a signed-in app (punch flush after the first frame and on
// resume, the throttled refresh of shared and per-tab data).

#include "app/core/ui/shell/desktop_shell.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_icon_button.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/shell/shown_tab.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace pobi {
class Route;
class WatchScope;
}

namespace app {

class TopBarScrollTracker;

struct ShellTab {
  QString id;          // also the desktop destination it stands for
  LumoGlyph glyph = LumoGlyph::home;
  QString label;       // the bottom bar's word
  QString title;       // the top bar's title
  int badge = 0;
  QString refreshKey;  // the RefreshGate key of the tab, "tab:" + …
};

// What a shell shows for the member now; only destinations whose screen exists are in it.
struct ShellModel {
  std::vector<ShellTab> tabs;
  std::vector<SidebarRow> rows;
  std::vector<SidebarGroup> groups;
  std::vector<ShellDestination> destinations;
  // The phone top bar's actions, made anew for each phone form.
  std::function<std::vector<QWidget*>()> phoneActions;
  // Shown in the phone form when no tab is available yet.
  std::function<QWidget*()> emptyTabs;
};

class ShellFrame : public QWidget {
  Q_OBJECT
 public:
  // `model` is read on every build through the scope, so the shell follows what it watches.
  using ModelFn = std::function<ShellModel(pobi::WatchScope&)>;
  // A tab's own refresh, run when the gate lets its key through.
  using TabRefresh = std::function<void(const QString& tabId)>;

  ShellFrame(ShellKind kind, pobi::ProviderContainer& container, ModelFn model, TabRefresh tabRefresh,
             QWidget* parent = nullptr);

  [[nodiscard]] bool desktopForm() const { return desktop_ != nullptr; }
  [[nodiscard]] bool railForm() const { return rail_; }
  [[nodiscard]] int currentTab() const { return currentTab_; }
  [[nodiscard]] QString selected() const { return selected_; }
  [[nodiscard]] const ShellModel& model() const { return model_; }
  [[nodiscard]] DesktopShell* desktop() const { return desktop_; }
  [[nodiscard]] PobiBottomBar* bottomBar() const { return bottom_; }
  [[nodiscard]] PobiGlassAppBar* topBar() const { return bar_; }
  [[nodiscard]] LazyIndexedStack* tabStack() const { return stack_; }
  // The gate keys the refreshes let through, oldest first (for tests).
  [[nodiscard]] const QStringList& refreshedKeys() const { return refreshed_; }

  // A phone tab was chosen.
  void selectTab(int index);
  // A desktop destination was chosen; one that is also a tab moves the phone tab with it.
  void pick(const QString& id);
  // What the app coming back to the foreground does.
  void resumed();


 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Builds the other form when the window crossed the desktop or rail width; true when it did.
  bool followWidth();
  // The pages open over a form and the place they stand on, moved into the next form.
  struct OpenPages {
    QString place;
    // The details open beside the place's list on a desktop (a chat beside the chats), first.
    std::vector<QPointer<pobi::Route>> details;
    std::vector<QPointer<pobi::Route>> routes;
  };
  void render();
  void build();
  // The tabs' and rows' counts, without building the form again.
  void showBadges();
  OpenPages takeOpenPages();
  void putBack(OpenPages open);
  // The places open as pages over the phone form, made again (in new words).
  void remakePlacePages();
  QWidget* phoneForm();
  QWidget* desktopForm(bool rail);
  void placeBars();
  void makeBar(QWidget* form);
  void refresh(int index, bool resumed);
  void flushPunches();
  // The app-open record (and, coming back, the seen mark), not awaited.
  void recordAppOpen(bool resumed);

  ShellKind kind_;
  pobi::ProviderContainer& container_;
  ModelFn modelFn_;
  TabRefresh tabRefresh_;
  pobi::WatchScope* watch_;
  ShellModel model_;
  QString modelKey_;
  int currentTab_ = 0;
  QString selected_ = QStringLiteral("home");
  bool builtDesktop_ = false;
  bool rail_ = false;
  QString builtLanguage_;
  bool building_ = false;  // taking the pages off resizes the shell, which must not build again then
  QPointer<QWidget> form_;
  QPointer<QWidget> watchedWindow_;
  // The route recorder follows the running shift while the shell is up.
  pobi::Subscription tracking_;
  // Reports a sign-out the member did not ask for while a shell is open.
  pobi::Subscription trackingSession_;
  QPointer<DesktopShell> desktop_;
  QPointer<PobiGlassAppBar> bar_;
  QPointer<PobiBottomBar> bottom_;
  QPointer<LazyIndexedStack> stack_;
  TopBarScrollTracker* tracker_ = nullptr;
  QStringList refreshed_;
  bool seenActive_ = false;
  bool away_ = false;
};

// Opens a chat in the shell's chat place from anywhere in the window (a share, a notification): the
// chat place is chosen and the chat opens there as from its list, beside the list on a desktop.
// Without a shell or a chat place, as openChat does.
QCoro::Task<void> openChatInShell(QWidget* context, QString chatId);

// The signed-in person at the foot of the sidebar: avatar and name, or the avatar alone on the rail.
class SidebarPerson : public QWidget {
  Q_OBJECT
 public:
  SidebarPerson(pobi::ProviderContainer& container, bool compact, std::function<void()> onTap,
                QWidget* parent = nullptr);
};

}  // namespace app
