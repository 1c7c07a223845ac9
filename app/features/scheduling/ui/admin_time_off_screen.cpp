#include "app/features/scheduling/ui/admin_time_off_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/widgets/scheduling/request_list_parts.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/focus_reveal.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/cards/request_pane.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/scheduling/ui/availability_view.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

bool mayDecideTimeOff(const Profile& viewer, const Unavailability& entry, const Profile* member) {
  if (entry.workerId == viewer.id()) return false;
  return viewer.role() == AppRole::admin || !member || member->role() != AppRole::manager;
}

namespace {

// A copy: watch() answers a temporary, so a pointer into it would dangle once this returns.
ProfileValue viewerIn(pobi::WatchScope& w) {
  const auto me = w.watch(profileProvider);
  const ProfileValue* value = me.valueOrNull();
  return value ? *value : std::nullopt;
}

QString nameOf(const AppLocalizations& t, const ProfilesById& people, const QString& id) {
  const Profile* p = people.find(id);
  return p ? personName(p) : t.punchUnknownWorker();
}

}  // namespace

namespace {

QCoro::Task<void> decideThen(QPointer<AdminTimeOffScreen> self, Unavailability e, bool approve, std::function<void()> then) {
  auto deciding = self->decide(std::move(e), approve);
  co_await std::move(deciding);
  if (then) then();
}

}  // namespace

