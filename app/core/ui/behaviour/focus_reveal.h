#pragma once
// Shows the user the one item a screen was opened for: once the item is on screen it is scrolled
// into view (15 % from the top of every enclosing scroll view) and ringed in the accent colour for
// a few seconds before the ring fades. It reveals once.

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace app {

class FocusReveal : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 500;
  // `child` is taken over; `radius` matches the item's own corners; `holdMs` is how long the ring
  // stays at full strength.
  FocusReveal(QWidget* child, double radius, int holdMs = 3000, QWidget* parent = nullptr);
  ~FocusReveal() override;

  // The ring's opacity at run fraction `value` (0..1) of a run of hold + 500 ms.
  [[nodiscard]] static double ringOpacityAt(double value, int holdMs);
  // None before the run and after it.
  [[nodiscard]] double ringOpacity() const;
  [[nodiscard]] bool revealed() const { return started_; }
  [[nodiscard]] QVariantAnimation* ring() const { return ring_; }

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  class Ring;
  void reveal();
  void scrollIntoView();
  double radius_;
  int holdMs_;
  Ring* overlay_;
  QVariantAnimation* ring_ = nullptr;
  bool scheduled_ = false;
  bool started_ = false;
};

}  // namespace app
