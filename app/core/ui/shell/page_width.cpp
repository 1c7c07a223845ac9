#include "app/core/ui/shell/page_width.h"

#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "platform/device/device.h"
#include "platform/ui/desktop.h"

#include <QLayout>
#include <QLinearGradient>
#include <QPainter>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScreen>

#include <cmath>

namespace app {

namespace {
const char* kCap = "pobiPageCap";
const char* kCentred = "pobiPageCapCentred";
const char* kFoot = "pobiFootReserve";
const char* kTop = "shellTopInset";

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

void TopReserve::set(QWidget* w, int height) { w->setProperty(kTop, height); }

int TopReserve::of(const QWidget* place) {
  const QWidget* m = nearest(place, kTop);
  return m ? m->property(kTop).toInt() : 0;
}

void TopReserve::applyTo(QLayout* layout, const QWidget* place, int gap) {
  if (!layout) return;
  QMargins m = layout->contentsMargins();
  m.setTop(of(place) + gap);
  if (m != layout->contentsMargins()) layout->setContentsMargins(m);
}

void FootReserve::set(QWidget* w, double height) { w->setProperty(kFoot, height); }

double FootReserve::of(const QWidget* place) {
  const QWidget* m = nearest(place, kFoot);
  return m ? m->property(kFoot).toDouble() : 0.0;
}

QMargins FootReserve::scrollPaddingOf(const QWidget* place) {
  return {20, 20, 20, int(std::ceil(of(place))) + 20};
}

QMargins withFoot(const QWidget*, QMargins padding) { return padding; }

FootBand::FootBand(QWidget* parent) : QWidget(parent) { ToastHost::standAbove(this); }

void FootBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor page = AppTheme::colors().page;
  QColor clear = page;
  clear.setAlpha(0);
  QLinearGradient fade(0, 0, 0, kFade);
  fade.setColorAt(0, clear);
  fade.setColorAt(1, page);
  p.fillRect(QRect(0, 0, width(), kFade), fade);
  p.fillRect(QRect(0, kFade, width(), height() - kFade), page);
}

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
  if (fitted_) return {pobi::Desktop::windowWidthOf(this) >= 700 ? 420 : *fitted_, true};
  const bool desktop = pobi::Desktop::of(this);
  // No pane above: the page was pushed over the whole window.
  if (desktop && !nearest(this, kCap)) return {AppMetrics::kReadableWidth, true};
  return {PageCap::of(this), !desktop || PageCap::centredOf(this)};
}

QRect PageWidth::childRect() const {
  const int w = width();
  const auto [cap, centre] = this->cap();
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
  if (hug_) return {x, 0, cw, natural};
  return {x, 0, cw, height()};
}

void PageWidth::resizeEvent(QResizeEvent*) { child_->setGeometry(childRect()); }

bool PageWidth::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::LayoutDirectionChange ||
      e->type() == QEvent::ParentChange) {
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

bool PageWidth::scrolled() const {
  const QWidget* holder = parentWidget();
  const auto* area = holder ? qobject_cast<const QAbstractScrollArea*>(holder->parentWidget()) : nullptr;
  return area && area->viewport() == holder;
}

QSize PageWidth::sizeHint() const { return child_->sizeHint(); }

int PageWidth::heightForWidth(int w) const {
  const int cw = int(std::min<double>(w, cap().first));
  return child_->hasHeightForWidth() ? child_->heightForWidth(cw) : child_->sizeHint().height();
}

}  // namespace app