AdminTimeOffScreen::AdminTimeOffScreen(pobi::ProviderContainer& container, std::optional<QString> requestId,
                                       QWidget* parent)
    : QWidget(parent), container_(container), focus_(std::move(requestId)) {
  setObjectName(QStringLiteral("admin-time-off"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  const AppLocalizations& t = uiTexts(this);
  bar_ = new PobiGlassAppBar({.title = &AppLocalizations::timeOffTitle});
  page_->addWidget(bar_);
  listBox_ = new QWidget;
  listBox_->setObjectName(QStringLiteral("timeoff-list-box"));
  list_ = new QVBoxLayout(listBox_);
  list_->setContentsMargins(0, 0, 0, 0);
  host_ = new DetailHost(listBox_, LumoGlyph::calendarRange, t.requestsChooseOne());
  page_->addWidget(host_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void AdminTimeOffScreen::showDecided(bool decided) {
  showDecided_ = decided;
  watch_->rebuildNow();
}

QWidget* AdminTimeOffScreen::waitingCard(const Unavailability& e, std::function<void()> then) {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById people = orgProfilesNow(w);
  const ProfileValue viewer = viewerIn(w);
  const QString zone = viewerZoneOf(viewer ? &*viewer : nullptr);
  const Profile* member = people.find(e.workerId);
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const QString kind = e.kind == UnavailabilityKind::timeOff ? t.availKindTimeOff() : t.availKindCantWork();
  v->addWidget(new RequestPerson({.profile = member ? std::optional(*member) : std::nullopt,
                                  .name = nameOf(t, people, e.workerId),
                                  .detail = kind + QStringLiteral(" · ") + entryWhen(t, e, zone),
                                  .detailKey = QStringLiteral("timeoff-when-") + e.id,
                                  .glyph = LumoGlyph::calendarRange}));
  if (e.note && !e.note->isEmpty()) v->addWidget(new RequestNote(*e.note));
  if (viewer && mayDecideTimeOff(*viewer, e, member)) {
    QPointer<AdminTimeOffScreen> self(this);
    QWidget* buttons = requestDecisionRow(
        {.declineLabel = t.timeOffDeclineAction(),
         .approveLabel = t.timeOffApproveAction(),
         .declineDanger = true,
         .keyPrefix = QStringLiteral("timeoff"),
         .id = e.id,
         .onDecide = [self, e, then](bool approve) { if (self) (void)decideThen(self, e, approve, then); }});
    v->addWidget(buttons);
  } else {
    auto* line = new StyledText(t.timeOffAdminDecides(), [] { return AppType::bodySmall(); });
    line->setObjectName(QStringLiteral("timeoff-admin-decides-") + e.id);
    v->addWidget(line);
  }
  auto* card = new RequestCardShell(box);
  card->setObjectName(QStringLiteral("timeoff-waiting-") + e.id);
  return card;
}

QWidget* AdminTimeOffScreen::decidedCard(const Unavailability& e) {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById people = orgProfilesNow(w);
  const QString zone = viewerZoneIn(w);
  const Profile* member = people.find(e.workerId);
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const QString kind = e.kind == UnavailabilityKind::timeOff ? t.availKindTimeOff() : t.availKindCantWork();
  const bool approved = e.status == RequestStatus::approved;
  v->addWidget(new RequestPerson(
      {.profile = member ? std::optional(*member) : std::nullopt,
       .name = nameOf(t, people, e.workerId),
       .detail = kind + QStringLiteral(" · ") + entryWhen(t, e, zone),
       .detailKey = QStringLiteral("timeoff-when-") + e.id,
       .glyph = LumoGlyph::calendarRange,
       .trailing = requestDecisionTag(t, approved)}));
  if (e.note && !e.note->isEmpty()) v->addWidget(new RequestNote(*e.note));
  QPointer<AdminTimeOffScreen> self(this);
  auto* card = new RequestCardShell(box, [self, e] { if (self) (void)self->menu(e); });
  card->setObjectName(QStringLiteral("timeoff-decided-") + e.id);
  return card;
}

QWidget* AdminTimeOffScreen::row(const Unavailability& e, bool decided) {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById people = orgProfilesNow(w);
  const QString zone = viewerZoneIn(w);
  const Profile* member = people.find(e.workerId);
  const QString kind = e.kind == UnavailabilityKind::timeOff ? t.availKindTimeOff() : t.availKindCantWork();
  const bool approved = e.status == RequestStatus::approved;
  auto* person = new RequestPerson(
      {.profile = member ? std::optional(*member) : std::nullopt,
       .name = nameOf(t, people, e.workerId),
       .detail = kind + QStringLiteral(" · ") + entryWhen(t, e, zone),
       .detailKey = QStringLiteral("timeoff-when-") + e.id,
       .glyph = LumoGlyph::calendarRange,
       .trailing = decided ? requestDecisionTag(t, approved) : nullptr});
  QPointer<AdminTimeOffScreen> self(this);
  auto* card = new RequestCardShell(person, [self, e, decided] { if (self) self->openPane(e, decided); });
  card->setObjectName(QStringLiteral("timeoff-row-") + e.id);
  return new SelectedRowMark(e.id, card, true, 18);
}

void AdminTimeOffScreen::openPane(const Unavailability& e, bool decided) {
  openRequestPane(listBox_, e.id, [&](std::function<void()> close) {
    return decided ? decidedCard(e) : waitingCard(e, std::move(close));
  });
}

void AdminTimeOffScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Opened over another place (the week board, a notice) the screen is a page of its own: its bar
  // with the way back stays on the desktop too, and names the page instead of the list's title row.
  // As a place of the shell it stands on no route and the list's title row names it. Decided before
  // the list's host lays itself out, which happens as the screen's children are shown.
  const bool pushed = pobi::Route::of(this) != nullptr;
  if (!pushed && !paneTitled_) {
    // A desktop shows the list beside the open request; the host's own title row then names the page.
    PaneTitle::set(this, &AppLocalizations::timeOffTitle);
    paneTitled_ = true;
  }
  followRequestListWidth(this, bar_, renderedDesktop_, *watch_);
  if (pushed) bar_->setVisible(true);
}

void AdminTimeOffScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh: every scheduling list loads again.
  if (isRefreshKey(e)) {
    scheduling_providers::invalidateSchedulingCaches(container_);
    return;
  }
  QWidget::keyPressEvent(e);
}

void AdminTimeOffScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto pending = w.watch(pendingTimeOffProvider);
  const auto decidedValue = w.watch(decidedTimeOffProvider);
  QList<Unavailability> decided;
  if (const QList<Unavailability>* d = decidedValue.valueOrNull())
    for (const Unavailability& e : *d)
      if (!hidden_.contains(e.id)) decided << e;

  if (!showDecided_ && (!focus_ || decidedValue.hasValue())) {
    bool inWaiting = false, inDecided = false;
    if (focus_ && pending.valueOrNull())
      for (const Unavailability& e : *pending.valueOrNull()) inWaiting |= e.id == *focus_;
    for (const Unavailability& e : decided) inDecided |= focus_ && e.id == *focus_;
    showDecided_ = focus_ && !inWaiting && inDecided;
  }

  const bool desktop = pobi::Desktop::of(this);
  renderedDesktop_ = desktop;
  pobi::ProviderContainer* c = &container_;
  auto* view = new AsyncView([c] { c->invalidate(pendingTimeOffProvider); }, &AppLocalizations::schedLoadFailed, 3,
                             AsyncLoadingShape::cards);
  QPointer<AdminTimeOffScreen> self(this);
  view->setValue<QList<Unavailability>>(pending, [&](const QList<Unavailability>& all) -> QWidget* {
    QList<Unavailability> waiting;
    for (const Unavailability& e : all)
      if (!hidden_.contains(e.id)) waiting << e;
    auto* page = new QWidget;
    auto* column = ShellPages::scrolledColumn(page, QStringLiteral("timeoff-list"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 32)));
    col->setSpacing(10);
    const bool showDecided = showDecided_.value_or(false);
    auto* track = new SegmentTrack(
        {{t.timeOffWaiting(), QStringLiteral("timeoff-segment-waiting"), int(waiting.size()), {}},
         {t.timeOffDecidedHeading(), QStringLiteral("timeoff-segment-decided"), 0, {}}},
        showDecided ? 1 : 0, [self](int i) {
          if (self) QMetaObject::invokeMethod(self, [self, i] { if (self) self->showDecided(i == 1); }, Qt::QueuedConnection);
        });
    col->addWidget(track);
    const QList<Unavailability>& shown = showDecided ? decided : waiting;
    if (shown.isEmpty()) {
      auto* empty = new AppEmptyState(t.timeOffTitle(), showDecided ? t.timeOffNoneDecided() : t.timeOffNonePending(),
                                      LumoGlyph::umbrellaBeach);
      empty->setMinimumHeight(320);
      col->addWidget(empty);
    } else if (showDecided) {
      auto* hint = new StyledText(t.timeOffHistoryHint(), [] { return AppType::bodySmall(); });
      col->addWidget(hint);
    }
    for (const Unavailability& e : shown) {
      QWidget* item = desktop ? row(e, showDecided) : showDecided ? decidedCard(e) : waitingCard(e);
      if (focus_ && e.id == *focus_) {
        item = new FocusReveal(item, 14);
        item->setObjectName(QStringLiteral("timeoff-focus-") + e.id);
        // On a desktop the list holds only compact rows: the request it was opened on opens beside
        // them, once, so that it can be decided at once.
        if (desktop && !paneOpened_) {
          paneOpened_ = true;
          QTimer::singleShot(0, this, [self, e, showDecided] { if (self) self->openPane(e, showDecided); });
        }
      }
      col->addWidget(item);
    }
    col->addStretch(1);
    return page;
  });
  swapRequestListBody(list_, body_, view);
}

