#pragma once
// How wide a page's content may be, and the room a foot of controls or the device's bottom inset
// takes. Caps and foot reserves are marks on a widget that the views inside it read.

#include <QMargins>
#include <QSize>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QAbstractScrollArea;
class QLayout;

namespace app {

class PageCap {
 public:
  PageCap() = delete;
  static constexpr double kPhoneCap = 900;
  static constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  // Marks `w`: pages inside get at most `maxWidth`, centred or at the start edge.
  static void set(QWidget* w, double maxWidth, bool centred);
  // The nearest cap's width; without one unbounded on the desktop layout, 900 otherwise.
  [[nodiscard]] static double of(const QWidget* place);
  [[nodiscard]] static bool centredOf(const QWidget* place);
};

class FootReserve {
 public:
  FootReserve() = delete;
  static void set(QWidget* w, double height);
  [[nodiscard]] static double of(const QWidget* place);
  // 20 on every side, plus the reserved height at the bottom.
  [[nodiscard]] static QMargins scrollPaddingOf(const QWidget* place);
  // Pads a scrolled list's own `layout` by `padding`; where a foot is reserved, its last row stands
  // `clear` above the foot instead of the padding's bottom. A page is often made before it stands
  // under the foot (a shell builds its tabs first), so the bottom is read again each time the list
  // shows. Called again for a new layout on the same widget, it pads that one.
  static void keepClear(QLayout* layout, QMargins padding, int clear = 20);
};

// The height a shell's floating top bar covers over the pages it holds (0 outside a shell). The shell
// marks the place its pages stand in, each page in a slot of its own (a child with a layout), and the
// place keeps every page clear of the bar, so no page can forget it: a page whose top is a scrolled
// page (ShellPages::scrolledColumn, TabStatePage) leaves the room at the top of what it scrolls, so
// its rows pass under the glass bar; any other page starts below the bar. Pages add no room.
class TopReserve {
 public:
  TopReserve() = delete;
  static void set(QWidget* holder, int height);
  [[nodiscard]] static int of(const QWidget* place);
  // A scrolled page: `setRoom` is told the room to leave at its top (the bar's height while it stands
  // at the top of its page in a shell, else 0), whenever that changes.
  static void scrolls(QAbstractScrollArea* scroll, std::function<void(int)> setRoom);
};

// The ground of a foot of controls pinned over a scrolled page: the page's colour, solid to its top
// edge with a hairline there, so a row beneath the foot is cut cleanly rather than shown paled. Its
// controls stand kAbove points below that edge. The page keeps its last rows clear of the band.
class FootBand : public QWidget {
 public:
  // A toast stands above it.
  explicit FootBand(QWidget* parent = nullptr);
  static constexpr int kAbove = 12;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The padding with the device's bottom safe-area inset added (none on a desktop window).
[[nodiscard]] QMargins withFoot(const QWidget* place, QMargins padding);
// The logical size of the screen that shows `view`, or the view's own size when that is unknown.
[[nodiscard]] QSize screenSizeOf(const QWidget* view);
// Desktop windows take any shape: the phone's portrait lock does nothing here.
void lockPhonesToPortraitAtFirstFrame(QWidget* mainView);

// A page's content column, within the nearest cap: centred on phone-size windows and in centred panes,
// at the top start edge on a desktop layout otherwise (where, without a cap, it takes the whole
// width). A fitted column is centred both ways at its content's height.
class PageWidth : public QWidget {
  Q_OBJECT
 public:
  explicit PageWidth(QWidget* child, std::optional<double> fittedWidth = {}, bool hug = false,
                     QWidget* parent = nullptr);
  // The width a page's content gets at `place`.
  [[nodiscard]] static double widthOf(const QWidget* place);
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] bool fitted() const { return fitted_.has_value(); }
  // Room left free above the child (a shell's bar over a scrolled column).
  void setTopRoom(int room);
  [[nodiscard]] int topRoom() const { return topRoom_; }
  [[nodiscard]] QSize sizeHint() const override;
  // Hugging its content, or scrolled: the scroll area then makes room for the content's height at
  // its width (wrapped texts included) instead of squeezing it into its one-line size.
  [[nodiscard]] bool hasHeightForWidth() const override { return hug_ || scrolled(); }
  [[nodiscard]] int heightForWidth(int w) const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  [[nodiscard]] QRect childRect() const;
  [[nodiscard]] bool scrolled() const;
  // The content's widest width here, and whether it stands centred.
  [[nodiscard]] std::pair<double, bool> cap() const;
  QWidget* child_;
  std::optional<double> fitted_;
  bool hug_;
  int topRoom_ = 0;
};

}  // namespace app
