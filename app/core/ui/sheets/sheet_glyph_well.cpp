/*
 * Paints a rounded square of fixed size and a glyph over it, both coloured by the danger flag
 * taken at construction.
 */
#include "app/core/ui/sheets/sheet_glyph_well.h"

#include "app/core/ui/sheets/sheet_look.h"

#include <QPainter>

namespace app {

SheetGlyphWell::SheetGlyphWell(LumoGlyph glyph, bool danger, const QString& key, QWidget* parent)
    : QWidget(parent), glyph_(glyph), danger_(danger) {
  setObjectName(key);
  setFixedSize(SheetLook::kGlyphWellSide, SheetLook::kGlyphWellSide);
}

void SheetGlyphWell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Colours are looked up on each paint, so a repaint picks up changed theme roles.
  fillRounded(p, rect(), SheetLook::kGlyphWellRadius, SheetLook::glyphWellFill(danger_));
  LumoIcon::paint(p, rect(), glyph_, SheetLook::glyphWellInk(danger_), SheetLook::kGlyphWellGlyph, {},
                  layoutDirection());
}

}  // namespace app
