/*
 * Draws a fixed-size button around a glyph and runs the caller's refresh coroutine when it is
 * tapped. A tap goes from the press view to tap(), which marks the button busy, starts the turning
 * and launches run(). From then on the coroutine and the animation meet only in busy_: run()
 * clears it when the refresh ends, and the animation reads it after each turn to choose between
 * another turn and rest.
 */
#include "app/core/ui/buttons/refresh_square.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

// The tile and glyph, drawn inside the press feedback so the press shrinks them too.
class RefreshSquareFace : public QWidget {
 public:
  explicit RefreshSquareFace(RefreshSquare* owner) : owner_(owner) {
    setObjectName(QStringLiteral("refresh-square-face"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override { owner_->paintFace(this); }

 private:
  RefreshSquare* owner_;
};

RefreshSquare::RefreshSquare(Refresh refresh, const QString& key, UiWords tooltip, LumoGlyph glyph,
                             RefreshSquareLook look, QColor iconColor, QWidget* parent)
    : QWidget(parent), refresh_(std::move(refresh)), glyph_(glyph), look_(look), color_(iconColor) {
  const int side = look == RefreshSquareLook::square ? 40 : 42;
  setFixedSize(side, side);
  auto* press = new PressFeedback(new RefreshSquareFace(this), PressKind::pill, this);
  press->setObjectName(key);
  nameWith(this, tooltip, true);
  nameWith(press, std::move(tooltip));
  press->setOnTap([this] { tap(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(press);
  setFocusProxy(press);
}

void RefreshSquare::tap() {
  if (busy_) return;
  AppHaptics::tick();
  busy_ = true;
  spin();
  run();
}

QCoro::Task<void> RefreshSquare::run() {
  // The copy lives in the coroutine frame, so it can still be read if the button is destroyed
  // during the wait; writing busy_ without that check would touch freed memory.
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    co_await refresh_();
  } catch (...) {
    // Held back until busy_ is cleared, so a failed refresh does not leave the button refusing
    // taps.
    failure = std::current_exception();
  }
  if (*alive) busy_ = false;
  if (failure) std::rethrow_exception(failure);
}

void RefreshSquare::spin() {
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(700);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      turn_ = v.toDouble();
      if (auto* f = findChild<QWidget*>(QStringLiteral("refresh-square-face"))) f->update();
    });
    // Whole turns only: another while still busy, then rest at 0.
    connect(anim_, &QAbstractAnimation::finished, this, [this] {
      // A refresh of 1,000 ms therefore shows two turns of 700 and comes to rest at 1,400.
      if (busy_) {
        anim_->start();
      } else {
        turn_ = 0;
        if (auto* f = findChild<QWidget*>(QStringLiteral("refresh-square-face"))) f->update();
      }
    });
  }
  // A new tap during the last turn joins it: that turn ends, finds busy_ set again and goes on
  // without a jump.
  if (anim_->state() != QAbstractAnimation::Running) anim_->start();
}

void RefreshSquare::paintFace(QWidget* face) {
  QPainter p(face);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRect rect = face->rect();
  if (look_ == RefreshSquareLook::square) {
    fillRounded(p, rect, 12, c.surface);
    strokeRounded(p, rect, 12, c.hairline, 1);
  }
  // Only the glyph turns, as the tile is already painted. QRectF gives the true centre, 20 for a
  // side of 40, where QRect would give 19 and make the glyph wobble.
  p.translate(QRectF(rect).center());
  p.rotate(turn_ * 360);
  p.translate(-QRectF(rect).center());
  LumoIcon::paint(p, rect, glyph_, color_, 18);
}

}  // namespace app
