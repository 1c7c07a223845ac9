// The floating day pill: while the member scrolls, the day of the topmost message stands under the
// header, unless that day's own pill is right there; it fades out after a pause.
#include "app/features/chat/ui/conversation/channel_screen.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace app {

namespace float_day {

constexpr int kHideAfterMs = 1500;
constexpr int kOwnPillNear = 44;  // the day's own pill this close to the top line hides the floating one
constexpr int kOwnPillPad = 16;   // a row's day pill stands this far below the row's top

// The solid white capsule of the floating day.
class Pill : public QWidget {
 public:
  explicit Pill(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    paintShadows(p, box, box.height() / 2, {BoxShadow{QColor(58, 50, 34, 20), QPointF(0, 1), 3, 0}});
    fillRounded(p, box, box.height() / 2, Qt::white);
    p.setPen(QPen(AppTheme::alpha(Qt::white, 0.95), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
  }
};

}  // namespace float_day

void ChannelScreen::buildFloatDay() {
  using namespace float_day;
  floatDay_ = new Pill(list_);
  floatDay_->setObjectName(QStringLiteral("chat-float-day"));
  floatDay_->setAttribute(Qt::WA_TransparentForMouseEvents);  // never takes taps
  auto* l = new QHBoxLayout(floatDay_);
  l->setContentsMargins(12, 5, 12, 6);
  floatDayLabel_ = new StyledText({}, [] { return AppType::style(400, 12, QColor(87, 87, 79), 1.2); });
  floatDayLabel_->setObjectName(QStringLiteral("chat-float-day-label"));
  floatDayLabel_->setNoWrap(true);
  l->addWidget(floatDayLabel_);
  floatFx_ = new QGraphicsOpacityEffect(floatDay_);
  floatFx_->setOpacity(0);
  floatDay_->setGraphicsEffect(floatFx_);
  floatDay_->hide();
  floatDayTimer_.setSingleShot(true);
  floatDayTimer_.setInterval(kHideAfterMs);
  connect(&floatDayTimer_, &QTimer::timeout, this, [this] { showFloatDay(floatDayText_, false); });
  list_->viewport()->installEventFilter(this);
  connect(list_->verticalScrollBar(), &QScrollBar::sliderMoved, this, [this] { memberScroll_.start(); });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // Only the member's own scrolling moves the pill: jumps and arrivals scroll too.
    trackFloatDay(memberScroll_.isValid() && memberScroll_.elapsed() < 400 && !jumping_);
  });
}

void ChannelScreen::trackFloatDay(bool byMember) {
  using namespace float_day;
  if (!byMember || !seeded_) return;
  const MessageListModel* model = list_->messageModel();
  // The topmost row whose lower edge is below the top line.
  const QModelIndex top = list_->indexAt(QPoint(list_->viewport()->width() / 2, 0));
  if (!top.isValid()) return;
  const auto derived = derived_.constFind(model->row(top.row()).message.id);
  if (derived == derived_.cend()) return;
  // That day's own pill: on the first row of the day.
  bool ownPillNear = false;
  for (int i = top.row(); i >= 0; --i) {
    const MessageRow& r = model->row(i);
    if (r.kind != MessageRow::Kind::bubble) continue;
    const auto d = derived_.constFind(r.message.id);
    if (d == derived_.cend() || d->dayKey != derived->dayKey) break;
    if (!r.dayLabel.isEmpty()) {
      const int y = list_->visualRect(model->index(i)).top() + kOwnPillPad;
      ownPillNear = std::abs(y) < kOwnPillNear;
      break;
    }
  }
  floatDayTimer_.start();
  showFloatDay(derived->dayLabel, !ownPillNear);
}

void ChannelScreen::showFloatDay(const QString& label, bool shown) {
  if (label == floatDayText_ && shown == floatDayShown_) return;
  floatDayText_ = label;
  floatDayShown_ = shown;
  floatDayLabel_->setText(label);
  placeFloatDay();
  const PobiMotion motion = PobiMotion::of(this);
  auto* fade = new QPropertyAnimation(floatFx_, "opacity", floatFx_);
  fade->setDuration(shown ? motion.overlay : 150);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  fade->setEndValue(shown ? 1.0 : 0.0);
  if (shown) floatDay_->show();
  QPointer<QWidget> pill(floatDay_);
  connect(fade, &QPropertyAnimation::finished, this, [this, pill] {
    if (pill && !floatDayShown_) pill->hide();
  });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChannelScreen::placeFloatDay() {
  if (!floatDay_) return;
  floatDay_->adjustSize();
  const int w = std::min(floatDay_->sizeHint().width(), list_->width() - 32);
  floatDay_->setGeometry((list_->width() - w) / 2, 8, w, floatDay_->sizeHint().height());
  floatDay_->raise();
}

}  // namespace app
