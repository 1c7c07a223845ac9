#pragma once
// The one way the app opens a modal surface. On a phone-size window: a glass bottom sheet that
// follows the pointer and springs open or closed. On a desktop-size window (and from inside a
// card): a centred glass card over a dimmed barrier. Both are routes on the navigator, so content
// closes them with popSheet and the opener awaits the result; every other way of closing (barrier,
// drag, Escape) gives none.

#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_drag.h"
#include "app/core/ui/sheets/sheet_room.h"
#include "platform/async/clock.h"
#include "platform/ui/navigator.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace app {

struct SheetOptions {
  // False: no barrier, drag or Escape closes it; the content must close it with popSheet.
  bool dismissible = true;
};

// Opens `child` (taken over) from `context`; completes when the surface is popped (its closing
// transition may still run) with the popped result, or none.
QCoro::Task<pobi::RouteResult> showLiquidGlassSheetResult(QWidget* context, QWidget* child,
                                                         SheetOptions options = {});

// The same, with the result read as a T; none when closed without one.
template <typename T>
QCoro::Task<std::optional<T>> showLiquidGlassSheet(QWidget* context, QWidget* child, SheetOptions options = {}) {
  const pobi::RouteResult result = co_await showLiquidGlassSheetResult(context, child, options);
  if (!result || !result->isValid() || !result->canConvert<T>()) co_return std::nullopt;
  co_return result->template value<T>();
}

// The desktop form on the root navigator; showLiquidGlassSheetResult chooses it itself.
QCoro::Task<pobi::RouteResult> showDesktopCard(QWidget* context, QWidget* child, bool dismissible);

// The glass of sheets and cards: radius 38, white at 40 % over a 14 blur, solid glass cream when
// rendering is lightened, with a deep soft shadow and a lit rim; the card decoration on top.
class SheetGlass : public GlassSurface {
  Q_OBJECT
 public:
  static constexpr double kRadius = 38;
  explicit SheetGlass(QWidget* parent = nullptr);
  [[nodiscard]] static GlassLook look();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void paintChrome(QPainter& p, bool overBackdrop) const;
  // The glass and its decoration, painted once for each size, scale and solid amount: a card
  // that fades and grows, or a sheet dragged, only copies it on every frame.
  struct ChromeKey {
    QSize size;
    double scale = 0;
    double solid = -1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool overBackdrop = false;
    bool operator==(const ChromeKey&) const = default;
  };
  QPixmap chrome_;
  ChromeKey chromeKey_;
  QSize paintedSize_;
};

// Springs the height of a sheet or card when its content changes size in one step, and follows it
// frame by frame while it changes on consecutive frames, or for 520 ms after followMe.
class SheetEase : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFollowMs = 520;
  static constexpr qint64 kFrameGapMs = 25;  // changes closer than this are one running animation
  explicit SheetEase(QObject* parent = nullptr);

  // From inside content that animates its own height: the enclosing sheet or card follows it.
  static void followMe(const QWidget* context);
  void follow();

  // The content's measured height now.
  void setTarget(double h);
  [[nodiscard]] std::optional<double> target() const { return target_; }
  [[nodiscard]] double shown() const;
  [[nodiscard]] bool following() const { return followTimer_.isActive(); }
  [[nodiscard]] MotionValue& controller() { return controller_; }

 signals:
  void changed();

 private:
  void track(double h);
  MotionValue controller_;
  std::optional<double> target_;
  qint64 lastChangeMs_ = -1;
  pobi::Timer followTimer_;
};

// The page of every phone sheet: a rounded glass card 8 inside the window with a grab handle, a
// highlight along its top edge and the content below, moved by the drag physics.
class LiquidGlassSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kInset = 8;
  // `route` gives the open fraction; `draggable` false leaves the sheet without a drag.
  LiquidGlassSheet(QWidget* content, SheetRouteController* route, bool draggable, QWidget* parent = nullptr);

  [[nodiscard]] SheetDrag* drag() const { return drag_; }
  [[nodiscard]] SheetRoom* room() const { return room_; }
  [[nodiscard]] SheetEase* ease() const { return ease_; }
  [[nodiscard]] QWidget* card() const;
  [[nodiscard]] bool held() const { return held_; }
  void setHeld(bool held) { held_ = held; }
  // The card's height with its outer insets; 0 before the first layout.
  [[nodiscard]] double cardHeight() const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  class Card;
  void close();
  void contentChanged();
  void layOut();
  [[nodiscard]] int roomWidthFor(int w) const;
  [[nodiscard]] double contentBottomInset() const;
  Card* card_;
  SheetRoom* room_;
  SheetEase* ease_;
  SheetDrag* drag_ = nullptr;
  bool held_ = false;
  bool pressed_ = false;
  double lastY_ = 0;
  int laidWidth_ = -1;
  DragVelocity velocity_;
};

// The desktop form: a centred glass card of width min(window − 64, 560) and at most window − 64
// high, without handle or drag; Escape closes it when it is dismissible.
class DesktopCard : public SheetGlass {
  Q_OBJECT
 public:
  DesktopCard(QWidget* content, bool dismissible, QWidget* parent = nullptr);
  [[nodiscard]] static QSize maxSizeFor(QSize window);
  [[nodiscard]] SheetRoom* room() const { return room_; }
  [[nodiscard]] SheetEase* ease() const { return ease_; }
  [[nodiscard]] bool dismissible() const { return dismissible_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void contentChanged();
  void layOut();
  SheetRoom* room_;
  SheetEase* ease_;
  bool dismissible_;
  int laidWidth_ = -1;
};

// Held by content that must not be dragged away (a camera sheet with photos taken): while it lives
// with `hold` true, a drag on the enclosing phone sheet springs back and a firm pull only asks the
// navigator, whose pop guards decide. Does nothing on a card or a page.
class SheetHold : public QObject {
  Q_OBJECT
 public:
  SheetHold(QWidget* inside, bool hold);
  ~SheetHold() override;
  void setHold(bool hold);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void attach();
  QPointer<QWidget> inside_;
  QPointer<LiquidGlassSheet> sheet_;
  bool hold_;
};

// Pops through the navigator's guards are refused for the first 300 ms after a surface opened, so
// a stray second click does not close what it just opened.
void guardOpening(QWidget* page);
inline constexpr qint64 kOpeningGuardMs = 300;

}  // namespace app
