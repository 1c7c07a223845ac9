#pragma once
// The tinted rounded square that heads a sheet with its glyph: danger-tinted with the glyph in
// danger red for a destructive question, light cream with deep brass otherwise.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

namespace app {

class SheetGlyphWell : public QWidget {
  Q_OBJECT
 public:
  SheetGlyphWell(LumoGlyph glyph, bool danger, const QString& key, QWidget* parent = nullptr);
  [[nodiscard]] LumoGlyph glyph() const { return glyph_; }
  [[nodiscard]] bool danger() const { return danger_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  bool danger_;
};

}  // namespace app
