#pragma once
// Shapes of the conversation that the icon set has no glyph for: the reply arrow (forwarding draws it
// mirrored), the link of a link chip, and the push pin filled in for "Unpin". Each is an SVG on the
// icon set's 24 x 24 grid, drawn through the same compiled-picture cache as the glyphs.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <variant>

class QPainter;

namespace app {

enum class ChatGlyph { reply, forward, link, pushPinFilled };

// A glyph of the icon set or one of the conversation's own.
using ChatIcon = std::variant<LumoGlyph, ChatGlyph>;

[[nodiscard]] QString chatGlyphSvg(ChatGlyph glyph);
// Centred in `box` at `size`.
void paintChatIcon(QPainter& p, const QRectF& box, const ChatIcon& icon, const QColor& color, double size,
                   Qt::LayoutDirection direction = Qt::LeftToRight);

class ChatIconView : public QWidget {
  Q_OBJECT
 public:
  ChatIconView(ChatIcon icon, double size, QColor color, QWidget* parent = nullptr);
  [[nodiscard]] const ChatIcon& icon() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ChatIcon icon_;
  double size_;
  QColor color_;
};

}  // namespace app
