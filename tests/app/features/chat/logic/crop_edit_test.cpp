#include "app/features/chat/logic/crop_edit.h"

#include <gtest/gtest.h>

namespace crop_edit_test {

using app::CropEdit;
using app::CropGrip;
using app::CropRect;

TEST(ChatCrop, TurningKeepsThePhotoPart) {
  CropEdit edit{0, CropRect{0.1, 0.2, 0.6, 0.9}};
  CropEdit e = edit;
  for (int i = 0; i < 4; ++i) e = e.turned();
  EXPECT_EQ(e.quarterTurns, 0);
  EXPECT_NEAR(e.rect.left, 0.1, 1e-12);
  EXPECT_NEAR(e.rect.bottom, 0.9, 1e-12);
  // The left half of the photo is the top half once turned clockwise.
  EXPECT_EQ(app::turnRect(CropRect{0, 0, 0.5, 1}), (CropRect{0, 0, 1, 0.5}));
  EXPECT_TRUE(CropEdit{}.turned().changed());
  EXPECT_FALSE(CropEdit{}.changed());
  EXPECT_EQ(app::turnedSize(4000, 3000, 1), QSize(3000, 4000));
  EXPECT_EQ(app::turnedSize(4000, 3000, 2), QSize(4000, 3000));
}

TEST(ChatCrop, GripUnderThePointer) {
  const CropRect frame{100, 100, 300, 400};  // screen points
  struct Case {
    QPointF p;
    std::optional<CropGrip> want;
  };
  const Case cases[] = {
      {{90, 90}, CropGrip::topLeft},       // 10 points outside the corner both ways
      {{310, 410}, CropGrip::bottomRight},
      {{90, 250}, CropGrip::left},         // 10 points left of the left edge at mid-height
      {{200, 395}, CropGrip::bottom},
      {{200, 250}, CropGrip::move},
      {{70, 70}, std::nullopt},            // 30 points outside
      {{90, 60}, std::nullopt},            // near the left edge but above the frame
  };
  for (const Case& c : cases) EXPECT_EQ(app::gripAt(c.p, frame), c.want) << c.p.x() << "," << c.p.y();
  // On a small frame a corner wins over an edge, and an edge over the inside.
  const CropRect small{100, 100, 130, 130};
  EXPECT_EQ(app::gripAt({115, 115}, small), CropGrip::topLeft);
  const CropRect narrow{100, 100, 130, 400};
  EXPECT_EQ(app::gripAt({115, 250}, narrow), CropGrip::left);
}

TEST(ChatCrop, DraggingStaysInsideAndAboveTheMinimum) {
  const QPointF minimum(0.1, 0.1);
  const CropEdit start{1, CropRect{0.2, 0.2, 0.8, 0.8}};
  struct Case {
    const char* name;
    CropGrip grip;
    QPointF delta;
    CropRect want;
  };
  const Case cases[] = {
      {"left past the right edge", CropGrip::left, {5, 0}, {0.7, 0.2, 0.8, 0.8}},
      {"left past the border", CropGrip::left, {-5, 0}, {0, 0.2, 0.8, 0.8}},
      {"corner applies both sides", CropGrip::bottomRight, {0.1, 5}, {0.2, 0.2, 0.9, 1}},
      {"top past the bottom", CropGrip::top, {0, 1}, {0.2, 0.7, 0.8, 0.8}},
      {"move pinned to the border", CropGrip::move, {-9, 9}, {0, 0.4, 0.6, 1}},
  };
  for (const Case& c : cases) {
    const CropEdit got = start.dragged(c.grip, c.delta, minimum);
    EXPECT_EQ(got.quarterTurns, 1) << c.name;
    EXPECT_NEAR(got.rect.left, c.want.left, 1e-12) << c.name;
    EXPECT_NEAR(got.rect.top, c.want.top, 1e-12) << c.name;
    EXPECT_NEAR(got.rect.right, c.want.right, 1e-12) << c.name;
    EXPECT_NEAR(got.rect.bottom, c.want.bottom, 1e-12) << c.name;
  }
  // A frame already under the minimum may grow but not shrink further.
  const CropEdit tiny{0, CropRect{0.5, 0.5, 0.52, 0.6}};
  EXPECT_EQ(tiny.dragged(CropGrip::left, {0.01, 0}, minimum).rect.left, 0.5);
  EXPECT_EQ(tiny.dragged(CropGrip::left, {-0.1, 0}, minimum).rect.left, 0.4);
  // Dragged back exactly to the full frame without a turn is no change.
  const CropEdit out = CropEdit{}.dragged(CropGrip::right, {-0.5, 0}, minimum);
  EXPECT_TRUE(out.changed());
  EXPECT_FALSE(out.dragged(CropGrip::right, {0.5, 0}, minimum).changed());
}

TEST(ChatCrop, PixelsOfTheTurnedImage) {
  EXPECT_EQ(app::cropPixels(4000, 3000, CropEdit{1, CropRect{}}), (app::CropPixels{0, 0, 3000, 4000}));
  EXPECT_EQ(app::cropPixels(100, 100, CropEdit{0, CropRect{0.5, 0.5, 0.501, 1}}), (app::CropPixels{50, 50, 1, 50}));
  EXPECT_EQ(app::cropPixels(10, 10, CropEdit{0, CropRect{1, 1, 1, 1}}), (app::CropPixels{9, 9, 1, 1}));
  EXPECT_EQ(app::cropPixels(10, 10, CropEdit{0, CropRect{0.25, 0.35, 0.75, 0.65}}), (app::CropPixels{3, 4, 5, 3}));
}

}  // namespace crop_edit_test
