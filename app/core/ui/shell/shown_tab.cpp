/*
 * Tells widgets whether the tab they live in is on show. A mark is a small child object of the
 * widget it describes, and lookups climb from a place to the closest one. The stack marks its
 * slots and the route wrapper marks itself; both combine their own state with the enclosing mark
 * and listen to it, so a change in an outer shell travels down through nested ones.
 */
#include "app/core/ui/shell/shown_tab.h"

#include "platform/ui/navigator.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

ShownTab* ShownTab::mark(QWidget* w, bool shown) {
  // Direct children only, otherwise a mark belonging to a nested stack would be taken for this
  // widget's own.
  auto* m = w->findChild<ShownTab*>(QString(), Qt::FindDirectChildrenOnly);
  if (!m) {
    m = new ShownTab(w);
    // The first value is set without a signal, as nobody can be connected to a mark just created.
    m->shown_ = shown;
    return m;
  }
  if (m->shown_ != shown) {
    m->shown_ = shown;
    emit m->changed(shown);
  }
  return m;
}

ShownTab* ShownTab::nearest(const QWidget* place) {
  for (const QWidget* w = place; w; w = w->parentWidget())
    if (auto* m = w->findChild<ShownTab*>(QString(), Qt::FindDirectChildrenOnly)) return m;
  return nullptr;
}

bool ShownTab::of(const QWidget* place) {
  ShownTab* m = nearest(place);
  // A place outside any mark counts as shown.
  return m ? m->shown_ : true;
}

bool ShownTab::within(const QWidget* place, bool shown) { return shown && of(place); }

LazyIndexedStack::LazyIndexedStack(std::vector<Builder> children, int index, QWidget* parent)
    : QWidget(parent), builders_(std::move(children)), index_(index) {
  auto* stack = new QStackedLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < builders_.size(); ++i) {
    auto* slot = new QWidget;
    auto* l = new QVBoxLayout(slot);
    l->setContentsMargins(0, 0, 0, 0);
    slots_.push_back(slot);
    built_.push_back(nullptr);
    // Slots start as not shown, so each has its mark before its page is built; sync() then turns
    // the right one on.
    ShownTab::mark(slot, false);
    stack->addWidget(slot);
  }
  sync();
}

QWidget* LazyIndexedStack::builtAt(int i) const { return i >= 0 && i < int(built_.size()) ? built_[i] : nullptr; }
QWidget* LazyIndexedStack::slotAt(int i) const { return i >= 0 && i < int(slots_.size()) ? slots_[i] : nullptr; }

void LazyIndexedStack::setIndex(int index) {
  if (index == index_) return;
  index_ = index;
  sync();
}

void LazyIndexedStack::showEvent(QShowEvent*) {
  // Follow the enclosing mark, found once this stack stands in its final place.
  if (!outer_) {
    if (ShownTab* outer = parentWidget() ? ShownTab::nearest(parentWidget()) : nullptr)
      outer_ = connect(outer, &ShownTab::changed, this, [this] { sync(); });
  }
  sync();
}

void LazyIndexedStack::sync() {
  // An index out of range changes nothing: the previous page and marks stay as they are.
  if (index_ < 0 || index_ >= int(slots_.size())) return;
  // A page is built the first time its index is selected and then kept, so switching back finds
  // the same widget.
  if (!built_[index_]) {
    built_[index_] = builders_[index_]();
    slots_[index_]->layout()->addWidget(built_[index_]);
  }
  static_cast<QStackedLayout*>(layout())->setCurrentIndex(index_);
  const bool outerShown = parentWidget() ? ShownTab::of(parentWidget()) : true;
  // With index 2 of four slots, slot 2 alone is marked shown; if the enclosing mark is false, all
  // four are false.
  for (int i = 0; i < int(slots_.size()); ++i) ShownTab::mark(slots_[i], i == index_ && outerShown);
}

RouteShownTab::RouteShownTab(QWidget* child, bool shown, QWidget* parent) : QWidget(parent), shown_(shown) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) l->addWidget(child);
  // A provisional value that ignores the surroundings; showEvent() refreshes it once the parents
  // can be searched.
  ShownTab::mark(this, shown);
}

void RouteShownTab::setShown(bool shown) {
  shown_ = shown;
  refresh();
}

void RouteShownTab::showEvent(QShowEvent*) {
  if (!outer_) {
    if (ShownTab* outer = parentWidget() ? ShownTab::nearest(parentWidget()) : nullptr)
      outer_ = connect(outer, &ShownTab::changed, this, [this] { refresh(); });
    // Pages pushed over the shell (on any navigator that holds it) hide every destination.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      // The climb goes on past the first match, because a page pushed on an outer navigator covers
      // this destination as well.
      if (auto* nav = qobject_cast<pobi::Navigator*>(w)) {
        navigators_.push_back(connect(nav, &pobi::Navigator::didPush, this, [this] { refresh(); }));
        navigators_.push_back(connect(nav, &pobi::Navigator::didPop, this, [this] { refresh(); }));
        navigators_.push_back(connect(nav, &pobi::Navigator::didRemove, this, [this] { refresh(); }));
      }
    }
  }
  refresh();
}

void RouteShownTab::refresh() {
  bool onTop = true;
  // The enclosing route decides when there is one; otherwise a navigator that cannot pop has
  // nothing pushed above. With neither, the destination counts as on top.
  if (pobi::Route* route = parentWidget() ? pobi::Route::of(parentWidget()) : nullptr) onTop = route->isCurrent();
  else if (auto* nav = parentWidget() ? pobi::Navigator::maybeOf(parentWidget()) : nullptr) onTop = !nav->canPop();
  // The search starts at the parent, not here: starting here would find this widget's own mark,
  // and once false it could not become true again.
  ShownTab::mark(this, ShownTab::within(parentWidget(), shown_) && onTop);
}

}  // namespace app
