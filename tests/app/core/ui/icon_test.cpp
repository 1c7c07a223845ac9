/*
 * Tests the icon set at three levels: the SVG text made for a glyph, the pixels painted from it,
 * and the cache of recordings in between. Most checks paint into a transparent image and read its
 * alpha, so they need no window and no stored reference picture. The cache and its compile counter
 * are shared by the whole process, so the tests compare counts before and after a step and do not
 * expect fixed totals.
 */
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <vector>

#include <gtest/gtest.h>

namespace app {
namespace {

// Counts the pixels with alpha over 40 and so passes over the faintest antialiased edges.
int inkedPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 40;
  return n;
}

QImage drawn(LumoGlyph g, double dpr, QColor colour = Qt::black) {
  QImage img(int(24 * dpr), int(24 * dpr), QImage::Format_ARGB32_Premultiplied);
  // With the ratio set before painting, the painter still works in 24 points: at ratio 2 the same
  // call fills 48 by 48 pixels.
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  LumoIcon::paint(p, QRectF(0, 0, 24, 24), g, colour, 24);
  return img;
}

TEST(IconSetTest, SvgTextFollowsTheGlyphFlags) {
  const QString tick = LumoIcon::svgOf(LumoGlyph::tick);
  EXPECT_EQ(tick, QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                                 "stroke=\"currentColor\" stroke-width=\"2.2\" stroke-linecap=\"round\" "
                                 "stroke-linejoin=\"round\"><path d=\"M5 12.5l4 4 10-10\"/></svg>"));
  // The width is written with one decimal, so 3 becomes "3.0". Putting 2.2 back must give the
  // default text, which shows that nothing but the width changed.
  QString thicker = LumoIcon::svgOf(LumoGlyph::tick, 3);
  EXPECT_EQ(thicker.replace(QStringLiteral("stroke-width=\"3.0\""), QStringLiteral("stroke-width=\"2.2\"")), tick);
  EXPECT_TRUE(LumoIcon::svgOf(LumoGlyph::tick, 2).contains(QStringLiteral("stroke-width=\"2.0\"")));

  const QString filled = LumoIcon::svgOf(LumoGlyph::dragDots);
  EXPECT_TRUE(filled.contains(QStringLiteral("fill=\"currentColor\"")));
  // A glyph that is only filled carries no stroke attribute at all, so even the word must be
  // missing.
  EXPECT_FALSE(filled.contains(QStringLiteral("stroke")));
  const QString both = LumoIcon::svgOf(LumoGlyph::starSolid);
  EXPECT_TRUE(both.contains(QStringLiteral("fill=\"currentColor\"")));
  EXPECT_TRUE(both.contains(QStringLiteral("stroke=\"currentColor\"")));
  EXPECT_FALSE(LumoIcon::svgOf(LumoGlyph::more).contains(QStringLiteral("linejoin")));
  EXPECT_EQ(toString(LumoGlyph::checkCircle), QStringLiteral("LumoGlyph.checkCircle"));
}

TEST(IconSetTest, EveryGlyphDrawsCrisplyAtPixelRatioOneAndTwo) {
  // The loop casts each index from 0 to a glyph, so the count has to cover the whole enum; adding
  // or removing a glyph means changing this number.
  ASSERT_EQ(lumoGlyphCount(), 245);
  for (int g = 0; g < lumoGlyphCount(); ++g) {
    const int one = inkedPixels(drawn(LumoGlyph(g), 1));
    const int two = inkedPixels(drawn(LumoGlyph(g), 2));
    EXPECT_GT(one, 6) << toString(LumoGlyph(g)).toStdString();
    // Twice the pixels each way: about four times the ink, not a blurred upscale of the small one.
    EXPECT_GT(two, one * 2) << toString(LumoGlyph(g)).toStdString();
  }
}

