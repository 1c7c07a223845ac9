#pragma once
// Two looks at a whole window as a member sees it:
//
// - strayViews: visible widgets that stand on the window outside its layers. A window holds, from the
//   top down, wrappers that each hold the next one (down to the router's navigator), navigators that
//   hold their base page and the frames of their routes (pages, sheets, dialogs), the router's stage
//   that holds the page shown (and, while it fades, the one leaving), shells that hold their form, and
//   the overlays the kit puts over all of them (toasts, the message over a sheet, pointer tips, the
//   rail's hover tag). Anything else (a widget left on the window when its page went, or parented to
//   the window by mistake) stands over everything and takes the taps meant for what lies below. A
//   second visible top-level window counts as well.
// - undrawnViews: tappable things (rows, tiles, buttons) that a tap reaches but that the window does
//   not draw: what the window shows where they stand is one flat colour.
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router_view.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <set>
#include <utility>

namespace pobitest {

namespace window_detail {

inline bool isOverlay(const QWidget* w) {
  static const QStringList classes = {QStringLiteral("app::ToastBar"), QStringLiteral("app::PointerTip"),
                                      QStringLiteral("app::PointerCard")};
  for (const QString& c : classes)
    if (w->inherits(c.toLatin1().constData())) return true;
  // The shadow an overlay casts lies under it, on the window too.
  if (const auto* under = qobject_cast<const app::ShadowUnderlay*>(w)) return under->box() && isOverlay(under->box());
  const QString name = w->objectName();
  return name.startsWith(QStringLiteral("app-feedback-over-")) || name == QLatin1String("sidebar-hover-tag") ||
         name == QLatin1String("pointer-ring") || name == QLatin1String("fade-cover");
}

inline QList<QWidget*> shownChildren(const QWidget* w) {
  QList<QWidget*> out;
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && c->isVisible() && c->width() > 0 && c->height() > 0)
      out << c;
  return out;
}

inline QString where(const QWidget* w) {
  const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  return QStringLiteral("%1 at %2,%3 %4x%5 (in %6)")
      .arg(describeView(w))
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height())
      .arg(w->parentWidget() ? describeView(w->parentWidget()) : QStringLiteral("no parent"));
}

}  // namespace window_detail

inline QStringList strayViews(QWidget* window) {
  using namespace window_detail;
  QStringList out;
  if (!window) return out;
  auto* router = window->findChild<pobi::RouterView*>();
  // The wrappers above the router's navigator.
  std::set<const QWidget*> chain;
  if (router) {
    for (const QWidget* w = router->navigator(); w && w != window; w = w->parentWidget()) chain.insert(w);
    for (const QWidget* w = window; w && w != router->navigator();) {
      const QWidget* next = nullptr;
      for (QWidget* c : shownChildren(w)) {
        if (chain.count(c)) next = c;
        else if (!isOverlay(c)) out << QStringLiteral("on the window: ") + where(c);
      }
      w = next;
    }
    // The stage under the router's navigator holds the page shown and, while it fades, the leaving one.
    if (QWidget* page = router->currentPage(); page && page->parentWidget()) {
      QList<QWidget*> others;
      for (QWidget* c : shownChildren(page->parentWidget()))
        if (c != page && !isOverlay(c)) others << c;
      if (others.size() > (router->fade() ? 1 : 0))
        for (QWidget* c : others) out << QStringLiteral("beside the page: ") + where(c);
    }
  }
  for (pobi::Navigator* nav : window->findChildren<pobi::Navigator*>()) {
    if (!nav->isVisible()) continue;
    for (QWidget* c : shownChildren(nav)) {
      pobi::Route* route = pobi::Route::of(c);
      if (c == nav->basePage() || (route && route->navigator() == nav) || isOverlay(c)) continue;
      out << QStringLiteral("on a navigator: ") + where(c);
    }
  }
  for (app::ShellFrame* shell : window->findChildren<app::ShellFrame*>()) {
    if (!shell->isVisible()) continue;
    for (QWidget* c : shownChildren(shell))
      if (!c->objectName().startsWith(QStringLiteral("shell-")) && !isOverlay(c))
        out << QStringLiteral("on the shell: ") + where(c);
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = top->windowType();
    if (top == window || !top->isVisible() || type == Qt::ToolTip || type == Qt::Popup) continue;
    out << QStringLiteral("a window of its own: ") + where(top);
  }
  return out;
}

