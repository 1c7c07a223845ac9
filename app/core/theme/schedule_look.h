#pragma once
// The looks of the managers' week board: its cards, chips, pills and painters, and the palette of
// shift label colours. One table, so every view of the board paints the same roles.
#include <QColor>
#include <QString>

#include <optional>
#include <utility>

namespace app::ScheduleLook {

inline QColor terracotta() { return QColor(0xA9, 0x78, 0x3A); }
inline QColor ochre() { return QColor(0xB3, 0x7A, 0x18); }
inline QColor redBrown() { return QColor(0xA6, 0x3A, 0x28); }
inline QColor deepRed() { return QColor(0x8A, 0x31, 0x22); }
inline QColor brown() { return QColor(0x8F, 0x63, 0x29); }
inline QColor green() { return QColor(0x2F, 0x7D, 0x4F); }
inline QColor grey() { return QColor(0x70, 0x70, 0x6A); }
inline QColor ink() { return QColor(0x1A, 0x1A, 0x18); }
inline QColor muted() { return QColor(0x96, 0x93, 0x8A); }
inline QColor hairline() { return QColor(0xEB, 0xE6, 0xDC); }
inline QColor sand() { return QColor(0xF2, 0xE7, 0xD5); }
inline QColor well() { return QColor(0xF5, 0xF1, 0xEA); }
inline QColor dash() { return QColor(0xDC, 0xD4, 0xC5); }
inline QColor rose() { return QColor(0xF7, 0xE4, 0xE2); }
inline QColor blush() { return QColor(0xE7, 0xC9, 0xC0); }
inline QColor draftInk() { return QColor(0x7A, 0x54, 0x24); }
inline QColor chipNumber() { return QColor(0x6B, 0x4A, 0x1F); }
inline QColor swapFill() { return QColor(0xF7, 0xEE, 0xDC); }
inline QColor shadow() { return QColor(0x3A, 0x32, 0x22); }

// The label colours of planned shifts, in the order a picker lists them.
inline constexpr std::pair<const char*, unsigned> kPalette[] = {
    {"terracotta", 0xA9783A}, {"olive", 0x6B7F3A}, {"ochre", 0xB37A18},
    {"slate", 0x5B6B7A},      {"plum", 0x7A4B6B},  {"teal", 0x2F7D7D}};
inline std::optional<QColor> paletteColour(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  for (const auto& [key, rgb] : kPalette)
    if (*name == QLatin1String(key)) return QColor::fromRgb(rgb);
  return std::nullopt;
}

inline constexpr double kCardRadius = 18;
inline constexpr double kDashStroke = 1.3;
inline constexpr double kAwayDashStroke = 1.5;
inline constexpr double kDashOn = 5;
inline constexpr double kDashStep = 9;
inline constexpr double kEdgeWidth = 3;
inline constexpr double kHatchStroke = 6;
inline constexpr double kHatchStep = 16.97;
inline constexpr double kChipHeight = 66;
inline constexpr double kChipRadius = 14;
inline constexpr double kBarRadius = 12;
inline constexpr double kPillHeight = 40;
inline constexpr int kDesktopBarWidth = 280;
inline constexpr int kColumnGap = 10;
inline constexpr int kCardGap = 10;
inline constexpr int kDesktopCardGap = 8;

}  // namespace app::ScheduleLook
