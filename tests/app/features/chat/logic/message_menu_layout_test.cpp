#include "app/features/chat/logic/message_menu_layout.h"

#include <gtest/gtest.h>

namespace message_menu_layout_test {

using K = app::MessageActionKind;

TEST(ChatMessageMenu, GroupsAndOrder) {
  struct Case {
    const char* name;
    QSet<K> allowed;
    app::MenuLayout want;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"upper in fixed order", {K::report, K::copy, K::reply}, {{K::reply, K::copy, K::report}, {}}},
      {"both deletes fold", {K::deleteForEveryone, K::select, K::deleteForMe}, {{}, {K::delete_, K::select}}},
      {"delete alone adds nothing", {K::delete_}, {}},
      {"only for everyone", {K::deleteForEveryone}, {{}, {K::deleteForEveryone}}},
      {"only for me", {K::select, K::deleteForMe, K::pin}, {{K::pin}, {K::deleteForMe, K::select}}},
      {"all", {K::select, K::hideSender, K::readBy, K::unpin, K::pin, K::copy, K::forward, K::reply, K::report,
               K::deleteForMe},
       {{K::reply, K::forward, K::copy, K::pin, K::unpin, K::readBy, K::hideSender, K::report},
        {K::deleteForMe, K::select}}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::menuLayout(c.allowed), c.want) << c.name;
}

// A phone window with insets, and the usual card: reply, copy (upper), delete for me, select (lower).
const app::MessageActionsRoom kPhone{390, 844, 47, 34, false};
const app::MessageActionsRoom kDesktop{1280, 800, 0, 0, true};
const app::MenuLayout kUsual{{K::reply, K::copy}, {K::deleteForMe, K::select}};

TEST(ChatMessageMenu, VerticalPlacement) {
  // Card: (2 + 2) x 48 + 12 + 1 (rule) = 205. Lowest line 844 - 34 - 16 = 794.
  const app::MessageActionsPlacement mid = app::placeMessageActions(kUsual, QRectF(200, 300, 170, 60), true, kPhone);
  EXPECT_TRUE(mid.footRule);
  EXPECT_DOUBLE_EQ(mid.cardHeight, 205);
  EXPECT_DOUBLE_EQ(mid.bubbleTop, 300);                 // stays where it was
  EXPECT_DOUBLE_EQ(mid.pillTop, 300 - 8 - 56);          // 8 above
  EXPECT_DOUBLE_EQ(mid.cardTop, 300 + 60 + 8);          // 8 below
  EXPECT_FALSE(mid.bubbleClipped);

  // Near the bottom it moves up just enough for the card to end at the lowest line.
  const app::MessageActionsPlacement low = app::placeMessageActions(kUsual, QRectF(200, 760, 170, 60), true, kPhone);
  EXPECT_DOUBLE_EQ(low.cardTop + low.cardHeight, 794);
  // Near the top it never rises above the pill's slot under the inset.
  const app::MessageActionsPlacement high = app::placeMessageActions(kUsual, QRectF(200, 10, 170, 60), true, kPhone);
  EXPECT_DOUBLE_EQ(high.bubbleTop, 47 + 80);
  EXPECT_DOUBLE_EQ(high.pillTop, 47 + 16);

  // Taller than the room (794 - 63 - 56 - 16 = 659 minus the card 205 = 454): shown from its top, clipped.
  const app::MessageActionsPlacement tall = app::placeMessageActions(kUsual, QRectF(20, 50, 300, 1500), false, kPhone);
  EXPECT_TRUE(tall.bubbleClipped);
  EXPECT_DOUBLE_EQ(tall.bubbleHeight, 454);
  EXPECT_DOUBLE_EQ(tall.bubbleTop, 47 + 80);
  EXPECT_FALSE(tall.cardScrolls);

  // A window so short that even the minimum leaves under 32 points: no bubble, pill and card still placed.
  const app::MessageActionsRoom squat{390, 300, 0, 0, false};
  const app::MessageActionsPlacement none = app::placeMessageActions(kUsual, QRectF(20, 50, 300, 400), false, squat);
  EXPECT_DOUBLE_EQ(none.bubbleHeight, 0);
  EXPECT_DOUBLE_EQ(none.cardTop, none.bubbleTop + 8);
  // The card gives up part of its upper rows, which then scroll: (196 - 109) / 48 of them.
  EXPECT_DOUBLE_EQ(none.upperRowsShown, 87.0 / 48);
  EXPECT_TRUE(none.upperRowsScroll);
  EXPECT_FALSE(none.cardScrolls);
}

TEST(ChatMessageMenu, RowsShownOnPhoneAndDesktop) {
  const app::MenuLayout six{{K::reply, K::forward, K::copy, K::pin, K::readBy, K::report}, {K::delete_, K::select}};
  const app::MenuLayout four{{K::reply, K::forward, K::copy, K::pin}, {K::deleteForMe}};
  const QRectF bubble(20, 300, 200, 50);
  const app::MessageActionsPlacement phoneSix = app::placeMessageActions(six, bubble, false, kPhone);
  EXPECT_DOUBLE_EQ(phoneSix.upperRowsShown, 4.5);
  EXPECT_TRUE(phoneSix.upperRowsScroll);
  EXPECT_DOUBLE_EQ(app::placeMessageActions(four, bubble, false, kPhone).upperRowsShown, 4);
  EXPECT_FALSE(app::placeMessageActions(four, bubble, false, kPhone).footRule);
  EXPECT_DOUBLE_EQ(app::placeMessageActions(six, bubble, false, kDesktop).upperRowsShown, 6);
}

TEST(ChatMessageMenu, HangsFromTheBubblesSideInBothDirections) {
  struct Case {
    const char* name;
    app::MessageActionsRoom room;
    QRectF bubble;
    bool onRight;
    double pillLeft;
    double cardLeft;
    double pillWidth;
  };
  const Case cases[] = {
      // Own message, left to right: right edges line up with the bubble's.
      {"right side", kPhone, QRectF(150, 300, 224, 60), true, 374 - 320, 374 - 250, 320},
      // Another member's, left to right: left edges line up.
      {"left side", kPhone, QRectF(16, 300, 200, 60), false, 16, 16, 320},
      // A narrow bubble near the left at the right side (right to left, mine): kept 16 inside.
      {"right side near the left edge", kPhone, QRectF(10, 300, 80, 60), true, 16, 16, 320},
      // A left-hung bubble near the right edge: pushed back inside.
      {"left side near the right edge", kPhone, QRectF(300, 300, 80, 60), false, 390 - 16 - 320, 390 - 16 - 250, 320},
      {"desktop right", kDesktop, QRectF(900, 300, 300, 60), true, 1200 - 320, 1200 - 250, 320},
      // Narrower than 352: the pill shrinks to the window less 32.
      {"narrow window", {300, 700, 0, 0, false}, QRectF(100, 300, 150, 60), true, 16, 16, 268},
  };
  for (const Case& c : cases) {
    const app::MessageActionsPlacement p = app::placeMessageActions(kUsual, c.bubble, c.onRight, c.room);
    EXPECT_DOUBLE_EQ(p.pillLeft, c.pillLeft) << c.name;
    EXPECT_DOUBLE_EQ(p.cardLeft, c.cardLeft) << c.name;
    EXPECT_DOUBLE_EQ(p.pillWidth, c.pillWidth) << c.name;
    EXPECT_GE(p.pillLeft, 16) << c.name;
    EXPECT_LE(p.cardLeft + p.cardWidth, c.room.width - 16) << c.name;
  }
}

}  // namespace message_menu_layout_test
