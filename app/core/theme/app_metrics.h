#pragma once

namespace app::AppMetrics {
// Padding around a page's content.
inline constexpr int kPagePadding = 24;
// The sides of a page's scrolled list of cards.
inline constexpr int kContentSide = 16;
// Space between a title and the text under it.
inline constexpr int kTitleGap = 12;
// The widest a page's text and cards grow when the page stands alone on a wide window.
inline constexpr int kReadableWidth = 680;
// The corners of a tinted banner card inside a page (the day confirmation's ask).
inline constexpr double kBannerRadius = 16;

// The overlay scrollbar: the strip along the edge that takes the pointer (over the content, never
// beside it), the thumb's width at rest and under the pointer, its gap from the edge, its shortest
// length, and its opacity of shade brown at rest and while hovered or dragged.
inline constexpr int kScrollStrip = 10;
inline constexpr double kScrollThumb = 4;
inline constexpr double kScrollThumbHover = 6;
inline constexpr double kScrollThumbInset = 2;
inline constexpr int kScrollThumbMin = 32;
inline constexpr double kScrollThumbOpacity = 0.32;
inline constexpr double kScrollThumbHoverOpacity = 0.5;

// A small boxed number field (a quantity typed in a row): its corners and its edge, hairline at
// rest and accent while typed in.
inline constexpr double kNumberBoxRadius = 12;
inline constexpr double kNumberBoxEdge = 1.5;

// The keyboard focus ring: accent at this opacity, this wide, drawn inside the view's box.
inline constexpr double kFocusRingWidth = 2;
inline constexpr double kFocusRingOpacity = 0.7;

// The dotted grip a row of a reorderable list is dragged by.
inline constexpr double kReorderHandleWidth = 26;
inline constexpr double kReorderHandleHeight = 40;
}  // namespace app::AppMetrics