// The subtask tick is read at 16 points in check boxes and chips: its tick stands tall and solid there.
TEST(IconSetTest, TheSubtaskTickReadsAtSixteenPoints) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  LumoIcon::paint(p, QRectF(0, 0, 16, 16), LumoGlyph::subtaskTick, Qt::black, 16);
  p.end();
  // The range starts out empty, so the first inked pixel sets both ends. With no ink the height
  // comes to -1 - 16 + 1 = -16 and the check fails.
  int top = 16, bottom = -1, solid = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) {
      // Only columns 8 to 15 are read, so ink in the left half of the icon does not count towards
      // the tick.
      const int a = qAlpha(img.pixel(x, y));
      if (a > 40) top = std::min(top, y), bottom = std::max(bottom, y);
      solid += a > 200;
    }
  EXPECT_GE(bottom - top + 1, 7) << "the tick's height in pixels";
  EXPECT_GE(solid, 8) << "pixels of full ink in the tick";
  // In a 14-point check box it is one unbroken stroke, not a hook and a tick apart.
  for (const int size : {14, 16}) {
    QImage small(size, size, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    QPainter sp(&small);
    LumoIcon::paint(sp, QRectF(0, 0, size, size), LumoGlyph::subtaskTick, Qt::black, size);
    sp.end();
    // A flood fill counts the separate pieces of ink. Each cell of the flat array is one pixel, at
    // row times size plus column.
    std::vector<int> seen(size_t(size * size), 0);
    int pieces = 0;
    for (int start = 0; start < size * size; ++start) {
      // A pixel that is inked and not yet seen can only belong to a new piece, since the fill
      // below marks the whole of every piece it enters.
      if (seen[size_t(start)] || qAlpha(small.pixel(start % size, start / size)) <= 60) continue;
      ++pieces;
      std::vector<int> stack{start};
      seen[size_t(start)] = 1;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        // All eight neighbours are tried, so strokes that touch only at a corner still count as
        // joined.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = at % size + dx, y = at / size + dy;
            // The bounds are tested first, as the index into seen is valid only inside the
            // picture.
            if (x < 0 || y < 0 || x >= size || y >= size || seen[size_t(y * size + x)]) continue;
            if (qAlpha(small.pixel(x, y)) <= 60) continue;
            // Marked when it is pushed, not when it is popped, so no pixel goes on the stack
            // twice.
            seen[size_t(y * size + x)] = 1;
            stack.push_back(y * size + x);
          }
      }
    }
    EXPECT_EQ(pieces, 1) << "pieces of ink at " << size;
  }
}

TEST(IconSetTest, ColourReachesThePicture) {
  // An opaque pixel is stored unchanged in the premultiplied format, so somewhere inside the
  // stroke the exact colour must be found.
  const QImage img = drawn(LumoGlyph::tickBold, 1, QColor(169, 120, 58));
  bool found = false;
  for (int y = 0; y < 24 && !found; ++y)
    for (int x = 0; x < 24 && !found; ++x)
      found = qAlpha(img.pixel(x, y)) == 255 && QColor(img.pixel(x, y)) == QColor(169, 120, 58);
  EXPECT_TRUE(found);
}

TEST(IconSetTest, CompiledPicturesAreCachedAndTheCacheEmptiesWhenFull) {
  const QString svg = LumoIcon::svgOf(LumoGlyph::edit);
  // The two compiles below must add one to this, which needs a colour that no earlier step in the
  // process has compiled for this text.
  const int before = LumoGlyphLoader::compileCount();
  const QPicture a = LumoGlyphLoader(svg, 0xff112233u).compile();
  const QPicture b = LumoGlyphLoader(svg, 0xff112233u).compile();
  EXPECT_GT(a.size(), 0u);
  EXPECT_EQ(QByteArray(a.data(), a.size()), QByteArray(b.data(), b.size()));
  EXPECT_EQ(LumoGlyphLoader::compileCount(), before + 1);
  EXPECT_EQ(LumoGlyphLoader(svg, 1), LumoGlyphLoader(svg, 1));
  // The stroke width is part of the SVG text, so the same glyph at another width is another key.
  EXPECT_FALSE(LumoGlyphLoader(svg, 1) == LumoGlyphLoader(LumoIcon::svgOf(LumoGlyph::edit, 3), 1));

  // Fill the cache to its limit with distinct colours, then one more pair empties it first.
  quint32 colour = 0xff000000u;
  while (LumoGlyphLoader::cachedCount() < LumoGlyphLoader::kMaxEntries) (void)LumoGlyphLoader::compile(svg, ++colour);
  (void)LumoGlyphLoader::compile(svg, ++colour);
  // A full cache is dropped whole and not entry by entry: the pair that found it full is the only
  // one left.
  EXPECT_EQ(LumoGlyphLoader::cachedCount(), 1);
  const int compiles = LumoGlyphLoader::compileCount();
  (void)LumoGlyphLoader::compile(svg, 0xff112233u);
  EXPECT_EQ(LumoGlyphLoader::compileCount(), compiles + 1);  // asked again after the wipe: compiled again
}