// Every window that shows while it lives besides the app's own, even for a moment: a widget that
// shows itself before it has a parent becomes a window of its own on the screen (over everything,
// taking taps), however soon a layout takes it in afterwards. Tooltips and popups are windows by
// design and do not count.
class WindowWatch : public QObject {
 public:
  explicit WindowWatch(const QWidget* const* main) : main_(main) { qApp->installEventFilter(this); }
  ~WindowWatch() override { qApp->removeEventFilter(this); }
  // What showed since the last call, described as it was when it showed.
  QStringList take() { return std::exchange(seen_, {}); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const Qt::WindowType type = w->windowType();
    if (!w->isWindow() || w == *main_ || type == Qt::ToolTip || type == Qt::Popup) return false;
    const QString line = QStringLiteral("a window of its own for a moment (shown before it had a parent): %1")
                             .arg(describeView(w));
    if (!seen_.contains(line)) seen_ << line;
    return false;
  }

 private:
  const QWidget* const* main_;
  QStringList seen_;
};

// What the window shows now: its backing store as last flushed, or, where the platform keeps none, a
// fresh rendering.
inline QImage windowPixels(QWidget* window) {
  QImage shown;
  if (QWindow* handle = window->windowHandle(); handle && handle->screen())
    shown = handle->screen()->grabWindow(window->winId()).toImage();
  if (shown.isNull() || shown.size() != window->size() * window->devicePixelRatioF()) shown = window->grab().toImage();
  return shown.convertToFormat(QImage::Format_RGB32);
}

