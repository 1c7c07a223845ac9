/*
 * Turns a notification's type and data into one target value, without any lookup or state. The
 * type is compared with fixed names from top to bottom, and the first match returns. Data is read
 * through two small readers that give null for what they cannot find. That null is either passed
 * on inside a target with optional fields, or leads to a broader target where the id is essential.
 */
#include "app/features/notifications/data/notification_target.h"

#include "app/core/domain/notifications/data/app_notification.h"

#include <initializer_list>

namespace app {

namespace {

// Exact, case-sensitive comparison with each name in turn. The names must be plain Latin-1
// literals.
bool oneOf(const QString& type, std::initializer_list<const char*> types) {
  for (const char* t : types)
    if (type == QLatin1String(t)) return true;
  return false;
}

}  // namespace

NotificationTarget resolveNotificationTarget(const QString& type, const QJsonObject& data) {
  using namespace notif_data;
  // Both readers return an optional, so a branch can test the value with if or hand it straight to
  // an optional field.
  const auto txt = [&](const char* key) { return text(data, QLatin1String(key)); };
  const auto day = [&](const char* key) { return date(data, QLatin1String(key)); };

  if (oneOf(type, {"task_assigned", "task_nudged", "task_completed", "task_awaiting_approval", "task_follow_up",
                   "task_watch_added", "task_updated"})) {
    // An id is dereferenced only inside the if that found it. This shape repeats wherever the
    // target holds a plain QString.
    if (const auto id = txt("task_id")) return TaskTarget{*id};
    return InboxTarget{};
  }
  if (type == QLatin1String("assistant_briefing")) {
    if (const auto id = txt("conversation_id")) return AssistantConversationTarget{*id};
    return InboxTarget{};
  }
  if (type == QLatin1String("assistant_reminder")) return InboxTarget{};
  // The board opens by date alone here: the person and the assignment are left null.
  if (type == QLatin1String("assistant_alert")) return CleaningBoardTarget{std::nullopt, day("work_date"), std::nullopt};
  if (type == QLatin1String("shift_edit_requested")) return TimeRequestsTarget{txt("request_id")};
  // The ending "_you" matters: shift_running_long_you opens the member's own clock, while
  // shift_running_long further down opens TimeClockTarget.
  if (oneOf(type, {"shift_running_long_you", "shift_left_last_flat_you"})) return MyClockTarget{};
  if (type == QLatin1String("housekeeping_flat_arrived_you")) {
    if (const auto id = txt("assignment_flat_id")) return AssignmentFlatTarget{*id};
    // Without the flat's id the member's day opens instead of the inbox, with no date given.
    return MyDayTarget{};
  }
  if (oneOf(type, {"shift_running_long", "shift_auto_ended", "shift_ended_by_app"})) return TimeClockTarget{};
  if (type == QLatin1String("shift_auto_ended_you")) return MyTimesheetTarget{day("work_date")};
  if (oneOf(type, {"shift_edit_approved", "shift_edit_declined", "pay_deduction_added", "pay_deduction_removed",
                   "pay_bonus_added", "pay_bonus_removed", "pay_settled", "pay_settlement_removed",
                   "pay_terms_changed"}))
    return MyTimesheetTarget{};
  // For a locked period the day handed over is the period's start_date, where the other dated
  // timesheet types send work_date.
  if (type == QLatin1String("pay_period_locked")) return MyTimesheetTarget{day("start_date")};
  if (type == QLatin1String("pay_hours_changed")) return MyTimesheetTarget{day("work_date")};
  if (type == QLatin1String("work_rated")) return MyRatingsTarget{};
  if (oneOf(type, {"maintenance_job_assigned", "maintenance_job_finished", "maintenance_job_issue",
                   "maintenance_job_note", "maintenance_job_update", "job_nudged", "building_job_updated"})) {
    if (const auto id = txt("job_id")) return MaintenanceJobTarget{*id};
    return InboxTarget{};
  }
  // One letter apart from maintenance_job_update above, but a different case: this one does not
  // look for a job_id and goes to the inbox.
  if (type == QLatin1String("maintenance_job_updated")) return InboxTarget{};
  if (oneOf(type, {"housekeeping_day_assigned", "housekeeping_day_updated"})) return MyDayTarget{day("work_date")};
  // The person comes from housekeeper_id here and from worker_id in the next branch, yet both fill
  // the same field. Only this type also names an assignment.
  if (type == QLatin1String("housekeeping_day_finished"))
    return CleaningBoardTarget{txt("housekeeper_id"), day("work_date"), txt("assignment_id")};
  if (oneOf(type, {"day_confirmed", "shift_left_work_unfinished"}))
    return CleaningBoardTarget{txt("worker_id"), day("work_date"), std::nullopt};
  if (oneOf(type, {"housekeeping_flat_issue", "housekeeping_flat_note", "housekeeping_flat_checked", "flat_nudged"})) {
    if (const auto id = txt("assignment_flat_id")) return AssignmentFlatTarget{*id};
    // Falls back to the board with person, date and assignment all null.
    return CleaningBoardTarget{};
  }
  if (type == QLatin1String("stock_counted")) return StockTarget{txt("location_id")};
  if (type == QLatin1String("linen_short")) return SuppliesTarget{};
  if (type == QLatin1String("lost_found_logged")) return LostFoundTarget{};
  if (type == QLatin1String("announcement_posted")) return AnnouncementTarget{};
  if (type == QLatin1String("monthly_report")) return MonthlyReportTarget{day("month")};
  if (type == QLatin1String("birthday_today")) return BirthdayTarget{txt("name"), txt("org")};
  if (type == QLatin1String("badge_earned")) return MyBadgesTarget{};
  if (type == QLatin1String("team_highlights")) return TeamHighlightsTarget{};
  if (type == QLatin1String("org_milestone")) return MilestoneTarget{txt("milestone"), txt("org"), day("reached_on")};
  if (type == QLatin1String("platform_notice")) return PlatformNoticeTarget{txt("title"), txt("body")};
  if (type == QLatin1String("chat_message")) {
    if (const auto id = txt("channel_id")) return ChatChannelTarget{*id};
    return InboxTarget{};
  }
  if (oneOf(type, {"planned_shift_assigned", "planned_shift_updated", "shift_nudged", "planned_shift_missed_you",
                   "planned_shift_reminder", "planned_shift_removed", "open_shift_posted", "swap_offered",
                   "swap_decided"}))
    return MyScheduleTarget{};
  if (oneOf(type, {"planned_shift_completed", "planned_shift_task_done", "planned_shift_missed",
                   "planned_shift_confirmed", "open_shift_claimed", "swap_requested"}))
    return AdminScheduleTarget{};
  if (type == QLatin1String("time_off_requested")) return TimeOffTarget{txt("request_id")};
  // A cancelled request gives no id, even if the data has one, so the time off list opens without
  // a chosen request.
  if (type == QLatin1String("time_off_cancelled")) return TimeOffTarget{};
  if (type == QLatin1String("time_off_decided")) return MyAvailabilityTarget{dateTimeAsWritten(data, QStringLiteral("starts_at"))};
  if (oneOf(type, {"draft_request_created", "draft_approved", "draft_declined", "draft_updated",
                   "draft_update_posted", "draft_placed", "draft_repeated", "draft_received"})) {
    if (const auto id = txt("request_id")) return DraftRequestTarget{*id};
    return InboxTarget{};
  }
  // Reached by a type without a branch. org_owner_added, for example, has its own wording in
  // notification_text.cpp but no branch here, so it opens the inbox.
  return InboxTarget{};
}

}  // namespace app
