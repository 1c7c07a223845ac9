/*
 * Pieces for folding sections: an arrow button, an action that folds or opens everything, and a
 * body whose height animates. The two controls keep no fold state in step themselves; they give a
 * haptic tick and call back. FoldBody does the moving: shown_ is its height at this moment, and
 * the child always keeps its full height and is cut off by the body. Height changes come from the
 * animation during a run and from followChild when the body is open and at rest.
 */
#include "app/core/ui/motion/fold_pieces.h"

#include <QEvent>

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace app {

// Without a callback the arrow is a plain sign: it takes no focus, shows no hand cursor, and
// toggle does nothing.
FoldChevron::FoldChevron(bool open, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), open_(open), onToggle_(std::move(onToggle)) {
  setFixedSize(32, 32);
  setAccessibleRole(this, QAccessible::Button);
  setAccessibleName(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
  setProperty("expanded", open);
  if (onToggle_) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }
}

// Leaves open_ as it is; the callback has to bring about the new state.
void FoldChevron::toggle() {
  if (!onToggle_) return;
  AppHaptics::tick();
  onToggle_();
}

void FoldChevron::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (onToggle_ && underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::hoverTint());
    p.drawEllipse(QRectF(rect()).adjusted(-4, -4, 4, 4).intersected(QRectF(rect())));
  }
  paintFocusRing(p, this, QRectF(rect()), 16);
  LumoIcon::paint(p, QRectF(6, 6, 20, 20), open_ ? LumoGlyph::chevronUp : LumoGlyph::chevronDown,
                  AppTheme::colors().darkGrey, 20);
}

void FoldChevron::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the arrow cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) toggle();
}

void FoldChevron::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    toggle();
  else
    QWidget::keyPressEvent(e);
}

FoldAllAction::FoldAllAction(bool allFolded, std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  // The label names what a tap will do, so it is the opposite of the present state.
  const QString text = allFolded ? t.reportOpenAll() : t.reportFoldAll();
  auto* label = new StyledText(text, [] { return AppType::style(600, 13, AppTheme::colors().deepBrass); });
  label->setNoWrap(true);
  label->setContentsMargins(8, 6, 8, 6);
  auto* press = new PressFeedback(label, PressKind::pill);
  press->setBorderRadius(8);
  press->setOnTap([onTap = std::move(onTap)] {
    AppHaptics::tick();
    if (onTap) onTap();
  });
  press->setAccessibleName(text);
  setAccessibleRole(press, QAccessible::Button);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(press);
}

// The child must not be null: it is used at once and taken over as a Qt child.
FoldBody::FoldBody(bool open, QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), anim_(new QVariantAnimation(this)), open_(open) {
  child_->setParent(this);
  anim_->setEasingCurve(Curves::easeOutCubic());
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toInt();
    setFixedHeight(shown_);
  });
  // The width may have changed while the height moved: the open body ends at the child's height now.
  connect(anim_, &QVariantAnimation::finished, this, [this] {
    if (open_) followChild();
  });
  shown_ = open ? childHeight() : 0;
  setFixedHeight(shown_);
  child_->setVisible(true);
  child_->installEventFilter(this);
}

bool FoldBody::eventFilter(QObject* watched, QEvent* e) {
  // A child whose content changes asks for a new layout, and the open body then takes its new
  // height. During a run this is skipped, since it would fight the animation; the finished handler
  // catches up.
  if (watched == child_ && e->type() == QEvent::LayoutRequest && open_ &&
      anim_->state() != QAbstractAnimation::Running)
    followChild();
  return QWidget::eventFilter(watched, e);
}

void FoldBody::followChild() {
  const int h = childHeight();
  child_->setGeometry(0, 0, width(), h);
  if (h != shown_) {
    // Set before the resize, which can come straight back through resizeEvent; the second pass
    // then finds equal heights and stops.
    shown_ = h;
    setFixedHeight(shown_);
  }
}

int FoldBody::childHeight() const {
  const int w = width() > 0 ? width() : child_->sizeHint().width();
  // Wrapped text gets taller as it gets narrower, so its height must be asked for at the actual
  // width.
  return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
}

int FoldBody::animationMs() const { return PobiMotion::of(this).resize; }

void FoldBody::setOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  anim_->stop();
  // Starting from the height now shown lets a run turn round smoothly: closed again at 80 on the
  // way to 200, it goes from 80 to 0.
  anim_->setStartValue(shown_);
  anim_->setEndValue(open ? childHeight() : 0);
  anim_->setDuration(animationMs());
  anim_->start();
}

// Reports the moving height, not the child's, so the surrounding layout follows the fold.
QSize FoldBody::sizeHint() const { return {child_->sizeHint().width(), shown_}; }

void FoldBody::resizeEvent(QResizeEvent*) {
  // Anchored at the top start: the child keeps its own height and is cut by the body's.
  if (anim_->state() == QAbstractAnimation::Running) {
    child_->setGeometry(0, 0, width(), childHeight());
    // A new width can change the child's height in mid-run, so an opening body aims at the new
    // one. A closing body still ends at 0.
    if (open_) anim_->setEndValue(childHeight());
  } else if (open_) {
    followChild();
  } else {
    child_->setGeometry(0, 0, width(), childHeight());
  }
}

}  // namespace app
