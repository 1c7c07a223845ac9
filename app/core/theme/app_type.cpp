#include "app/core/theme/app_type.h"

#include <QLabel>
#include <QPalette>

#include <array>
#include <utility>

namespace app {

namespace {
// (size, spacing) points of the tracking curve.
constexpr std::array<std::pair<double, double>, 9> kTrackingPoints{{
    {13, 0.1}, {15, -0.1}, {16, 0.0}, {17, -0.2}, {21, -0.4}, {24, -0.5}, {28, -0.6}, {40, -1.0}, {56, -1.7},
}};
// Sizes are logical pixels; Qt's desktop fonts are sized in points at 96 per inch.
constexpr double kTypePointsPerPixel = 72.0 / 96.0;
}  // namespace

double AppType::trackingFor(double size) {
  if (size <= kTrackingPoints.front().first) return kTrackingPoints.front().second;
  if (size >= kTrackingPoints.back().first) return kTrackingPoints.back().second;
  for (size_t i = 1; i < kTrackingPoints.size(); ++i) {
    const auto [s1, t1] = kTrackingPoints[i];
    if (s1 >= size) {
      const auto [s0, t0] = kTrackingPoints[i - 1];
      return t0 + (t1 - t0) * (size - s0) / (s1 - s0);
    }
  }
  return kTrackingPoints.back().second;
}

QFont::Weight AppType::standardWeightFor(int weight) {
  if (weight <= 350) return QFont::Light;
  if (weight <= 450) return QFont::Normal;
  if (weight <= 550) return QFont::Medium;
  if (weight <= 650) return QFont::DemiBold;
  if (weight <= 750) return QFont::Bold;
  return QFont::ExtraBold;
}

TextStyle AppType::style(int weight, double size, std::optional<QColor> color, std::optional<double> height,
                         std::optional<double> letterSpacing) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.standardWeight = standardWeightFor(weight);
  s.color = color.value_or(AppColors::ink());
  s.height = height.value_or(1.4);
  s.letterSpacing = letterSpacing.value_or(trackingFor(size));
  s.font = QFont(QString::fromLatin1(kFamily));
  s.font.setPointSizeF(size * kTypePointsPerPixel);
  // Qt keeps the exact number and matches it against the variable font's weight axis.
  s.font.setWeight(static_cast<QFont::Weight>(weight));
  s.font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
  return s;
}

void applyTextStyle(QLabel* label, const TextStyle& style) {
  label->setFont(style.font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, style.color);
  p.setColor(QPalette::Text, style.color);
  label->setPalette(p);
}

}  // namespace app
