/*
 * Lays an overlay above a scroll view and paints the backdrop colour into its top and bottom
 * edges. Scroll bar movements, range changes and resizes lead to follow(), which turns the bar's
 * position into two amounts from 0 to 1. The overlay keeps no state of its own: it reads both
 * amounts and the backdrop from its owner each time it paints.
 */
#include "app/core/ui/motion/glass_scroll_fade.h"

#include "app/core/theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

// Paints the backdrop over the faded edges; the content shows through everywhere else.
class GlassScrollFade::Mask : public QWidget {
 public:
  explicit Mask(GlassScrollFade* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("glass-scroll-fade"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double h = height();
    if (h < 60 || (owner_->top_ <= 0 && owner_->bottom_ <= 0)) return;
    // Gradient stops are fractions of the height: at 280 high the fade covers 0.1, so the stops
    // lie at 0, 0.1, 0.9 and 1.
    const double s = std::clamp(kExtent / h, 0.0, 0.5);
    const QColor bg = owner_->backdrop_ ? owner_->backdrop_() : AppTheme::colors().page;
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, AppTheme::alpha(bg, owner_->top_));
    g.setColorAt(s, AppTheme::alpha(bg, 0));
    g.setColorAt(1 - s, AppTheme::alpha(bg, 0));
    g.setColorAt(1, AppTheme::alpha(bg, owner_->bottom_));
    QPainter p(this);
    p.fillRect(rect(), g);
  }

 private:
  GlassScrollFade* owner_;
};

GlassScrollFade::GlassScrollFade(QWidget* child, QAbstractScrollArea* scroll, bool fadeTop, bool fadeBottom,
                                 QWidget* parent)
    : QWidget(parent), scroll_(scroll), fadeTop_(fadeTop), fadeBottom_(fadeBottom) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(child);
  mask_ = new Mask(this);
  // Without a scroll area follow() never runs, so the starting value of 1 has to be cleared here.
  if (!fadeBottom_) bottom_ = 0;
  if (scroll_) {
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { follow(); });
  }
}

void GlassScrollFade::setBackdrop(std::function<QColor()> colour) {
  backdrop_ = std::move(colour);
  mask_->update();
}

void GlassScrollFade::follow() {
  QScrollBar* bar = scroll_->verticalScrollBar();
  const double pixels = bar->value();
  const double top = fadeTop_ ? std::clamp(pixels / kExtent, 0.0, 1.0) : 0.0;
  // With a maximum of 500 and a value of 486, 14 remain below, which gives 0.5.
  const double bottom = fadeBottom_ ? std::clamp(std::max(bar->maximum() - pixels, 0.0) / kExtent, 0.0, 1.0) : 0.0;
  // Between the edge zones both amounts stay at 1, so scrolling there costs no repaint.
  if (top == top_ && bottom == bottom_) return;
  top_ = top;
  bottom_ = bottom;
  mask_->update();
}

void GlassScrollFade::resizeEvent(QResizeEvent*) {
  mask_->setGeometry(rect());
  mask_->raise();
  if (scroll_) follow();
}

}  // namespace app
