#pragma once
// Two views side by side when both fit on one line (8 apart), else the trailing one 6 under the
// leading one at the edge `underSide` names.

#include <QWidget>

namespace app {

enum class BesideSlot { lead, trail };
enum class UnderSide { start, end };
[[nodiscard]] QString toString(BesideSlot slot);

class BesideOrUnder : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kGap = 8;
  static constexpr double kRunGap = 6;
  BesideOrUnder(QWidget* lead, QWidget* trail, UnderSide underSide = UnderSide::start, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* childForSlot(BesideSlot slot) const { return slot == BesideSlot::lead ? lead_ : trail_; }
  // Whether both fit beside each other at width `w`.
  [[nodiscard]] bool fitsBeside(double w) const;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // Places the children for width `w` (used by resize; public for layout tests with fractional widths).
  void layoutFor(double w);
  [[nodiscard]] QRectF leadRect() const { return leadRect_; }
  [[nodiscard]] QRectF trailRect() const { return trailRect_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  [[nodiscard]] QSizeF sizeOf(QWidget* w, double maxWidth) const;
  QWidget* lead_;
  QWidget* trail_;
  UnderSide under_;
  QRectF leadRect_, trailRect_;
};

}  // namespace app
