#pragma once
// Five stars: a display filled from a whole count or, when given, fractionally from an average; or,
// with a tap action, a picker whose stars pass their number.

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// One star filled from the start edge of the reading direction to `fill` (0..1) of its width.
class StarGlyph : public QWidget {
  Q_OBJECT
 public:
  StarGlyph(double fill, double size, QColor colour, QWidget* parent = nullptr);
  [[nodiscard]] double fill() const { return fill_; }
  // The star's outline in a square of `size` at the origin.
  [[nodiscard]] static QPainterPath shape(double size);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double fill_;
  double size_;
  QColor colour_;
};

class StarRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    int stars = 0;
    std::optional<double> average{};
    double size = 16;
    std::function<void(int)> onTap{};  // given: a picker
    std::optional<QColor> colour{};    // the theme's accent when none
    double tapWidth = 44;
  };
  explicit StarRow(Options options, QWidget* parent = nullptr);

  // A star's fill as the display draws it: the average wins over the whole count.
  [[nodiscard]] static double fillOf(int n, int stars, std::optional<double> average);
  [[nodiscard]] static QColor ratingGold();
};

}  // namespace app
