/*
 * Maps badge and milestone kinds to icons through two switches that hold no state. Kinds that
 * differ only in their number share an icon, so whatever shows one has to tell the steps apart in
 * another way. Several milestones reuse a badge's icon.
 */
#include "app/core/widgets/pride/pride_glyphs.h"

namespace app {

namespace badge_kinds {

// The switch has no default label, so a compiler that warns about unhandled enum values can point
// to a new kind that lacks a case here.
LumoGlyph glyph(BadgeKind kind) {
  switch (kind) {
    case BadgeKind::firstWeek: return LumoGlyph::badgeFlag;
    // The three flat counts fall through to one house; the planner, task, order, delivery and
    // solver steps below do the same.
    case BadgeKind::flats100:
    case BadgeKind::flats500:
    case BadgeKind::flats1000: return LumoGlyph::badgeHouse;
    case BadgeKind::jobs100: return LumoGlyph::badgeWrench;
    case BadgeKind::oneYear: return LumoGlyph::badgeMedal;
    case BadgeKind::fiveStarsMonth: return LumoGlyph::badgeStar;
    case BadgeKind::neverLateMonth: return LumoGlyph::badgeClock;
    case BadgeKind::perfectMonth: return LumoGlyph::badgeStopwatch;
    case BadgeKind::tenInRow: return LumoGlyph::flame;
    case BadgeKind::thirtyOnTime: return LumoGlyph::badgeCalendarTick;
    case BadgeKind::planner50:
    case BadgeKind::planner200:
    case BadgeKind::planner500: return LumoGlyph::badgePlanner;
    case BadgeKind::aheadOfTime: return LumoGlyph::badgeAhead;
    case BadgeKind::tasksGiven50:
    case BadgeKind::tasksGiven200: return LumoGlyph::badgeTasksGiven;
    case BadgeKind::tasksSigned50:
    case BadgeKind::tasksSigned200: return LumoGlyph::badgeTasksSigned;
    case BadgeKind::ordersPlaced10:
    case BadgeKind::ordersPlaced50: return LumoGlyph::badgeOrdersPlaced;
    case BadgeKind::deliveryChecked10:
    case BadgeKind::deliveryChecked50: return LumoGlyph::badgeDelivery;
    case BadgeKind::problemSolver10:
    case BadgeKind::problemSolver50: return LumoGlyph::badgeSolver;
    case BadgeKind::quickAnswer: return LumoGlyph::badgeQuickAnswer;
  }
  // Reached for a value that matches no case, which a C++ enum can hold; the medal then serves as
  // the fallback.
  return LumoGlyph::badgeMedal;
}

}  // namespace badge_kinds

namespace milestone_kinds {

// Built like the badge switch, again without a default label, so a new milestone needs its own
// case.
LumoGlyph glyph(MilestoneKind kind) {
  switch (kind) {
    case MilestoneKind::people10:
    case MilestoneKind::people50: return LumoGlyph::milestonePeople;
    case MilestoneKind::clockIns1000:
    // The clock, house, star and medal are the badges' own icons; people and clean runs have icons
    // of their own.
    case MilestoneKind::clockIns10000: return LumoGlyph::badgeClock;
    case MilestoneKind::flats100:
    case MilestoneKind::flats1000:
    case MilestoneKind::flats10000: return LumoGlyph::badgeHouse;
    case MilestoneKind::fiveStar100: return LumoGlyph::badgeStar;
    case MilestoneKind::clean30:
    case MilestoneKind::clean100: return LumoGlyph::milestoneShield;
    case MilestoneKind::oneYear: return LumoGlyph::badgeMedal;
  }
  // The same fallback as for badges.
  return LumoGlyph::badgeMedal;
}

}  // namespace milestone_kinds

}  // namespace app
