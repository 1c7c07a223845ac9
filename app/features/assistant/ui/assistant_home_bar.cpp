/*
 * Builds the bar as a gradient card inside a press wrapper and ties its opacity to the toast
 * state. The constructor takes the state as it stands, and follow() runs on each later change,
 * animating fade_ from its present opacity. fade_ is null while the bar rests fully shown: the
 * finished handler removes the effect, and follow() makes a new one when it is needed.
 * briefingReadyOn() is a plain test over conversations, whose answer a caller can hand to the
 * constructor.
 */
#include "app/features/assistant/ui/assistant_home_bar.h"

#include "app/core/domain/assistant/data/assistant_models.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace app {

namespace {

const QColor kHomeBarGold(226, 190, 122);

class HomeBarCard : public QWidget {
 public:
  explicit HomeBarCard(bool briefingReady) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 16, 12);
    row->setSpacing(12);
    auto* well = new QWidget;
    well->setFixedSize(36, 36);
    // The well is a bare QWidget without a paint method of its own, so the card draws it through
    // this event filter and knows it by well_.
    well->installEventFilter(this);
    well_ = well;
    row->addWidget(well);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* ask = new StyledText(t.homeAskAssistant(), [] { return AppType::style(600, 15.5, AppTheme::colors().cream, 1.3); });
    ask->setShrinkToFit(true);
    // One line or two, the words stand in the bar's middle.
    words->addStretch(1);
    words->addWidget(ask);
    if (briefingReady) {
      auto* ready = new StyledText(t.homeBriefingReady(),
                                   [] { return AppType::style(400, 13, AppTheme::alpha(AppTheme::colors().cream, 0.7), 1.3); });
      ready->setObjectName(QStringLiteral("home-briefing-ready"));
      ready->setShrinkToFit(true);
      words->addWidget(ready);
    }
    words->addStretch(1);
    row->addLayout(words, 1);
    row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 18, AppTheme::alpha(AppTheme::colors().cream, 0.7)));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == well_ && e->type() == QEvent::Paint) {
      QPainter p(well_);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath box;
      box.addRoundedRect(QRectF(well_->rect()), 11, 11);
      p.fillPath(box, QColor(255, 255, 255, 24));
      LumoIcon::paint(p, QRectF(well_->rect()), LumoGlyph::sparkle, kHomeBarGold, 19);
      // The paint event ends here, so the well's own handler does not run after it.
      return true;
    }
    return QWidget::eventFilter(watched, e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 20, 20);
    QLinearGradient fill(0, 0, width(), height());
    fill.setColorAt(0, QColor(46, 40, 33));
    fill.setColorAt(1, QColor(24, 21, 17));
    p.fillPath(card, fill);
  }

 private:
  QWidget* well_ = nullptr;
};

}  // namespace

// The stored instant is turned into the zone's local date before the comparison: 23:30 UTC on the
// 4th counts as the 5th at UTC+2. An empty list gives false.
bool AssistantHomeBar::briefingReadyOn(const QList<AssistantConversation>& conversations, QDate day,
                                       const QTimeZone& zone) {
  return std::any_of(conversations.begin(), conversations.end(), [&](const AssistantConversation& c) {
    return c.kind == ConversationKind::briefing && c.updatedAt.toDateTime().toTimeZone(zone).date() == day;
  });
}

AssistantHomeBar::AssistantHomeBar(std::function<void()> onTap, bool briefingReady, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-bar-fade"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  press_ = new PressFeedback(new HomeBarCard(briefingReady), PressKind::card);
  press_->setBorderRadius(20);
  press_->setObjectName(QStringLiteral("home-assistant-bar"));
  press_->setAccessibleName(AppLocalizations::of(this).homeAskAssistant());
  press_->setOnTap(std::move(onTap));
  col->addWidget(press_);
  anim_ = new QVariantAnimation(this);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (fade_) fade_->setOpacity(v.toDouble());
  });
  // At rest the bar carries no effect of its own, so the card's press look draws as everywhere else.
  connect(anim_, &QVariantAnimation::finished, this, [this] {
    // A finished fade-in drops the effect; after a fade-out it stays and holds the bar at 0.
    // setGraphicsEffect(nullptr) deletes the effect, so fade_ must be cleared with it.
    if (fade_ && fade_->opacity() >= 1.0) {
      setGraphicsEffect(nullptr);
      fade_ = nullptr;
    }
  });
  ToastShowing& showing = AppFeedback::showing();
  connect(&showing, &ToastShowing::changed, this, &AssistantHomeBar::follow);
  // The connection above hears later changes alone, so for a toast already on screen the hidden
  // state is set here, without an animation.
  if (showing.value()) {
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(0.0);
    setGraphicsEffect(fade_);
    press_->setEnabled(false);
  }
}

void AssistantHomeBar::follow(bool toastShown) {
  press_->setEnabled(!toastShown);
  // A bar at rest has no effect to animate, so one is made at 1.0, the opacity it shows at that
  // moment.
  if (!fade_) {
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(1.0);
    setGraphicsEffect(fade_);
  }
  anim_->stop();
  anim_->setDuration(PobiMotion::of(this).quick);
  // Starting from the present opacity keeps a reversal smooth: a toast that leaves when the bar
  // has reached 0.4 sends it from 0.4 to 1.
  anim_->setStartValue(fade_->opacity());
  anim_->setEndValue(toastShown ? 0.0 : 1.0);
  anim_->start();
}

}  // namespace app
