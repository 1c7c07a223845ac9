#pragma once
// The looks of the day list: its flat cards and wide rows, their pills and chips, the group
// headings and the totals bar. One table, so the list, its tests and its benchmark agree.
#include <QColor>

namespace app::DayListLook {

// Status dots.
inline QColor dotAmber() { return QColor(0x8A, 0x5A, 0x00); }
inline QColor dotGreen() { return QColor(0x11, 0x62, 0x33); }
inline QColor dotRed() { return QColor(0x9B, 0x1C, 0x1C); }
inline QColor dotGrey() { return QColor(0x70, 0x70, 0x6A); }

inline QColor accent() { return QColor(0xA9, 0x78, 0x3A); }
inline QColor selectedCard() { return QColor(0xFF, 0xFC, 0xF7); }
inline QColor activeName() { return QColor(0x1A, 0x1A, 0x18); }
inline QColor idleName() { return QColor(0x3D, 0x3D, 0x37); }
inline QColor chipTint() { return QColor(0xF8, 0xF1, 0xE6); }
inline QColor startedLock() { return QColor(0x8F, 0x63, 0x29); }
inline QColor dash() { return QColor(0xBD, 0xB3, 0xA0); }
inline QColor tagTint() { return QColor(0xF7, 0xEE, 0xDC); }
inline QColor tagText() { return QColor(0x8A, 0x5A, 0x00); }
inline QColor cleanTint() { return QColor(0xEF, 0xE6, 0xD9); }
inline QColor cleanGlyph() { return QColor(0x8F, 0x63, 0x29); }
inline QColor jobTint() { return QColor(0xE4, 0xEF, 0xE7); }
inline QColor jobGlyph() { return QColor(0x2F, 0x7D, 0x4F); }

inline QColor darkAccent() { return QColor(0x6B, 0x4A, 0x1F); }
inline QColor mutedTick() { return QColor(0xCF, 0xC6, 0xB6); }
inline QColor remarkRed() { return QColor(0xA6, 0x3A, 0x28); }
inline QColor stampTint() { return QColor(0xF5, 0xEE, 0xE2); }

// Idle rows (no status, time or people) fade to this.
inline constexpr double kIdleOpacity = 0.55;

inline constexpr int kSide = 16;          // list margin left and right
inline constexpr int kCardPad = 12;
inline constexpr int kCardGap = 8;        // below an entry outside titled groups
inline constexpr int kGroupedGap = 4;     // below an entry inside a titled group
inline constexpr int kSectionEnd = 8;
inline constexpr double kCardRadius = 16;
inline constexpr int kLineMin = 32;
inline constexpr int kStatusHeight = 32;
inline constexpr int kDot = 7;
inline constexpr int kEtaHeight = 28;
inline constexpr int kChipHeight = 34;
inline constexpr int kChipDisc = 28;
inline constexpr int kChipMaxName = 140;
inline constexpr int kTagHeight = 22;
inline constexpr int kTagsMaxWide = 320;  // reminder tags on a wide row
inline constexpr int kNameColumn = 240;   // the flat's name on a wide row
inline constexpr int kLinenLine = 18;
inline constexpr int kSelectDisc = 26;
inline constexpr int kHeadingMin = 34;
inline constexpr int kHeadingIndent = 20;
inline constexpr int kAssignPill = 34;
inline constexpr int kGap = 8;
inline constexpr int kSmallGap = 6;
// Windows at least this wide show each flat as one wide row.
inline constexpr int kWideFrom = 900;
inline constexpr int kBarMaxWide = 380;   // the totals bar on a wide window
inline constexpr int kBarHeight = 4;      // its progress line
inline constexpr int kEmptyMinHeight = 380;

// The arrival-time dial: a square of this side; hours 0 to 11 on the outer ring, 12 to 23 inside.
inline constexpr double kDialSide = 250;
inline constexpr double kDialOuter = 104;
inline constexpr double kDialInner = 70;
inline constexpr double kDialRingSplit = 87;  // taps this far from the centre or more: outer ring
inline constexpr double kDialHighlight = 17;
inline constexpr double kDialHandGap = 12;  // round an inner label the hand of an outer hour passes
inline constexpr int kEtaBoxHeight = 84;
inline constexpr double kEtaBoxDigits = 44;
inline constexpr int kEtaPillHeight = 34;
inline constexpr int kReminderChipHeight = 42;
inline constexpr int kStampDisc = 22;
inline constexpr int kStampMaxWidth = 300;
inline constexpr int kPersonRowMin = 58;
inline constexpr int kTickDisc = 24;
inline constexpr int kSelectIcon = 17;

}  // namespace app::DayListLook
