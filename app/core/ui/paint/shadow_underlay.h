#pragma once
// A box's shadow (and any halo around it) painted by a sibling lying just under the box in the
// nearest ancestor with room for the whole shadow. The shadow is never cut square at the box's
// edges, and the box keeps its own size and place, so it lines up with the page column.
//
//   ShadowUnderlay::castSoft(card, 22, {{AppTheme::alpha(c.shadeBrown, 0.06), {0, 3}, 14, 0}});

#include "app/core/ui/paint/ui_paint.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

class ShadowUnderlay : public QWidget {
  Q_OBJECT
 public:
  // Paints what lies around a box standing at `box` (in the underlay's coordinates).
  using Paint = std::function<void(QPainter& p, const QRectF& box)>;
  // `box` casts from now on; the underlay reaches `room` past it on every side and goes with it.
  static ShadowUnderlay* cast(QWidget* box, int room, Paint paint);
  // The soft drop shadow of a card of corner `radius` (thinned as rendering lightens), around the
  // box's rect less `inset`; the room is what the shadows reach.
  static ShadowUnderlay* castSoft(QWidget* box, double radius, Shadows shadows, QMarginsF inset = {});
  // How far `shadows` reach past their shape.
  [[nodiscard]] static int reachOf(const Shadows& shadows);
  // The underlay of `box`, or none.
  [[nodiscard]] static ShadowUnderlay* of(const QWidget* box);

  [[nodiscard]] QWidget* box() const { return box_; }
  [[nodiscard]] int room() const { return room_; }
  void setRoom(int room);
  // False hides the shadow without letting go of the box (a button that is off casts none).
  void setCasting(bool casting);
  [[nodiscard]] bool casting() const { return casting_; }
  // Places the underlay again under the box, where it stands now.
  void follow();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Tie;
  ShadowUnderlay(QWidget* box, int room, Paint paint);
  [[nodiscard]] QWidget* host() const;

  QPointer<QWidget> box_;
  int room_;
  Paint paint_;
  bool casting_ = true;
  bool following_ = false;
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace app
