/*
 * Draws the managers' task page from providers. In the screen, render() is the path from data to
 * widgets: it watches the tasks, rules and profile, counts the tabs, rebuilds the header, picks
 * the tab's source, filters and groups it, and hands the result to the list as one set of inputs.
 * Setters such as setTab() change a field and call render() again, and taps that would remove
 * their own widget reach it through the event queue. The repeating tab leaves that path early for
 * a RecurrenceList, which watches its rules itself. Writes go through the repository and
 * afterwards invalidate or report what they changed.
 */
#include "app/features/tasks/ui/admin_tasks_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/core/domain/tasks/data/archived_tasks.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/tasks/logic/recurrence_math.h"
#include "app/core/domain/tasks/logic/task_editor_rules.h"
#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/core/live/table_writes.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/work_moves/data/moved_away.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_look.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/shell/tab_state_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/bidi_isolate.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/tasks/ui/task_links.h"
#include "app/features/tasks/ui/widgets/announcements_row.h"
#include "app/features/tasks/ui/widgets/task_bulk_actions.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The name the switch is stored under on the device; under another name the remembered choice
// would no longer be found.
const QString kOpenOnlyKey = QStringLiteral("tasks_open_only");

// Gives the tail of a chip's object name, so the approval chip becomes "task-filter-toApprove".
// The names are part of how the widgets are looked up, not text for the user.
QString tabName(AdminTasksTab tab) {
  switch (tab) {
    case AdminTasksTab::all: return QStringLiteral("all");
    case AdminTasksTab::mine: return QStringLiteral("mine");
    case AdminTasksTab::toApprove: return QStringLiteral("toApprove");
    case AdminTasksTab::repeating: return QStringLiteral("repeating");
    case AdminTasksTab::archived: return QStringLiteral("archived");
  }
  return QStringLiteral("mine");
}

