#pragma once
// The bits of chrome the update wall and the legal gate share that the UI kit has no match for:
// their colour names, a wrapping label, and the small pill and text-link buttons.

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace app::gate {

// Colours the gates use beyond the theme table.
namespace colors {
inline QColor ink() { return AppColors::ink(); }
inline QColor warmWhite() { return AppColors::page(); }
inline QColor grey() { return AppColors::smallBody(); }
inline QColor hairline() { return AppColors::hairline(); }
inline QColor sand() { return {228, 193, 133}; }
// Fills and cards follow the light or dark table, so the gates read in both modes.
inline QColor night() { return AppTheme::colors().ink; }
inline QColor card() { return AppTheme::colors().surface; }
}  // namespace colors

// A wrapping label in Inter at the pixel size and weight, in one colour.
[[nodiscard]] QLabel* label(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent);

// A small button: a pill (tinted, glyph first) or a text link (glyph after the text).
class GateButton : public QPushButton {
 public:
  enum class Kind { pill, link };
  GateButton(Kind kind, const QString& text, std::optional<LumoGlyph> glyph = {}, QWidget* parent = nullptr);
  [[nodiscard]] std::optional<LumoGlyph> glyph() const { return glyph_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  Kind kind_;
  std::optional<LumoGlyph> glyph_;
  bool hover_ = false;
};

}  // namespace app::gate
