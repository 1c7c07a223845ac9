#pragma once
// What the platform's own pieces look like inside the app, for every view present and to come.
// Scroll areas (pages, sheets, cards, pickers) get one thin overlay scrollbar painted from the
// theme: no arrow buttons, no room taken from the content; it shows while the content scrolls and
// while the pointer is on it. The platform draws no focus frames: the kit's rings (focus_ring.h)
// are the only ones.

#include <QProxyStyle>

namespace app {

class KitStyle : public QProxyStyle {
 public:
  KitStyle();

  // Puts the kit's style and focus rings in force for the application; later calls do nothing.
  static void install();

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  // A label's or button's text in the font fontFor gives: Arabic without tracking.
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

}  // namespace app
