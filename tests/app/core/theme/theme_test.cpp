/*
 * Checks the type scale, the colour roles and palette, the fonts glyphs are really drawn with, and
 * the motion durations against literal values. A style takes its letter spacing from its size
 * unless a named style sets its own, and carries both an exact weight and the nearest standard
 * one. The application palette and the reduced-motion switch are shared by the whole process, so
 * the tests that change them put them back at the end.
 */
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace app {
namespace {

// Sizes between two points are interpolated linearly: 30 lies 2/12 of the way from 28 (-0.6) to 40
// (-1.0), which gives about -0.667. Outside the scale the end values hold, so 10 reads like 13 and
// 72 like 56.
TEST(TypeScaleTest, TrackingFollowsItsPointsAndInterpolatesBetweenThem) {
  const struct {
    double size, spacing;
  } cases[] = {
      {10, 0.1}, {13, 0.1}, {14, 0.0}, {15, -0.1}, {16, 0.0}, {17, -0.2}, {19, -0.3},
      {30, -0.6 - 0.4 * 2.0 / 12.0}, {40, -1.0}, {56, -1.7}, {72, -1.7},
  };
  // The tolerance absorbs floating-point error from the interpolation.
  for (const auto& c : cases) EXPECT_NEAR(AppType::trackingFor(c.size), c.spacing, 1e-9) << "size " << c.size;
}

// A weight halfway between two standard ones goes to the lighter: 350 is Light and 351 is Normal.
// ExtraBold is the heaviest result, so 900 lands there too.
TEST(TypeScaleTest, WeightKeepsTheAxisValueAndFallsBackToTheNearestStandardWeight) {
  const struct {
    int weight;
    QFont::Weight standard;
  } cases[] = {
      {300, QFont::Light}, {350, QFont::Light}, {351, QFont::Normal}, {450, QFont::Normal},
      {500, QFont::Medium}, {550, QFont::Medium}, {600, QFont::DemiBold}, {650, QFont::DemiBold},
      {700, QFont::Bold}, {750, QFont::Bold}, {800, QFont::ExtraBold}, {900, QFont::ExtraBold},
  };
  for (const auto& c : cases) {
    const TextStyle s = AppType::style(c.weight, 16.5);
    // The exact number is kept beside the rounded one; only the QFont weight is rounded.
    EXPECT_EQ(s.weight, c.weight);
    EXPECT_EQ(s.standardWeight, c.standard) << c.weight;
    EXPECT_EQ(s.font.weight(), c.standard) << c.weight;
  }
  // withWeight must refresh the font as well as the number: 550 stays 550 in the style while the
  // font becomes Medium.
  const TextStyle heavier = AppType::bodyMedium().withWeight(550);
  EXPECT_EQ(heavier.weight, 550);
  EXPECT_EQ(heavier.font.weight(), QFont::Medium);
}

// A style made from weight and size alone gets its spacing from the scale, a line height factor of
// 1.4 and the ink colour. At size 12 a line is 12 * 1.4 = 16.8 high.
TEST(TypeScaleTest, StyleDefaults) {
  const TextStyle s = AppType::style(600, 12);
  EXPECT_DOUBLE_EQ(s.letterSpacing, 0.1);
  EXPECT_DOUBLE_EQ(s.height, 1.4);
  EXPECT_EQ(s.color, QColor(26, 26, 24));
  EXPECT_EQ(s.font.family(), QStringLiteral("Inter"));
  EXPECT_NEAR(s.font.letterSpacing(), 0.1, 1.0 / 64);  // Qt keeps spacing in 1/64 steps
  EXPECT_DOUBLE_EQ(s.lineHeight(), 12 * 1.4);
}

// Named styles may depart from the scale: label is 12 with spacing 0.3 where the scale gives 0.1,
// and bodyMedium is 15 with 0.0 where it gives -0.1. A change to the scale therefore need not move
// them.
TEST(TypeScaleTest, NamedStyles) {
  const struct {
    const char* name;
    TextStyle style;
    int weight;
    double size, height, spacing;
    QColor color;
  } cases[] = {
      {"display", AppType::display(), 600, 40, 1.1, -1.0, {26, 26, 24}},
      {"headline", AppType::headline(), 600, 28, 1.1, -0.6, {26, 26, 24}},
      {"titleLarge", AppType::titleLarge(), 600, 21, 1.25, -0.4, {26, 26, 24}},
      {"titleMedium", AppType::titleMedium(), 600, 17, 1.3, -0.2, {26, 26, 24}},
      {"titleSmall", AppType::titleSmall(), 600, 15, 1.35, -0.1, {26, 26, 24}},
      {"bodyLarge", AppType::bodyLarge(), 400, 16, 1.45, 0.0, {26, 26, 24}},
      {"bodyMedium", AppType::bodyMedium(), 400, 15, 1.4, 0.0, {26, 26, 24}},
      {"bodySmall", AppType::bodySmall(), 400, 13, 1.4, 0.1, {112, 112, 106}},
      {"label", AppType::label(), 600, 12, 1.2, 0.3, {26, 26, 24}},
      {"button", AppType::button(), 600, 16, 1.2, -0.1, {26, 26, 24}},
      {"eyebrow", AppType::eyebrow(), 700, 11, 1.4, 1.54, {169, 120, 58}},
      {"sectionLabel", AppType::sectionLabel(), 500, 12, 1.2, 1.7, {150, 147, 138}},
      {"numeric", AppType::numeric(), 600, 15, 1.2, 0.0, {26, 26, 24}},
  };
  for (const auto& c : cases) {
    // Names the failing row, since the expectations below do not print it.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.style.weight, c.weight);
    EXPECT_DOUBLE_EQ(c.style.size, c.size);
    EXPECT_DOUBLE_EQ(c.style.height, c.height);
    EXPECT_DOUBLE_EQ(c.style.letterSpacing, c.spacing);
    EXPECT_EQ(c.style.color, c.color);
  }
  EXPECT_TRUE(AppType::numeric().tabularFigures);
  // These roles share their sizes with titleLarge, button and label in the table above.
  EXPECT_DOUBLE_EQ(AppType::textRole(TextRole::headlineSmall).size, 21);
  EXPECT_DOUBLE_EQ(AppType::textRole(TextRole::labelLarge).size, 16);
  EXPECT_DOUBLE_EQ(AppType::textRole(TextRole::labelSmall).size, 12);
}

TEST(ThemeTest, RolesPaletteAndReadability) {
  const AppColorRoles& c = AppTheme::colors();
  EXPECT_EQ(c.deepBrass, QColor(143, 99, 41));
  EXPECT_EQ(c.page, QColor(250, 248, 243));
  EXPECT_EQ(c.hairline, QColor(235, 230, 220));
  EXPECT_EQ(c.accent, QColor(169, 120, 58));
  EXPECT_EQ(c.muted, QColor(112, 112, 106));
  EXPECT_EQ(c.faint, QColor(150, 147, 138));

  const QPalette p = AppTheme::palette();
  EXPECT_EQ(p.color(QPalette::Window), c.page);
  EXPECT_EQ(p.color(QPalette::WindowText), c.inkText);
  EXPECT_EQ(p.color(QPalette::Base), QColor(Qt::white));

  // Contrast ratio as WCAG defines it: the lighter luminance over the darker, each plus 0.05. It
  // runs from 1 for equal colours to 21 for black on white, and the order of the arguments does
  // not matter.
  auto contrast = [](QColor a, QColor b) {
    auto lum = [](QColor c) {
      // Turns an sRGB channel in 0..1 into linear light; the weighted sum of the three is the
      // luminance.
      auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double l1 = lum(a), l2 = lum(b);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
  };
  // WCAG asks for 7:1 at its strictest level for body text and 3:1 for large text, so muted is
  // held to the lower bound.
  EXPECT_GT(contrast(c.inkText, c.page), 7.0);
  EXPECT_GT(contrast(c.inkText, c.surface), 7.0);
  EXPECT_GT(contrast(c.muted, c.page), 3.0);
  EXPECT_GT(contrast(c.onInk, c.ink), 7.0);
}

TEST(ThemeTest, StaysLightOnADarkDesktop) {
  // The palette belongs to the whole application, so it is saved here and restored at the end for
  // the tests that follow.
  const QPalette before = QApplication::palette();
  QPalette desktop;
  desktop.setColor(QPalette::Window, QColor(23, 22, 20));
  desktop.setColor(QPalette::Base, QColor(36, 34, 31));
  // The dark palette has to be in place before apply(), which must override it.
  QApplication::setPalette(desktop);
  AppTheme::apply();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::colors().page);
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), AppTheme::colors().surface);
  EXPECT_EQ(AppType::style(400, 15).color, AppTheme::colors().inkText);
  QApplication::setPalette(before);
}

