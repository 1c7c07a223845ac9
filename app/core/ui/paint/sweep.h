#pragma once
// The shimmer of loading placeholders: a bright band that crosses the placeholders once every
// 1,400 ms while they are shown. It stops while hidden and while motion is reduced.

#include <QObject>
#include <QPainterPath>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace app {

class Sweep : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPassMs = 1400;
  // Repaints `owner` on every step while it is visible.
  explicit Sweep(QWidget* owner);
  [[nodiscard]] bool running() const;
  [[nodiscard]] double value() const { return value_; }
  // Paints the band (highlight at the centre, transparent at 0.35 and 0.65 of its width, moved by
  // (2v - 1) times the width) only inside `where`.
  void paint(QPainter& p, const QPainterPath& where, const QColor& highlight, const QColor& base) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void sync();
  QWidget* owner_;
  QVariantAnimation* anim_ = nullptr;
  double value_ = 0;
};

}  // namespace app
