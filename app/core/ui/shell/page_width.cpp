/*
 * Stores page-width caps, a top bar's height and a foot's height as dynamic properties on widgets,
 * and finds them again by walking up from whatever widget asks. Where a top height is set, a
 * keeper object on that widget decides slot by slot whether the slot's layout margin or a scrolled
 * page inside it takes the room. Scrolled pages report shows, hides, moves and parent changes, and
 * the keeper answers them together in a later event-loop turn. PageWidth lays out one child from
 * the cap, the room above it and its fitted or hugging mode.
 */
#include "app/core/ui/shell/page_width.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "platform/device/device.h"
#include "platform/ui/desktop.h"

#include <QLayout>
#include <QPainter>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace app {

namespace {
const char* kCap = "pobiPageCap";
const char* kCentred = "pobiPageCapCentred";
const char* kFoot = "pobiFootReserve";
const char* kTop = "shellTopInset";

// Starts at `place` itself, so an inner mark wins over an outer one. Validity is tested, not the
// value: a mark of 0 still counts and ends the walk.
const QWidget* nearest(const QWidget* place, const char* key) {
  for (const QWidget* w = place; w; w = w->parentWidget())
    if (w->property(key).isValid()) return w;
  return nullptr;
}
}  // namespace

void PageCap::set(QWidget* w, double maxWidth, bool centred) {
  w->setProperty(kCap, maxWidth);
  w->setProperty(kCentred, centred);
}

double PageCap::of(const QWidget* place) {
  if (const QWidget* m = nearest(place, kCap)) return m->property(kCap).toDouble();
  return pobi::Desktop::of(place) ? kUnbounded : kPhoneCap;
}

bool PageCap::centredOf(const QWidget* place) {
  const QWidget* m = nearest(place, kCap);
  return m && m->property(kCentred).toBool();
}

namespace {

class RoomKeeper;

// One scrolled page: hears when it shows, hides or moves within its page, and tells the keeper of the
// shell place it stands in.
class ScrollRoom : public QObject {
 public:
  ScrollRoom(QAbstractScrollArea* scroll, std::function<void(int)> setRoom)
      : QObject(scroll), scroll_(scroll), setRoom_(std::move(setRoom)) {
    scroll->installEventFilter(this);
  }
  ~ScrollRoom() override;
  [[nodiscard]] QAbstractScrollArea* scroll() const { return scroll_; }
  // `given_` starts at 0, so a page that never gets room is never called. It is stored before the
  // callback, so a nested call with the same room ends at once.
  void give(int room) {
    if (room == given_) return;
    given_ = room;
    setRoom_(room);
  }
  // Watches the scroll area and everything between it and `holder`: any of them moving moves it.
  void watchUpTo(QWidget* holder);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QAbstractScrollArea* scroll_;
  std::function<void(int)> setRoom_;
  int given_ = 0;
  std::vector<QPointer<QWidget>> watched_;
  // Held as a QObject because RoomKeeper is still incomplete here; turns null by itself if the
  // shell's place is destroyed first.
  QPointer<QObject> keeper_;
};

// Lives on the place a shell's pages stand in: keeps each page's slot clear of the bar unless the
// page's top is a scrolled page, which then takes the room itself.
class RoomKeeper : public QObject {
 public:
  explicit RoomKeeper(QWidget* holder) : QObject(holder), holder_(holder) { setObjectName(QStringLiteral("top-room-keeper")); }

  // Uses dynamic_cast because RoomKeeper has no Q_OBJECT macro, which qobject_cast would need.
  static RoomKeeper* on(const QWidget* w) {
    for (QObject* o : w->children())
      if (auto* k = dynamic_cast<RoomKeeper*>(o)) return k;
    return nullptr;
  }
  static RoomKeeper* of(const QWidget* place) {
    for (const QWidget* w = place; w; w = w->parentWidget())
      if (RoomKeeper* k = on(w)) return k;
    return nullptr;
  }

  void add(ScrollRoom* room) {
    rooms_.removeAll(nullptr);
    if (!rooms_.contains(room)) rooms_ << room;
    soon();
  }

  // Once per event-loop turn, after the moves that asked for it have landed.
  void soon() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, [this] {
      // Cleared before the refresh, so a request raised while refreshing queues another turn
      // instead of being lost.
      pending_ = false;
      refresh();
    }, Qt::QueuedConnection);
  }

  void refresh() {
    const int room = holder_->property(kTop).toInt();
    rooms_.removeAll(nullptr);
    for (QObject* o : holder_->children()) {
      auto* slot = qobject_cast<QWidget*>(o);
      // Child windows and children without a layout are not page slots; their geometry is left
      // alone.
      if (!slot || slot->isWindow() || !slot->layout()) continue;
      QLayoutItem* first = slot->layout()->count() > 0 ? slot->layout()->itemAt(0) : nullptr;
      QWidget* page = first ? first->widget() : nullptr;
      bool scrolledTop = false;
      for (const QPointer<ScrollRoom>& r : rooms_) {
        QAbstractScrollArea* scroll = r->scroll();
        if (!page || (scroll != page && !page->isAncestorOf(scroll))) continue;
        // With a bar of 64, a scroll area at y 0 of its page gets 64 and the slot's margin becomes
        // 0. Below a 48-high header it gets 0, and the slot keeps the 64.
        const bool atTop = !scroll->isHidden() && scroll->isVisibleTo(page) && scroll->mapTo(page, QPoint(0, 0)).y() <= 0;
        r->give(atTop ? room : 0);
        // A slot may hold several scrolled pages; one standing at the top is enough to drop the
        // margin.
        scrolledTop |= atTop;
      }
      QMargins m = slot->layout()->contentsMargins();
      m.setTop(scrolledTop ? 0 : room);
      // Set only on a difference: new margins move the page, the move asks for another refresh,
      // and equal margins end that circle.
      if (m != slot->layout()->contentsMargins()) slot->layout()->setContentsMargins(m);
    }
  }

 private:
  QWidget* holder_;
  QList<QPointer<ScrollRoom>> rooms_;
  bool pending_ = false;
};

