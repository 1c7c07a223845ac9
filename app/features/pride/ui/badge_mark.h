#pragma once
// The round mark every pride view draws for a badge, earned or locked; milestone views pass their own
// glyph. Also the pride look: the locked greys and the progress track beside the theme's gold.

#include "app/core/domain/pride/data/badges.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace app {

namespace PrideLook {
[[nodiscard]] QColor earnedRing();  // the theme's accent
[[nodiscard]] QColor earnedFill();
[[nodiscard]] QColor lockedRing();
[[nodiscard]] QColor lockedGlyph();
[[nodiscard]] QColor lockedFill();
[[nodiscard]] QColor track();
[[nodiscard]] QColor shareGround();  // the off-white behind a badge or milestone share card
}  // namespace PrideLook

class BadgeMark : public QWidget {
  Q_OBJECT
 public:
  BadgeMark(BadgeKind kind, double size, bool earned, std::optional<LumoGlyph> glyph = std::nullopt,
            std::optional<QString> key = std::nullopt, QWidget* parent = nullptr);

  [[nodiscard]] static double ringWidth(double size);
  [[nodiscard]] static double glyphSize(double size);
  [[nodiscard]] bool earned() const { return earned_; }
  [[nodiscard]] LumoGlyph glyph() const { return glyph_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double size_;
  bool earned_;
  LumoGlyph glyph_;
};

// A rounded bar filled from the start edge: gold on the pale track.
class PrideBar : public QWidget {
  Q_OBJECT
 public:
  PrideBar(double fraction, double width, double height, QWidget* parent = nullptr);
  [[nodiscard]] double fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double fraction_;
};

}  // namespace app
