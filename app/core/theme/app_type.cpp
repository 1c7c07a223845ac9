/*
 * Turns the type scale's numbers into Qt fonts and fits those fonts to the text they draw. style()
 * is the one builder of a text style: it fills in defaults, converts logical pixels to points and
 * sets spacing and weight, and the named roles come out of it. fontFor(), fieldFont() and
 * applyTextStyle() work on the finished font and drop its spacing where needed. Point sizes are
 * fixed when a style is made, from the primary screen at that moment.
 */
#include "app/core/theme/app_type.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <array>
#include <utility>

namespace app {

namespace {
// (size, spacing) points of the tracking curve.
constexpr std::array<std::pair<double, double>, 9> kTrackingPoints{{
    {13, 0.1}, {15, -0.1}, {16, 0.0}, {17, -0.2}, {21, -0.4}, {24, -0.5}, {28, -0.6}, {40, -1.0}, {56, -1.7},
}};

// Sizes are logical pixels; Qt sizes fonts in points at the screen's logical dots per inch.
double pointsPerPixel() {
  double dpi = 96.0;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* screen = app->primaryScreen()) dpi = screen->logicalDotsPerInchY();
  // At 96 dots per inch this is 0.75, so a 40 pixel title is set at 30 points. A screen reporting
  // zero counts as 96, which avoids dividing by zero.
  return 72.0 / (dpi > 0 ? dpi : 96.0);
}

void setFontWeight(TextStyle& s, int weight) {
  s.weight = weight;
  s.standardWeight = AppType::standardWeightFor(weight);
  // Qt 6.4 has no variable-axis API: the nearest named instance of the variable font stands in.
  s.font.setWeight(s.standardWeight);
}
}  // namespace

double AppType::trackingFor(double size) {
  // Sizes beyond either end take that end's value, so the loop below has a point on each side.
  if (size <= kTrackingPoints.front().first) return kTrackingPoints.front().second;
  if (size >= kTrackingPoints.back().first) return kTrackingPoints.back().second;
  for (size_t i = 1; i < kTrackingPoints.size(); ++i) {
    const auto [s1, t1] = kTrackingPoints[i];
    if (s1 >= size) {
      const auto [s0, t0] = kTrackingPoints[i - 1];
      // Straight line between the two points: size 30 lies between 28 and 40, giving -0.6 - 0.4 *
      // 2 / 12, about -0.67.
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
  s.color = color.value_or(AppTheme::colors().inkText);
  s.height = height.value_or(1.4);
  s.letterSpacing = letterSpacing.value_or(trackingFor(size));
  // Inter has no emoji: without the colour font next in line, the system's fallback picks a
  // monochrome one, or none.
  s.font.setFamilies(QStringList{QString::fromLatin1(kFamily)} + emojiFamilies());
  s.font.setPointSizeF(size * pointsPerPixel());
  s.font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
  s.font.setHintingPreference(QFont::PreferNoHinting);
  setFontWeight(s, weight);
  return s;
}

TextStyle TextStyle::withWeight(int w) const {
  TextStyle s = *this;
  setFontWeight(s, w);
  return s;
}

// Spacing is passed as 0.0 because leaving it out would give size 15 its curve value, -0.1.
TextStyle AppType::numeric() {
  TextStyle s = style(600, 15, {}, 1.2, 0.0);
  s.tabularFigures = true;
  return s;
}

TextStyle AppType::textRole(TextRole role) {
  switch (role) {
    case TextRole::displayLarge:
    case TextRole::displayMedium: return display();
    case TextRole::displaySmall:
    case TextRole::headlineLarge:
    case TextRole::headlineMedium: return headline();
    case TextRole::headlineSmall:
    case TextRole::titleLarge: return titleLarge();
    case TextRole::titleMedium: return titleMedium();
    case TextRole::titleSmall: return titleSmall();
    case TextRole::bodyLarge: return bodyLarge();
    case TextRole::bodyMedium: return bodyMedium();
    case TextRole::bodySmall: return bodySmall();
    case TextRole::labelLarge: return button();
    case TextRole::labelMedium:
    case TextRole::labelSmall: return label();
  }
  // Each role returns above, so only a value outside the enum gets here. Without a default case
  // the compiler can warn about a new role left unhandled.
  return bodyMedium();
}

const QStringList& emojiFamilies() {
  static const QStringList families{QStringLiteral("Apple Color Emoji"), QStringLiteral("Noto Color Emoji")};
  return families;
}

QFont emojiFont(double size) {
  QFont f;
  f.setFamilies(emojiFamilies());
  f.setPointSizeF(size * pointsPerPixel());
  return f;
}

QFont fontFor(const QFont& font, const QString& text) {
  if (font.letterSpacing() == 0) return font;
  // One Arabic letter anywhere drops the spacing of the whole text. Digits have other direction
  // classes, so a text of digits alone keeps it.
  for (const QChar c : text)
    if (c.direction() == QChar::DirAL) {
      QFont joined = font;
      joined.setLetterSpacing(QFont::AbsoluteSpacing, 0);
      return joined;
    }
  return font;
}

QFont fontFor(const TextStyle& style, const QString& text) { return fontFor(style.font, text); }

QFont fieldFont(const TextStyle& style) {
  QFont font = style.font;
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  return font;
}

void applyTextStyle(QLabel* label, const TextStyle& style) {
  // An empty label gives fontFor nothing to scan, so the layout direction decides instead.
  const bool later = label->text().isEmpty() && QGuiApplication::layoutDirection() == Qt::RightToLeft;
  label->setFont(later ? fieldFont(style) : fontFor(style, label->text()));
  // Starts from the label's own palette so that its other roles survive.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, style.color);
  p.setColor(QPalette::Text, style.color);
  label->setPalette(p);
}

}  // namespace app
