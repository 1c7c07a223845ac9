/*
 * Describes destinations as plain values: one small struct per place, gathered in a variant that
 * the resolver returns and the caller takes apart. A plain QString is an id the place cannot do
 * without, while an optional field only narrows what is shown and may be null. Comparing two
 * variants first compares which struct they hold and then its fields, so two targets with equal
 * contents but different types stay different. A new struct also has to be added to the variant's
 * list.
 */
#pragma once
// The one place in the app a notification opens, from its type and data alone. A target that needs an
// id falls back when the id is missing; a type nobody knows opens the inbox.

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace app {

// The resolver builds this only when the data has the id, and otherwise returns InboxTarget.
struct TaskTarget { QString taskId; bool operator==(const TaskTarget&) const = default; };
struct DraftRequestTarget { QString requestId; bool operator==(const DraftRequestTarget&) const = default; };
struct MaintenanceJobTarget { QString jobId; bool operator==(const MaintenanceJobTarget&) const = default; };
struct ChatChannelTarget { QString channelId; bool operator==(const ChatChannelTarget&) const = default; };
// Without an id the fallback depends on the type: MyDayTarget for an arrival, CleaningBoardTarget
// for the other flat types.
struct AssignmentFlatTarget {
  QString assignmentFlatId;
  bool operator==(const AssignmentFlatTarget&) const = default;
};
struct AssistantConversationTarget {
  QString conversationId;
  bool operator==(const AssistantConversationTarget&) const = default;
};
struct MyDayTarget { std::optional<QDate> workDate; bool operator==(const MyDayTarget&) const = default; };
// Filled by position in the resolver. personId and assignmentId have the same type, so swapping
// them, or reordering the fields, still compiles and gives the wrong target.
struct CleaningBoardTarget {
  std::optional<QString> personId;
  std::optional<QDate> workDate;
  std::optional<QString> assignmentId;
  bool operator==(const CleaningBoardTarget&) const = default;
};
// Holds a work date or the first day of a locked pay period, depending on the type. It is null for
// types that concern no single day, such as pay_settled.
struct MyTimesheetTarget { std::optional<QDate> day; bool operator==(const MyTimesheetTarget&) const = default; };
struct TimeRequestsTarget {
  std::optional<QString> requestId;
  bool operator==(const TimeRequestsTarget&) const = default;
};
struct TimeOffTarget { std::optional<QString> requestId; bool operator==(const TimeOffTarget&) const = default; };
// The one target that keeps a time of day along with the date.
struct MyAvailabilityTarget {
  std::optional<QDateTime> startsAt;
  bool operator==(const MyAvailabilityTarget&) const = default;
};
struct StockTarget { std::optional<QString> locationId; bool operator==(const StockTarget&) const = default; };
// A full QDate stands for the month.
struct MonthlyReportTarget { std::optional<QDate> month; bool operator==(const MonthlyReportTarget&) const = default; };
// milestone is the text as it came in the data. It is not checked against the known kinds here, so
// a reader must expect an unknown one.
struct MilestoneTarget {
  std::optional<QString> milestone;
  std::optional<QString> org;
  std::optional<QDate> reachedOn;
  bool operator==(const MilestoneTarget&) const = default;
};
struct BirthdayTarget {
  std::optional<QString> name;
  std::optional<QString> org;
  bool operator==(const BirthdayTarget&) const = default;
};
// Carries the notice's own text instead of an id, so it can be shown from the target alone.
struct PlatformNoticeTarget {
  std::optional<QString> title;
  std::optional<QString> body;
  bool operator==(const PlatformNoticeTarget&) const = default;
};
// Targets without fields: two of the same type are always equal, and the variant still tells the
// different types apart.
struct MyRatingsTarget { bool operator==(const MyRatingsTarget&) const = default; };
struct TimeClockTarget { bool operator==(const TimeClockTarget&) const = default; };
struct MyClockTarget { bool operator==(const MyClockTarget&) const = default; };
struct LostFoundTarget { bool operator==(const LostFoundTarget&) const = default; };
struct SuppliesTarget { bool operator==(const SuppliesTarget&) const = default; };
struct AdminScheduleTarget { bool operator==(const AdminScheduleTarget&) const = default; };
struct MyScheduleTarget { bool operator==(const MyScheduleTarget&) const = default; };
struct TeamHighlightsTarget { bool operator==(const TeamHighlightsTarget&) const = default; };
struct MyBadgesTarget { bool operator==(const MyBadgesTarget&) const = default; };
struct AnnouncementTarget { bool operator==(const AnnouncementTarget&) const = default; };
// Stands first in the variant, so a default-constructed NotificationTarget is the inbox. Moving it
// would change that default.
struct InboxTarget { bool operator==(const InboxTarget&) const = default; };

using NotificationTarget =
    std::variant<InboxTarget, TaskTarget, DraftRequestTarget, MaintenanceJobTarget, ChatChannelTarget,
                 AssignmentFlatTarget, AssistantConversationTarget, MyDayTarget, CleaningBoardTarget,
                 MyTimesheetTarget, TimeRequestsTarget, TimeOffTarget, MyAvailabilityTarget, StockTarget,
                 MonthlyReportTarget, MilestoneTarget, BirthdayTarget, PlatformNoticeTarget, MyRatingsTarget,
                 TimeClockTarget, MyClockTarget, LostFoundTarget, SuppliesTarget, AdminScheduleTarget,
                 MyScheduleTarget, TeamHighlightsTarget, MyBadgesTarget, AnnouncementTarget>;

// Pure: reads only its arguments and never fails.
[[nodiscard]] NotificationTarget resolveNotificationTarget(const QString& type, const QJsonObject& data);

}  // namespace app
