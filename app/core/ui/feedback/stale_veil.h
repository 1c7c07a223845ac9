#pragma once
// Dims content that is being replaced by fresh data; optionally keeps taps off it meanwhile.

#include <QWidget>

class QVariantAnimation;

namespace app {

class StaleVeil : public QWidget {
  Q_OBJECT
 public:
  StaleVeil(QWidget* child, bool stale = false, bool blockTaps = false, QWidget* parent = nullptr);
  void setStale(bool stale);
  [[nodiscard]] bool stale() const { return stale_; }
  [[nodiscard]] double opacity() const { return opacity_; }

 private:
  void apply();
  QWidget* child_;
  bool stale_;
  bool blockTaps_;
  double opacity_ = 1;
  QVariantAnimation* anim_ = nullptr;
};

}  // namespace app
