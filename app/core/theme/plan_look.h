#pragma once
// The looks of the managers' planning screens: the month calendar's cells and bars, the day builder's
// cards and rows. One table, so the calendars and the day builder paint the same roles.
#include <QColor>

namespace app::PlanLook {

// Bars: brass for work done, red for work left undone, a pale track for what is still to come.
inline QColor brass() { return QColor(169, 120, 58); }
inline QColor red() { return QColor(166, 58, 40); }
inline QColor futureTrack() { return QColor(236, 230, 218); }
inline QColor pastTrack() { return QColor(241, 228, 223); }
inline QColor redWell() { return QColor(246, 231, 226); }
inline QColor brassWell() { return QColor(246, 238, 224); }
// Cells.
inline QColor cellBorder() { return QColor(235, 230, 220); }
inline QColor todayInk() { return QColor(15, 14, 12); }
inline QColor todayFigure() { return QColor(250, 246, 236); }
inline QColor dayInk() { return QColor(26, 26, 24); }
inline QColor dayOutside() { return QColor(179, 174, 163); }
inline QColor dashed() { return QColor(226, 220, 207); }
// Notes in rows: brass when present, grey when not.
inline QColor noteOff() { return QColor(179, 174, 163); }

inline constexpr double kCellRadius = 12;
inline constexpr double kCellHeight = 60;
inline constexpr double kCellGap = 5;
inline constexpr double kBarHeight = 3;
inline constexpr double kBarRadius = 2;
inline constexpr double kTodayDisc = 22;
inline constexpr double kTodayBorder = 1.8;
inline constexpr double kDash = 3;
inline constexpr double kHeaderHeight = 42;
inline constexpr double kCardRadius = 16;
inline constexpr double kCountedRadius = 20;
inline constexpr double kWell = 40;
inline constexpr double kStrip = 3;
inline constexpr double kLegendBar = 14;
inline constexpr double kDoor = 44;
inline constexpr double kChipSlot = 92;
inline constexpr double kAddRow = 46;
inline constexpr int kListGap = 12;

// The booking's place sheet: building rows with a badge, flats as tiles in groups.
inline constexpr double kPlaceBadge = 32;
inline constexpr double kPlaceBadgeRadius = 10;
inline constexpr double kGroupBadge = 22;
inline constexpr double kGroupBadgeRadius = 7;
inline constexpr int kPlaceTileMaxWidth = 140;
inline constexpr int kPlaceTileHeight = 52;
inline constexpr int kPlaceTileGap = 8;
inline constexpr double kPlaceTileRadius = 14;
inline constexpr int kPlaceGroupGap = 14;

}  // namespace app::PlanLook
