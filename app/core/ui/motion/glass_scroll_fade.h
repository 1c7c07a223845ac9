#pragma once
// Fades the top and bottom edges of a scroll view by how far it is scrolled: an edge beyond which
// more content lies fades over 28, an edge at the end of the content is sharp.

#include <QWidget>

class QAbstractScrollArea;

namespace app {

class GlassScrollFade : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kExtent = 28;
  // `scroll` is the scroll view inside `child` whose position drives the fade.
  GlassScrollFade(QWidget* child, QAbstractScrollArea* scroll, bool fadeTop, bool fadeBottom,
                  QWidget* parent = nullptr);
  [[nodiscard]] double topAmount() const { return top_; }
  [[nodiscard]] double bottomAmount() const { return bottom_; }
  // The colour the edges fade into: the page colour unless set.
  void setBackdrop(std::function<QColor()> colour);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  class Mask;
  void follow();
  QAbstractScrollArea* scroll_;
  bool fadeTop_, fadeBottom_;
  double top_ = 0, bottom_ = 1;
  Mask* mask_;
  std::function<QColor()> backdrop_;
};

}  // namespace app