// The cache keeps a recording of the drawing, not the document, and one for every colour: played
// back at any size, pixel ratio and colour, stroked, filled and mixed glyphs come out as the SVG
// itself draws them there in that colour, and a glyph shown in a further colour records nothing anew.
TEST(IconSetTest, TheCachedRecordingDrawsAsTheSvgDoes) {
  for (LumoGlyph g : {LumoGlyph::tick, LumoGlyph::dragDots, LumoGlyph::starSolid, LumoGlyph::calendar})
    for (double dpr : {1.0, 2.0})
      for (double size : {16.0, 24.0, 40.0})
        for (const QColor colour : {QColor(169, 120, 58), QColor(250, 246, 236), QColor(26, 26, 24)}) {
          // Read before each paint, so that a recording made by this paint alone shows up.
          const int compiles = LumoGlyphLoader::compileCount();
          const int px = int(size * dpr);
          QImage mine(px, px, QImage::Format_ARGB32_Premultiplied), direct(px, px, QImage::Format_ARGB32_Premultiplied);
          mine.setDevicePixelRatio(dpr);
          mine.fill(Qt::transparent);
          direct.fill(Qt::transparent);
          {
            QPainter p(&mine);
            LumoIcon::paint(p, QRectF(0, 0, size, size), g, colour, size);
          }
          // The first colour of the list may need a recording; the two that follow reuse it and
          // must leave the count as it was.
          if (colour != QColor(169, 120, 58))
            EXPECT_EQ(LumoGlyphLoader::compileCount(), compiles) << toString(g).toStdString() << " recorded again";
          {
            // The reference gets its colour by text replacement and is drawn straight in device
            // pixels, with no pixel ratio set on its image.
            QSvgRenderer svg(LumoIcon::svgOf(g).replace(QStringLiteral("currentColor"), colour.name()).toUtf8());
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, QRectF(0, 0, px, px));
          }
          int worst = 0;
          for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) {
              const QRgb a = mine.pixel(x, y), b = direct.pixel(x, y);
              // Takes the largest difference in any single channel of any pixel; up to 8 of 255 is
              // let pass below.
              worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
          EXPECT_LE(worst, 8) << toString(g).toStdString() << " at " << size << " x" << dpr << " in "
                              << colour.name().toStdString();
          // Two empty pictures would agree as well, so some ink is required.
          EXPECT_GT(inkedPixels(mine), 0);
        }
}

TEST(IconSetTest, MirroringInRightToLeft) {
  EXPECT_TRUE(LumoIcon::isMirrored(LumoGlyph::back));
  EXPECT_FALSE(LumoIcon::isMirrored(LumoGlyph::edit));
  // The chevron answers a change of direction by showing the opposite glyph, not by flipping the
  // one it has.
  DirectionalChevron chevron;
  EXPECT_EQ(chevron.shownGlyph(), LumoGlyph::chevronNext);
  chevron.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(chevron.shownGlyph(), LumoGlyph::chevronBack);

  QImage ltr(24, 24, QImage::Format_ARGB32_Premultiplied), rtl(24, 24, QImage::Format_ARGB32_Premultiplied);
  ltr.fill(Qt::transparent);
  rtl.fill(Qt::transparent);
  {
    // Both painters end with this block, before the images are compared. The flip has to be exact
    // to the pixel.
    QPainter p(&ltr);
    LumoIcon::paint(p, QRectF(0, 0, 24, 24), LumoGlyph::back, Qt::black, 24, {}, Qt::LeftToRight);
    QPainter q(&rtl);
    LumoIcon::paint(q, QRectF(0, 0, 24, 24), LumoGlyph::back, Qt::black, 24, {}, Qt::RightToLeft);
  }
  EXPECT_EQ(rtl, ltr.mirrored(true, false));
}

}  // namespace
}  // namespace app
