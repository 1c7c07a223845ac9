/*
 * Puts a required-update page in place of the app, floats a banner over it when a patch is ready,
 * and looks for new releases again and again. UpdateGate watches the providers, and its render
 * swaps the pages through showWall and showContent, with CrossFade covering the change.
 * UpdateRecheck works from the other side: on a timer and when the app becomes active it
 * invalidates the release configuration. The two share no pointers and meet only through the
 * container. Both begin their timed work at their first show event, not when they are built.
 */
#include "app/core/widgets/update/update_gate.h"

#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/widgets/update/gate_chrome.h"
#include "app/core/update/patch_service.h"
#include "app/core/update/update_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/ui/watch_scope.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace app {

namespace {

// Motion: the fourth duration of the app's motion table, and the shorter one going back.
constexpr int kSwitchMs = 200;
constexpr int kSwitchBackMs = 150;
constexpr int kBannerHideMs = 150;

// The centring has to follow gate::label, which has already set an alignment from the layout
// direction.
QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
  QLabel* l = gate::label(text, pixelSize, weight, color, parent);
  l->setAlignment(Qt::AlignHCenter);
  return l;
}

void openExternal(const QUrl& url) { pobi::Device::instance().links().open(url); }

// The sand-coloured glow and the dark tile with the tray glyph.
class WallIcon : public QWidget {
 public:
  explicit WallIcon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("update-wall-icon"));
    setFixedSize(180, 120);
    setAccessibleName(QStringLiteral("update"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    QRadialGradient glow(c, 60);
    QColor sand = gate::colors::sand();
    sand.setAlpha(120);
    // Both stops use the same colour and differ in alpha alone, so the glow thins out to nothing
    // at its edge, 60 from the centre.
    glow.setColorAt(0, sand);
    sand.setAlpha(0);
    glow.setColorAt(1, sand);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 60, 60);
    // 72 by 72 around the centre, which in the 180 by 120 widget puts its corner at 54, 24.
    const QRectF tile(c.x() - 36, c.y() - 36, 72, 72);
    p.setBrush(gate::colors::night());
    p.drawRoundedRect(tile, 20, 20);
    LumoIcon::paint(p, tile, LumoGlyph::downloadTray, gate::colors::sand(), 36);
  }
};

}  // namespace

// Stands over the content and fades a picture of what was there before.
class CrossFade : public QWidget {
 public:
  explicit CrossFade(QWidget* parent) : QWidget(parent) {
    // Taps go through to the page below, which can be used while the picture is still fading.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&anim_, &QVariantAnimation::finished, this, [this] {
      hide();
      // Lets go of the picture, which is as large as the whole window area it covers.
      from_ = QPixmap();
    });
  }
  // Can be called during a running fade: stop does not emit finished, so the picture just stored
  // is not cleared by the handler above. The size is taken from the parent at this moment, and
  // raise puts the picture over a page that was added later.
  void start(const QPixmap& from, int ms) {
    from_ = from;
    setGeometry(parentWidget()->rect());
    anim_.stop();
    anim_.setStartValue(1.0);
    anim_.setEndValue(0.0);
    anim_.setDuration(ms);
    anim_.setEasingCurve(QEasingCurve::InOutCubic);
    show();
    raise();
    anim_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(anim_.currentValue().toDouble());
    p.drawPixmap(0, 0, from_);
  }

 private:
  QPixmap from_;
  QVariantAnimation anim_;
};

// The page shown when the installed release may no longer be used. Its content is built once from
// the configuration it is given; for another configuration the gate makes a new page.
class UpdateWallPage : public QScrollArea {
 public:
  UpdateWallPage(const ReleaseConfig& config, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("update-wall"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, gate::colors::warmWhite());
    setPalette(pal);
    setAutoFillBackground(true);
    // The viewport, the page and its holder each fill their own background, so all of them get the
    // same palette. Otherwise a differently coloured strip could show beside the column.
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);

