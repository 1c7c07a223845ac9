/*
 * Holds the fixed table of badge kinds and turns backend rows and counters into earned badges and
 * progress steps. The table answers the wire name, audience, target and previous level of a kind,
 * and the rest of the code asks it through the badge_kinds functions. Progress flows from the JSON
 * counters into BadgeProgress, through stepOf to a value and target, and through fraction to the
 * order that nearest returns. Whether a badge is earned is taken from the caller's set, not from a
 * full step.
 */
#include "app/core/domain/pride/data/badges.h"

#include "app/core/data/json_row.h"

#include <QTimeZone>

#include <algorithm>
#include <array>

namespace app {

namespace {

// The audiences split on work flags or on role: fieldWorkers looks only at the flags,
// fieldStaffWorkers also demands the worker role, and office looks only at the role.
enum class Who { everyone, housekeepers, handymen, fieldWorkers, fieldStaffWorkers, office };

// One row per kind. levelBefore is the position of another row, so inserting or moving a kind
// means renumbering these values as well.
struct KindInfo {
  const char* wire;
  int target;  // 0: none carried
  Who who;
  int levelBefore;  // -1: none
};

// In declaration order of BadgeKind.
constexpr std::array<KindInfo, badge_kinds::kCount> kKinds{{
    {"first_week", 0, Who::everyone, -1},
    {"flats_100", 0, Who::housekeepers, -1},
    {"flats_500", 0, Who::housekeepers, -1},
    {"flats_1000", 0, Who::housekeepers, -1},
    {"jobs_100", 0, Who::handymen, -1},
    {"one_year", 0, Who::everyone, -1},
    {"five_stars_month", 0, Who::fieldWorkers, -1},
    {"never_late_month", 0, Who::fieldStaffWorkers, -1},
    {"perfect_month", 0, Who::housekeepers, -1},
    {"ten_in_row", 0, Who::fieldWorkers, -1},
    {"thirty_on_time", 0, Who::fieldStaffWorkers, -1},
    {"planner_50", 50, Who::office, -1},
    {"planner_200", 200, Who::office, 11},
    {"planner_500", 500, Who::office, 12},
    {"ahead_of_time", 0, Who::office, -1},
    {"tasks_given_50", 50, Who::office, -1},
    {"tasks_given_200", 200, Who::office, 15},
    {"tasks_signed_50", 50, Who::office, -1},
    {"tasks_signed_200", 200, Who::office, 17},
    {"orders_placed_10", 10, Who::office, -1},
    {"orders_placed_50", 50, Who::office, 19},
    {"delivery_checked_10", 10, Who::office, -1},
    {"delivery_checked_50", 50, Who::office, 21},
    {"problem_solver_10", 10, Who::office, -1},
    {"problem_solver_50", 50, Who::office, 23},
    {"quick_answer", 0, Who::office, -1},
}};

// The enum value is the row index, so table and enum must keep the same order. For example, the 11
// in the "planner_200" row is planner50, counting firstWeek as 0.
const KindInfo& info(BadgeKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// A date or date-time given as text; anything else gives none.
std::optional<QDate> dateOf(const QJsonValue& v) {
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  const QString text = v.toVariant().toString();
  // Only text of exactly ten characters counts as a plain date; longer text such as a date-time
  // goes on to the instant parser even though its first ten characters form a valid day.
  if (auto day = QDate::fromString(text.left(10), Qt::ISODate); day.isValid() && text.size() == 10) return day;
  if (auto at = pobi::Instant::parse(text)) return at->toDateTime().date();
  return std::nullopt;
}

int clamp(int v, int hi) { return std::clamp(v, 0, hi); }
// Unlike clamp, this leaves a negative value as it is; fraction() still turns it into 0.
int capped(int v, int hi) { return std::min(v, hi); }

// Out of a month's total: the value never runs past a positive target.
BadgeStep share(int value, int target) { return {target > 0 && target < value ? target : value, target}; }

}  // namespace

namespace badge_kinds {

QList<BadgeKind> all() {
  QList<BadgeKind> out;
  // Relies on the enum running from 0 without gaps up to kCount - 1, so a new kind needs kCount
  // raised too.
  for (int i = 0; i < kCount; ++i) out << static_cast<BadgeKind>(i);
  return out;
}

QString wireName(BadgeKind kind) { return QString::fromLatin1(info(kind).wire); }

std::optional<BadgeKind> fromWire(const QString& wire) {
  // A linear search through the table's own names, so reading and writing a wire name cannot drift
  // apart.
  for (BadgeKind k : all())
    if (wireName(k) == wire) return k;
  return std::nullopt;
}

std::optional<int> target(BadgeKind kind) {
  return info(kind).target > 0 ? std::optional<int>(info(kind).target) : std::nullopt;
}

std::optional<BadgeKind> levelBefore(BadgeKind kind) {
  return info(kind).levelBefore < 0 ? std::nullopt : std::optional(static_cast<BadgeKind>(info(kind).levelBefore));
}

bool appliesTo(BadgeKind kind, AppRole role, bool housekeeper, bool handyman) {
  switch (info(kind).who) {
    case Who::everyone: return true;
    case Who::housekeepers: return housekeeper;
    case Who::handymen: return handyman;
    case Who::fieldWorkers: return housekeeper || handyman;
    // A manager who also does housekeeping fails here but passes fieldWorkers.
    case Who::fieldStaffWorkers: return (housekeeper || handyman) && role == AppRole::worker;
    case Who::office: return role == AppRole::admin || role == AppRole::manager;
  }
  return false;
}

bool appliesTo(BadgeKind kind, const Profile& p) { return appliesTo(kind, p.role(), p.isHousekeeper(), p.isHandyman()); }

bool isMonthly(BadgeKind k) {
  return k == BadgeKind::fiveStarsMonth || k == BadgeKind::neverLateMonth || k == BadgeKind::perfectMonth;
}

}  // namespace badge_kinds

std::optional<EarnedBadge> EarnedBadge::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pride_badges row");
  const std::optional<QString> id = r.optText(QStringLiteral("id"));
  const std::optional<QString> user = r.optText(QStringLiteral("user_id"));
  const QJsonValue wire = row.value(QStringLiteral("badge"));
  // A badge that is not text, or a name this build does not know, gives none, and the whole row is
  // then dropped instead of failing the list.
  const std::optional<BadgeKind> kind = wire.isString() ? badge_kinds::fromWire(wire.toString()) : std::nullopt;
  const std::optional<QDate> earned = dateOf(row.value(QStringLiteral("earned_on")));
  if (!id || !user || !kind || !earned) return std::nullopt;
  EarnedBadge b;
  b.id = *id;
  b.userId = *user;
  b.badge = *kind;
  b.month = dateOf(row.value(QStringLiteral("month")));
  b.earnedOn = *earned;
  const QJsonValue seen = row.value(QStringLiteral("seen_at"));
  if (seen.isString()) b.seenAt = pobi::Instant::parse(seen.toString());
  const QJsonValue created = row.value(QStringLiteral("created_at"));
  std::optional<pobi::Instant> at = created.isString() ? pobi::Instant::parse(created.toString()) : std::nullopt;
  // Without a readable creation time the badge counts as created at midnight UTC on its earned
  // day, so createdAt is always filled.
  b.createdAt = at.value_or(pobi::Instant::fromDateTime(earned->startOfDay(QTimeZone::utc())));
  return b;
}

double BadgeStep::fraction() const {
  // Guards the division: a month with no ratings has target 0 and counts as no progress.
  if (target < 1) return 0.0;
  return std::clamp(static_cast<double>(value) / target, 0.0, 1.0);
}

std::optional<BadgeProgress> BadgeProgress::fromJson(const QJsonValue& value) {
  // An empty object is treated as no progress at all, not as a member whose counters are all zero.
  if (!value.isObject() || value.toObject().isEmpty()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const JsonRow r(o, "pride progress");
  // A counter that is absent becomes 0.
  const auto n = [&r](const char* key) { return r.wholeNumber(QString::fromLatin1(key), 0); };
  BadgeProgress p;
  p.joined = dateOf(o.value(QStringLiteral("joined")));
  p.daysIn = n("days_in");
  p.flats = n("flats");
  p.jobs = n("jobs");
  p.fiveStar = n("five_star");
  p.onTime = n("on_time");
  p.monthRatings = n("month_ratings");
  p.monthFive = n("month_five");
  p.monthFlatsWithin = n("month_flats_within");
  p.monthFlatsOver = n("month_flats_over");
  p.monthLate = n("month_late");
  p.monthOnTime = n("month_on_time");
  p.plannedDays = n("planned_days");
  p.aheadRun = n("ahead_run");
  p.tasksGiven = n("tasks_given");
  p.tasksSigned = n("tasks_signed");
  p.ordersPlaced = n("orders_placed");
  p.deliveries = n("deliveries");
  p.solved = n("solved");
  p.quickAnswers = n("quick_answers");
  return p;
}

BadgeStep BadgeProgress::stepOf(BadgeKind kind) const {
  // Takes the target from the table, so it may only be used for kinds with a positive one; the
  // dereference has nothing to read otherwise. With 230 planned days planner200 gives 200 of 200,
  // with 50 it gives 50 of 200.
  const auto levelled = [kind](int counter) {
    const int t = *badge_kinds::target(kind);
    return BadgeStep{t >= 1 && t < counter ? t : counter, t};
  };
  switch (kind) {
    case BadgeKind::firstWeek: return {clamp(daysIn, 7), 7};
    case BadgeKind::flats100: return {capped(flats, 100), 100};
    case BadgeKind::flats500: return {capped(flats, 500), 500};
    case BadgeKind::flats1000: return {capped(flats, 1000), 1000};
    case BadgeKind::jobs100: return {capped(jobs, 100), 100};
    case BadgeKind::oneYear: return {clamp(daysIn, 365), 365};
    case BadgeKind::fiveStarsMonth: return share(monthFive, monthRatings);
    // The target is the month's total, not a fixed goal: 3 on time and 1 late give 3 of 4, a
    // fraction of 0.75.
    case BadgeKind::neverLateMonth: return share(monthOnTime, monthLate + monthOnTime);
    case BadgeKind::perfectMonth: return share(monthFlatsWithin, monthFlatsWithin + monthFlatsOver);
    case BadgeKind::tenInRow: return {clamp(fiveStar, 10), 10};
    case BadgeKind::thirtyOnTime: return {clamp(onTime, 30), 30};
    case BadgeKind::planner50:
    case BadgeKind::planner200:
    case BadgeKind::planner500: return levelled(plannedDays);
    case BadgeKind::aheadOfTime: return {clamp(aheadRun, 10), 10};
    case BadgeKind::tasksGiven50:
    case BadgeKind::tasksGiven200: return levelled(tasksGiven);
    case BadgeKind::tasksSigned50:
    case BadgeKind::tasksSigned200: return levelled(tasksSigned);
    case BadgeKind::ordersPlaced10:
    case BadgeKind::ordersPlaced50: return levelled(ordersPlaced);
    case BadgeKind::deliveryChecked10:
    case BadgeKind::deliveryChecked50: return levelled(deliveries);
    case BadgeKind::problemSolver10:
    case BadgeKind::problemSolver50: return levelled(solved);
    case BadgeKind::quickAnswer: return {clamp(quickAnswers, 20), 20};
  }
  return {};
}

QList<BadgeKind> BadgeProgress::nearest(const QSet<BadgeKind>& earned, AppRole role, bool housekeeper,
                                        bool handyman) const {
  QList<BadgeKind> kept;
  for (BadgeKind k : badge_kinds::all()) {
    if (earned.contains(k) || !badge_kinds::appliesTo(k, role, housekeeper, handyman)) continue;
    // Holds back a higher level until the one before is in the earned set. With 60 planned days
    // and planner50 earned, planner200 is offered at 0.3 while planner500 stays hidden. The flats
    // kinds have no level before, so they can all appear together.
    if (auto before = badge_kinds::levelBefore(k); before && !earned.contains(*before)) continue;
    kept << k;
  }
  // Sorted by fraction, not by what is left to do: 90 flats put flats100 (0.9) ahead of flats500
  // (0.18). Stability keeps equal fractions in declaration order, so a member with no progress
  // sees a steady list.
  std::stable_sort(kept.begin(), kept.end(),
                   [this](BadgeKind a, BadgeKind b) { return stepOf(a).fraction() > stepOf(b).fraction(); });
  return kept;
}

QList<BadgeKind> BadgeProgress::nearest(const QSet<BadgeKind>& earned, const Profile& p) const {
  return nearest(earned, p.role(), p.isHousekeeper(), p.isHandyman());
}

}  // namespace app
