#pragma once
// A scroll view for sheets: it asks for its content's whole height but may be given less, and then
// scrolls, so a long body scrolls while the sheet's header and buttons stay.
#include <QScrollArea>

namespace app {

class ShrinkScroll : public QScrollArea {
  Q_OBJECT
 public:
  explicit ShrinkScroll(QWidget* content, int minimumHeight = 40, QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, minimumHeight_}; }

 private:
  int minimumHeight_;
};

}  // namespace app
