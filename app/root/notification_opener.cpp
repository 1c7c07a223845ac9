/*
 * Turns a notification target into an open screen. openNotificationPlace tests the target's type
 * case by case; a match builds a screen and passes it to plain or titled, or calls an opener of
 * the feature. Stock and chat need a lookup first and have helpers of their own. What matches
 * nothing, or lacks the data its screen needs, ends in the inbox. The chat hook is the one piece
 * of state kept here, and it is read anew at each chat target.
 */
#include "app/root/notification_opener.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/announcements/ui/announcements_screen.h"
#include "app/features/assistant/ui/assistant_screen.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/pride/ui/milestone_cards.h"
#include "app/features/pride/ui/months/home_month_cards.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/scheduling/ui/my_schedule_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/stock_hub_screen.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/features/tasks/ui/task_detail_screen.h"
#include "app/features/timeclock/ui/active_shift_screen.h"
#include "app/features/timeclock/ui/admin_clock_day_screen.h"
#include "app/features/timesheets/ui/admin_time_requests_screen.h"
#include "app/features/timesheets/ui/worker_own_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/shell_frame.h"
#include "platform/async/clock.h"
#include "platform/ui/navigator.h"

#include <QPointer>

#include <cmath>

namespace app {

namespace {

// Built on first use, so the setter works however early it is called. It starts empty, which
// openChat takes as the sign to fall back.
ChatOpener& chatOpener() {
  static ChatOpener opener;
  return opener;
}

// Takes over the screen: the navigator receives it, or it is deleted here. Callers create it in
// the call itself and keep no pointer.
QCoro::Task<void> plain(QWidget* context, QWidget* screen) {
  pobi::Navigator* nav = pobi::Navigator::maybeOf(context);
  if (!nav) {
    // Without a navigator nothing else would own the screen, which has no parent yet.
    delete screen;
    co_return;
  }
  auto pushing = nav->pushPage(screen);
  co_await std::move(pushing);
}

// The title is passed as a pointer to a text accessor, not as finished text, so callers need not
// look up the language.
QCoro::Task<void> titled(QWidget* context, QWidget* screen, PageTitle title) {
  auto pushing = pushPage(context, screen, title);
  co_await std::move(pushing);
}

QCoro::Task<void> inbox(QWidget* context, pobi::ProviderContainer& c) {
  co_await plain(context, new NotificationInboxScreen(c));
}

// Fresh rows for the housekeeping screens, even when one of them is cached.
void invalidateHousekeeping(pobi::ProviderContainer& c) {
  // Marks the cached rows stale. Callers do this before they build the screen, so that its first
  // read already asks for new data.
  c.invalidate(myDayProvider);
  c.invalidate(dayAssignmentsProvider);
  c.invalidate(checklistProvider);
  c.invalidate(flatsProvider);
}

QCoro::Task<void> openStock(QWidget* context, pobi::ProviderContainer& c, StockTarget target) {
  // Loading the locations suspends this coroutine, and the context may be deleted meanwhile. From
  // here on only the guard is used.
  QPointer<QWidget> guard(context);
  std::optional<StockLocation> place;
  if (target.locationId) {
    try {
      const QList<StockLocation> places = co_await c.future(stockLocationsProvider);
      for (const StockLocation& p : places)
        if (p.id == *target.locationId) {
          // Copied out, because the list goes out of scope before the place is used.
          place = p;
          break;
        }
    } catch (...) {
      // A failed load counts like an unknown id: the list of locations opens instead of the
      // notification leading nowhere.
      place.reset();
    }
  }
  if (!guard) co_return;
  if (place) {
    // Reached only with a location id found in the loaded list. No id, an id since removed or a
    // failed load leads to the list below.
    co_await plain(guard, new StockCountScreen(c, *place));
    co_return;
  }
  co_await titled(guard, new StockLocationsScreen(c), &AppLocalizations::notifCatStock);
}

// Without a hook, the shell's chat place when it has one; else the inbox.
QCoro::Task<void> openChat(QWidget* context, pobi::ProviderContainer& c, QString channelId) {
  // The hook comes first and decides alone; the shell and the inbox are not tried after it.
  if (chatOpener()) {
    auto opening = chatOpener()(context, channelId);
    co_await std::move(opening);
    co_return;
  }
  ShellFrame* shell = nullptr;
  // Climbs from the context to the nearest enclosing shell. A null context ends the loop at once
  // and leaves the shell null.
  for (QWidget* w = context; w && !shell; w = w->parentWidget()) shell = qobject_cast<ShellFrame*>(w);
  if (!shell) {
    // A page pushed over the shell sits beside it; find the shell in the window.
    if (QWidget* top = context ? context->window() : nullptr) shell = top->findChild<ShellFrame*>();
  }
  // A chat place registered for either kind of shell is enough.
  const bool hasChat = shell && (ShellScreens::has(ShellKind::manager, QStringLiteral("chat")) ||
                                 ShellScreens::has(ShellKind::worker, QStringLiteral("chat")));
  if (hasChat) {
    // This picks the chat place as a whole; the channel id is used only by the hook.
    shell->pick(QStringLiteral("chat"));
    co_return;
  }
  co_await inbox(context, c);
}

}  // namespace

// Replaces any earlier opener. An empty function brings the fallback back.
void setNotificationChatOpener(ChatOpener opener) { chatOpener() = std::move(opener); }

// The target is taken by value and so lives in the coroutine frame, which keeps the pointers from
// get_if valid across an await. The container is a reference and has to outlive whatever is
// opened.
QCoro::Task<void> openNotificationPlace(QWidget* context, pobi::ProviderContainer& c, NotificationTarget target) {
  if (!context) co_return;
  const AppLocalizations& t = uiTexts(context);
  // Co_return with co_await ends the function within the branch, so no later check runs, and the
  // caller's wait lasts until the page is done.
  if (const auto* task = std::get_if<TaskTarget>(&target)) co_return co_await plain(context, new TaskDetailScreen(c, task->taskId));
  if (const auto* job = std::get_if<MaintenanceJobTarget>(&target))
    co_return co_await plain(context, new MaintenanceJobScreen(c, job->jobId));
  if (const auto* chat = std::get_if<ChatChannelTarget>(&target)) co_return co_await openChat(context, c, chat->channelId);
  if (const auto* day = std::get_if<MyDayTarget>(&target)) {
    // Has to come before the screen is constructed on the next line, or it could pick up the
    // cached rows.
    invalidateHousekeeping(c);
    co_return co_await titled(context, new HousekeeperTodayScreen(c, day->workDate), &AppLocalizations::pickerToday);
  }
  if (const auto* flat = std::get_if<AssignmentFlatTarget>(&target)) {
    invalidateHousekeeping(c);
    co_return co_await plain(context, new AssignmentFlatScreen(c, flat->assignmentFlatId));
  }
  if (const auto* board = std::get_if<CleaningBoardTarget>(&target)) {
    invalidateHousekeeping(c);
    co_return co_await titled(context, new AdminLiveBoardScreen(c, board->workDate, board->personId, board->assignmentId),
                              &AppLocalizations::tileBoard);
  }
  if (const auto* sheet = std::get_if<MyTimesheetTarget>(&target))
    co_return co_await titled(context, new WorkerOwnTimesheetScreen(c, sheet->day), &AppLocalizations::workerTitleMyHours);
  if (std::holds_alternative<TimeClockTarget>(target))
    co_return co_await titled(context, new AdminTodayScreen(c), &AppLocalizations::clockCardTitle);
  if (std::holds_alternative<MyClockTarget>(target)) co_return co_await plain(context, new ActiveShiftScreen(c));
  if (const auto* req = std::get_if<TimeRequestsTarget>(&target))
    co_return co_await plain(context, new AdminTimeRequestsScreen(c, req->requestId));
  if (std::holds_alternative<LostFoundTarget>(target))
    co_return co_await titled(context, new LostFoundScreen(c), &AppLocalizations::lostFoundTitle);
  if (std::holds_alternative<SuppliesTarget>(target))
    co_return co_await plain(context, new StockHubScreen(c, StockTab::linen));
  if (const auto* stock = std::get_if<StockTarget>(&target)) co_return co_await openStock(context, c, *stock);
  if (std::holds_alternative<AdminScheduleTarget>(target)) co_return co_await plain(context, new AdminScheduleScreen(c));
  if (const auto* off = std::get_if<TimeOffTarget>(&target))
    co_return co_await plain(context, new AdminTimeOffScreen(c, off->requestId));
  if (const auto* avail = std::get_if<MyAvailabilityTarget>(&target)) {
    // Only the date is kept: a start of 3 May at 22:00 opens the availability tab on 3 May.
    // Without a start the tab opens with no day chosen.
    const std::optional<QDate> day = avail->startsAt ? std::optional(avail->startsAt->date()) : std::nullopt;
    co_return co_await plain(context, new MyScheduleScreen(c, MyScheduleTab::availability, day));
  }
  if (std::holds_alternative<MyScheduleTarget>(target))
    co_return co_await plain(context, new MyScheduleScreen(c, MyScheduleTab::schedule));
  if (std::holds_alternative<MyBadgesTarget>(target))
    co_return co_await titled(context, new ProfileScreen(&c), &AppLocalizations::accountProfile);
  if (const auto* birthday = std::get_if<BirthdayTarget>(&target)) {
    // A missing name puts an empty string into the greeting, and a missing organisation leaves the
    // message empty; the notice is shown either way.
    auto showing = showSheetNotice(context, {.title = t.prideHappyBirthday(birthday->name.value_or(QString())),
                                             .message = birthday->org ? t.prideFromEveryone(*birthday->org) : QString()});
    co_return co_await std::move(showing);
  }
  if (const auto* notice = std::get_if<PlatformNoticeTarget>(&target)) {
    // Both texts are needed for a notice. With a title but no body the inbox opens.
    if (notice->title && notice->body) {
      auto showing = showSheetNotice(context, {.title = *notice->title, .message = *notice->body});
      co_return co_await std::move(showing);
    }
    co_return co_await inbox(context, c);
  }
  if (const auto* draft = std::get_if<DraftRequestTarget>(&target)) {
    // An empty request id means no particular draft, so the list opens. Both arms give the same
    // task type, so one await serves them.
    auto opening = draft->requestId.isEmpty() ? openDrafts(context, c) : openDraftDetail(context, c, draft->requestId);
    co_return co_await std::move(opening);
  }
  if (std::holds_alternative<AnnouncementTarget>(target)) {
    auto opening = openAnnouncements(context);
    co_return co_await std::move(opening);
  }
  if (std::holds_alternative<MyRatingsTarget>(target))
    co_return co_await titled(context, new PersonRatingsScreen(c, std::nullopt, nullptr, true), &AppLocalizations::ratingsMine);
  if (const auto* report = std::get_if<MonthlyReportTarget>(&target)) {
    // Not awaited, so this function completes without waiting for the month to be closed.
    openMyMonth(context, c, report->month);
    co_return;
  }
  if (std::holds_alternative<TeamHighlightsTarget>(target)) {
    openPerformanceMonths(context, c);
    co_return;
  }
  if (const auto* reached = std::get_if<MilestoneTarget>(&target)) {
    // The wire text may be absent or name a kind that is not known here; both give nullopt.
    const std::optional<MilestoneKind> kind =
        reached->milestone ? milestone_kinds::fromWire(*reached->milestone) : std::nullopt;
    // Kind, organisation and date are all required. If one is missing, the code leaves this block,
    // matches nothing further down and reaches the inbox.
    if (kind && reached->org && reached->reachedOn) {
      auto sharing = showMilestoneShare(context, c, OrgMilestone{*kind, *reached->reachedOn}, *reached->org);
      co_return co_await std::move(sharing);
    }
  }
  if (const auto* talk = std::get_if<AssistantConversationTarget>(&target)) {
    // Only the conversation is set; the remaining arguments keep their defaults.
    AssistantScreenArgs args{.conversationId = talk->conversationId};
    co_return co_await plain(context, new AssistantScreen(c, std::move(args)));
  }
  // The inbox itself and targets without what they need.
  co_await inbox(context, c);
}

}  // namespace app