QCoro::Task<void> AdminTimeOffScreen::menu(Unavailability entry) {
  QPointer<AdminTimeOffScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const AppLocalizations& t = uiTexts(this);
  enum class Action { edit, end };
  auto pending = showSheetMenu<Action>(
      this, {{.value = Action::edit, .label = t.timeOffEditAction(), .glyph = LumoGlyph::pencil,
              .wrap = true, .key = QStringLiteral("timeoff-edit-") + entry.id},
             {.value = Action::end, .label = t.timeOffRemove(), .glyph = LumoGlyph::trash, .danger = true,
              .wrap = true, .key = QStringLiteral("timeoff-end-") + entry.id}});
  const std::optional<Action> picked = co_await std::move(pending);
  if (!picked || !self) co_return;
  const auto me = c.read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  const QString zone = viewerZoneOf(pv && *pv ? &**pv : nullptr);
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  std::optional<QString> hide;
  QString done;
  std::function<QCoro::Task<void>()> write;
  if (*picked == Action::edit) {
    // Whole days, the rhythm and the note as the office sets them; the decision stays.
    const QDate today = orgLocal(pobi::Instant::now(), zone).date();
    auto asking = showLiquidGlassSheet<TimeOffChoice>(this, new TimeOffSheet(today, entry, zone));
    const std::optional<TimeOffChoice> choice = co_await std::move(asking);
    if (!choice || !self) co_return;
    const std::pair<pobi::Instant, pobi::Instant> span = choice->span(zone);
    const std::optional<int> weekday = choice->weekly ? std::optional(choice->first.dayOfWeek()) : std::nullopt;
    const TimeOffChoice picked = *choice;
    done = t.availSaved();
    write = [repo, entry, span, weekday, picked]() -> QCoro::Task<void> {
      co_await repo.updateTimeOff(entry.id, span.second, picked.note, span.first, picked.until, weekday);
    };
  } else {
    const auto people = c.read(orgProfilesProvider);
    const QString name = people.valueOrNull() ? nameOf(t, *people.valueOrNull(), entry.workerId) : t.punchUnknownWorker();
    auto pending = showSheetConfirm(this, {.title = t.timeOffRemove(),
                                           .message = t.timeOffRemoveBody(name),
                                           .confirmLabel = t.timeOffRemove(),
                                           .danger = true});
    const bool sure = co_await std::move(pending);
    if (!sure || !self) co_return;
    hide = entry.id;
    done = t.timeOffEnded();
    write = [repo, entry]() -> QCoro::Task<void> { co_await repo.deleteUnavailability(entry.id); };
  }
  if (hide) {
    hidden_.insert(*hide);
    watch_->rebuildNow();
  }
  try {
    co_await write();
    AppHaptics::commit();
    if (self) AppFeedback::success(self, done);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(hide ? QStringLiteral("time off end") : QStringLiteral("time off edit"), failure);
    if (self) {
      if (hide) self->hidden_.remove(*hide);
      AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
    }
  }
  if (self) scheduling_providers::invalidateSchedulingCaches(c);
}

