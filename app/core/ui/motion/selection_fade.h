#pragma once
// A 0..1 amount that eases towards on or off over the motion's quick duration: the look of a
// selected segment, chip or box changes through it.

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace app {

class SelectionFade : public QObject {
  Q_OBJECT
 public:
  SelectionFade(bool on, QWidget* owner);
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] bool on() const { return on_; }
  void setOn(bool on);

 signals:
  void changed();

 private:
  QWidget* owner_;
  bool on_;
  double value_;
  QVariantAnimation* run_;
};

}  // namespace app
