#pragma once
// Personal badges: the closed set of kinds with their wire names, who can earn each, which kinds are
// higher levels of another, the earned rows and the member's counters. The backend decides when a
// badge is earned; the steps towards the others are worked out here from its counters.

#include "app/core/auth/profile.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

enum class BadgeKind {
  firstWeek,
  flats100,
  flats500,
  flats1000,
  jobs100,
  oneYear,
  fiveStarsMonth,
  neverLateMonth,
  perfectMonth,
  tenInRow,
  thirtyOnTime,
  planner50,
  planner200,
  planner500,
  aheadOfTime,
  tasksGiven50,
  tasksGiven200,
  tasksSigned50,
  tasksSigned200,
  ordersPlaced10,
  ordersPlaced50,
  deliveryChecked10,
  deliveryChecked50,
  problemSolver10,
  problemSolver50,
  quickAnswer,
};

namespace badge_kinds {

inline constexpr int kCount = 26;

[[nodiscard]] QList<BadgeKind> all();
[[nodiscard]] QString wireName(BadgeKind kind);
// Exact, case-sensitive; an unknown name gives none.
[[nodiscard]] std::optional<BadgeKind> fromWire(const QString& wire);
// The number in a levelled kind's name.
[[nodiscard]] std::optional<int> target(BadgeKind kind);
[[nodiscard]] std::optional<BadgeKind> levelBefore(BadgeKind kind);
[[nodiscard]] bool appliesTo(BadgeKind kind, AppRole role, bool housekeeper, bool handyman);
[[nodiscard]] bool appliesTo(BadgeKind kind, const Profile& profile);
// The three badges given for a month.
[[nodiscard]] bool isMonthly(BadgeKind kind);

}  // namespace badge_kinds

struct EarnedBadge {
  QString id;
  QString userId;
  BadgeKind badge = BadgeKind::firstWeek;
  std::optional<QDate> month;
  QDate earnedOn;
  std::optional<pobi::Instant> seenAt;
  pobi::Instant createdAt;

  // None for an unknown badge, a missing id, member or earned day; a present id or member that is not
  // text throws RowFormatError.
  [[nodiscard]] static std::optional<EarnedBadge> fromJson(const QJsonObject& row);
};

struct BadgeStep {
  int value = 0;
  int target = 0;
  [[nodiscard]] double fraction() const;
};

struct BadgeProgress {
  std::optional<QDate> joined;
  int daysIn = 0;
  int flats = 0;
  int jobs = 0;
  int fiveStar = 0;
  int onTime = 0;
  int monthRatings = 0;
  int monthFive = 0;
  int monthFlatsWithin = 0;
  int monthFlatsOver = 0;
  int monthLate = 0;
  int monthOnTime = 0;
  int plannedDays = 0;
  int aheadRun = 0;
  int tasksGiven = 0;
  int tasksSigned = 0;
  int ordersPlaced = 0;
  int deliveries = 0;
  int solved = 0;
  int quickAnswers = 0;

  // None for anything but a non-empty map; a counter that is there but not a number throws.
  [[nodiscard]] static std::optional<BadgeProgress> fromJson(const QJsonValue& value);
  [[nodiscard]] BadgeStep stepOf(BadgeKind kind) const;
  // The kinds worth working towards, nearest first: not earned, open to the member, and a higher level
  // only once the level before is earned.
  [[nodiscard]] QList<BadgeKind> nearest(const QSet<BadgeKind>& earned, AppRole role, bool housekeeper,
                                         bool handyman) const;
  [[nodiscard]] QList<BadgeKind> nearest(const QSet<BadgeKind>& earned, const Profile& profile) const;
};

}  // namespace app
