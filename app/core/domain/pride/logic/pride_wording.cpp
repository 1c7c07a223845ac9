/*
 * Chooses the localised texts for badges and milestones and fills in their numbers and dates. The
 * caller passes the localisations, whose locale also formats dates and grouped numbers; nothing is
 * kept between calls. Kinds that differ only in their level mostly share one text and get the
 * target put in, while others have a text of their own. The switches over kinds and counters
 * mostly have no default, so a compiler that checks enum switches can point out a new value, and
 * the empty string or pair after them is for values outside the enum.
 */
#include "app/core/domain/pride/logic/pride_wording.h"

#include "app/core/domain/ratings/data/work_rating.h"
#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"

#include <cmath>

namespace app {

namespace {

// Joins the family text, a space and the target: a family text "Planner" and a target of 200 give
// "Planner 200". The number is written without grouping, unlike prideDecimal. A kind without a
// target would show 0.
QString levelled(const QString& family, BadgeKind kind) {
  return family + QLatin1Char(' ') + QString::number(badge_kinds::target(kind).value_or(0));
}

// The number put into rule sentences shared by several levels, 0 for a kind without a target.
int carried(BadgeKind kind) { return badge_kinds::target(kind).value_or(0); }

// The pattern is written in ICU letters and the month names come from the locale. The day is used
// as it stands, with no zone conversion.
QString dayText(const AppLocalizations& t, const QDate& day, const char* pattern) {
  return formatWallPattern(WallTime(day), QString::fromLatin1(pattern), t.localeName());
}

}  // namespace

// Groups thousands the locale's way and shows no decimals: 10000 is "10,000" in English, and 0
// stays "0".
QString prideDecimal(const AppLocalizations& t, int value) {
  return formatNumberPattern(value, QStringLiteral("#,##0"), t.localeName());
}

// `shortForm` makes a difference for fiveStarsMonth and neverLateMonth only; the other kinds give
// the same name either way.
QString badgeName(const AppLocalizations& t, BadgeKind kind, bool shortForm) {
  switch (kind) {
    case BadgeKind::firstWeek: return t.prideBadgeFirstWeek();
    case BadgeKind::flats100: return t.prideBadgeFlats100();
    case BadgeKind::flats500: return t.prideBadgeFlats500();
    case BadgeKind::flats1000: return t.prideBadgeFlats1000();
    case BadgeKind::jobs100: return t.prideBadgeJobs100();
    case BadgeKind::oneYear: return t.prideBadgeOneYear();
    case BadgeKind::fiveStarsMonth:
      return shortForm ? t.prideBadgeShortFiveStarsMonth() : t.prideBadgeFiveStarsMonth();
    case BadgeKind::neverLateMonth:
      return shortForm ? t.prideBadgeShortNeverLateMonth() : t.prideBadgeNeverLateMonth();
    case BadgeKind::perfectMonth: return t.prideBadgePerfectMonth();
    case BadgeKind::tenInRow: return t.prideBadgeTenInRow();
    case BadgeKind::thirtyOnTime: return t.prideBadgeThirtyOnTime();
    // These levels share one family text, so a further level needs only its case label here. The
    // flats badges above have a separate text for each level instead.
    case BadgeKind::planner50:
    case BadgeKind::planner200:
    case BadgeKind::planner500: return levelled(t.prideBadgePlanner(), kind);
    case BadgeKind::aheadOfTime: return t.prideBadgeAheadOfTime();
    case BadgeKind::tasksGiven50:
    case BadgeKind::tasksGiven200: return levelled(t.prideBadgeTasksGiven(), kind);
    case BadgeKind::tasksSigned50:
    case BadgeKind::tasksSigned200: return levelled(t.prideBadgeTasksSigned(), kind);
    case BadgeKind::ordersPlaced10:
    case BadgeKind::ordersPlaced50: return levelled(t.prideBadgeOrdersPlaced(), kind);
    case BadgeKind::deliveryChecked10:
    case BadgeKind::deliveryChecked50: return levelled(t.prideBadgeDeliveryChecked(), kind);
    case BadgeKind::problemSolver10:
    case BadgeKind::problemSolver50: return levelled(t.prideBadgeProblemSolver(), kind);
    case BadgeKind::quickAnswer: return t.prideBadgeQuickAnswer();
  }
  return {};
}

int monthsToAYear(int daysIn) {
  // Rounds up, with 30.4 as the length of a month. After 100 days, 265 / 30.4 is 8.7, so 9 months
  // are left.
  const int months = static_cast<int>(std::ceil((365 - daysIn) / 30.4));
  // Both ends are needed: on day 0, 365 / 30.4 is just over 12 and rounds up to 13, which is cut
  // to 12. Past day 365 the result would be 0 or less, and it is held at 1.
  return std::clamp(months, 1, 12);
}

QString badgeStepLine(const AppLocalizations& t, BadgeKind kind, const BadgeProgress& progress) {
  // The step supplies value and target for each case except oneYear, which counts from the days
  // since joining.
  const BadgeStep s = progress.stepOf(kind);
  switch (kind) {
    case BadgeKind::flats100:
    case BadgeKind::flats500:
    // The value goes in as a plain number and the target as grouped text, because the flats and
    // jobs texts take them in those forms.
    case BadgeKind::flats1000: return t.prideProgressFlats(s.value, prideDecimal(t, s.target));
    case BadgeKind::jobs100: return t.prideProgressJobs(s.value, prideDecimal(t, s.target));
    case BadgeKind::firstWeek: return t.prideProgressDays(s.value, s.target);
    case BadgeKind::oneYear:
      // Without a joining date there is no month to name, so the line falls back to days. The
      // clamp keeps it within the year: 400 days in reads as 365 of 365.
      if (!progress.joined) return t.prideProgressDays(std::clamp(progress.daysIn, 0, 365), 365);
      // "MMM y" gives a short month and year, such as "Mar 2024", followed by the months still to
      // go.
      return t.prideMonthsToGo(dayText(t, *progress.joined, "MMM y"), monthsToAYear(progress.daysIn));
    case BadgeKind::fiveStarsMonth:
    case BadgeKind::neverLateMonth:
    case BadgeKind::perfectMonth: return t.prideProgressThisMonth(s.value, s.target);
    case BadgeKind::tenInRow:
    case BadgeKind::thirtyOnTime: return t.prideProgressPlain(s.value, s.target);
    case BadgeKind::planner50:
    case BadgeKind::planner200:
    case BadgeKind::planner500: return t.prideProgressDaysPlanned(s.value, s.target);
    case BadgeKind::aheadOfTime: return t.prideProgressInRow(s.value, s.target);
    case BadgeKind::tasksGiven50:
    case BadgeKind::tasksGiven200:
    case BadgeKind::tasksSigned50:
    // Tasks given and tasks signed share this progress text although their names and rules differ;
    // orders placed and deliveries checked do the same below.
    case BadgeKind::tasksSigned200: return t.prideProgressTasks(s.value, s.target);
    case BadgeKind::ordersPlaced10:
    case BadgeKind::ordersPlaced50:
    case BadgeKind::deliveryChecked10:
    case BadgeKind::deliveryChecked50: return t.prideProgressOrders(s.value, s.target);
    case BadgeKind::problemSolver10:
    case BadgeKind::problemSolver50: return t.prideProgressSolved(s.value, s.target);
    case BadgeKind::quickAnswer: return t.prideProgressWithinDay(s.value, s.target);
  }
  return {};
}

// The profile matters for tenInRow only, where the wording depends on the kind of work that gets
// rated.
QString badgeRule(const AppLocalizations& t, BadgeKind kind, const std::optional<Profile>& profile) {
  switch (kind) {
    case BadgeKind::firstWeek: return t.prideBadgeRuleFirstWeek();
    case BadgeKind::flats100: return t.prideBadgeRuleFlats100();
    case BadgeKind::flats500: return t.prideBadgeRuleFlats500();
    case BadgeKind::flats1000: return t.prideBadgeRuleFlats1000();
    case BadgeKind::jobs100: return t.prideBadgeRuleJobs100();
    case BadgeKind::oneYear: return t.prideBadgeRuleOneYear();
    case BadgeKind::fiveStarsMonth: return t.prideBadgeRuleFiveStarsMonth();
    case BadgeKind::neverLateMonth: return t.prideBadgeRuleNeverLateMonth();
    case BadgeKind::perfectMonth: return t.prideBadgeRulePerfectMonth();
    case BadgeKind::tenInRow: {
      // The pair holds housekeeper first and handyman second, the order ratedWorkOf is given them
      // in. Without a profile it gets no flags at all.
      const auto flags = profile ? std::optional(std::pair(profile->isHousekeeper(), profile->isHandyman())) : std::nullopt;
      const std::optional<RatedWork> work = ratedWorkOf(flags);
      if (work == RatedWork::jobs) return t.prideBadgeRuleTenInRowJobs();
      if (work == RatedWork::both) return t.prideBadgeRuleTenInRowWork();
      // An empty optional equals neither value above, so a viewer without rated work gets this
      // general text, as does one whose work is neither jobs nor both.
      return t.prideBadgeRuleTenInRow();
    }
    case BadgeKind::thirtyOnTime: return t.prideBadgeRuleThirtyOnTime();
    case BadgeKind::planner50:
    case BadgeKind::planner200:
    // One sentence serves the three levels, with the target as the number in it.
    case BadgeKind::planner500: return t.prideBadgeRulePlanner(carried(kind));
    case BadgeKind::aheadOfTime: return t.prideBadgeRuleAheadOfTime();
    case BadgeKind::tasksGiven50:
    case BadgeKind::tasksGiven200: return t.prideBadgeRuleTasksGiven(carried(kind));
    case BadgeKind::tasksSigned50:
    case BadgeKind::tasksSigned200: return t.prideBadgeRuleTasksSigned(carried(kind));
    case BadgeKind::ordersPlaced10:
    case BadgeKind::ordersPlaced50: return t.prideBadgeRuleOrdersPlaced(carried(kind));
    case BadgeKind::deliveryChecked10:
    case BadgeKind::deliveryChecked50: return t.prideBadgeRuleDeliveryChecked(carried(kind));
    case BadgeKind::problemSolver10:
    case BadgeKind::problemSolver50: return t.prideBadgeRuleProblemSolver(carried(kind));
    case BadgeKind::quickAnswer: return t.prideBadgeRuleQuickAnswer();
  }
  return {};
}

QString badgeWhen(const AppLocalizations& t, const EarnedBadge& badge) {
  // A monthly badge shows the full month name without a year, such as "March". One that carries no
  // month falls through to the day it was earned.
  if (badge_kinds::isMonthly(badge.badge) && badge.month) return dayText(t, *badge.month, "MMMM");
  return dayText(t, badge.earnedOn, "d MMM y");
}

// Unlike the levelled badges, each milestone has a complete text of its own. No target is passed
// in, so changing a number in the milestone table does not change the name.
QString milestoneName(const AppLocalizations& t, MilestoneKind kind) {
  switch (kind) {
    case MilestoneKind::people10: return t.prideMilestonePeople10();
    case MilestoneKind::people50: return t.prideMilestonePeople50();
    case MilestoneKind::clockIns1000: return t.prideMilestoneClockIns1000();
    case MilestoneKind::clockIns10000: return t.prideMilestoneClockIns10000();
    case MilestoneKind::flats100: return t.prideMilestoneFlats100();
    case MilestoneKind::flats1000: return t.prideMilestoneFlats1000();
    case MilestoneKind::flats10000: return t.prideMilestoneFlats10000();
    case MilestoneKind::fiveStar100: return t.prideMilestoneFiveStar100();
    case MilestoneKind::clean30: return t.prideMilestoneClean30();
    case MilestoneKind::clean100: return t.prideMilestoneClean100();
    case MilestoneKind::oneYear: return t.prideMilestoneOneYear();
  }
  return {};
}

QString milestoneLongName(const AppLocalizations& t, MilestoneKind kind) {
  switch (kind) {
    case MilestoneKind::people10: return t.prideMilestoneLongPeople10();
    case MilestoneKind::flats1000: return t.prideMilestoneLongFlats1000();
    case MilestoneKind::flats10000: return t.prideMilestoneLongFlats10000();
    case MilestoneKind::clean100: return t.prideMilestoneLongClean100();
    case MilestoneKind::oneYear: return t.prideMilestoneLongOneYear();
    // Kinds without a long text use their ordinary name. Because of this default, a new kind gets
    // its ordinary name here without any compiler warning.
    default: return milestoneName(t, kind);
  }
}

// Like the names, these sentences receive no number, so a changed target has to be carried into
// the texts by hand.
QString milestoneRule(const AppLocalizations& t, MilestoneKind kind) {
  switch (kind) {
    case MilestoneKind::people10: return t.prideMilestoneRulePeople10();
    case MilestoneKind::people50: return t.prideMilestoneRulePeople50();
    case MilestoneKind::clockIns1000: return t.prideMilestoneRuleClockIns1000();
    case MilestoneKind::clockIns10000: return t.prideMilestoneRuleClockIns10000();
    case MilestoneKind::flats100: return t.prideMilestoneRuleFlats100();
    case MilestoneKind::flats1000: return t.prideMilestoneRuleFlats1000();
    case MilestoneKind::flats10000: return t.prideMilestoneRuleFlats10000();
    case MilestoneKind::fiveStar100: return t.prideMilestoneRuleFiveStar100();
    case MilestoneKind::clean30: return t.prideMilestoneRuleClean30();
    case MilestoneKind::clean100: return t.prideMilestoneRuleClean100();
    case MilestoneKind::oneYear: return t.prideMilestoneRuleOneYear();
  }
  return {};
}

// The count is shown as given: 1200 for flats1000 reads as "1,200" against "1,000". A caller that
// wants it to stop at the target passes OrgMilestones::stepOf.
QString milestoneProgress(const AppLocalizations& t, MilestoneKind kind, int count) {
  const QString n = prideDecimal(t, count);
  const QString of = prideDecimal(t, milestone_kinds::target(kind));
  // Switching on the counter instead of the kind lets milestones of the same counter share a text;
  // flats100, flats1000 and flats10000 differ only in `of`.
  switch (milestone_kinds::counter(kind)) {
    case MilestoneCounter::people: return t.prideMilestoneProgressPeople(n, of);
    case MilestoneCounter::clockIns: return t.prideMilestoneProgressClockIns(n, of);
    case MilestoneCounter::flats: return t.prideMilestoneProgressFlats(n, of);
    case MilestoneCounter::fiveStar: return t.prideMilestoneProgressFiveStar(n, of);
    case MilestoneCounter::cleanDays:
    // Both counters are measured in days, so one text does for the two; oneYear therefore counts
    // towards 365 here.
    case MilestoneCounter::orgDays: return t.prideMilestoneProgressDays(n, of);
  }
  return {};
}

// The same pattern badgeWhen uses for a badge's day, so the two read alike, as in "5 Mar 2024".
QString milestoneDate(const AppLocalizations& t, const QDate& date) { return dayText(t, date, "d MMM y"); }

// Gives the number first and its unit second, so a view can set them apart. Clean100 gives "100"
// with the unit for clean days.
std::pair<QString, QString> milestoneFigure(const AppLocalizations& t, MilestoneKind kind) {
  const QString figure = prideDecimal(t, milestone_kinds::target(kind));
  switch (milestone_kinds::counter(kind)) {
    case MilestoneCounter::people: return {figure, t.prideMilestoneUnitPeople()};
    case MilestoneCounter::clockIns: return {figure, t.prideMilestoneUnitClockIns()};
    case MilestoneCounter::flats: return {figure, t.prideMilestoneUnitFlats()};
    case MilestoneCounter::fiveStar: return {figure, t.prideMilestoneUnitFiveStar()};
    case MilestoneCounter::cleanDays: return {figure, t.prideMilestoneUnitClean()};
    // The 365-day target is shown as 1 with the year unit instead of as days. This fits because
    // oneYear is the only kind on this counter; another kind counted in orgDays would also show 1.
    case MilestoneCounter::orgDays: return {prideDecimal(t, 1), t.prideMilestoneUnitYear()};
  }
  return {};
}

}  // namespace app
