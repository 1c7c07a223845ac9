#include "app/core/ui/sheets/sheet_room.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/sheets/sheet_drag.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace app {

void DragVelocity::add(qint64 ms, double y) {
  samples_.emplace_back(ms, y);
  // Only the last 100 ms count.
  while (samples_.size() > 2 && ms - samples_.front().first > 100) samples_.erase(samples_.begin());
}

double DragVelocity::velocity() const {
  if (samples_.size() < 2) return 0;
  const auto& [t0, y0] = samples_.front();
  const auto& [t1, y1] = samples_.back();
  if (t1 - t0 <= 0 || t1 - t0 > 100) return 0;
  return (y1 - y0) * 1000.0 / double(t1 - t0);
}

bool sheetContentMayGrow(const QWidget* content) {
  if (!content) return true;
  if (content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) return false;
  if (const QLayout* l = content->layout(); l && (l->expandingDirections() & Qt::Vertical)) return false;
  return true;
}

// Holds the content inside the scroll view and tells the room when the content asks for a new size.
class SheetRoom::FitOrGrow : public QWidget {
 public:
  FitOrGrow(SheetRoom* room, QWidget* content) : room_(room) {
    content->setParent(this);
    setAutoFillBackground(false);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) {
      room_->layOutContent();
      emit room_->contentResized();
      return true;
    }
    return QWidget::event(e);
  }

 private:
  SheetRoom* room_;
};

SheetRoom::SheetRoom(QWidget* content, SheetDrag* drag, QWidget* parent)
    : QWidget(parent), content_(content), drag_(drag) {
  setObjectName(QStringLiteral("sheet-room"));
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("sheet-room-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  // Its ends hold: a pull at the top moves the sheet, not the content.
  DragScroll::keepWithinEnds(scroll_);
  holder_ = new FitOrGrow(this, content);
  scroll_->setWidget(holder_);
  holder_->setAutoFillBackground(false);
  content->show();
  scroll_->viewport()->installEventFilter(this);

  fade_ = new GlassScrollFade(scroll_, scroll_, true, true, this);
  // The edges fade into the glass the room stands on.
  fade_->setBackdrop([this] {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* glass = qobject_cast<GlassSurface*>(w)) return glass->shownColor();
    return AppTheme::colors().glassCream;
  });
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(fade_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QWidget* SheetRoom::takeContent() {
  QWidget* content = content_;
  content_ = nullptr;
  if (content) {
    content->hide();
    content->setParent(nullptr);
  }
  return content;
}

int SheetRoom::naturalHeight(int width) const {
  if (!content_) return 0;
  int h = content_->hasHeightForWidth() ? content_->heightForWidth(width) : -1;
  if (h < 0) h = content_->sizeHint().height();
  h = std::max(h, content_->minimumSizeHint().height());
  h = std::max(h, content_->minimumHeight());
  return std::min(h, content_->maximumHeight());
}

QSize SheetRoom::sizeHint() const {
  if (!content_) return {width(), 0};
  const int w = std::max(width(), content_->sizeHint().width());
  return {w, naturalHeight(w)};
}

void SheetRoom::layOutContent() {
  if (laying_ || !content_) return;  // a change of the scroll bar resizes the viewport, which lays out again
  laying_ = true;
  QWidget* vp = scroll_->viewport();
  // Content that fits at the room's whole width keeps it: a scroll bar left over from a shorter
  // moment would narrow it, wrap its text taller and keep it scrolling.
  const bool fits = !sheetContentMayGrow(content_) || naturalHeight(scroll_->width()) <= vp->height();
  const Qt::ScrollBarPolicy policy = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  if (scroll_->verticalScrollBarPolicy() != policy) scroll_->setVerticalScrollBarPolicy(policy);
  int vw = vp->width();
  const int room = vp->height();
  const int natural = naturalHeight(vw);
  const int h = sheetContentMayGrow(content_) ? natural : room;
  // The kit's scroll bar lies over the content; a style whose bar takes room gets its width, once.
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (h > room && bar->isHidden() && policy != Qt::ScrollBarAlwaysOff &&
      !scroll_->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
    vw = std::max(0, scroll_->width() - bar->sizeHint().width());
  holder_->resize(vw, sheetContentMayGrow(content_) ? naturalHeight(vw) : h);
  content_->setGeometry(0, 0, holder_->width(), holder_->height());
  const bool over = holder_->height() > room;
  if (over != overflowing_) overflowing_ = over;
  laying_ = false;
}

void SheetRoom::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layOutContent();
}

void SheetRoom::scrollBy(double dy) {
  if (dy == 0) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  scrollRemainder_ += dy;
  const int whole = int(std::trunc(scrollRemainder_));
  if (whole == 0) return;
  scrollRemainder_ -= whole;
  bar->setValue(bar->value() - whole);
}

double SheetRoom::take(double x) {
  if (!drag_) return x;
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (!pulling_) {
    const bool catchIt = drag_->moving() && drag_->route().value() < 1;
    const bool atTop = x > 0 && bar->value() <= bar->minimum();
    if (!catchIt && !atTop) return x;
    if (!drag_->start()) return x;
    pulling_ = true;
  }
  x = drag_->update(x, false);
  if (x < 0) {  // fully open again: the content scrolls from here
    pulling_ = false;
    drag_->end(0);
  }
  return x;
}

void SheetRoom::settle(double velocity) {
  if (!pulling_ || !drag_) return;
  pulling_ = false;
  drag_->end(velocity);
}

bool SheetRoom::eventFilter(QObject* watched, QEvent* e) {
  if (watched != scroll_->viewport()) return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Resize:
      // The viewport takes its size after the room's own resize (and at first show, later still).
      layOutContent();
      return false;
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton) return false;
      pressed_ = true;
      moved_ = false;
      lastY_ = me->globalPosition().y();
      scrollRemainder_ = 0;
      velocity_.reset();
      velocity_.add(me->timestamp(), lastY_);
      if (drag_) drag_->catchIfMoving();
      return true;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (!pressed_ || !(me->buttons() & Qt::LeftButton)) return false;
      const double y = me->globalPosition().y();
      double dy = y - lastY_;
      lastY_ = y;
      velocity_.add(me->timestamp(), y);
      moved_ = true;
      QScrollBar* bar = scroll_->verticalScrollBar();
      // Scrolled part way down: the content first scrolls to its top, then the sheet follows.
      if (!pulling_ && dy > 0 && bar->value() > bar->minimum()) {
        const double s = std::min(dy, double(bar->value() - bar->minimum()));
        scrollBy(s);
        dy -= s;
        if (dy <= 0) return true;
      }
      scrollBy(take(dy));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton || !pressed_) return false;
      pressed_ = false;
      velocity_.add(me->timestamp(), me->globalPosition().y());
      settle(moved_ ? velocity_.velocity() : 0.0);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace app
