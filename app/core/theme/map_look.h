#pragma once
// The looks of the map view: its plain ground where no tile is had, the zoom buttons and the round
// person markers. One table, so every map paints the same roles.
#include <QColor>

namespace app::MapLook {

// Where no tile is had yet (or ever): a pale land tone with a faint grid, so lines still read.
inline QColor ground() { return QColor(238, 234, 224); }
inline QColor groundGrid() { return QColor(226, 220, 207); }
inline QColor buttonFill() { return QColor(255, 255, 255, 235); }
inline QColor buttonEdge() { return QColor(0, 0, 0, 26); }
inline QColor markerShadow() { return QColor(0, 0, 0, 60); }
inline QColor markerBorder() { return QColor(255, 255, 255); }
inline QColor markerDimmed() { return QColor(214, 210, 201); }
inline QColor markerDimmedInk() { return QColor(140, 136, 128); }

inline constexpr double kTileSize = 256;
inline constexpr double kZoomButton = 40;
inline constexpr double kZoomButtonGap = 8;
inline constexpr double kZoomButtonMargin = 12;
inline constexpr double kZoomGlyph = 18;
inline constexpr double kMarkerSize = 34;
inline constexpr double kMarkerSelectedSize = 42;
inline constexpr double kMarkerBorder = 2.5;
inline constexpr double kMarkerRing = 2;
inline constexpr double kLiveDot = 10;
// How far a pin's or tag's box reaches past its point, and the gap the credit keeps above it: the
// camera frames the people this far clear of the map's covered foot.
inline constexpr double kMarkerReach = 30;
inline constexpr double kCreditGap = 4;
// Pixels one arrow key moves the map.
inline constexpr double kKeyPanStep = 80;
// A map's sheet on a desktop stands at the start edge as wide as on a phone.
inline constexpr int kDesktopSheetWidth = 390;

}  // namespace app::MapLook