// The fonts of the glyphs that `text` gets from `font`, one per run.
QStringList glyphFamilies(const QFont& font, const QString& text) {
  // QFont::family() tells only the family asked for. Laying the text out makes Qt choose real
  // fonts, fallbacks included, and the glyph runs then report them.
  QTextLayout layout(text, font);
  layout.beginLayout();
  // One line is enough for the short texts here; without a line there would be no glyph runs to
  // read.
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
  return families;
}

TEST(TypeScaleTest, EmojiComeFromTheColourEmojiFont) {
  // Stops the test when the font is absent, since the expectations below could not hold without
  // it.
  ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
      << "scripts/setup installs fonts-noto-color-emoji";
  // Left to the system's fallback, the faces take a monochrome font's outlines.
  for (const char* emoji : {"\U0001F602", "\U0001F62E", "\U0001F622", "\U0001F44B"}) {
    const QString text = QString::fromUtf8(emoji);
    EXPECT_EQ(glyphFamilies(AppType::bodyMedium().font, text), QStringList{"Noto Color Emoji"}) << emoji;
    EXPECT_EQ(glyphFamilies(AppType::style(600, 12.5).font, text), QStringList{"Noto Color Emoji"}) << emoji;
  }
  // The emoji font must not take over ordinary letters.
  EXPECT_EQ(glyphFamilies(AppType::bodyMedium().font, QStringLiteral("Keys")), QStringList{"Inter"});
  // A font that names Inter alone, once the theme is in place.
  AppTheme::apply();
  QFont bare(QString::fromLatin1(AppType::kFamily));
  EXPECT_EQ(glyphFamilies(bare, QString::fromUtf8("\U0001F602")), QStringList{"Noto Color Emoji"});
}

// With reduced motion, durations above 150 drop to 150, the tap keeps its 90, and scrolling takes
// 0, so it jumps.
TEST(MotionTest, DurationsNormalAndReduced) {
  PobiMotion::setReduced(false);
  // of() returns the durations for the switch as it stands, so it is called again after each
  // change.
  const PobiMotion n = PobiMotion::of();
  EXPECT_FALSE(n.reduced);
  EXPECT_EQ((std::array{n.tap, n.quick, n.resize, n.overlay, n.fade, n.scroll}),
            (std::array{90, 180, 260, 200, 150, 320}));
  PobiMotion::setReduced(true);
  const PobiMotion r = PobiMotion::of();
  EXPECT_TRUE(r.reduced);
  EXPECT_EQ((std::array{r.tap, r.quick, r.resize, r.overlay, r.fade, r.scroll}),
            (std::array{90, 150, 150, 150, 150, 0}));
  // The switch is static; left on, it would shorten the durations other tests see.
  PobiMotion::setReduced(false);
}

}  // namespace
}  // namespace app
