/*
 * Shows the logo intro as one opaque square and calls whenDone_ at most once when it is over. The
 * constructor starts the give-up timer, the reading of the settings and the delayed load; the load
 * ends in loaded(), which renders the two brand pieces to pictures and starts the animation, or in
 * loadFailed(), which puts a RestingLogo in its place. Each animation tick only stores progress_
 * and asks for a repaint, and paintFrame() draws the pictures at that progress. The paths to the
 * end meet in finish(): the animation's own end, a painted frame after finishAfterFrame(), or
 * giveUp().
 */
#include "app/features/splash/ui/logo_intro.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/splash/logic/logo_animation.h"
#include "platform/async/microtask.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include <cmath>

namespace app {

namespace logo_view {

std::optional<QString> gAssetOverride;
qint64 gLoadDelayMs = 0;
bool gIconsWarmed = false;

// A brand piece painted once into a picture at the screen's pixel density.
QPixmap pictureOf(QWidget* piece, QSize size, qreal dpr) {
  // The picture holds size times dpr real pixels but still measures size when drawn: at dpr 2 an
  // 88 wide icon takes 176 pixels and draws 88 wide.
  QPixmap pix(size * dpr);
  pix.setDevicePixelRatio(dpr);
  pix.fill(Qt::transparent);
  piece->resize(size);
  // DrawChildren without the window background flag keeps the area around the shapes transparent,
  // so the picture can be faded and turned over the page colour.
  piece->render(&pix, QPoint(), QRegion(), QWidget::DrawChildren);
  return pix;
}

// The brand image fills the wordmark's rectangle; the drawn word is narrower and stands centred in it.
int wordmarkLeft(const QRectF& word, int width) { return int(std::round(word.center().x() - width / 2.0)); }

}  // namespace logo_view

using namespace logo_view;

// Positions are rounded to whole points just as paintFrame() rounds them, so changing from the
// last frame to these widgets does not shift the logo. The two roundings must change together.
RestingLogo::RestingLogo(double size, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("resting-logo"));
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  const QRectF icon = logoIconRect(size);
  const QRectF word = logoWordmarkRect(size);
  auto* mark = new PobiIcon(icon.width(), this);
  mark->move(icon.topLeft().toPoint());
  auto* wordmark = new PobiWordmark(word.height(), this);
  wordmark->move(wordmarkLeft(word, wordmark->width()), int(std::round(word.top())));
}