// A page that goes gives its slot back the room.
ScrollRoom::~ScrollRoom() {
  // Queued rather than run here: by the next turn this object's QPointer in the keeper's list is
  // null and gets dropped.
  if (auto* keeper = static_cast<RoomKeeper*>(keeper_.data())) keeper->soon();
}

// Rebuilds the chain from the scroll area's parent up to, but not including, `holder`. Old filters
// come off first, so ancestors it has left stop reporting. The scroll area's own filter, set in
// the constructor, stays.
void ScrollRoom::watchUpTo(QWidget* holder) {
  for (const QPointer<QWidget>& w : watched_)
    if (w && w != scroll_) w->removeEventFilter(this);
  watched_.clear();
  for (QWidget* w = scroll_->parentWidget(); w && w != holder; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.emplace_back(w);
  }
}

bool ScrollRoom::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::ParentChange:
      if (RoomKeeper* keeper = RoomKeeper::of(scroll_)) {
        // Showing or reparenting the scroll area itself may have put it under another keeper, so
        // it registers again. Other events just ask for a new look at the positions.
        if (watched == scroll_ && (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)) {
          watchUpTo(keeper->parent() ? static_cast<QWidget*>(keeper->parent()) : nullptr);
          keeper->add(this);
          keeper_ = keeper;
        }
        keeper->soon();
      } else if (watched == scroll_ && e->type() == QEvent::ParentChange) {
        give(0);  // out of the shell
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}

}  // namespace

// The property has to be written before the refresh, which reads the height back from it. A second
// call reuses the keeper already there.
void TopReserve::set(QWidget* holder, int height) {
  holder->setProperty(kTop, height);
  RoomKeeper* keeper = RoomKeeper::on(holder);
  if (!keeper) keeper = new RoomKeeper(holder);
  // Pages clear of the bar from the first frame; a scrolled page takes the room once it shows.
  keeper->refresh();
}

int TopReserve::of(const QWidget* place) {
  const QWidget* m = nearest(place, kTop);
  return m ? m->property(kTop).toInt() : 0;
}

void TopReserve::scrolls(QAbstractScrollArea* scroll, std::function<void(int)> setRoom) {
  // Owned by the scroll area as its child, so it needs no deleting here.
  new ScrollRoom(scroll, std::move(setRoom));
}

void FootReserve::set(QWidget* w, double height) { w->setProperty(kFoot, height); }

double FootReserve::of(const QWidget* place) {
  const QWidget* m = nearest(place, kFoot);
  return m ? m->property(kFoot).toDouble() : 0.0;
}

QMargins FootReserve::scrollPaddingOf(const QWidget* place) {
  // Rounded up so that a fractional foot is fully cleared: 33.2 gives 34 + 20 = 54.
  return {20, 20, 20, int(std::ceil(of(place))) + 20};
}

namespace {

// Lives on a scrolled list's widget: pads its layout clear of the foot each time the list shows.
class FootClearance : public QObject {
 public:
  explicit FootClearance(QWidget* list) : QObject(list), list_(list) { list->installEventFilter(this); }

  // One helper per list: a repeated call changes the stored padding instead of adding a second
  // event filter.
  static FootClearance* on(QWidget* list) {
    for (QObject* o : list->children())
      if (auto* c = dynamic_cast<FootClearance*>(o)) return c;
    return new FootClearance(list);
  }

  void keep(QMargins padding, int clear) {
    padding_ = padding;
    clear_ = clear;
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == list_ && e->type() == QEvent::Show) apply();
    return QObject::eventFilter(watched, e);
  }

 private:
  void apply() {
    QLayout* layout = list_->layout();
    if (!layout) return;
    const double foot = FootReserve::of(list_);
    QMargins m = padding_;
    // A foot of 60.4 with `clear` 20 gives a bottom of 61 + 20 = 81, replacing the padding's own
    // bottom. With no foot, that bottom stands.
    if (foot > 0) m.setBottom(int(std::ceil(foot)) + clear_);
    if (m != layout->contentsMargins()) layout->setContentsMargins(m);
  }

  QWidget* list_;
  QMargins padding_;
  int clear_ = 20;
};

}  // namespace

