#include "app/features/chat/logic/message_menu_layout.h"

#include <algorithm>

namespace app {

MenuLayout menuLayout(const QSet<MessageActionKind>& allowed) {
  using K = MessageActionKind;
  MenuLayout layout;
  for (const K kind : {K::reply, K::forward, K::copy, K::pin, K::unpin, K::readBy, K::hideSender, K::report}) {
    if (allowed.contains(kind)) layout.upper.append(kind);
  }
  const bool forMe = allowed.contains(K::deleteForMe);
  const bool forEveryone = allowed.contains(K::deleteForEveryone);
  if (forMe && forEveryone) {
    layout.lower.append(K::delete_);
  } else if (forEveryone) {
    layout.lower.append(K::deleteForEveryone);
  } else if (forMe) {
    layout.lower.append(K::deleteForMe);
  }
  if (allowed.contains(K::select)) layout.lower.append(K::select);
  return layout;
}

MessageActionsPlacement placeMessageActions(const MenuLayout& layout, const QRectF& bubble, bool onRight,
                                            const MessageActionsRoom& room) {
  MessageActionsPlacement p;
  const double upper = static_cast<double>(layout.upper.size());
  const double lower = static_cast<double>(layout.lower.size());
  const double row = kMenuRowHeight;
  const double insets = 2 * kMenuCardInset;

  // On a phone half of a fifth row shows, so the member sees that the rows scroll.
  const double natural = (upper <= 4 || room.desktop) ? upper : 4.5;
  const double fewest = std::min(upper, 1.5);
  p.footRule = layout.lower.contains(MessageActionKind::select) && (upper > 0 || lower > 1);
  const double rule = p.footRule ? 1 : 0;
  const double cardNatural = (natural + lower) * row + insets + rule;

  // The lowest line, and the room under the pill's slot for the bubble and the card.
  const double lowest = room.height - room.bottomInset - kMenuEdgeGap;
  const double belowPill = room.topInset + kMenuEdgeGap + kReactionPillHeight + kMenuItemGap;
  const double roomLeft = lowest - (room.topInset + kMenuEdgeGap) - kReactionPillHeight - kMenuEdgeGap;
  const double h = bubble.height();
  const bool fits = h <= roomLeft - cardNatural + 0.5;
  const double cardShortest = std::min(cardNatural, (lower + fewest) * row + insets + rule);
  const double bubbleLeast = std::min({h, kLiftedBubbleShown, roomLeft - cardShortest});
  double shown = h;
  if (!fits) {
    shown = std::max(std::max(roomLeft - cardNatural, bubbleLeast), 0.0);
    if (shown < kLiftedBubbleMinimum) shown = 0;
  }
  p.bubbleHeight = shown;
  p.bubbleClipped = shown < h;

  p.cardRoom = std::max(roomLeft - shown, 0.0);
  p.upperRowsShown = cardNatural <= p.cardRoom
                         ? natural
                         : std::clamp(std::max(fewest, (p.cardRoom - (lower * row + insets + rule)) / row), 0.0,
                                      natural);
  p.upperRowsScroll = p.upperRowsShown < upper;
  p.cardHeight = (p.upperRowsShown + lower) * row + insets + rule;
  p.cardScrolls = p.cardHeight > p.cardRoom + 0.5;

  // The bubble stays where it was when the card fits under it, moves up just enough otherwise, and
  // never goes above the pill's slot.
  p.bubbleTop = belowPill;
  if (fits && !p.cardScrolls) {
    p.bubbleTop = std::max(belowPill, std::min(bubble.top(), lowest - cardNatural - kMenuItemGap - shown));
  }
  p.pillTop = p.bubbleTop - kMenuItemGap - kReactionPillHeight;
  p.cardTop = p.bubbleTop + shown + kMenuItemGap;

  // Both hang from the bubble's own side and stay 16 points inside the window; on a window too narrow
  // for both, the left margin wins.
  const auto widthOf = [&](double w) { return std::clamp(w, 0.0, std::max(room.width - 2 * kMenuEdgeGap, 0.0)); };
  const auto hang = [&](double w) {
    const double wide = widthOf(w);
    const double from = onRight ? bubble.right() - wide : bubble.left();
    return std::max(std::min(from, room.width - kMenuEdgeGap - wide), kMenuEdgeGap);
  };
  p.pillWidth = widthOf(kReactionPillWidth);
  p.pillLeft = hang(kReactionPillWidth);
  p.cardWidth = widthOf(kMenuCardWidth);
  p.cardLeft = hang(kMenuCardWidth);
  return p;
}

}  // namespace app