inline QStringList undrawnViews(QWidget* window, const QImage& shown) {
  using namespace window_detail;
  QStringList out;
  if (!window || shown.isNull()) return out;
  const double dpr = double(shown.width()) / std::max(1, window->width());
  for (app::PressFeedback* press : window->findChildren<app::PressFeedback*>()) {
    if (!press->isVisible() || press->width() < 24 || press->height() < 24) continue;
    QRect box(press->mapTo(window, QPoint(0, 0)), press->size());
    box = box.intersected(window->rect());
    if (box.width() < 24 || box.height() < 24) continue;
    // Only where a tap at its middle reaches it (not under a sheet, a page or the bars).
    QWidget* hit = window->childAt(box.center());
    if (!hit || (hit != press && !press->isAncestorOf(hit))) continue;
    // Inside a scroll area, only the part its viewport shows.
    for (QWidget* p = press->parentWidget(); p && p != window; p = p->parentWidget())
      if (qobject_cast<QAbstractScrollArea*>(p)) box = box.intersected(QRect(p->mapTo(window, QPoint(0, 0)), p->size()));
    if (box.width() < 24 || box.height() < 24) continue;
    const QRect pixels(int(box.x() * dpr), int(box.y() * dpr), int(box.width() * dpr), int(box.height() * dpr));
    const QRgb first = shown.pixel(pixels.topLeft());
    bool flat = true;
    for (int y = pixels.top(); flat && y <= pixels.bottom(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
      for (int x = pixels.left(); x <= pixels.right(); ++x)
        if (line[x] != first) {
          flat = false;
          break;
        }
    }
    if (flat) {
      out << QStringLiteral("drawn as one colour (#%1): ").arg(first & 0xffffff, 6, 16, QLatin1Char('0')) + where(press);
      // What stands at its middle, from the back: what covers it, or what keeps it from painting.
      if (out.size() == 1)
        for (const QWidget* w : window->findChildren<QWidget*>()) {
          if (!w->isVisible() || !QRect(w->mapTo(window, QPoint(0, 0)), w->size()).contains(box.center())) continue;
          out << QStringLiteral("    at its middle: %1%2%3%4%5%6")
                     .arg(where(w))
                     .arg(w->autoFillBackground() ? QStringLiteral(" fills") : QString())
                     .arg(w->testAttribute(Qt::WA_OpaquePaintEvent) ? QStringLiteral(" opaque") : QString())
                     .arg(w->testAttribute(Qt::WA_TransparentForMouseEvents) ? QStringLiteral(" untappable") : QString())
                     .arg(w->updatesEnabled() ? QString() : QStringLiteral(" updates-off"))
                     .arg(w->graphicsEffect() ? QStringLiteral(" effect") : QString());
        }
    }
  }
  return out;
}

// Tappable things of a phone tab that lie under the shell's top bar while nothing is scrolled: the
// tab's page must start below the bar.
inline QStringList underTheBar(QWidget* tab, QWidget* bar) {
  QStringList out;
  if (!tab || !bar || !bar->isVisible()) return out;
  QWidget* window = tab->window();
  const QRect covered(bar->mapTo(window, QPoint(0, 0)), bar->size());
  for (app::PressFeedback* press : tab->findChildren<app::PressFeedback*>()) {
    if (!press->isVisible() || press->width() <= 0 || press->height() <= 0) continue;
    bool scrolled = false;
    for (QWidget* p = press->parentWidget(); p && p != tab; p = p->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->verticalScrollBar()->value() > 0) scrolled = true;
    if (scrolled) continue;
    const QRect box(press->mapTo(window, QPoint(0, 0)), press->size());
    if (box.intersects(covered)) out << QStringLiteral("under the bar: ") + window_detail::where(press);
  }
  return out;
}

// The page's own scroll area: the largest one shown on it.
inline QScrollArea* mainScrollOf(QWidget* page) {
  QScrollArea* out = nullptr;
  if (!page) return out;
  const auto area = [](const QWidget* w) { return qint64(w->width()) * w->height(); };
  for (QScrollArea* a : page->findChildren<QScrollArea*>())
    if (a->isVisible() && a->widget() && (!out || area(a) > area(out))) out = a;
  return out;
}

// What of a phone tab's scrolled content ends under the floating bottom bar while it is scrolled to
// its end: its last rows must stay clear of the bar. What shows of it counts: what a tap reaches, and
// whatever paints with nothing shown inside it (a text, an icon, a card's ground), each as far as
// the scroll areas it stands in let it show; a card's soft shadow does not count. `clear` gets the room
// left between the lowest of them and the bar's top (negative under it).
inline QStringList underTheFootBar(QScrollArea* scroll, QWidget* bar, int* clear = nullptr) {
  QStringList out;
  if (!scroll || !scroll->widget() || !bar || !bar->isVisible()) return out;
  QWidget* window = scroll->window();
  const QRect covered(bar->mapTo(window, QPoint(0, 0)), QSize(bar->width(), window->height()));
  for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
    const bool tappable = qobject_cast<app::PressFeedback*>(w) != nullptr;
    // A bare widget paints nothing of its own: a gap or a holder of others.
    const bool bare = w->metaObject() == &QWidget::staticMetaObject && !w->autoFillBackground();
    if (!tappable && (bare || qobject_cast<app::ShadowUnderlay*>(w) || !window_detail::shownChildren(w).isEmpty()))
      continue;
    QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != scroll; p = p->parentWidget())
      if (auto* inner = qobject_cast<QAbstractScrollArea*>(p)) box &= QRect(inner->viewport()->mapTo(window, QPoint(0, 0)), inner->viewport()->size());
    box &= QRect(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
    if (box.isEmpty()) continue;
    if (clear) *clear = std::min(*clear, covered.top() - box.bottom() - 1);
    if (box.intersects(covered))
      out << QStringLiteral("%1 below the bar's top at %2: %3")
                 .arg(box.bottom() + 1 - covered.top())
                 .arg(covered.top())
                 .arg(window_detail::where(w));
  }
  return out;
}

}  // namespace pobitest