void FootReserve::keepClear(QLayout* layout, QMargins padding, int clear) {
  // A layout not yet set on a widget has no parent widget, and the call then does nothing.
  if (QWidget* list = layout ? layout->parentWidget() : nullptr) FootClearance::on(list)->keep(padding, clear);
}

QMargins withFoot(const QWidget*, QMargins padding) { return padding; }

FootBand::FootBand(QWidget* parent) : QWidget(parent) { ToastHost::standAbove(this); }

void FootBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::colors().page);
  p.fillRect(QRect(0, 0, width(), 1), AppTheme::colors().hairline);
}

// Falls back to the view's size when the screen reports an empty size or no pixel ratio; a null
// view gives an invalid QSize.
QSize screenSizeOf(const QWidget* view) {
  if (QScreen* s = view ? view->screen() : nullptr) {
    const QSize size = s->size();
    if (!size.isEmpty() && s->devicePixelRatio() > 0) return size;
  }
  return view ? view->size() : QSize();
}

void lockPhonesToPortraitAtFirstFrame(QWidget* mainView) {
  if (!mainView) return;
  pobi::Device::instance().portraitLock().lockPhonesToPortrait(screenSizeOf(mainView));
}

PageWidth::PageWidth(QWidget* child, std::optional<double> fittedWidth, bool hug, QWidget* parent)
    : QWidget(parent), child_(child), fitted_(fittedWidth), hug_(hug) {
  child_->setParent(this);
  QSizePolicy sp(QSizePolicy::Expanding, hug ? QSizePolicy::Preferred : QSizePolicy::Expanding);
  sp.setHeightForWidth(hug);
  setSizePolicy(sp);
}

double PageWidth::widthOf(const QWidget* place) {
  const double available = pobi::Desktop::windowWidthOf(place);
  return std::min(available, PageCap::of(place));
}

std::pair<double, bool> PageWidth::cap() const {
  // A fitted column ignores page caps: 420 in windows at least 700 wide, its own width below that.
  if (fitted_) return {pobi::Desktop::windowWidthOf(this) >= 700 ? 420 : *fitted_, true};
  return {PageCap::of(this), !pobi::Desktop::of(this) || PageCap::centredOf(this)};
}

void PageWidth::setTopRoom(int room) {
  if (room == topRoom_) return;
  topRoom_ = room;
  child_->setGeometry(childRect());
  // sizeHint and heightForWidth both include the room, so the surrounding layout has to ask again.
  updateGeometry();
}

QRect PageWidth::childRect() const {
  const int w = width();
  const auto [cap, centre] = this->cap();
  // The minimum is taken as a double, so an unbounded cap is never turned into an int. At width
  // 1200 and cap 900 the column is 900 wide, with x 150 when centred and 300 at the right-to-left
  // start edge.
  const int cw = int(std::min<double>(w, cap));
  int x = 0;
  if (centre) x = (w - cw) / 2;
  else if (layoutDirection() == Qt::RightToLeft) x = w - cw;
  const int natural = child_->hasHeightForWidth() ? child_->heightForWidth(cw) : child_->sizeHint().height();
  // A fitted column is centred both ways, as tall as its content, also when the page hugs it (a scroll
  // area or a stretching layout may still give the page more height than the column needs).
  if (fitted_ && natural > 0) {
    const int h = std::min(height(), natural);
    return {x, (height() - h) / 2, cw, h};
  }
  if (hug_) return {x, topRoom_, cw, natural};
  return {x, topRoom_, cw, std::max(0, height() - topRoom_)};
}

void PageWidth::resizeEvent(QResizeEvent*) { child_->setGeometry(childRect()); }

bool PageWidth::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::LayoutDirectionChange ||
      e->type() == QEvent::ParentChange) {
    // Whether the page is scrolled depends on its parent, so the size policy's height-for-width
    // flag is worked out again after a move.
    if (e->type() == QEvent::ParentChange) {
      QSizePolicy sp = sizePolicy();
      sp.setHeightForWidth(hasHeightForWidth());
      setSizePolicy(sp);
    }
    child_->setGeometry(childRect());
    // Content that grew (a document read in later) makes the column taller: the scroll area
    // around it must hear of it, or the rest is cut off below.
    if (hasHeightForWidth() && e->type() == QEvent::LayoutRequest) updateGeometry();
  }
  return QWidget::event(e);
}

// True when the parent is an area's viewport, which is where a scroll area puts its content; other
// children of the area do not count.
bool PageWidth::scrolled() const {
  const QWidget* holder = parentWidget();
  const auto* area = holder ? qobject_cast<const QAbstractScrollArea*>(holder->parentWidget()) : nullptr;
  return area && area->viewport() == holder;
}

QSize PageWidth::sizeHint() const { return child_->sizeHint() + QSize(0, topRoom_); }

int PageWidth::heightForWidth(int w) const {
  // Measured at the same capped width childRect uses, so wrapped text gets the height it will
  // really need.
  const int cw = int(std::min<double>(w, cap().first));
  return topRoom_ + (child_->hasHeightForWidth() ? child_->heightForWidth(cw) : child_->sizeHint().height());
}

}  // namespace app
