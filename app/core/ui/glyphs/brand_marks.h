#pragma once
// The app's brand: the wordmark and the rounded icon, each with a drawn fallback when its image is
// missing.

#include <QImage>
#include <QWidget>

namespace app {

class PobiWordmark : public QWidget {
  Q_OBJECT
 public:
  explicit PobiWordmark(double height, QWidget* parent = nullptr);
  [[nodiscard]] bool usesFallback() const { return image_.isNull(); }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double height_;
  QImage image_;
};

class PobiIcon : public QWidget {
  Q_OBJECT
 public:
  explicit PobiIcon(double size, QWidget* parent = nullptr);
  [[nodiscard]] bool usesFallback() const { return image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double size_;
  QImage image_;
};

}  // namespace app
