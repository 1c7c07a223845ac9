#pragma once
// The picture of the sign-in pages, drawn by code: a small staged scene of the manager's view, a
// dark "right now" card over a white list of three workers. Purely decorative: it reads nothing
// and is hidden from assistive technology.

#include <QPixmap>
#include <QWidget>

namespace app {

// The two cards alone, as wide as they are given; also the first picture of the welcome intro.
class SignInPictureCards : public QWidget {
  Q_OBJECT
 public:
  explicit SignInPictureCards(double numberSize, QWidget* parent = nullptr);

  // Paints the cards at the top of `area`; gives the height they take at that width.
  static double paint(QPainter& p, const QRectF& area, double numberSize, Qt::LayoutDirection direction);
  [[nodiscard]] static double heightFor(double width, double numberSize);

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double numberSize_;
};

// The panel with the cards, a gold glow in its top end corner and a fade at its bottom edge, so a
// picture cut short by the room rule ends softly. Drawn once per size into a cached image.
class SignInPicture : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kNumberSize = 40;
  explicit SignInPicture(double height, QWidget* parent = nullptr);

  [[nodiscard]] double pictureHeight() const { return height_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void paintPicture(QPainter& p) const;
  double height_;
  QPixmap cache_;
  QString cacheKey_;
};

// Google's four-colour "G", fitted into a square of `size`.
class GoogleMark : public QWidget {
  Q_OBJECT
 public:
  explicit GoogleMark(double size, QWidget* parent = nullptr);
  static void paint(QPainter& p, const QRectF& box);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double size_;
};

}  // namespace app
