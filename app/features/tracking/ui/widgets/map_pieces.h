#pragma once
// The small views both map screens share: the date row and the control column over the map, the
// status chip of the sheet header and the callout, the filter pills, and the painted markers of
// clock-in and clock-out tags, person pins and pin clusters.
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

namespace MapPieceLook {
inline constexpr double kRowHeight = 44;
inline constexpr double kRowRadius = 18;
inline constexpr double kArrowSide = 36;
inline constexpr double kArrowGlyph = 20;
inline constexpr double kLiveDot = 7;
inline constexpr double kDateSize = 15;
inline constexpr double kControl = 42;
inline constexpr double kControlGlyph = 20;
inline constexpr double kControlsRadius = 14;
inline constexpr double kChipDot = 6;
inline constexpr double kChipDotGap = 6;  // the dot and the gap: the 12 the chip's width adds
inline constexpr double kChipVPad = 5;
inline constexpr double kPillVPad = 8;
inline constexpr double kPillText = 13;
inline constexpr double kPillShadowRoom = 4;
inline constexpr double kTagText = 11;
inline constexpr double kTagHeight = 18;
inline constexpr double kTagHPad = 7;
inline constexpr double kPunchDot = 12;
inline constexpr double kPunchGap = 3;
inline constexpr double kTagStackGap = 2;  // between a lifted tag and the level under it
inline constexpr double kPinWidth = 90;
inline constexpr double kPinHeight = 68;
inline constexpr double kPinDisc = 42;
inline constexpr double kPinTagGap = 4;
// Room around a painted pin for its shadow and ring; the pin's own box stays 90 by 68.
inline constexpr double kPinBleed = 4;
inline constexpr double kClusterText = 14;
inline constexpr double kCreditText = 10;
inline constexpr double kCreditHPad = 6;
inline constexpr double kCreditVPad = 2;
}  // namespace MapPieceLook

// The day strip over a map: previous day, the date (with a live dot while it shows now), next day.
class MapDateRow : public GlassSurface {
  Q_OBJECT
 public:
  struct Options {
    QString dateText;
    bool live = false;
    bool canGoNext = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    // Without one the date is plain text.
    std::function<void()> onPick;
  };
  explicit MapDateRow(Options options, QWidget* parent = nullptr);

 private:
  Options o_;
};

// The refresh square and, under a hairline, the fit-everyone button.
class MapControls : public GlassSurface {
  Q_OBJECT
 public:
  MapControls(std::function<QCoro::Task<void>()> onRefresh, std::function<void()> onFit, QWidget* parent = nullptr);
};

// The tile source's credit over a map: small dark text on a light chip of its own, so that the
// lines, pins and tags drawn under it never run through its letters.
class MapAttribution : public QWidget {
  Q_OBJECT
 public:
  explicit MapAttribution(QString text, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// A light chip with a dot (accent while live) and one line of text.
class MapStatusChip : public QWidget {
  Q_OBJECT
 public:
  MapStatusChip(QString text, bool live, double fontSize, QWidget* parent = nullptr);

  [[nodiscard]] static TextStyle styleFor(double size);
  [[nodiscard]] static double sidePaddingFor(double size);
  // Twice the side padding, the dot and its gap, and the text.
  [[nodiscard]] static double widthOf(const QWidget* place, const QString& text, double size);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool live() const { return live_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  bool live_;
  double size_;
};

// A round filter pill: near-black when chosen, light frosted when not; the change animates.
class MapFilterPill : public QWidget {
  Q_OBJECT
 public:
  MapFilterPill(QString label, bool chosen, std::function<void()> onTap, double sidePadding = 14,
                QWidget* parent = nullptr);

  void setChosen(bool chosen);
  [[nodiscard]] bool chosen() const { return chosen_; }
  // The label's width on one line in the chosen look, and the pill's box around it beyond the sides.
  [[nodiscard]] double labelWidth() const;
  [[nodiscard]] static constexpr double boxRoom() { return 2 * MapPieceLook::kPillShadowRoom; }
  void setSidePadding(double padding);
  // 0 not chosen .. 1 chosen, as drawn now.
  [[nodiscard]] double chosenAmount() const { return amount_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  bool chosen_;
  double amount_;
  std::function<void()> onTap_;
  double sidePadding_;
  QVariantAnimation* anim_ = nullptr;
};

// Where a punch tag's chip sits around its dot.
enum class TagSide { above, below, right, left };

// A clock-in or clock-out point: a dot at the position and its tag chip beside it, above unless
// another tag is in the way.
struct PunchTagMarker {
  QString label;
  bool isClockOut = false;
  TagSide side = TagSide::above;
  int lift = 0;  // above only: chip heights higher, for a tag no side has room for

  [[nodiscard]] static QSizeF tagSize(const QString& label);
  // The chip's and the dot's boxes around the position at (0, 0).
  [[nodiscard]] static QRectF chipAround(const QString& label, TagSide side, int lift = 0);
  [[nodiscard]] static QRectF dotAround();
  // The tag chip alone, centred in `box`.
  static void tagOnly(QPainter& p, const QRectF& box, const QString& label, bool isClockOut);
  [[nodiscard]] QSizeF size() const;
  void paint(QPainter& p, const QRectF& box) const;
  [[nodiscard]] MapMarker at(const GeoPoint& point) const;
};

// A person's pin: the selected-look person disc, bottom-aligned in a 90 by 68 box, with an optional
// tag chip above it.
struct PersonPinMarker {
  QString initials;
  std::optional<QString> tagLabel;
  bool tagIsClockOut = false;
  bool live = false;
  bool dimmed = false;
  std::optional<QColor> colour;

  // Where the position sits in the 90 by 68 box (MapMarker's alignment): the disc's centre.
  static constexpr QPointF anchor{0, 13.0 / 34.0};
  // The disc's box inside a pin box, and around the position at (0, 0) with its ring's room.
  [[nodiscard]] static QRectF discIn(const QRectF& pinBox);
  [[nodiscard]] static QRectF discAround();
  // The chip of a tag `label` riding on the pin, around the position at (0, 0).
  [[nodiscard]] static QRectF tagAround(const QString& label);
  void paint(QPainter& p, const QRectF& pinBox) const;
  [[nodiscard]] MapMarker at(const GeoPoint& point) const;
};

// Several nearby pins as one white disc with "+" and their number; a tap runs the action.
struct ClusterMarker {
  int count = 0;
  std::function<void()> onTap;

  [[nodiscard]] static QString textOf(int count);
  void paint(QPainter& p, const QRectF& box) const;
  [[nodiscard]] MapMarker at(const GeoPoint& point) const;
};

}  // namespace app
