#pragma once
// Small pieces the pay sheets share: a rounded tile holding a glyph, and a label without its
// bracketed part.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// "Amount (£)" -> "Amount": the caption without the currency in brackets.
[[nodiscard]] QString bareLabel(const QString& text);

// A square of `side` with rounded corners in `fill`, the glyph centred in `colour`.
class PayGlyphTile : public QWidget {
  Q_OBJECT
 public:
  PayGlyphTile(LumoGlyph glyph, double side, double glyphSize, double radius, std::function<QColor()> fill,
            std::function<QColor()> colour, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {int(side_), int(side_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  double side_, glyphSize_, radius_;
  std::function<QColor()> fill_, colour_;
};

}  // namespace app
