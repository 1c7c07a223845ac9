#pragma once

#include <QWidget>

#include <functional>

namespace app {

// Stands for a top-level screen that is not built yet: the location's name, objectName "page-" + name.
class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(const QString& name, QWidget* parent = nullptr);
};

// The splash's stand-in: it ends the intro once its first frame has been painted.
class SplashPlaceholder : public PlaceholderPage {
  Q_OBJECT
 public:
  explicit SplashPlaceholder(std::function<void()> introFinished, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> introFinished_;
};

}  // namespace app
