#pragma once
// The few chrome pieces the update wall and the legal gate draw before the app's UI kit exists:
// glyphs, the wordmark, buttons, a busy ring and a short toast. Each is small on purpose, to be
// swapped for the kit's own views.

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"

#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

namespace app::gate {

enum class Glyph { none, downloadTray, sparkle, close, arrowGo, arrowBack, chevronNext, chevronBack, fileDoc, globe };

// Strokes on a 24 x 24 grid scaled into `box`, in one colour with round caps.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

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
inline QColor danger() { return AppTheme::colors().danger; }
}  // namespace colors

// A wrapping label in Inter at the pixel size and weight, in one colour.
[[nodiscard]] QLabel* label(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent);

// The brand's name as a wordmark of the given height.
class Wordmark : public QWidget {
 public:
  explicit Wordmark(int height, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A rounded button: primary (dark, full width), secondary (outlined) or pill (small, tinted).
class GateButton : public QPushButton {
 public:
  enum class Kind { primary, secondary, pill, link };
  GateButton(Kind kind, const QString& text, Glyph glyph = Glyph::none, QWidget* parent = nullptr);
  void setGlyph(Glyph glyph);
  [[nodiscard]] Glyph glyph() const { return glyph_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  Kind kind_;
  Glyph glyph_;
  bool hover_ = false;
};

// A turning ring while something loads; it turns only while shown.
class BusyRing : public QWidget {
 public:
  explicit BusyRing(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QVariantAnimation spin_;
};

// A short failure line floating at the bottom of `host` for 3 s.
void showToast(QWidget* host, const QString& text, const QString& objectName);

}  // namespace app::gate
