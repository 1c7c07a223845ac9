/*
 * Wraps Fusion to give the app overlay scroll bars without arrow buttons, text drawn with the font
 * `fontFor` picks, and no native focus frame. For scroll bars the hints and metrics make views lay
 * the bar over their content, `subControlRect` works out the thumb and `drawComplexControl` paints
 * it from that same rectangle, so what is seen and what reacts to the mouse stay together.
 * Whatever is not handled here goes on to the base style.
 */
#include "app/core/ui/paint/kit_style.h"

#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace app {

namespace KM = AppMetrics;

// Fusion underneath: the same on every desktop, so what the tests see is what members see.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KitStyle::install() {
  // Stands before the early returns, so the focus watcher is asked for even when the style is
  // already set or the application has no widgets.
  FocusRing::install();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (dynamic_cast<KitStyle*>(QApplication::style())) return;
  // `QApplication` takes ownership of the style, so nothing here deletes it.
  QApplication::setStyle(new KitStyle);
  // A new style brings its own palette; the app keeps the theme's.
  QApplication::setPalette(AppTheme::palette());
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ScrollBar_Transient:
      return 1;  // over the content, shown while scrolling
    case SH_ScrollBar_ContextMenu:
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent:
    // The overlap equals the bar's full extent, so a view gives up no room for it and the content
    // does not shift when it appears.
    case PM_ScrollView_ScrollBarOverlap:
      return KM::kScrollStrip;
    case PM_ScrollBarSliderMin:
      return KM::kScrollThumbMin;
    case PM_ScrollView_ScrollBarSpacing:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
  const QRect r = bar->rect;
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const int length = horizontal ? r.width() : r.height();
  // 64-bit arithmetic, since maximum minus minimum, or length times page step, can exceed an int.
  const qint64 range = qint64(bar->maximum) - bar->minimum;
  int thumb = length;
  // The thumb takes the share of the track that one page has of the whole: length 400, range 900
  // and page 100 give 400 * 100 / 1000 = 40, then raised to the minimum if that is larger. Without
  // a range it fills the track. The lower bound is cut to `length` so that `clamp` gets ordered
  // bounds on a very short bar.
  if (range > 0)
    thumb = std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)), std::min(KM::kScrollThumbMin, length),
                       length);
  // The thumb travels only over the track it leaves free: with length 400 and thumb 40, position
  // 450 of 900 starts at 180.
  const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb, bar->upsideDown);
  const QRect slider = horizontal ? QRect(r.x() + start, r.y(), thumb, r.height()) : QRect(r.x(), r.y() + start, r.width(), thumb);
  const QRect before = horizontal ? QRect(r.x(), r.y(), start, r.height()) : QRect(r.x(), r.y(), r.width(), start);
  // `QRect::right()` is the last pixel inside the rectangle, hence the + 1; the parts before, on
  // and after the thumb fill the groove without gap or overlap.
  const QRect after = horizontal ? QRect(slider.right() + 1, r.y(), r.right() - slider.right(), r.height())
                                 : QRect(r.x(), slider.bottom() + 1, r.width(), r.bottom() - slider.bottom());
  switch (sub) {
    case SC_ScrollBarSlider:
      return slider;
    case SC_ScrollBarGroove:
      return r;
    case SC_ScrollBarSubPage:
      // An upside-down bar has its minimum at the far end, so the two page areas change places.
      return bar->upsideDown ? after : before;
    case SC_ScrollBarAddPage:
      return bar->upsideDown ? before : after;
    default:
      return {};  // no arrow buttons, no first and last buttons
  }
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
  // State_On: the bar was just scrolled (it flashes); hovered or dragged it stays.
  const bool active = bar->state & (State_MouseOver | State_Sunken);
  // Nothing is painted when there is nothing to scroll, or when the bar is neither touched nor
  // flashing.
  if (bar->minimum == bar->maximum || !(active || (bar->state & State_On))) return;
  const QRectF slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
  const double w = active ? KM::kScrollThumbHover : KM::kScrollThumb;
  const QRectF r = bar->rect;
  // The thumb keeps to the strip's outer edge: the window's edge side of the strip.
  QRectF thumb;
  if (bar->orientation == Qt::Horizontal) {
    // The drawn thumb is thinner and shorter than the rectangle from `subControlRect`, so the grab
    // area is larger than what shows.
    thumb = QRectF(slider.left() + KM::kScrollThumbInset, r.bottom() - KM::kScrollThumbInset - w,
                   slider.width() - 2 * KM::kScrollThumbInset, w);
  } else {
    const bool rtl = bar->direction == Qt::RightToLeft;
    thumb = QRectF(rtl ? r.left() + KM::kScrollThumbInset : r.right() - KM::kScrollThumbInset - w,
                   slider.top() + KM::kScrollThumbInset, w, slider.height() - 2 * KM::kScrollThumbInset);
  }
  fillRounded(*painter, thumb, w / 2,
              AppTheme::alpha(AppTheme::colors().shadeBrown, active ? KM::kScrollThumbHoverOpacity : KM::kScrollThumbOpacity));
}

void KitStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                            const QString& text, QPalette::ColorRole textRole) const {
  const QFont joined = fontFor(painter->font(), text);
  // Letter spacing is the one sign looked at for whether `fontFor` changed the font; if it is
  // equal, the painter is left untouched.
  if (joined.letterSpacing() == painter->font().letterSpacing()) {
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    return;
  }
  painter->save();
  // The base style draws with the painter's font, so it is swapped for this call and then restored
  // for the caller.
  painter->setFont(joined);
  QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
  painter->restore();
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  // Dropped because the kit's focus rings are painted through `FocusRing::paint`; a native frame
  // would show as a second mark.
  if (element == PE_FrameFocusRect) return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace app
