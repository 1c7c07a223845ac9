#pragma once
// The warm paper canvas behind the conversation: a soft vertical wash, a brass glow from the bottom
// start corner, a white one from the top end corner, fades under the bars and a light in the middle.
// The screen pictures it once per size and keeps it, so scrolling the list over it costs one picture.
#include <QImage>

namespace app {

class ChatWallpaper {
 public:
  ChatWallpaper() = delete;
  // The canvas of a box of `size`, with the safe-area insets the fades grow by.
  [[nodiscard]] static QImage paint(QSize size, double topInset = 0, double bottomInset = 0);
};

}  // namespace app
