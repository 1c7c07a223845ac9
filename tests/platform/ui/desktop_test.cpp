/*
 * Checks where the desktop and rail layouts begin and end by sizing real windows around each edge,
 * then checks that content inside a marked card counts as desktop even in a window 600 wide.
 */
#include "platform/ui/desktop.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct WidthCase {
    int width;
    bool desktop;
    bool rail;
};

TEST(Desktop, DecidesFromTheWindowWidth) {
    // Both sides of each edge: desktop starts at 1024, and the rail covers 1024 to 1279.
    const WidthCase cases[] = {
        {390, false, false}, {1023, false, false}, {1024, true, true},
        {1279, true, true},  {1280, true, false},  {1600, true, false},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.width, 700);
        auto* inner = new QWidget(&window);
        inner->resize(100, 100);  // the window's width counts, not the widget's own
        EXPECT_EQ(pobi::Desktop::of(inner), c.desktop) << c.width;
        EXPECT_EQ(pobi::Desktop::railOf(inner), c.rail) << c.width;
    }
    // Fractions are not rounded: 1023.5 stays below 1024.
    EXPECT_FALSE(pobi::Desktop::isDesktopWidth(1023.5));
    EXPECT_TRUE(pobi::Desktop::isRailWidth(1279.9));
}

TEST(Desktop, InsideACardIsDesktopOnANarrowWindow) {
    QWidget window;
    window.resize(600, 700);
    auto* card = new QWidget(&window);
    auto* content = new QWidget(card);
    auto* beside = new QWidget(&window);
    pobi::Desktop::markCard(card);
    EXPECT_TRUE(pobi::Desktop::of(content));
    EXPECT_TRUE(pobi::Desktop::railOf(content));
    EXPECT_FALSE(pobi::Desktop::of(beside));
}

} // namespace
