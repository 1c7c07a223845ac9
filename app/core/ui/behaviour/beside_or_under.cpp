/*
 * Places two child widgets on one line when their widths and the gap fit, otherwise one under the
 * other. sizeOf measures each child, and layoutFor, heightForWidth and fitsBeside put those
 * measures through the same fit test, so the height reported to a parent layout agrees with the
 * placement. Resizes, layout requests and direction changes place the children again.
 */
#include "app/core/ui/behaviour/beside_or_under.h"

#include <QEvent>

#include <cmath>

namespace app {

QString toString(BesideSlot slot) {
  return slot == BesideSlot::lead ? QStringLiteral("BesideSlot.lead") : QStringLiteral("BesideSlot.trail");
}

BesideOrUnder::BesideOrUnder(QWidget* lead, QWidget* trail, UnderSide underSide, QWidget* parent)
    : QWidget(parent), lead_(lead), trail_(trail), under_(underSide) {
  // Reparenting hands both children to this widget, which then deletes them with itself; neither
  // may be null.
  lead_->setParent(this);
  trail_->setParent(this);
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

QSizeF BesideOrUnder::sizeOf(QWidget* w, double maxWidth) const {
  const QSize hint = w->sizeHint();
  const double width = std::min<double>(hint.width(), maxWidth);
  const double height = w->hasHeightForWidth() ? w->heightForWidth(int(std::floor(width))) : hint.height();
  return {width, height};
}

bool BesideOrUnder::fitsBeside(double w) const {
  // Children 100 and 60 wide need 168 with the gap; the 0.01 absorbs rounding in fractional
  // widths.
  return sizeOf(lead_, w).width() + kGap + sizeOf(trail_, w).width() <= w + 0.01;
}

void BesideOrUnder::layoutFor(double w) {
  const QSizeF l = sizeOf(lead_, w), t = sizeOf(trail_, w);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Start is the right edge in right-to-left: a child 60 wide in a width of 200 then begins at
  // 140.
  auto startX = [&](double childW) { return rtl ? w - childW : 0.0; };
  auto endX = [&](double childW) { return rtl ? 0.0 : w - childW; };
  if (l.width() + kGap + t.width() <= w + 0.01) {
    const double h = std::max(l.height(), t.height());
    leadRect_ = QRectF(startX(l.width()), (h - l.height()) / 2, l.width(), l.height());
    trailRect_ = QRectF(endX(t.width()), (h - t.height()) / 2, t.width(), t.height());
  } else {
    leadRect_ = QRectF(startX(l.width()), 0, l.width(), l.height());
    const double x = under_ == UnderSide::start ? startX(t.width()) : endX(t.width());
    trailRect_ = QRectF(x, l.height() + kRunGap, t.width(), t.height());
  }
  // Aligning rounds outwards to whole pixels, so a fractional size is not cut off.
  lead_->setGeometry(leadRect_.toAlignedRect());
  trail_->setGeometry(trailRect_.toAlignedRect());
}

// Heights of 20 and 30 give 30 side by side and 56 stacked.
int BesideOrUnder::heightForWidth(int w) const {
  const QSizeF l = sizeOf(lead_, w), t = sizeOf(trail_, w);
  if (l.width() + kGap + t.width() <= w + 0.01) return int(std::ceil(std::max(l.height(), t.height())));
  return int(std::ceil(l.height() + kRunGap + t.height()));
}

QSize BesideOrUnder::sizeHint() const {
  const QSize l = lead_->sizeHint(), t = trail_->sizeHint();
  return {int(l.width() + kGap + t.width()), std::max(l.height(), t.height())};
}

// Stacking needs just the wider child's minimum width, so the widget can shrink below the one-line
// width.
QSize BesideOrUnder::minimumSizeHint() const {
  return {std::max(lead_->minimumSizeHint().width(), trail_->minimumSizeHint().width()), 0};
}

void BesideOrUnder::resizeEvent(QResizeEvent*) { layoutFor(width()); }

bool BesideOrUnder::event(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::LayoutRequest) layoutFor(width());
  return QWidget::event(e);
}

}  // namespace app