LogoIntro::LogoIntro(std::function<void()> whenDone, double size, bool play, QWidget* parent)
    : QWidget(parent), whenDone_(std::move(whenDone)), size_(size), play_(play), c_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("splash-logo"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Its own layer: it paints the page under the logo itself, so a frame of the intro repaints this
  // square alone and nothing behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  c_->setStartValue(0.0);
  c_->setEndValue(1.0);
  // Only a placeholder; loaded() sets the asset's own duration before the start.
  c_->setDuration(1);
  connect(c_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
  // Qt emits finished when the animation reaches its end, not on stop(), so rest() can stop it
  // without reporting from here.
  connect(c_, &QVariantAnimation::finished, this, [this] {
    if (!still_) finish();
  });
  giveUpTimer_.start(pobi::Clock::instance(), kGiveUpMs, [this] { giveUp(); });
  // The exchange lets only the first intro of the process warm the icons.
  if (!std::exchange(gIconsWarmed, true)) LumoIcon::warm();
  pobi::microtask(this, [this] { readSettings(); });
  loadTimer_.start(pobi::Clock::instance(), gLoadDelayMs, [this] { load(); });
}

LogoIntro::~LogoIntro() {
  giveUpTimer_.cancel();
  loadTimer_.cancel();
}

void LogoIntro::setAssetForTests(std::optional<QString> path) { gAssetOverride = std::move(path); }
void LogoIntro::setLoadDelayForTests(qint64 ms) { gLoadDelayMs = ms; }

// The resting logo outranks a loaded animation. Held covers an animation that has ended as well as
// one that was never started because the intro is still.
LogoIntro::Phase LogoIntro::phase() const {
  if (resting_) return Phase::resting;
  if (!animation_) return Phase::loading;
  return c_->state() == QAbstractAnimation::Running ? Phase::playing : Phase::held;
}

void LogoIntro::readSettings() {
  if (std::exchange(settingsRead_, true)) return;
  still_ = !play_ || PobiMotion::isReduced();
  if (!still_) return;
  // The last frame shows as soon as the animation is there.
  progress_ = 1;
  finishAfterFrame();
}

void LogoIntro::load() {
  QFile file(gAssetOverride.value_or(QString::fromLatin1(kAsset)));
  std::optional<LogoAnimation> parsed;
  // A file that does not open and one that does not parse both leave parsed empty and take the
  // same way out.
  if (file.open(QIODevice::ReadOnly)) parsed = LogoAnimation::parse(file.readAll());
  if (!parsed) {
    loadFailed();
    return;
  }
  loaded(std::make_unique<LogoAnimation>(*parsed));
}

void LogoIntro::loaded(std::unique_ptr<LogoAnimation> animation) {
  giveUpTimer_.cancel();
  // The drawn logo has already taken over, so an animation arriving late is dropped rather than
  // shown over it.
  if (resting_) return;
  animation_ = std::move(animation);
  const qreal dpr = devicePixelRatioF();
  const QRectF icon = logoIconRect(size_);
  const QRectF word = logoWordmarkRect(size_);
  PobiIcon iconPiece(icon.width());
  iconPix_ = pictureOf(&iconPiece, iconPiece.size(), dpr);
  PobiWordmark wordPiece(word.height());
  wordPix_ = pictureOf(&wordPiece, wordPiece.size(), dpr);
  c_->setDuration(animation_->durationMs());
  // A still intro never starts the animation: progress_ stays at 1 and the repaint below shows the
  // last frame.
  if (!still_ && !finished_) c_->start();
  update();
}

void LogoIntro::loadFailed() {
  giveUpTimer_.cancel();
  rest();
  finishAfterFrame();
}

// Unlike loadFailed(), this reports at once and does not wait for a paint.
void LogoIntro::giveUp() {
  if (finished_) return;
  rest();
  finish();
}

void LogoIntro::rest() {
  if (resting_) return;
  c_->stop();
  resting_ = new RestingLogo(size_, this);
  // A child created after its parent became visible stays hidden until it is shown explicitly.
  resting_->show();
  update();
}

void LogoIntro::finishAfterFrame() {
  finishOnPaint_ = true;
  update();
}

void LogoIntro::finish() {
  if (finished_) return;
  // Set before the callback runs, so a call that comes back here during it does nothing.
  finished_ = true;
  if (whenDone_) whenDone_();
}

void LogoIntro::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // With WA_OpaquePaintEvent Qt does not clear the area first, so the page colour has to be filled
  // on every paint.
  p.fillRect(e->rect(), AppTheme::colors().page);
  if (!resting_ && animation_) paintFrame(p);
  // The report is queued rather than made here, so whenDone_ cannot change widgets in the middle
  // of a paint. The exchange queues one report for each request.
  if (std::exchange(finishOnPaint_, false)) pobi::microtask(this, [this] { finish(); });
}

void LogoIntro::paintFrame(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const LogoFrame f = animation_->at(progress_);
  // Where the drawn logo puts its icon, so the last frame and the drawn logo are one.
  const QRectF icon(QPointF(logoIconRect(size_).topLeft().toPoint()), iconPix_.deviceIndependentSize());
  p.save();
  p.setOpacity(std::clamp(f.iconOpacity, 0.0, 1.0));
  // With the origin at the icon's centre and the picture drawn from minus half its size, turn and
  // scale work around the middle: an 88 wide icon spans -44 to 44.
  p.translate(icon.center());
  p.rotate(f.iconTurn);
  p.scale(f.iconScale, f.iconScale);
  p.drawPixmap(QPointF(-icon.width() / 2, -icon.height() / 2), iconPix_);
  p.restore();
  const QRectF word = logoWordmarkRect(size_);
  p.setOpacity(std::clamp(f.wordOpacity, 0.0, 1.0));
  const int left = wordmarkLeft(word, int(std::round(wordPix_.deviceIndependentSize().width())));
  // The offset grows with the side: a wordRise of 0.1 at side 352 draws the word 35.2 points
  // lower, and 0 puts it at its resting place.
  p.drawPixmap(QPointF(left, std::round(word.top()) + f.wordRise * size_), wordPix_);
}

}  // namespace app
