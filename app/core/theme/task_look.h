/*
 * Serves the list painters with colour roles and fixed sizes. The colours are functions that read
 * AppTheme::colors() at each call and keep no copy here, so they follow whatever the theme returns
 * at that moment. The sizes are compile-time constants without any state, so a new value takes
 * effect wherever the header is included once that code is rebuilt.
 */
#pragma once
// The looks of the task lists: cards, chips, section headers, filter chips, the select band and panel,
// and the announcements row. One table, so both lists paint the same roles.
#include "app/core/theme/app_theme.h"

#include <QColor>

namespace app::TaskLook {

// Red marks lateness and high priority; grey marks low priority and finished times.
inline QColor late() { return AppTheme::colors().danger; }
// Pairs with late(): both come from the theme's danger tones, so a change to the theme's red must
// keep ink and well readable together.
inline QColor lateWell() { return AppTheme::colors().dangerWell; }
inline QColor greyWell() { return AppTheme::colors().sand; }
inline QColor doneGround() { return AppTheme::colors().lightCream; }

inline constexpr double kCardRadius = 18;
inline constexpr double kCardPadding = 14;
inline constexpr double kLateEdge = 4;
inline constexpr double kLateInset = 6;
inline constexpr double kBorder = 1;
// Twice kBorder, so a border drawn at this width takes one pixel more than the plain one.
inline constexpr double kSelectedBorder = 2;
inline constexpr double kTitleSize = 16;
inline constexpr double kChipHeight = 22;
// Less than half of kChipHeight (7 against 11), so the corners are rounded but the ends stay short
// of a full half circle.
inline constexpr double kChipRadius = 7;
inline constexpr double kChipText = 12;
inline constexpr double kChipPadding = 8;
inline constexpr double kChipDot = 6;
inline constexpr double kChipGap = 6;
inline constexpr double kFooterText = 13;
// A radius, not a width: 11 makes a disc 22 across, equal to kChipHeight and kCheck.
inline constexpr double kAvatarRadius = 11;
inline constexpr double kAvatarOverlap = 7;
inline constexpr double kCheck = 22;
inline constexpr double kRowGap = 8;
inline constexpr int kCardSide = 20;
inline constexpr int kCardBelow = 12;

inline constexpr double kHeaderHeight = 40;
inline constexpr double kHeaderText = 12;
inline constexpr double kHeaderDaySpacing = 0.4;
inline constexpr double kHeaderSpacing = 1.7;
inline constexpr double kHeaderCountGap = 8;

inline constexpr double kFilterHeight = 36;
inline constexpr double kFilterText = 14;
inline constexpr double kFilterCount = 13;
inline constexpr double kFilterCountGap = 6;
inline constexpr double kFilterGap = 8;
inline constexpr double kFilterPadding = 14;

inline constexpr int kBandHeight = 56;
inline constexpr double kPanelRadius = 20;
inline constexpr int kPanelPadding = 8;
inline constexpr double kSecondaryGlyph = 19;
inline constexpr double kSecondaryText = 12;
inline constexpr double kPrimaryGlyph = 18;
inline constexpr double kPrimaryText = 15;
inline constexpr double kPrimaryHeight = 50;
inline constexpr double kSecondaryHeight = 56;
inline constexpr double kDisabledOpacity = 0.4;
inline constexpr int kPanelSide = 20;
inline constexpr int kListBottomGap = 96;
inline constexpr int kSelectBottomGap = 170;

inline constexpr double kRowAccent = 4;
inline constexpr double kRowTitle = 15;
inline constexpr double kRowSub = 13;
inline constexpr double kPillText = 13;
inline constexpr double kPillExtra = 38;
inline constexpr double kPillHeight = 32;
inline constexpr double kRowGlyph = 28;
inline constexpr double kRowChevron = 19;

}  // namespace app::TaskLook
