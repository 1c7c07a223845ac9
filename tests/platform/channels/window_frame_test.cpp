// The main window's content grows to 390 x 700 from its top-left corner, and only when it must.
#include "host/window_frame.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFrame, TooSmallContentGrowsDownAndRight) {
  struct Case {
    QRect content;
    QRect grown;
  };
  const Case cases[] = {
      {{100, 50, 300, 800}, {100, 50, 390, 800}},
      {{100, 50, 500, 600}, {100, 50, 500, 700}},
      {{100, 50, 1200, 900}, {100, 50, 1200, 900}},
      {{0, 0, 10, 10}, {0, 0, 390, 700}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::grownContent(c.content), c.grown);
}

}  // namespace
