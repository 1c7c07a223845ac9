#pragma once

namespace app::AppMetrics {
// Padding around a page's content.
inline constexpr int kPagePadding = 24;
// Space between a title and the text under it.
inline constexpr int kTitleGap = 12;
// The widest a page's text and cards grow when the page stands alone on a wide window.
inline constexpr int kReadableWidth = 680;
}  // namespace app::AppMetrics
