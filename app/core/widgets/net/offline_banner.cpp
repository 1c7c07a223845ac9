/*
 * Shows a coloured strip above the app's content while the connection is poor or gone, and keeps
 * probing until it is back. Each change of the shared NetworkHealth state arrives in onState,
 * which arms or cancels the probe timer and has showState open, recolour or close the strip. The
 * result of a probe is not read here: it comes back as another state change.
 */
#include "app/core/widgets/net/offline_banner.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/l10n/app_localizations.h"

namespace app {

namespace {

// Visual numbers of the strip.
constexpr QRgb kPoorColour = 0xFFB37A18;     // amber
constexpr QRgb kOfflineColour = 0xFFA63A28;  // red
constexpr int kColourChangeMs = 200;
constexpr int kResizeMs = 260;         // third motion duration
constexpr int kResizeReducedMs = 150;  // the same with reduced motion
constexpr int kStripPadV = 6;
constexpr int kStripPadH = 16;
constexpr int kStripLineGap = 1;
constexpr qreal kBodyScale = 0.85;

// Takes Qt's switch for general interface effects as the sign for reduced motion.
bool offlineBannerReducedMotion() { return !QApplication::isEffectEnabled(Qt::UI_General); }

// The coloured band: title over one line, white and centred; its colour change fades.
class NetworkStrip : public QWidget {
 public:
  explicit NetworkStrip(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kStripPadH, kStripPadV, kStripPadH, kStripPadV);
    layout->setSpacing(kStripLineGap);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("network-strip-title"));
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("network-strip-body"));
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    QFont bodyFont = body_->font();
    bodyFont.setPointSizeF(bodyFont.pointSizeF() * kBodyScale);
    body_->setFont(bodyFont);
    for (QLabel* label : {title_, body_}) {
      label->setAlignment(Qt::AlignHCenter);
      label->setWordWrap(true);
      QPalette p = label->palette();
      p.setColor(QPalette::WindowText, Qt::white);
      label->setPalette(p);
      layout->addWidget(label);
    }
    fade_.setDuration(kColourChangeMs);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      colour_ = v.value<QColor>();
      update();
    });
  }

  // Hides QWidget::show, which is not virtual, so callers need a NetworkStrip pointer to get the
  // texts and colour set.
  void show(NetworkState state) {
    const bool poor = state == NetworkState::poor;
    const auto& l10n = AppLocalizations::of(this);
    // The keys tell the two strips apart, so a change between them reads as a new strip.
    setObjectName(poor ? QStringLiteral("poor-strip") : QStringLiteral("offline-strip"));
    title_->setText(poor ? l10n.networkPoorTitle() : l10n.commonOffline());
    body_->setText(poor ? l10n.networkPoorBody() : l10n.offlineCheckConnection());
    const QColor target = QColor::fromRgba(poor ? kPoorColour : kOfflineColour);
    fade_.stop();
    // A strip just appearing takes its colour at once; only one already on screen fades. A change
    // in the middle of a fade starts from the blend reached so far, so the colour does not jump.
    if (!isVisible() || !colour_.isValid()) {
      colour_ = target;
      update();
    } else if (colour_ != target) {
      fade_.setStartValue(colour_);
      fade_.setEndValue(target);
      fade_.start();
    }
    QWidget::show();
  }

  [[nodiscard]] QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
  }

 private:
  QLabel* title_;
  QLabel* body_;
  QColor colour_;
  QVariantAnimation fade_;
};

// Fire and forget: a failing or hanging probe is the next tick's business.
QCoro::Task<void> runNetworkProbe(std::function<QCoro::Task<void>()> probe) {
  try {
    co_await probe();
  } catch (...) {
  }
}

}  // namespace

OfflineBanner::OfflineBanner(QWidget* content, QWidget* parent, NetworkHealth* health, pobi::Clock* clock)
    : QWidget(parent),
      health_(health ? health : &NetworkHealth::instance()),
      clock_(clock ? clock : &pobi::Clock::instance()),
      content_(content) {
  setObjectName(QStringLiteral("offline-banner"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  stripBox_ = new QWidget(this);
  stripBox_->setObjectName(QStringLiteral("network-strip-box"));
  stripBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* boxLayout = new QVBoxLayout(stripBox_);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->setSpacing(0);
  boxLayout->setAlignment(Qt::AlignTop);
  strip_ = new NetworkStrip(stripBox_);
  strip_->hide();
  boxLayout->addWidget(strip_);
  // Closed at first; showState opens the box by animating this maximum.
  stripBox_->setMaximumHeight(0);
  column->addWidget(stripBox_);

  sizeAnimation_ = new QPropertyAnimation(stripBox_, "maximumHeight", this);
  sizeAnimation_->setEasingCurve(QEasingCurve::OutCubic);

  if (content_) column->addWidget(content_, 1);
  else column->addStretch(1);

  connect(&health_->state, &NetworkStateValue::changed, this, &OfflineBanner::onState);
  // The signal only tells of changes, so the present state is applied by hand: a banner built
  // during an outage shows its strip and arms its timer. This comes last because it uses the
  // strip, the animation and the clock.
  onState(health_->state.value());
}

OfflineBanner::~OfflineBanner() = default;

void OfflineBanner::onState(NetworkState state) {
  if (state == NetworkState::online) {
    // A running timer is left alone when poor turns to offline or back: if that happens 10 s into
    // a period, the next probe still comes 5 s later.
    probeTimer_.cancel();
  } else if (!probeTimer_.isActive()) {
    // The first probe of an outage comes one period later, not at once.
    armProbe();
  }
  showState(state);
}

void OfflineBanner::armProbe() {
  probeTimer_.start(*clock_, kProbeEveryMs, [this] {
    // Armed again before probing, so a slow probe does not delay the next tick. The order matters
    // too: should the probe turn the state online before it returns, onState cancels the new
    // timer, whereas arming afterwards would leave it running while online.
    armProbe();
    probe();
  });
}

void OfflineBanner::appResumed() {
  // An extra probe; the timer keeps its own rhythm.
  if (health_->state.value() != NetworkState::online) probe();
}

void OfflineBanner::probe() {
  // The probe moves the state through the NetworkWatchClient; the strip only starts it.
  if (health_->probe) runNetworkProbe(health_->probe);
}

void OfflineBanner::showState(NetworkState state) {
  auto* strip = static_cast<NetworkStrip*>(strip_);
  int target = 0;
  if (state == NetworkState::online) {
    strip->hide();
    strip->setObjectName(QString());
  } else {
    strip->show(state);
    // Measured after show, which sets the texts the height depends on.
    target = strip->sizeHint().height();
  }
  sizeAnimation_->stop();
  sizeAnimation_->setDuration(offlineBannerReducedMotion() ? kResizeReducedMs : kResizeMs);
  // Starts from the height reached so far, so a state change halfway through opening turns back
  // from there without a jump.
  sizeAnimation_->setStartValue(stripBox_->maximumHeight());
  sizeAnimation_->setEndValue(target);
  sizeAnimation_->start();
}

}  // namespace app
