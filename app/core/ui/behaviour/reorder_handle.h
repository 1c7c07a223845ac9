#pragma once
// The column of dots a row of a reorderable list is dragged by; arrow keys move it too. It reports
// a step of one up or down, or the point (global) where a drag ended.

#include <QPoint>
#include <QWidget>

#include <functional>

namespace app {

class ReorderHandle : public QWidget {
  Q_OBJECT
 public:
  ReorderHandle(const QString& key, const QString& name, std::function<void(int)> step,
                std::function<void(QPoint)> drop, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void(int)> step_;
  std::function<void(QPoint)> drop_;
  QPoint pressAt_;
  bool dragging_ = false;
};

// The index of the row (laid out top to bottom) under a global point, clamped to the rows.
[[nodiscard]] int rowIndexAt(const std::vector<QWidget*>& rows, QPoint global);

}  // namespace app