    const AppLocalizations& t = AppLocalizations::of(this);
    auto* page = new QWidget;
    page->setPalette(pal);
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(0);
    // An empty widget rather than fixed spacing, because resizeEvent changes its height with the
    // window.
    topGap_ = new QWidget(page);
    col->addWidget(topGap_);
    col->addWidget(new WallIcon(page), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    col->addWidget(new PobiWordmark(40, page), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto* title = textLabel(t.updateRequiredTitle(), 28, 600, gate::colors::ink(), page);
    title->setObjectName(QStringLiteral("update-wall-title"));
    col->addWidget(title);
    col->addSpacing(12);
    auto* body = textLabel(t.updateRequiredBody(), 15, 400, gate::colors::ink(), page);
    body->setObjectName(QStringLiteral("update-wall-body"));
    col->addWidget(body);
    // The extra message is optional. Neither an absent nor an empty one leaves a gap, since the
    // spacing is added inside the branch.
    if (config.message && !config.message->isEmpty()) {
      col->addSpacing(10);
      auto* message = textLabel(*config.message, 13, 400, gate::colors::grey(), page);
      message->setObjectName(QStringLiteral("update-wall-message"));
      col->addWidget(message);
    }
    // Takes up the spare height and so pushes the buttons to the bottom; the 32 below keeps them
    // apart from the text when there is no height to spare.
    col->addStretch(1);
    col->addSpacing(32);
    GlassSheetButton::Options nowOptions{.label = t.updateNowButton(),
                                         .primary = true,
                                         .glyph = LumoGlyph::downloadTray,
                                         .key = QStringLiteral("update-now")};
    // Without a secure store link the button stays, muted: there is nothing to open.
    if (const auto store = storeLinkFrom(config.storeUrl)) nowOptions.onPressed = [url = *store] { openExternal(url); };
    auto* now = new GlassSheetButton(nowOptions, page);
    col->addWidget(now);
    // Unlike the store button, this one is left out altogether when apkLinkFrom yields no link for
    // the configured address and the backend's host.
    if (const auto apk = apkLinkFrom(config.apkUrl, ownBackendHost())) {
      col->addSpacing(10);
      col->addWidget(new GlassSheetButton({.label = t.updateDownloadApk(),
                                           .onPressed = [url = *apk] { openExternal(url); },
                                           .key = QStringLiteral("update-download-apk")},
                                          page));
    }
    // A readable column on wide windows.
    page->setMaximumWidth(480);
    // The scroll area stretches its widget to the full width. The holder takes that stretch, and
    // the page stays centred in it at no more than 480.
    auto* holder = new QWidget;
    holder->setPalette(pal);
    holder->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(page);
    setWidget(holder);
    now->press()->setFocus();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // Spends spare height above the icon within limits: a height of 700 gives 150, 600 gives 50
    // and 500 gives the minimum of 24.
    topGap_->setFixedHeight(std::clamp(height() - 550, 24, 150));
    // With at least the viewport's height the stretch in the column has room to work; content
    // taller than that scrolls.
    if (auto* w = widget()) w->setMinimumHeight(viewport()->height());
    QScrollArea::resizeEvent(e);
  }

 private:
  QWidget* topGap_ = nullptr;
};

// "An update is ready": floats over the top of the content while a patch waits for a restart.
class PatchReadyBanner : public QWidget {
 public:
  // The close button only calls dismiss. The banner goes away when the owner answers with
  // setReady(false), so what is shown follows the provider's state.
  PatchReadyBanner(std::function<void()> dismiss, QWidget* parent) : QWidget(parent), dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("patch-banner"));
    setAccessibleName(QStringLiteral("patch-banner"));
    close_ = new gate::GateButton(gate::GateButton::Kind::link, QString(), LumoGlyph::close, this);
    close_->setObjectName(QStringLiteral("patch-banner-close"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    close_->setFixedSize(40, 40);
    QObject::connect(close_, &QPushButton::clicked, this, [this] {
      if (dismiss_) dismiss_();
    });
    anim_.setDuration(kSwitchMs);
    QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // Hides the banner after the way out only; after the way in, ready_ is true and it stays.
    QObject::connect(&anim_, &QVariantAnimation::finished, this, [this] {
      if (!ready_) hide();
    });
    hide();
  }

  // Slides and fades the banner in or out. Calling it again with the same value does nothing, so
  // the gate can call it on each render without restarting the motion.
  void setReady(bool ready) {
    if (ready == ready_) return;
    ready_ = ready;
    // A change of mind in mid-motion carries on from where the banner is. If it was 0.4 of the way
    // in, it leaves from 0.4 instead of jumping to 1.
    const double from = anim_.state() == QAbstractAnimation::Running ? anim_.currentValue().toDouble() : (ready ? 0.0 : 1.0);
    anim_.stop();
    anim_.setStartValue(from);
    anim_.setEndValue(ready ? 1.0 : 0.0);
    anim_.setDuration(ready ? kSwitchMs : kBannerHideMs);
    anim_.setEasingCurve(ready ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    // A banner on its way out must not catch taps meant for the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !ready);
    show();
    raise();
    anim_.start();
  }
  [[nodiscard]] bool ready() const { return ready_; }

  // Sets position and width from the parent's size and the progress of the motion. It runs on each
  // animation step and on each resize of the gate.
  void place() {
    if (!parentWidget()) return;
    const int h = 64;
    // Before any motion the animation may have no value yet, and ready_ then decides.
    const double shown = anim_.currentValue().isValid() ? anim_.currentValue().toDouble() : (ready_ ? 1.0 : 0.0);
    // Fully shown, y is 6. Fully hidden it is 6 - 102 = -96, so the banner, 64 high, ends 32 above
    // the top edge.
    const int y = 6 - int((1.0 - shown) * 1.6 * h);
    setGeometry(10, y, parentWidget()->width() - 20, h);
    // The button sits at the end of the line, 12 from the edge, opposite the tile.
    close_->move(layoutDirection() == Qt::RightToLeft ? 12 : width() - close_->width() - 12, (h - close_->height()) / 2);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double shown = anim_.currentValue().isValid() ? anim_.currentValue().toDouble() : (ready_ ? 1.0 : 0.0);
    p.setOpacity(std::clamp(shown, 0.0, 1.0));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(gate::colors::hairline(), 1));
    p.setBrush(AppTheme::alpha(gate::colors::card(), 242 / 255.0));
    p.drawRoundedRect(r, 18, 18);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF tile(rtl ? width() - 12 - 40 : 12, (height() - 40) / 2.0, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(gate::colors::night());
    p.drawRoundedRect(tile, 12, 12);
    LumoIcon::paint(p, tile, LumoGlyph::sparkle, gate::colors::sand(), 20);
    // Texts of the language in force when it paints: the banner exists before a language is chosen.
    const AppLocalizations* t = AppLocalizations::maybeOf(this);
    if (!t) return;
    // 64 is the tile's 12 + 40 and a gap of 12. The same is kept free on the other side for the
    // close button, so one box serves both directions.
    const QRect textBox(64, 12, width() - 64 - 64, height() - 24);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(15);
    f.setWeight(QFont::Weight(600));
    p.setFont(f);
    p.setPen(gate::colors::ink());
    // The side is already chosen by direction; AlignAbsolute stops Qt from mirroring it a second
    // time.
    const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    p.drawText(textBox, side | Qt::AlignTop, t->patchReadyTitle());
    f.setPixelSize(13);
    f.setWeight(QFont::Weight(400));
    p.setFont(f);
    p.setPen(gate::colors::grey());
    p.drawText(textBox, side | Qt::AlignBottom, t->patchReadyBody());
  }

 private:
  std::function<void()> dismiss_;
  gate::GateButton* close_ = nullptr;
  QVariantAnimation anim_;
  bool ready_ = false;
};

// The app's content and the wall are pages of one stack, while the banner and the fade are
// children outside the layout and can lie over either page. The watch scope comes last, because
// its first rebuild runs render, which already uses the banner.
UpdateGate::UpdateGate(pobi::ProviderContainer& container, QWidget* content, QWidget* parent)
    : QWidget(parent), container_(container), content_(content) {
  setObjectName(QStringLiteral("update-gate"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  appPage_ = new QWidget(this);
  appPage_->setObjectName(QStringLiteral("update-app"));
  auto* appLayout = new QVBoxLayout(appPage_);
  appLayout->setContentsMargins(0, 0, 0, 0);
  if (content) appLayout->addWidget(content);
  stack_->addWidget(appPage_);
  // The banner's callback holds the container's core weakly and tests that it is neither gone nor
  // disposed, so a late tap on close cannot reach a dead container.
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  banner_ = new PatchReadyBanner(
      [core] {
        auto c = core.lock();
        if (c && !c->disposed && c->owner) c->owner->notifier(patchReadyProvider).set(false);
      },
      this);
  fade_ = new CrossFade(this);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

UpdateGate::~UpdateGate() = default;

// Only the first show starts the timer; hiding and showing the gate again does not delay it anew.
// Once armed_ is set it stays set, and the rebuild makes render look for a required update.
void UpdateGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  QPointer<UpdateGate> self(this);
  armTimer_.start(container_.clock(), kArmAfterMs, [self] {
    if (!self) return;
    self->armed_ = true;
    self->watch_->rebuildNow();
  });
}

// The banner is outside the layout, so nothing else would adapt its width to the window.
void UpdateGate::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  banner_->place();
}

// Runs on each change of a watched provider. As long as the gate is not armed, required is empty
// and the content stays in front.
void UpdateGate::render() {
  banner_->setReady(watch_->watch(patchReadyProvider));
  // The release configuration is first read once the gate is armed.
  const std::optional<ReleaseConfig> required = armed_ ? updateRequiredFrom(*watch_) : std::nullopt;
  if (required)
    showWall(*required);
  else
    showContent();
}

void UpdateGate::showWall(const ReleaseConfig& config) {
  // render can run for reasons that have nothing to do with the wall, such as a ready patch.
  // Without this test each run would build the page again and lose its scroll position and focus.
  if (shownWall_ && wallConfig_ == config) return;
  // The picture has to be taken before the pages are swapped. A hidden gate has nothing to fade
  // from, and the null picture then skips the fade.
  const QPixmap before = isVisible() ? grab() : QPixmap();
  // A wall shown earlier remains in the stack after showContent, so it is removed here, where its
  // replacement is made.
  if (wall_) {
    stack_->removeWidget(wall_);
    wall_->deleteLater();
  }
  wall_ = new UpdateWallPage(config, this);
  wallConfig_ = config;
  stack_->addWidget(wall_);
  stack_->setCurrentWidget(wall_);
  banner_->hide();
  shownWall_ = true;
  if (!before.isNull()) fade_->start(before, kSwitchMs);
}

// Does nothing unless the wall is up. The first page added to a stack is its current one, so the
// content needs no call to appear at the start.
void UpdateGate::showContent() {
  if (!shownWall_) return;
  const QPixmap before = isVisible() ? grab() : QPixmap();
  stack_->setCurrentWidget(appPage_);
  shownWall_ = false;
  // showWall hid the banner without changing its ready state, so it comes back if the patch is
  // still waiting.
  if (banner_->ready()) banner_->show();
  if (!before.isNull()) fade_->start(before, kSwitchBackMs);
}

// Only wraps the content; the timer and the listener wait for the first show event.
UpdateRecheck::UpdateRecheck(pobi::ProviderContainer& container, QWidget* content, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("update-recheck"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
}

// Ends the listener before the members are destroyed. QObject's own destructor would drop it too,
// but only after them.
UpdateRecheck::~UpdateRecheck() { QObject::disconnect(lifecycle_); }

void UpdateRecheck::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  if (qGuiApp)
    lifecycle_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState s) { applicationStateChanged(s); });
  // Each start covers one interval, and tick starts the next.
  periodic_.start(container_.clock(), kRecheckEveryMs, [this] { tick(); });
  // After the first frame.
  QPointer<UpdateRecheck> self(this);
  // A delay of 0 puts the check behind the events already waiting, so it does not hold up the show
  // event. The callback passed along tells the service whether this widget still exists.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    PatchService::checkAndDownload(self->container_, [self] { return !self.isNull(); });
  });
}

// Refreshes the release configuration alone; patches are looked for at the start and when the app
// becomes active.
void UpdateRecheck::tick() {
  container_.invalidate(releaseConfigProvider);
  periodic_.start(container_.clock(), kRecheckEveryMs, [this] { tick(); });
}

// Reacts to the change to active alone, so leaving the app triggers no request.
void UpdateRecheck::applicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) recheck();
}

// Leaves the periodic timer as it is, so the next tick comes at its usual time even right after
// this.
void UpdateRecheck::recheck() {
  container_.invalidate(releaseConfigProvider);
  QPointer<UpdateRecheck> self(this);
  PatchService::checkAndDownload(container_, [self] { return !self.isNull(); });
}

}  // namespace app
