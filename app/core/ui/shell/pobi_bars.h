#pragma once
// The two bars of the phone-size layout: the glass top bar whose title row slides away as content
// scrolls under it, and the floating bottom bar of tab slots with its springing highlight.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_title.h"

#include <QPointer>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QSpacerItem;

namespace app {

class SpringAnimation;
class GlassSurface;

class PobiGlassAppBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kRowAway = 89.6;  // the scroll offset at which every title row is hidden
  static constexpr double kStrip = 46;
  static constexpr double kLeadingWidth = 56;  // the slot the leading button stands centred in

  // A title that opens something when tapped; `key` names the tappable title.
  struct TitleTap {
    QString key;
    std::function<void()> onTap;
  };

  struct Options {
    PageTitle title;  // asked again when the language changes
    // Stands in the title's place and lays out its own piece of the row (a title with a pill after it).
    QWidget* titleView = nullptr;
    std::vector<QWidget*> actions;
    bool tracksScroll = false;      // fed by a scroll offset (no implied back button)
    QWidget* leading = nullptr;
    QWidget* bottom = nullptr;      // a tab strip, 46 high
    std::optional<double> titleSpacing;
    std::optional<TitleTap> titleTap;  // the title opens something: a chevron follows it
  };
  explicit PobiGlassAppBar(Options options, QWidget* parent = nullptr);

  // The height the bar takes in the layout at every offset.
  [[nodiscard]] double preferredHeight() const;
  // The drawn height at the current offset.
  [[nodiscard]] double drawnHeight() const;
  [[nodiscard]] double rowHeight() const { return rowHeightOf(this); }
  // The title shown, in the words of the language shown.
  [[nodiscard]] const QString& title() const { return title_; }
  void setScrollOffset(double offset);
  [[nodiscard]] double scrollOffset() const { return offset_; }
  // The visible part of the title row and its opacity.
  [[nodiscard]] double visibleRow() const;
  [[nodiscard]] double rowOpacity() const;

  [[nodiscard]] static double rowHeightOf(const QWidget* place, double textScale = 1.0);
  [[nodiscard]] static bool titleOnDetailSide(const QWidget* place);
  [[nodiscard]] static std::vector<double> dissolveStops();
  [[nodiscard]] static std::vector<QColor> dissolveColors(const QColor& colour);
  // The top inset scrolling content leaves free under the bar (no status bar on the desktop).
  [[nodiscard]] static double topInsetOf(const PobiGlassAppBar* bar);
  [[nodiscard]] QSize sizeHint() const override { return {200, int(std::ceil(preferredHeight()))}; }

 signals:
  void backRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void addTitle(QHBoxLayout* row);
  void showTitle(const QString& title);
  void place();
  void keepTitleRoom();
  [[nodiscard]] bool firstInPane() const;
  Options options_;
  QString title_;
  double offset_ = 0;
  QWidget* row_ = nullptr;
  QWidget* leadSlot_ = nullptr;
  QSpacerItem* titleGap_ = nullptr;
  QWidget* blur_ = nullptr;
};

// One tab of the bottom bar.
struct PobiNavItem {
  int badge = 0;
  LumoGlyph glyph = LumoGlyph::home;
  QString label;
};

class PobiBottomBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kSideGap = 16;
  static constexpr double kPadding = 6;
  static constexpr double kIndicatorRadius = 22;

  PobiBottomBar(std::vector<PobiNavItem> items, int index, std::function<void(int)> onTap, QWidget* parent = nullptr);
  void setIndex(int index);
  void setItems(std::vector<PobiNavItem> items);
  [[nodiscard]] int index() const { return index_; }
  // 52 plus 1.1 times the growth (or shrink) of 11-point text under the text scale, clamped above at 1.6.
  [[nodiscard]] static double slotHeight(double textScale = 1.0);
  // The slot rectangles for `count` tabs across `width`, with an optional vertical hinge (start, end).
  [[nodiscard]] static std::vector<QRectF> slotRects(int count, double width, double height,
                                                     std::optional<std::pair<double, double>> hinge = {});
  // The highlight's rectangle for slots, a position between them and the animation value t.
  [[nodiscard]] static QRectF highlightRect(const std::vector<QRectF>& rects, double position, double t,
                                            double barWidth, double slotHeight);
  [[nodiscard]] QRectF highlight() const;
  [[nodiscard]] double barHeight() const { return slotHeight() + 2 * kPadding; }
  // Where the bar sits inside its shell: 16 from the sides and max(8, bottom inset - 14) from the bottom.
  [[nodiscard]] static QRectF frameIn(const QRectF& shell, double bottomInset = 0);
  [[nodiscard]] bool animating() const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  class Slots;
  void rebuild();
  std::vector<PobiNavItem> items_;
  int index_;
  std::function<void(int)> onTap_;
  GlassSurface* glass_;
  Slots* slots_;
};

}  // namespace app
