#pragma once
// The message menu: which actions stand in its two groups and in what order, and where the lifted
// bubble, the reaction pill and the action card go so that all three fit the window wherever the
// pressed bubble stands, at either side.
#include <QList>
#include <QRectF>
#include <QSet>

namespace app {

// `delete` is never allowed by itself: it is the one entry for both kinds of deletion.
enum class MessageActionKind {
  reply, forward, copy, pin, unpin, readBy, hideSender, report, delete_, deleteForMe, deleteForEveryone, select
};

struct MenuLayout {
  QList<MessageActionKind> upper;  // the everyday actions
  QList<MessageActionKind> lower;  // deletion, then selection
  bool operator==(const MenuLayout&) const = default;
};

[[nodiscard]] MenuLayout menuLayout(const QSet<MessageActionKind>& allowed);

// Lengths of the overlay, in points.
inline constexpr double kMenuRowHeight = 48;
inline constexpr double kMenuCardInset = 6;
inline constexpr double kReactionPillHeight = 56;
inline constexpr double kReactionPillWidth = 320;
inline constexpr double kMenuCardWidth = 250;
inline constexpr double kMenuEdgeGap = 16;
inline constexpr double kMenuItemGap = 8;
inline constexpr double kLiftedBubbleMinimum = 32;
inline constexpr double kLiftedBubbleShown = 120;

// The overlay's room: its size, the safe-area insets, and whether the window is desktop-size.
struct MessageActionsRoom {
  double width = 0;
  double height = 0;
  double topInset = 0;
  double bottomInset = 0;
  bool desktop = false;
};

struct MessageActionsPlacement {
  double bubbleTop = 0;     // where the lifted bubble ends up
  double bubbleHeight = 0;  // its visible height; 0 when it is not drawn
  bool bubbleClipped = false;
  double pillTop = 0;
  double pillLeft = 0;
  double pillWidth = 0;
  double cardTop = 0;
  double cardLeft = 0;
  double cardWidth = 0;
  double cardHeight = 0;       // its natural height at the rows shown
  double cardRoom = 0;         // the height the card may take
  double upperRowsShown = 0;   // may end in half a row, which tells that the rows scroll
  bool upperRowsScroll = false;
  bool cardScrolls = false;    // even the shortest card does not fit: the whole card scrolls
  bool footRule = false;       // a rule above "Select"
};

// `bubble` is the pressed bubble's rectangle in the overlay's coordinates; `onRight` whether it stands
// at the window's right edge (one's own message left to right, another member's right to left).
[[nodiscard]] MessageActionsPlacement placeMessageActions(const MenuLayout& layout, const QRectF& bubble,
                                                          bool onRight, const MessageActionsRoom& room);

}  // namespace app
