// Painted labels whose side the painter already chose keep it in a right-to-left layout: a painter
// takes the layout's direction and would otherwise turn Qt::AlignLeft and Qt::AlignRight round
// once more, onto the side the label must leave free.
#include "app/features/chat/ui/conversation/emoji_sheet.h"
#include "app/features/chat/ui/conversation/voice_bubble.h"
#include "app/features/tracking/ui/map_cards.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace app {
namespace {

// The span of dark ink in rows [top, bottom) of the picture: the first and the last column holding any.
std::pair<int, int> inkSpan(const QImage& image, int top, int bottom, int darkerThan = 160) {
  int first = image.width(), last = -1;
  for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 100 && qGray(image.pixel(x, y)) < darkerThan) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

struct RightToLeft {
  RightToLeft() { QApplication::setLayoutDirection(Qt::RightToLeft); }
  ~RightToLeft() { QApplication::setLayoutDirection(Qt::LeftToRight); }
};

// As the window paints it: a widget's own painter, which takes the layout's direction (rendering
// into an image would hand it a painter of no direction).
QImage grabbed(QWidget* w, QSize size) {
  w->setLayoutDirection(Qt::RightToLeft);
  w->resize(size);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.drawImage(0, 0, w->grab().toImage());
  return image;
}

TEST(RightToLeftLabels, StayOnTheSideTheirPainterChose) {
  RightToLeft rtl;
  struct Case {
    const char* what;
    std::function<QImage()> paint;
    int top, bottom;  // the band the label sits in
    int startFrom;    // the label's ink must begin right of this
  } cases[] = {
      // The note's length stands at the start of its line; the time row takes the end.
      {"a voice note's length on another's light bubble",
       [] {
         QImage image(216, 52, QImage::Format_ARGB32_Premultiplied);
         image.fill(Qt::white);
         QPainter p(&image);
         p.setLayoutDirection(Qt::RightToLeft);
         paintVoiceBubble(p, QRectF(0, 0, 216, 52), {.mine = false, .durationMs = 14'000}, true);
         return image;
       },
       37, 51, 216 - 46 - 60},
      {"a voice note's length on my dark bubble",
       [] {
         QImage image(216, 52, QImage::Format_ARGB32_Premultiplied);
         image.fill(QColor(20, 18, 15));
         QPainter p(&image);
         p.setLayoutDirection(Qt::RightToLeft);
         paintVoiceBubble(p, QRectF(0, 0, 216, 52), {.mine = true, .durationMs = 62'000}, true);
         p.end();
         image.invertPixels();  // light ink on the dark bubble reads as dark
         return image;
       },
       37, 51, 216 - 46 - 60},
      {"the emoji sheet's group label",
       [] {
         EmojiGrid grid(std::nullopt);
         grid.setSections({EmojiSection{.id = "smileys", .label = "Smileys", .emojis = {"😀"}}}, true);
         return grabbed(&grid, {360, grid.heightForWidth(360)});
       },
       14, 34, 360 / 2},
      {"a map card's switch label",
       [] {
         InkSwitch toggle(false, [](bool) {}, QStringLiteral("Show the route"));
         return grabbed(&toggle, {320, 30});
       },
       0, 30, 320 / 2},
  };
  for (const Case& c : cases) {
    const QImage image = c.paint();
    const auto [first, last] = inkSpan(image, c.top, c.bottom);
    ASSERT_GE(last, 0) << c.what << ": no label painted";
    EXPECT_GT(first, c.startFrom) << c.what << ": the label moved to the end side";
  }
}

}  // namespace
}  // namespace app
