#pragma once
// The looks of the managers' setup screens: the flats setup's tab strip, option and linen lists,
// the line editor's round controls and the suggestion card. One table, so every setup screen
// paints the same roles.
#include <QColor>

namespace app::SetupLook {

// The warning red of short counts.
inline QColor shortRed() { return QColor(166, 58, 40); }
inline QColor cardBorder() { return QColor(232, 226, 214); }

inline constexpr int kTabStrip = 46;
inline constexpr int kTabHeight = 36;
inline constexpr int kTabSide = 15;
inline constexpr int kTabLead = 12;
inline constexpr int kRoundTap = 36;
inline constexpr int kQuantityCell = 28;
inline constexpr int kLineGap = 8;
inline constexpr int kSuggestMark = 38;
inline constexpr double kSuggestRadius = 16;
inline constexpr double kSuggestMarkRadius = 10;
inline constexpr int kListSide = 16;
inline constexpr int kListTop = 12;
inline constexpr int kFootRoom = 110;
inline constexpr int kGroupGap = 18;
inline constexpr int kGroupFirst = 6;
inline constexpr int kSkeletonRow = 76;
inline constexpr int kOptionSkeleton = 44;
inline constexpr int kBadge = 22;
inline constexpr int kEditorMaxWidth = 560;

}  // namespace app::SetupLook
