#pragma once
// Pieces of the welcome intro's pictures.
#include <QWidget>

namespace app {

// A photo already taken in the sample flat's task list: a warm gradient tile with a small tick disc
// in its bottom-start corner. Always 66 high; as wide as it is given.
class IntroPhotoTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 66;
  explicit IntroPhotoTile(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {96, kHeight}; }
  // Where the tick disc stands in a tile of `size`.
  [[nodiscard]] static QRectF markRect(QSizeF size, Qt::LayoutDirection direction);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
