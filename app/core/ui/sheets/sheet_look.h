#pragma once
// The sizes and tints that sheets, cards and their pieces share, in one place. Colours come from
// the theme's roles.

#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"

#include <QColor>

namespace app {

namespace SheetLook {

// Phone sheet: content inset inside the card, the grab handle and the gap under it.
inline constexpr double kSheetSidePad = 16;
inline constexpr double kSheetTopPad = 10;
inline constexpr double kSheetBottomPad = 22;
inline constexpr double kHandleWidth = 38;
inline constexpr double kHandleHeight = 5;
inline constexpr double kHandleGap = 16;
// Desktop card: content inset.
inline constexpr double kCardSidePad = 16;
inline constexpr double kCardTopPad = 18;
inline constexpr double kCardBottomPad = 22;

// The glyph well that heads a sheet: its side, corner radius and glyph size.
inline constexpr int kGlyphWellSide = 52;
inline constexpr double kGlyphWellRadius = 16;
inline constexpr double kGlyphWellGlyph = 24;

// White at `alpha` on glass.
[[nodiscard]] inline QColor white(double alpha) {
  return QColor::fromRgbF(1, 1, 1, float(alpha));
}
// A white fill of a control at `alpha` (buttons, panels, fields).
[[nodiscard]] inline QColor fill(double alpha) {
  return QColor::fromRgbF(1, 1, 1, float(alpha));
}
// The grab handle: shade brown at 22 %.
[[nodiscard]] inline QColor handle() {
  return QColor(58, 50, 34, 0x38);
}
// Shade brown at `alpha` (rules, shadows).
[[nodiscard]] inline QColor shade(double alpha) {
  return AppTheme::alpha(AppTheme::colors().shadeBrown, alpha);
}

// The glyph well's fill and glyph colour: danger at 10 % and danger red for a destructive sheet.
[[nodiscard]] inline QColor glyphWellFill(bool danger) {
  const auto& c = AppTheme::colors();
  return danger ? AppTheme::alpha(c.danger, 0.10) : c.lightCream;
}
[[nodiscard]] inline QColor glyphWellInk(bool danger) {
  const auto& c = AppTheme::colors();
  return danger ? c.danger : c.deepBrass;
}

// One line, cut with an ellipsis, placed by `align`.
[[nodiscard]] inline TextLayoutOptions oneLine(Qt::Alignment align = Qt::AlignLeading | Qt::AlignTop) {
  TextLayoutOptions o;
  o.wrap = false;
  o.maxLines = 1;
  o.align = align;
  return o;
}

// A text view in `style`, found by `key` when one is given.
[[nodiscard]] inline StyledText* keyedText(const QString& text, StyledText::StyleFn style, const QString& key = {}) {
  auto* s = new StyledText(text, std::move(style));
  if (!key.isEmpty()) s->setObjectName(key);
  return s;
}

}  // namespace SheetLook

}  // namespace app
