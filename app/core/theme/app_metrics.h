#pragma once

namespace app::AppMetrics {
// Padding around a page's content.
inline constexpr int kPagePadding = 24;
// Space between a title and the text under it.
inline constexpr int kTitleGap = 12;
}  // namespace app::AppMetrics
