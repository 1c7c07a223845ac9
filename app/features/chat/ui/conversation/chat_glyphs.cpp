/*
 * Draws the chat icons that are either the icon set's own glyphs or SVG shapes kept here.
 * paintChatIcon is the single entry: it hands a LumoGlyph straight to LumoIcon, and turns a
 * ChatGlyph into SVG text, a cache key and a mirroring flag first. ChatIconView wraps that call in
 * a fixed-size widget that lets mouse events through.
 */
#include "app/features/chat/ui/conversation/chat_glyphs.h"

#include <QPainter>

#include <cmath>

namespace app {

namespace {

QString svgOf(const char* body) {
  return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                        R"(stroke="currentColor" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round">)") +
         QLatin1String(body) + QStringLiteral("</svg>");
}

}  // namespace

QString chatGlyphSvg(ChatGlyph glyph) {
  switch (glyph) {
    // Forwarding draws the reply arrow turned the other way.
    case ChatGlyph::reply:
    case ChatGlyph::forward: return svgOf(R"(<path d="M9.5 6.5L4 12l5.5 5.5"/><path d="M4.5 12H13a6.5 6.5 0 0 1 6.5 6.5v.5"/>)");
    case ChatGlyph::link:
      return svgOf(R"(<path d="M10.2 13.8a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1.4 1.4"/>)"
                   R"(<path d="M13.8 10.2a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1.4-1.4"/>)");
    // The icon set's push pin with its head filled.
    case ChatGlyph::pushPinFilled:
      return svgOf(R"(<path d="M9.5 3.5h5"/><path d="M10.5 3.5v5.5l-3 3h9l-3-3V3.5z" fill="currentColor"/>)"
                   R"(<path d="M12 12v8.5"/>)");
  }
  return {};
}

void paintChatIcon(QPainter& p, const QRectF& box, const ChatIcon& icon, const QColor& color, double size,
                   Qt::LayoutDirection direction) {
  if (const auto* glyph = std::get_if<LumoGlyph>(&icon)) {
    LumoIcon::paint(p, box, *glyph, color, size, std::nullopt, direction);
    return;
  }
  // The variant has two alternatives, so past the early return this std::get cannot throw.
  const ChatGlyph own = std::get<ChatGlyph>(icon);
  // The arrows point back in the reading direction: right to left turns them round.
  const bool arrow = own == ChatGlyph::reply || own == ChatGlyph::forward;
  // Forwarding mirrors in left to right and reply in right to left: forward with LeftToRight gives
  // true != false, so flipped, while forward with RightToLeft gives true != true, so drawn as
  // stored.
  const bool flipped = arrow && ((own == ChatGlyph::forward) != (direction == Qt::RightToLeft));
  LumoIcon::paintSvg(p, box, chatGlyphSvg(own), QStringLiteral("chat-glyph:%1").arg(int(own)), color, size, flipped);
}

ChatIconView::ChatIconView(ChatIcon icon, double size, QColor color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Rounded up so that a fractional size is not clipped: 19.5 gives a 20-pixel square.
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void ChatIconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintChatIcon(p, rect(), icon_, color_, size_, layoutDirection());
}

}  // namespace app
