#include "app/core/ui/behaviour/scroll_place.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <optional>
#include <vector>

namespace app {

namespace {

const char* kKeeperName = "scroll-place";

// The place of one scroll area's page: a row the member looks at (the one under the pointer, else
// the one in the middle of the view) and where it stood, with every widget around it up to the
// page, so a row made again in a rebuild still has a place to hold on to: the nearest of them left.
class PlaceKeeper : public QObject {
 public:
  explicit PlaceKeeper(QScrollArea* area) : QObject(area->verticalScrollBar()), area_(area), bar_(area->verticalScrollBar()) {
    setObjectName(QString::fromLatin1(kKeeperName));
    connect(bar_, &QAbstractSlider::rangeChanged, this, [this] { follow(); });
    connect(bar_, &QAbstractSlider::valueChanged, this, [this](int value) { moved(value); });
  }

  // A press is where the next change comes from: the row under it is the one to hold.
  void pressed(const QPoint& global) {
    if (!adjusting_) note(area_->viewport()->mapFromGlobal(global));
  }

 protected:
  // The row held, or one of the widgets it stands in, moved in the page: rows above it changed
  // without the page changing its length, or the rows made again were laid out only after it had its
  // length back. One of them hidden or laid out anew: the row may be made again there, to be found
  // once the layout has run.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Move:
        if (!adjusting_) follow();
        break;
      case QEvent::Hide:
      case QEvent::LayoutRequest:
        followLater();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  struct Mark {
    QPointer<QWidget> widget;
    QString key;  // its object name: the same row made again in a rebuild carries it
    int y = 0;    // its top in the page when noted
  };
  struct Found {
    int drift;        // how far it moved in the page since noted
    QWidget* widget;  // what it was found by
  };

  [[nodiscard]] QWidget* page() const { return area_->widget(); }

  // The row at `at` (viewport coordinates) and the widgets around it, with where they stand.
  void note(std::optional<QPoint> at = std::nullopt) {
    marks_.clear();
    QWidget* content = page();
    if (!content) return;
    noted_ = bar_->value();
    const QRect view = area_->viewport()->rect();
    QPoint point = at.value_or(area_->viewport()->mapFromGlobal(QCursor::pos()));
    if (!view.contains(point)) point = view.center();
    QWidget* hit = content->childAt(content->mapFrom(area_->viewport(), point));
    for (QWidget* w = hit; w && w != content; w = w->parentWidget())
      marks_.push_back({w, w->objectName(), w->mapTo(content, QPoint()).y()});
    watch(hit);
  }

  // Follows the moves of `w` and of what holds it in the page, in place of the last one followed.
  void watch(QWidget* w) {
    if (!watched_.empty() && watched_.front() == w) return;
    for (const QPointer<QWidget>& was : watched_)
      if (was) was->removeEventFilter(this);
    watched_.clear();
    for (QWidget* x = w; x && x != page(); x = x->parentWidget()) {
      x->installEventFilter(this);
      watched_.push_back(x);
    }
  }

  [[nodiscard]] std::optional<int> drift() const {
    const std::optional<Found> found = locate();
    return found ? std::optional(found->drift) : std::nullopt;
  }

  // Where the noted row stands now: the nearest mark still shown in the page, or the one made in its
  // place (the only shown widget of its name).
  [[nodiscard]] std::optional<Found> locate() const {
    QWidget* content = page();
    if (!content) return std::nullopt;
    auto shown = [content](QWidget* w) { return w && content->isAncestorOf(w) && w->isVisibleTo(content); };
    for (const Mark& m : marks_) {
      QWidget* now = shown(m.widget) ? m.widget.data() : nullptr;
      if (!now && !m.key.isEmpty()) {
        for (QWidget* w : content->findChildren<QWidget*>(m.key)) {
          if (!shown(w)) continue;
          if (now) {
            now = nullptr;  // a name many widgets carry says nothing
            break;
          }
          now = w;
        }
      }
      if (now) return Found{now->mapTo(content, QPoint()).y() - m.y, now};
    }
    return std::nullopt;
  }

  // The page changed its length, or the row moved in it: the noted row goes back to where it stood
  // in the view, as far as the page allows. At the very top nothing is held, so what comes in above
  // shows.
  void follow() {
    if (noted_ <= 0 || marks_.empty()) return;
    const std::optional<Found> found = locate();
    if (!found) return;
    watch(found->widget);
    const int want = noted_ + found->drift;
    const int value = std::clamp(want, bar_->minimum(), bar_->maximum());
    if (value == bar_->value()) return;
    adjusting_ = true;
    bar_->setValue(value);
    adjusting_ = false;
  }

  void followLater() {
    if (followPending_) return;
    followPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
      followPending_ = false;
      follow();
    }, Qt::QueuedConnection);
  }

  void moved(int value) {
    if (adjusting_) return;
    // The bar cutting its value to a page still short of the place is not a move of hers.
    if (value == bar_->maximum() && !marks_.empty())
      if (const std::optional<int> moved = drift(); moved && noted_ + *moved > value) return;
    note();
  }

  QScrollArea* area_;
  QScrollBar* bar_;
  std::vector<Mark> marks_;
  std::vector<QPointer<QWidget>> watched_;
  int noted_ = 0;
  bool adjusting_ = false;
  bool followPending_ = false;
};

PlaceKeeper* keeperOf(QScrollArea* area) {
  return dynamic_cast<PlaceKeeper*>(
      area->verticalScrollBar()->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly));
}

// A control hidden with the focus in it (the one just tapped, going with a rebuild) would hand the
// focus on down the page, and the scroll area would follow it there. The focus stays where the
// control stood instead, on the page around it.
void keepFocusOnThePage(QWidget* hidden) {
  QWidget* focus = QApplication::focusWidget();
  QWidget* around = hidden->parentWidget();
  if (!focus || !around || hidden->isWindow() || (focus != hidden && !hidden->isAncestorOf(focus))) return;
  for (QWidget* w = around; w && !w->isWindow(); w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      QWidget* content = area->widget();
      if (content && (content == around || content->isAncestorOf(around)) && keeperOf(area)) around->setFocus(Qt::OtherFocusReason);
      return;
    }
}

class Installer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Polish) {
      if (auto* area = qobject_cast<QScrollArea*>(watched)) ScrollPlace::keep(area);
    } else if (e->type() == QEvent::Hide && watched->isWidgetType()) {
      keepFocusOnThePage(static_cast<QWidget*>(watched));
    } else if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
          if (PlaceKeeper* keeper = keeperOf(area)) keeper->pressed(at);
    }
    return false;
  }
};

Installer*& installer() {
  static Installer* one = nullptr;
  return one;
}

}  // namespace

void ScrollPlace::install() {
  if (installer() || !qApp) return;
  installer() = new Installer(qApp);
  qApp->installEventFilter(installer());
}

void ScrollPlace::keep(QScrollArea* area) {
  QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
  if (!bar || keeperOf(area)) return;
  new PlaceKeeper(area);
}

}  // namespace app