QCoro::Task<void> AdminTimeOffScreen::decide(Unavailability entry, bool approve) {
  QPointer<AdminTimeOffScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const AppLocalizations& t = uiTexts(this);
  if (!approve) {
    auto pending = showSheetConfirm(this, {.title = t.timeOffDeclineTitle(),
                                           .message = t.timeOffDeclineBody(),
                                           .confirmLabel = t.timeOffDeclineAction(),
                                           .danger = true});
    const bool sure = co_await std::move(pending);
    if (!sure || !self) co_return;
  }
  const auto me = c.read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  if (!pv || !*pv) co_return;
  const QString decider = (*pv)->id();
  const auto people = c.read(orgProfilesProvider);
  const QString name = people.valueOrNull() ? nameOf(t, *people.valueOrNull(), entry.workerId) : t.punchUnknownWorker();
  if (focus_ == entry.id) focus_.reset();
  // The entry leaves both lists while its decision is under way.
  hidden_.insert(entry.id);
  watch_->rebuildNow();
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  try {
    const bool done = co_await repo.decideTimeOff(entry.id, approve, decider);
    if (done) {
      AppHaptics::commit();
      if (self) AppFeedback::success(self, uiTexts(self).timeOffDecided(name));
    } else {
      // Decided by somebody else, or taken back by its member meanwhile.
      bool stillThere = false;
      try {
        for (const Unavailability& e : co_await repo.decidedTimeOff()) stillThere |= e.id == entry.id;
      } catch (...) {
        stillThere = true;
      }
      if (self) AppFeedback::info(self, stillThere ? uiTexts(self).requestAlreadyDecided() : uiTexts(self).failGone());
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("time off decide"), failure);
    if (self) {
      self->hidden_.remove(entry.id);
      AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
    }
  }
  if (self) scheduling_providers::invalidateSchedulingCaches(c);
}

}  // namespace app