// A provider that throws and one that hands out null both end as an empty answer. Callers then
// fall back to a default or skip the write, so the page works without stored preferences.
std::optional<pobi::Prefs*> devicePrefs(pobi::ProviderContainer& c) {
  try {
    pobi::Prefs* p = c.read(sharedPreferencesProvider);
    if (p) return p;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

// ---- repeating rules

RecurrenceList::RecurrenceList(pobi::ProviderContainer& providers, QWidget* header, int topInset, QWidget* parent)
    : QWidget(parent), providers_(providers), header_(header), topInset_(topInset) {
  setObjectName(QStringLiteral("recurrence-list"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // The scope has to be stored in watch_ before the first run, because render() reads it through
  // that member.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Rebuilds the whole page of rules, but only when the text key of what is shown has changed. It
// covers four states: failed, loading, empty and a card for each rule.
void RecurrenceList::render() {
  pobi::WatchScope& w = *watch_;
  const auto rules = w.watch(recurrencesProvider);
  const auto me = w.watch(profileProvider);
  const ProfilesById people = orgProfilesNow(w);
  // This points into the local value above, so it holds for this call only and must not be
  // captured by a handler.
  const Profile* viewer = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
  // The key starts with the load state and the number of people, then takes the id, the switch and
  // the next run of each rule. Pausing a rule turns its 1 into a 0, which is enough to make the
  // texts differ and the cards be drawn again.
  QString key = QStringLiteral("%1|%2|%3|").arg(rules.hasValue()).arg(rules.hasError()).arg(people.size());
  if (const auto* list = rules.valueOrNull())
    for (const TaskRecurrence& r : *list) key += r.id + (r.active ? u'1' : u'0') + r.nextRunAt.toString();
  if (key == shownKey_) return;
  shownKey_ = key;
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 0, 20, 0);
  col->setSpacing(12);
  const QList<TaskRecurrence>* list = rules.valueOrNull();
  // A failure without a list is shown at once, even while a retry runs. If an older list is still
  // held, the error gives way to that list during the reload and comes back when loading ends
  // without success.
  if (rules.hasError() && (!list || !rules.isLoading())) {
    col->addWidget(new AppErrorState(t.tasksSchedulesLoadFailed(), [this] { providers_.invalidate(recurrencesProvider); },
                                     rules.error()));
  } else if (!list) {
    col->addWidget(new SkeletonList(4, 100, AsyncLoadingShape::cards));
  } else if (list->isEmpty()) {
    col->addWidget(new AppEmptyState(t.tasksNoRepeatingTitle(), t.tasksNoRepeatingBody(), LumoGlyph::repeat));
  } else {
    const QString zone = viewerZoneOf(viewer);
    for (const TaskRecurrence& r : *list) {
      // The title comes from the rule's template; a missing, non-text or blank one gives the
      // fallback words.
      const QString title = r.templ.value(QStringLiteral("title")).toString().trimmed().isEmpty()
                                ? t.tasksRecurringFallback()
                                : r.templ.value(QStringLiteral("title")).toString().trimmed();
      auto* inner = new QWidget;
      auto* v = new QVBoxLayout(inner);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(8);
      auto* top = new QHBoxLayout;
      top->setSpacing(8);
      top->addWidget(new StyledText(title, [] { return AppType::style(600, 16, AppTheme::colors().ink); }), 1);
      auto* toggle = new GlassToggle(r.active);
      auto* press = new PressFeedback(toggle, PressKind::pill);
      press->setObjectName(QStringLiteral("recurrence-active-") + r.id);
      press->setAccessibleName(title);
      setAccessibleRole(press, QAccessible::CheckBox);
      // The id and the wanted state are copied because the tap comes long after this loop and its
      // list are gone. The target is fixed when the card is drawn, so two quick taps on an active
      // rule both ask for paused instead of undoing one another.
      const QString id = r.id;
      const bool next = !r.active;
      press->setOnTap([this, id, next] { [[maybe_unused]] auto run = setActive(id, next); });
      top->addWidget(press);
      auto* moreIcon = new LumoIcon(LumoGlyph::more, 20, AppTheme::colors().ink);
      moreIcon->setFixedSize(32, 32);
      auto* more = new PressFeedback(moreIcon, PressKind::pill);
      more->setObjectName(QStringLiteral("recurrence-menu-") + r.id);
      more->setAccessibleName(t.commonMore());
      more->setToolTip(t.commonMore());
      // The menu gets its own copy of the rule, which stays usable after a reload has replaced the
      // list.
      const TaskRecurrence rule = r;
      more->setOnTap([this, rule] { [[maybe_unused]] auto run = menu(rule); });
      top->addWidget(more);
      v->addLayout(top);
      auto* pillRow = new QHBoxLayout;
      pillRow->addWidget(new AppPill(describeRecurrence(r, t), AppTheme::colors().deepBrass, AppTheme::colors().warmWell, {}, true));
      pillRow->addStretch(1);
      v->addLayout(pillRow);
      const QJsonValue who = r.templ.value(QStringLiteral("assignee_id"));
      // A template without a text assignee, a person who is not among the profiles and a profile
      // without a name all end in the same general word.
      const Profile* person = who.isString() ? people.find(who.toString()) : nullptr;
      const QString name = person && person->name() ? *person->name() : t.commonSomeone();
      const QString nextRun = formatViewerInstant(r.nextRunAt, t.localeName(), zone, QStringLiteral("d/M HH:mm"));
      // Name and time are isolated from each other so that a right-to-left name beside
      // left-to-right digits does not change the order they are read in.
      v->addWidget(new StyledText(joinIsolated(t.localeName(), {name, t.taskNextRun(isolatedRun(t.localeName(), nextRun))}),
                                  [] { return AppType::bodySmall(); }));
      auto* card = new SectionCard(inner);
      card->setObjectName(QStringLiteral("recurrence-") + r.id);
      col->addWidget(card);
    }
  }
  col->addStretch(1);
  // The header stays with the list; the page around it is made afresh.
  if (page_) {
    // The header has to leave the old page before that page is deleted, since Qt deletes children
    // with their parent and the new page needs the same header.
    header_->setParent(nullptr);
    // Deletion waits for the event loop, so the old page is hidden now to keep it from showing
    // beside the new one.
    page_->hide();
    page_->deleteLater();
  }
  // The reload handler waits for the new rules, so the caller can tell when the refresh is over. A
  // failure is swallowed here because the watch draws the error state from the same provider.
  auto* page = new TabStatePage(header_, body, [this]() -> QCoro::Task<void> {
    providers_.invalidate(recurrencesProvider);
    try {
      auto awaiting1 = providers_.future(recurrencesProvider);
      co_await std::move(awaiting1);
    } catch (...) {
    }
  }, topInset_, 96);
  layout()->addWidget(page);
  page_ = page;
}

// Writes the new state and then has the rules read again, which redraws the switch through
// render(). No local state is changed beforehand, so a failed write leaves nothing to take back.
// The report and the haptic still happen if the list has been closed; only the message needs the
// widget.
QCoro::Task<void> RecurrenceList::setActive(QString ruleId, bool active) {
  QPointer<RecurrenceList> self = this;
  pobi::ProviderContainer& providers = providers_;
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting2 = repo->setRecurrenceActive(active, ruleId);
    co_await std::move(awaiting2);
    if (self) providers.invalidate(recurrencesProvider);
  } catch (...) {
    CrashReporting::report(QStringLiteral("recurrence toggle failed"), std::current_exception());
    AppHaptics::failure();
    if (self) AppFeedback::error(self, uiTexts(self).orgSaveFailed());
  }
}

// Deleting takes two answers, the menu entry and then the confirmation, and leaving either one
// ends the method without a write. The rule is taken by value so that it lives in the coroutine
// through both waits.
QCoro::Task<void> RecurrenceList::menu(TaskRecurrence rule) {
  QPointer<RecurrenceList> self = this;
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries;
  entries.push_back({.value = QStringLiteral("delete"), .label = t.tasksDeleteRepeat(), .glyph = LumoGlyph::trashBin,
                     .danger = true, .key = QStringLiteral("recurrence-delete")});
  auto awaiting3 = showSheetMenu<QString>(this, entries);
  const std::optional<QString> picked = co_await std::move(awaiting3);
  // The list may have been destroyed while the sheet was open, so the pointer is tested before any
  // member is used again.
  if (!self || !picked) co_return;
  auto awaiting4 = showSheetConfirm(this, {.title = t.tasksDeleteRepeat(), .message = t.tasksDeleteRepeatBody(),
                                                   .confirmLabel = t.commonDelete(), .cancelLabel = t.commonCancel(),
                                                   .danger = true});
  const bool ok = co_await std::move(awaiting4);
  if (!ok || !self) co_return;
  pobi::ProviderContainer& providers = providers_;
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting5 = repo->deleteRecurrence(rule.id);
    co_await std::move(awaiting5);
    // The rules are read again only after the delete has succeeded; the card stays until then.
    if (self) providers.invalidate(recurrencesProvider);
  } catch (...) {
    CrashReporting::report(QStringLiteral("recurrence delete failed"), std::current_exception());
    AppHaptics::failure();
    if (self) AppFeedback::error(self, uiTexts(self).orgSaveFailed());
  }
}

// ---- screen

AdminTasksScreen::AdminTasksScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : TaskListFrame(providers, QStringLiteral("admin-tasks"), parent) {
  list_->setObjectName(QStringLiteral("tasks-list"));
  const AppLocalizations& t = uiTexts(this);
  // The same add() is reachable from the pane title and from the pill at the foot; render()
  // decides whether the pill is visible.
  auto* action = new ActionPill(t.tasksNewButton(), [this] { [[maybe_unused]] auto run = add(); }, LumoGlyph::plus);
  action->setObjectName(QStringLiteral("tasks-add"));
  PaneTitle::set(this, &AppLocalizations::adminTabTasks, {action});
  foot_ = new FootPill(t.tasksNewButton(), [this] { [[maybe_unused]] auto run = add(); }, LumoGlyph::plus,
                       QStringLiteral("tasks-add"), true, this);
  // Hidden until the first render() has looked at the tab, the selection and the kind of device.
  foot_->hide();
  if (auto* fade = foot_->findChild<QWidget*>(QStringLiteral("foot-pill-fade"))) fade->setAutoFillBackground(false);
  // The watch comes last because its first run already uses the list, the foot pill and watch_
  // itself.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Reads the stored switch on first use and keeps it in openOnly_, which is mutable for that
// reason. No stored value, or no preferences at all, counts as off.
bool AdminTasksScreen::openOnly() const {
  if (!openOnly_) {
    const std::optional<pobi::Prefs*> prefs = devicePrefs(providers_);
    openOnly_ = prefs ? (*prefs)->getBool(kOpenOnlyKey).value_or(false) : false;
  }
  return *openOnly_;
}

// The field is set before the store is tried, so the switch works for this screen even where
// nothing can be saved. The selection is dropped because selected done tasks may be about to leave
// the list.
void AdminTasksScreen::setOpenOnly(bool on) {
  openOnly_ = on;
  selection_.reset();
  if (const std::optional<pobi::Prefs*> prefs = devicePrefs(providers_)) (*prefs)->setBool(kOpenOnlyKey, on);
  render();
}

void AdminTasksScreen::setTab(AdminTasksTab tab) {
  tab_ = tab;
  // Lets the archive report a failed load of older tasks again after a change of tab.
  olderFailedSeen_ = false;
  render();
}

// Reduces both announcement lists to organisation and creation time before handing them to the
// row; a list that has not loaded counts as empty. The holder around the row carries the margins.
QWidget* AdminTasksScreen::announcementsRow(const std::optional<Profile>& viewer, const pobi::Instant& now) {
  const auto active = watch_->watch(activeAnnouncementsProvider);
  const auto unread = watch_->watch(unreadAnnouncementsProvider);
  auto stamps = [](const pobi::AsyncValue<QList<Announcement>>& v) {
    QList<AnnouncementStamp> out;
    if (const QList<Announcement>* list = v.valueOrNull())
      for (const Announcement& a : *list) out.append({a.orgId, a.createdAt});
    return out;
  };
  QPointer<AdminTasksScreen> self(this);
  // The composer and the opener are hooks that may be unset, and the screen may be gone by the
  // time of the tap, so both are tested before the call.
  auto* row = new AnnouncementsRow({.profile = viewer, .active = stamps(active), .unread = stamps(unread), .now = now},
                                   [self] { if (self && announcementComposer()) (void)announcementComposer()(self); },
                                   [self] { if (self && announcementsOpener()) (void)announcementsOpener()(self); });
  auto* holder = new QWidget;
  auto* v = new QVBoxLayout(holder);
  // In line with the task cards below.
  v->setContentsMargins(TaskLook::kCardSide, 0, TaskLook::kCardSide, TaskLook::kCardBelow);
  v->addWidget(row);
  return holder;
}

// Runs for every change in a watched provider and after each setter. The order matters: the counts
// come before the header that shows them, and the repeating tab returns before the task list is
// worked out. Further down, the inputs are collected in one object and handed over once.
void AdminTasksScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto me = w.watch(profileProvider);
  const Profile* viewer = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
  const auto cache = w.watch(rowCacheProvider);
  // Tasks moved to maintenance during this sign-in are gone before the lists read again.
  const QSet<QString> gone = w.watch(movedAwayProvider);
  // Moved tasks are taken out after the live value and the cached tasks have been combined, so
  // neither source can bring one back.
  const auto org = withoutMovedAway(orSnapshot(w.watch(orgTasksProvider), cachedTasks(cache, false)), gone);
  const auto rules = w.watch(recurrencesProvider);
  // The callback ends the selection at once but queues the redraw, so the shell control that
  // called it is not rebuilt in the middle of its own call.
  chrome_.syncShellChrome(selection_.has_value(), [this] {
    selection_.reset();
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
  });
  const pobi::Instant now = pobi::Instant::now();
  const QString zone = viewerZoneOf(viewer);
  const bool onlyOpen = openOnly();

  // Counts.
  std::optional<int> allCount, mineCount, approveCount;
  if (const QList<Task>* list = org.valueOrNull()) {
    int all = 0, mine = 0;
    for (const Task& task : *list) {
      // The counts follow the same two filters as the list. With 10 tasks, 2 of them archived and
      // 3 of the others done, the first tab counts 8, or 5 when the switch is on.
      if (isArchived(task, now) || (onlyOpen && task.status == TaskStatus::done)) continue;
      ++all;
      if (viewer && task.createdBy == viewer->id()) ++mine;
    }
    allCount = all;
    if (viewer) mineCount = mine;
    // This is counted over the unfiltered list, so the open-only switch does not change it.
    approveCount = TaskCounts::of(*list, now).awaitingCount;
  }
  std::optional<int> repeatCount;
  if (const auto* list = rules.valueOrNull()) repeatCount = int(list->size());
  auto chip = [this](AdminTasksTab tab, const QString& label, std::optional<int> n) {
    // A tap leads to a render() that replaces the chips. Queuing the change lets the chip's own
    // handler finish before the chip is taken away.
    return TaskFilterItem{QStringLiteral("task-filter-") + tabName(tab), label, n, tab_ == tab, [this, tab] {
                            QMetaObject::invokeMethod(this, [this, tab] { setTab(tab); }, Qt::QueuedConnection);
                          }};
  };
  // Made by a function because the row belongs in one of two places, the header of the rules or
  // that of the task list, and a widget can have just one parent.
  auto chipsRow = [&]() -> QWidget* {
    auto* openPill = new TogglePill(LumoGlyph::filterFunnel, t.tasksOpenOnly(), onlyOpen, [this](bool on) {
      QMetaObject::invokeMethod(this, [this, on] { setOpenOnly(on); }, Qt::QueuedConnection);
    }, &AppLocalizations::tasksOpenOnlyHint, QStringLiteral("tasks-open-only"));
    return new TaskFilterChips({chip(AdminTasksTab::all, t.tasksTabAll(), allCount),
                                chip(AdminTasksTab::mine, t.tasksTabMine(), mineCount),
                                chip(AdminTasksTab::toApprove, t.taskToApprove(), approveCount),
                                chip(AdminTasksTab::repeating, t.tasksTabRepeating(), repeatCount),
                                chip(AdminTasksTab::archived, t.tasksTabArchived(), std::nullopt)},
                               openPill);
  };

  // The new-task pill: at the foot on a phone outside selection mode; the pane title on a desktop.
  const bool desktop = pobi::Desktop::of(this);
  // The pill also leaves while tasks are being selected and on the repeating tab.
  foot_->setVisible(!desktop && !selection_ && tab_ != AdminTasksTab::repeating);
  placeFoot();

  if (tab_ == AdminTasksTab::repeating) {
    // The rules list is made on the first visit and then kept and hidden, so it keeps its page and
    // its watch between visits. The header widget stays the same; its contents are exchanged
    // below.
    if (!rules_) {
      rulesHeader_ = new QWidget;
      auto* hl = new QVBoxLayout(rulesHeader_);
      hl->setContentsMargins(0, 0, 0, 16);
      rules_ = new RecurrenceList(providers_, rulesHeader_, topInset());
      stack_->layout()->addWidget(rules_);
    }
    QLayout* hl = rulesHeader_->layout();
    // An item taken from a layout belongs to the caller and is deleted here. Its widget is
    // separate, and is deleted later because one of its handlers may still be running.
    while (QLayoutItem* item = hl->takeAt(0)) {
      if (QWidget* v = item->widget()) v->hide(), v->deleteLater();
      delete item;
    }
    hl->addWidget(new OrderRequestsTile(providers_));
    hl->addWidget(chipsRow());
    // The two lists share the stack, so one is hidden whenever the other is shown.
    list_->hide();
    rules_->show();
    return;
  }
  setHeader({new OrderRequestsTile(providers_),
             announcementsRow(viewer ? std::optional<Profile>(*viewer) : std::nullopt, now), chipsRow()});
  if (rules_) rules_->hide();
  list_->show();

  // The tab's list.
  pobi::AsyncValue<QList<Task>> source = org;
  // The organisation's list serves as the source unless the tab has one of its own. The tab for
  // own tasks reads a separate provider, although its count above comes from the organisation's
  // list.
  std::optional<ArchivedTasks> archive;
  if (tab_ == AdminTasksTab::mine) source = withoutMovedAway(w.watch(tasksCreatedByMeProvider), gone);
  if (tab_ == AdminTasksTab::archived) {
    const auto a = w.watch(archivedTasksProvider);
    if (const ArchivedTasks* v = a.valueOrNull()) {
      archive = *v;
      source = withoutMovedAway(pobi::AsyncValue<QList<Task>>::data(v->tasks), gone);
      // render() can run many times while the same failure stands, and the flag makes the message
      // appear once. It is cleared when the failure is gone, so a later one is reported again.
      if (v->olderFailed && !olderFailedSeen_) {
        olderFailedSeen_ = true;
        AppFeedback::error(this, t.tasksAdminLoadFailed());
      }
      if (!v->olderFailed) olderFailedSeen_ = false;
    } else {
      // The archive holds more than a list, so its error or loading state is carried over by hand
      // into the type the rest of the method works with.
      source = a.hasError() ? pobi::AsyncValue<QList<Task>>::error(a.error()) : pobi::AsyncValue<QList<Task>>::loading();
    }
  }
  TaskSectionsList::Inputs in = baseInputs();
  in.now = now;
  in.members = orgProfilesNow(w);
  in.myId = viewer ? std::optional(viewer->id()) : std::nullopt;
  in.zone = zone;
  const bool allOrMine = tab_ == AdminTasksTab::all || tab_ == AdminTasksTab::mine;
  in.sectionHeaders = allOrMine;
  // The urgency layout goes with sorting by due day on the first two tabs, the same case in which
  // the tasks are grouped by urgency below.
  in.urgencyLayout = allOrMine && sort_ == TaskListSort::due;
  in.offerSelect = true;
  in.bottomGap = selection_ ? 170 : 96;

  if (!source.hasValue()) {
    const bool failed = source.hasError();
    const std::exception_ptr error = source.error();
    // The list calls this when it has nothing to show, possibly after this method has returned, so
    // the state is captured by value.
    in.empty = [this, failed, error]() -> QWidget* {
      if (failed)
        return new AppErrorState(uiTexts(this).tasksAdminLoadFailed(), [this] { invalidateTasksIn(providers_); }, error);
      return new SkeletonList(4, 100, AsyncLoadingShape::cards);
    };
    // With no tasks on show, the selection panel must not work on tasks from an earlier run.
    listed_.clear();
    list_->setInputs(in);
    return;
  }
  QList<Task> present = source.value();
  // Remembers that the switch, and not a lack of tasks, has left something out. If the tab holds
  // three done tasks and nothing else, the list is empty and the text can point to the switch.
  bool doneHidden = false;
  if (allOrMine) {
    QList<Task> kept;
    for (const Task& task : present) {
      // Archived tasks are skipped before the switch is considered, so they do not set doneHidden.
      if (isArchived(task, now)) continue;
      if (onlyOpen && task.status == TaskStatus::done) {
        doneHidden = true;
        continue;
      }
      kept << task;
    }
    in.sections = sort_ == TaskListSort::due ? groupTasksByUrgency(kept, now, zone) : groupTasksForList(kept, sort_, zone);
  } else {
    // These two tabs form one section without a day or a priority; the chosen sort is not applied
    // to them.
    TaskListSection s;
    s.tasks = tab_ == AdminTasksTab::toApprove ? awaitingApproval(present, now) : present;
    in.sections = {s};
  }
  // Keeps the tasks in the order they are shown, across the sections, for the bulk actions of the
  // selection panel.
  listed_.clear();
  for (const TaskListSection& s : in.sections) listed_ << s.tasks;
  const AdminTasksTab tab = tab_;
  in.empty = [this, tab, doneHidden]() -> QWidget* {
    const AppLocalizations& t = uiTexts(this);
    // This is tested first, since the tab's usual words for having no tasks would be untrue while
    // done ones are hidden.
    if (doneHidden) return new AppEmptyState(t.tasksOpenOnlyNoneTitle(), t.tasksOpenOnlyNoneBody(), LumoGlyph::tasks);
    if (tab == AdminTasksTab::toApprove)
      return new AppEmptyState(t.tasksToApproveNoneTitle(), t.tasksToApproveNoneBody(), LumoGlyph::approve, nullptr, true);
    if (tab == AdminTasksTab::archived) return new AppEmptyState(t.tasksArchivedNoneTitle(), t.tasksArchivedNoneBody(), LumoGlyph::archive);
    return new AppEmptyState(t.tasksNoneTitle(), t.tasksNoneBody(), LumoGlyph::tasks);
  };
  if (archive && archive->more) {
    // The flags are copied because the archive is a local value and the footer is built through a
    // callback.
    const bool loading = archive->loadingOlder;
    const bool failed = archive->olderFailed;
    in.footer = [this, loading, failed]() -> QWidget* {
      const AppLocalizations& t = uiTexts(this);
      auto* box = new QWidget;
      auto* row = new QHBoxLayout(box);
      row->setContentsMargins(20, 4, 20, 4);
      if (loading) {
        row->addStretch(1);
        row->addWidget(new PatientBusy({.spinnerSize = 18, .showWords = false}));
        row->addStretch(1);
        return box;
      }
      // Retry and show older are the same request: a failed page is asked for again through
      // loadOlder().
      auto* link = new GlassLinkRow(failed ? LumoGlyph::refresh : LumoGlyph::archive, failed ? t.commonRetry() : t.tasksShowOlder(),
                                    [this] { providers_.notifier(archivedTasksProvider).loadOlder(); }, QStringLiteral("tasks-older"));
      row->addWidget(link);
      return box;
    };
  }
  if (selection_) {
    const QSet<QString> sel = *selection_;
    const bool archivedTab = tab_ == AdminTasksTab::archived;
    // The chosen ids are fixed at this render, while listed_ is read when the panel is made.
    // Leaving the selection is queued, because it removes the very panel that asks for it.
    in.selectPanel = [this, sel, archivedTab]() -> TaskSelectPanel* {
      return managerSelectPanel(this, providers_, listed_, sel, archivedTab, {.leaveSelection = [this] {
        QMetaObject::invokeMethod(this, [this] { setSelecting(false); }, Qt::QueuedConnection);
      }});
    };
  }
  // The list gets its inputs after sections, footer and panel have been settled, so it has no
  // half-filled state to draw.
  list_->setInputs(in);
}

void AdminTasksScreen::placeFoot() {
  // In Qt, isHidden() tells whether the widget itself was hidden. A pill that is merely waiting
  // for its window to appear is still put in place.
  if (foot_->isHidden()) return;
  foot_->pinToFoot();
}

void AdminTasksScreen::resizeEvent(QResizeEvent* e) {
  TaskListFrame::resizeEvent(e);
  placeFoot();
}

// Opens the editor without an existing task. An empty answer and false both mean that nothing was
// saved; only true reports the write and shows the message.
QCoro::Task<void> AdminTasksScreen::add() {
  QPointer<AdminTasksScreen> self = this;
  pobi::ProviderContainer& providers = providers_;
  auto awaiting7 = showTaskEditorSheet(this, {});
  const std::optional<bool> saved = co_await std::move(awaiting7);
  if (!self || !saved || !*saved) co_return;
  written(QStringLiteral("tasks"), providers);
  AppFeedback::success(self, uiTexts(self).taskPublishedToast());
}

// Waits for the organisation's tasks so the refresh ends with the load. An error is dropped here
// because the watched provider brings it to render().
QCoro::Task<void> AdminTasksScreen::refreshList() {
  invalidateTasksIn(providers_);
  try {
    auto awaiting8 = providers_.future(orgTasksProvider);
    co_await std::move(awaiting8);
  } catch (...) {
  }
}

}  // namespace app
