#pragma once

#include "app/core/theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <optional>

class QLabel;

namespace app {

// Colour roles under their older names; they follow the mode in force.
namespace AppColors {
inline QColor primary() { return AppTheme::colors().deepBrass; }
inline QColor page() { return AppTheme::colors().page; }
inline QColor hairline() { return AppTheme::colors().hairline; }
inline QColor accent() { return AppTheme::colors().accent; }
inline QColor ink() { return AppTheme::colors().inkText; }
inline QColor smallBody() { return AppTheme::colors().muted; }
inline QColor mutedLabel() { return AppTheme::colors().faint; }
}  // namespace AppColors

// A text style of the type scale. `font` carries the family, the size, the nearest standard weight
// and the letter spacing; `weight` keeps the exact number for the font's "wght" axis.
struct TextStyle {
  QFont font;
  QColor color;
  double size = 0;
  int weight = 400;
  QFont::Weight standardWeight = QFont::Normal;
  double height = 1.4;
  double letterSpacing = 0;
  bool tabularFigures = false;

  // Distance between two baselines, in logical pixels.
  [[nodiscard]] double lineHeight() const { return size * height; }
  [[nodiscard]] TextStyle withColor(QColor c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
  }
  // The same style at another numeric weight, by the same weight rule as AppType::style.
  [[nodiscard]] TextStyle withWeight(int weight) const;
};

// The app's text roles, filled from the type scale.
enum class TextRole {
  displayLarge, displayMedium, displaySmall, headlineLarge, headlineMedium, headlineSmall,
  titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall,
};

class AppType {
 public:
  static constexpr const char* kFamily = "Inter";
  // The smallest size of the scale (the eyebrow's): text that must fit is never drawn smaller.
  static constexpr double kSmallestSize = 11;

  // Inter at `size` logical pixels with `weight` on its weight axis; colour ink text, line height 1.4
  // and the tracking of the size unless given.
  [[nodiscard]] static TextStyle style(int weight, double size, std::optional<QColor> color = {},
                                       std::optional<double> height = {},
                                       std::optional<double> letterSpacing = {});
  // Letter spacing that tightens as text grows, between fixed points.
  [[nodiscard]] static double trackingFor(double size);
  // The nearest standard weight: up to 350 light, 450 regular, 550 medium, 650 semibold, 750 bold.
  [[nodiscard]] static QFont::Weight standardWeightFor(int weight);

  [[nodiscard]] static TextStyle display() { return style(600, 40, {}, 1.1, -1.0); }
  [[nodiscard]] static TextStyle headline() { return style(600, 28, {}, 1.1, -0.6); }
  // The large title of the sign-in and first-run pages, one for all of them.
  [[nodiscard]] static TextStyle pageTitle() { return style(800, 30, {}, 1.12, -0.6); }
  [[nodiscard]] static TextStyle titleLarge() { return style(600, 21, {}, 1.25, -0.4); }
  [[nodiscard]] static TextStyle titleMedium() { return style(600, 17, {}, 1.3, -0.2); }
  [[nodiscard]] static TextStyle titleSmall() { return style(600, 15, {}, 1.35, -0.1); }
  [[nodiscard]] static TextStyle bodyLarge() { return style(400, 16, {}, 1.45); }
  [[nodiscard]] static TextStyle bodyMedium() { return style(400, 15, {}, 1.4, 0.0); }
  [[nodiscard]] static TextStyle bodySmall() { return style(400, 13, AppTheme::colors().muted, 1.4, 0.1); }
  [[nodiscard]] static TextStyle label() { return style(600, 12, {}, 1.2, 0.3); }
  [[nodiscard]] static TextStyle button() { return style(600, 16, {}, 1.2, -0.1); }
  [[nodiscard]] static TextStyle eyebrow() { return style(700, 11, AppTheme::colors().accent, 1.4, 1.54); }
  [[nodiscard]] static TextStyle sectionLabel() { return style(500, 12, AppTheme::colors().faint, 1.2, 1.7); }
  [[nodiscard]] static TextStyle numeric();

  [[nodiscard]] static TextStyle textRole(TextRole role);
};

// The colour emoji fonts of the platforms, in order: every text the app draws falls back to them.
[[nodiscard]] const QStringList& emojiFamilies();
// Emoji at `size`: the colour emoji fonts of the platforms, in order.
[[nodiscard]] QFont emojiFont(double size);

// The font to draw `text` in: the style's, without its tracking when the text holds Arabic
// letters, which join, so spacing would tear the words apart. A view that paints a text itself
// sets this font, never the style's own.
[[nodiscard]] QFont fontFor(const TextStyle& style, const QString& text);
[[nodiscard]] QFont fontFor(const QFont& font, const QString& text);
// The font a field types in: the style's without tracking, as what a member types may be Arabic.
[[nodiscard]] QFont fieldFont(const TextStyle& style);

// Font and colour of `style` on a label, in fontFor its text: give the label its text first. A
// label filled later takes no tracking in a right-to-left app, whose texts are Arabic.
void applyTextStyle(QLabel* label, const TextStyle& style);

}  // namespace app
