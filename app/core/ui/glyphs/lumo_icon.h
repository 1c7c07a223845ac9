#pragma once
// The app's own icon set: every glyph an SVG fragment on a 24 x 24 grid drawn in the current colour,
// compiled once per (SVG text, colour) and rasterised once per size and pixel ratio.

#include <QColor>
#include <QPicture>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace app {

enum class LumoGlyph {
#define G(name, body, width, joins, mirrored, filled, both) name,
#include "app/core/ui/glyphs/lumo_glyphs.inc"
#undef G
};

// "LumoGlyph." followed by the glyph's name.
[[nodiscard]] QString toString(LumoGlyph glyph);
[[nodiscard]] int lumoGlyphCount();
// The glyph of a bare name ("pin"); none for an empty or unknown one.
[[nodiscard]] std::optional<LumoGlyph> lumoGlyphNamed(const QString& name);

class LumoIcon : public QWidget {
  Q_OBJECT
 public:
  explicit LumoIcon(LumoGlyph glyph, double size = 24, std::optional<QColor> color = {},
                    std::optional<double> strokeWidth = {}, QWidget* parent = nullptr);

  void setGlyph(LumoGlyph glyph);
  void setColor(std::optional<QColor> color);  // none: the widget palette's text colour
  void setStrokeWidth(std::optional<double> width);
  [[nodiscard]] LumoGlyph glyph() const { return glyph_; }
  [[nodiscard]] double iconSize() const { return size_; }
  [[nodiscard]] QSize sizeHint() const override;

  // The glyph's complete SVG text, with the given stroke width instead of its own.
  [[nodiscard]] static QString svgOf(LumoGlyph glyph, std::optional<double> strokeWidth = {});
  [[nodiscard]] static bool isMirrored(LumoGlyph glyph);
  // Draws the glyph centred in `box` at `size`; mirrored glyphs flip in right-to-left text.
  static void paint(QPainter& p, const QRectF& box, LumoGlyph glyph, const QColor& color, double size,
                    std::optional<double> strokeWidth = {}, Qt::LayoutDirection direction = Qt::LeftToRight);
  // Any SVG on the same grid, drawn the same way; `name` keys its pictures in the pixmap cache.
  static void paintSvg(QPainter& p, const QRectF& box, const QString& svg, const QString& name, const QColor& color,
                       double size, bool flipped = false);
  // Compiles the common glyph and colour pairs ahead of time, eight per event-loop turn.
  static void warm();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  double size_;
  std::optional<QColor> color_;
  std::optional<double> strokeWidth_;
};

// Compiled pictures by (SVG text, ARGB colour): the SVG drawn once on the 24 x 24 grid and kept as
// its compact recorded form, not as the parsed document. At most 4,000 are kept; the next new pair
// empties the cache before it is stored.
class LumoGlyphLoader {
 public:
  static constexpr int kMaxEntries = 4000;
  LumoGlyphLoader(QString svg, quint32 argb) : svg_(std::move(svg)), argb_(argb) {}
  bool operator==(const LumoGlyphLoader&) const = default;

  [[nodiscard]] QPicture compile() const;
  [[nodiscard]] static QPicture compile(const QString& svg, quint32 argb);
  [[nodiscard]] static int cachedCount();
  [[nodiscard]] static int compileCount();  // compiles since start, for tests

 private:
  QString svg_;
  quint32 argb_;
};

// The direction-aware chevron of rows: chevronNext, or chevronBack in right-to-left text.
class DirectionalChevron : public QWidget {
  Q_OBJECT
 public:
  explicit DirectionalChevron(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {16, 16}; }
  [[nodiscard]] LumoGlyph shownGlyph() const;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
