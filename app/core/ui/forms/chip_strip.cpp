#include "app/core/ui/forms/chip_strip.h"

#include "app/core/theme/app_theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

// Painted over the viewport; taps go through to the chips.
class ChipStrip::Fades : public QWidget {
 public:
  explicit Fades(ChipStrip* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    color_ = AppTheme::colors().page;
  }
  QColor color_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    auto edge = [&](int x0, int x1) {
      QLinearGradient g(x0, 0, x1, 0);
      g.setColorAt(0, color_);
      g.setColorAt(1, AppTheme::alpha(color_, 0));
      p.fillRect(QRect(std::min(x0, x1), 0, kFade, height()), g);
    };
    if (owner_->fadesLeft()) edge(0, kFade);
    if (owner_->fadesRight()) edge(width(), width() - kFade);
  }

 private:
  ChipStrip* owner_;
};

ChipStrip::ChipStrip(QWidget* row, int side, QWidget* parent) : QWidget(parent), row_(row), side_(side) {
  area_ = new QScrollArea;
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setWidgetResizable(true);
  area_->setAutoFillBackground(false);
  area_->viewport()->setAutoFillBackground(false);
  // Chips keep their width; a row wider than the room scrolls sideways.
  row_->setMinimumSize(row_->sizeHint());
  area_->setWidget(row_);
  row_->setAutoFillBackground(false);
  area_->setFixedHeight(row_->sizeHint().height());
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(area_);
  fades_ = new Fades(this);
  row_->installEventFilter(this);
  connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, fades_, qOverload<>(&QWidget::update));
  connect(area_->horizontalScrollBar(), &QScrollBar::rangeChanged, fades_, qOverload<>(&QWidget::update));
}

void ChipStrip::setChosen(QWidget* chip) {
  chosen_ = chip;
  reveal();
}

void ChipStrip::setFadeColor(const QColor& c) {
  fades_->color_ = c;
  fades_->update();
}

bool ChipStrip::fadesLeft() const { return row_->x() < 0; }

bool ChipStrip::fadesRight() const { return row_->x() + row_->width() > area_->viewport()->width(); }

void ChipStrip::reveal() {
  // Once the row is laid out at its new width.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (chosen_) scrollTo(chosen_);
        fades_->update();
      },
      Qt::QueuedConnection);
}

// QScrollArea::ensureWidgetVisible counts right to left as left to right: the row's place is worked out
// here and turned into the scroll bar's value, which runs from the start edge in either direction.
void ChipStrip::scrollTo(QWidget* chip) {
  const int room = area_->viewport()->width();
  const QRect r(chip->mapTo(row_, QPoint(0, 0)), chip->size());
  const int margin = side_ + kFade;
  int x = row_->x();
  if (r.left() + x < margin) x = margin - r.left();
  else if (r.right() + 1 + x > room - margin) x = room - margin - r.right() - 1;
  const int value = area_->layoutDirection() == Qt::RightToLeft ? x - room + row_->width() : -x;
  area_->horizontalScrollBar()->setValue(value);
}

void ChipStrip::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fades_->setGeometry(area_->geometry());
  fades_->raise();
  reveal();
}

bool ChipStrip::eventFilter(QObject* watched, QEvent* e) {
  if (watched == row_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) fades_->update();
  return QWidget::eventFilter(watched, e);
}

}  // namespace app
