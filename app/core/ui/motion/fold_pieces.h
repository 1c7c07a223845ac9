#pragma once
// The controls of foldable sections: the chevron on a header, the "Fold all" / "Open all" link and
// the body that grows and shrinks. The screens keep which sections are open.
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace app {

class FoldChevron : public QWidget {
  Q_OBJECT
 public:
  FoldChevron(bool open, std::function<void()> onToggle = {}, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void toggle();
  bool open_;
  std::function<void()> onToggle_;
};

class FoldAllAction : public QWidget {
  Q_OBJECT
 public:
  FoldAllAction(bool allFolded, std::function<void()> onTap, QWidget* parent = nullptr);
};

// The child while open; a strip of no height while folded. The height change is animated.
class FoldBody : public QWidget {
  Q_OBJECT
 public:
  FoldBody(bool open, QWidget* child, QWidget* parent = nullptr);
  void setOpen(bool open);
  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, shown_}; }
  [[nodiscard]] int animationMs() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  // An open body follows its child's height when the child's content changes.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  [[nodiscard]] int childHeight() const;
  // Takes the child's height at the current width, while open and still.
  void followChild();
  QWidget* child_;
  QVariantAnimation* anim_;
  bool open_;
  int shown_ = 0;
};

}  // namespace app
