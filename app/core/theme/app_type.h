#pragma once

#include <QColor>
#include <QFont>

#include <optional>

class QLabel;

namespace app {

// The theme's colours (there is no dark variant).
namespace AppColors {
inline QColor primary() { return {143, 99, 41}; }
inline QColor page() { return {250, 248, 243}; }
inline QColor hairline() { return {235, 230, 220}; }
inline QColor accent() { return {169, 120, 58}; }
inline QColor ink() { return {26, 26, 24}; }
inline QColor smallBody() { return {112, 112, 106}; }
inline QColor mutedLabel() { return {150, 147, 138}; }
}  // namespace AppColors

// A text style of the type scale. `font` carries the family, the size, the exact
// numeric weight and the letter spacing; `standardWeight` is the nearest named weight,
// for fonts without a weight axis.
struct TextStyle {
  QFont font;
  QColor color;
  double size = 0;
  int weight = 400;
  QFont::Weight standardWeight = QFont::Normal;
  double height = 1.4;
  double letterSpacing = 0;
};

class AppType {
 public:
  static constexpr const char* kFamily = "Inter";

  [[nodiscard]] static TextStyle style(int weight, double size, std::optional<QColor> color = {},
                                       std::optional<double> height = {},
                                       std::optional<double> letterSpacing = {});
  // Letter spacing that tightens as text grows, between fixed points.
  [[nodiscard]] static double trackingFor(double size);
  [[nodiscard]] static QFont::Weight standardWeightFor(int weight);

  [[nodiscard]] static TextStyle headline() { return style(600, 28, {}, 1.1, -0.6); }
  [[nodiscard]] static TextStyle bodyMedium() { return style(400, 15, {}, 1.4, 0.0); }
};

// Font and colour of `style` on a label.
void applyTextStyle(QLabel* label, const TextStyle& style);

}  // namespace app
