/*
 * Lays out the logo intro with a status slot under it and picks what the slot shows. The watch
 * scope calls rebuild() when a watched provider changes; rebuild() derives the status from the
 * finished intro and the profile's error, swaps the slot's view if the status is new, and places
 * everything again. The logo's callback and the retry button do not touch the screen: they change
 * provider state, and the result comes back through rebuild().
 */
#include "app/features/splash/ui/splash_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/session/intro_done.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/motion/cross_fade.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/splash/ui/logo_intro.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace splash_view {

constexpr int kSplashSlotWidth = 88;
constexpr int kSplashSlotHeight = 144;
constexpr int kSplashGap = 36;
constexpr int kSplashSpinner = 22;
constexpr double kSplashIconTop = 0.29000925925925924;
constexpr int kSplashFailureWidth = 360;

}  // namespace splash_view

using namespace splash_view;

SplashScreen::SplashScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("page-splash"));
  watch_ = new pobi::WatchScope(this, container_, [this] { rebuild(); });
  const bool introDone = watch_->watch(introDoneProvider);
  // The callbacks hold the container's core weakly, so they neither keep it alive nor use it after
  // it is gone. Locking alone is not enough: a core may still exist but be disposed or have no
  // owner.
  std::weak_ptr<pobi::ContainerCore> core = container_.core();
  logo_ = new LogoIntro(
      [core] {
        auto c = core.lock();
        if (c && !c->disposed && c->owner) c->owner->notifier(introDoneProvider).finish();
      },
      LogoIntro::kSizeForTile, !introDone, this);
  // The slot starts with the wait view, matching the initial status_, so the rebuild() below swaps
  // only if the status is already another one.
  status_slot_ = new CrossFadeSwitcher(statusView(Status::wait), this);
  rebuild();
}

// Builds a fresh view without a parent for the switcher. Failure leaves the switch and is built
// after it.
QWidget* SplashScreen::statusView(Status s) {
  switch (s) {
    case Status::wait: {
      auto* empty = new QWidget;
      empty->setObjectName(QStringLiteral("splash-wait"));
      empty->setFixedSize(0, 0);
      return empty;
    }
    case Status::ring: {
      auto* ring = new BusySpinner(kSplashSpinner, AppTheme::colors().inkText, AppTheme::colors().hairline);
      ring->setObjectName(QStringLiteral("splash-ring"));
      ring->setFixedSize(kSplashSpinner, kSplashSpinner);
      return ring;
    }
    case Status::failure: break;
  }
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("splash-failure"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(32, 0, 32, 0);
  column->setSpacing(16);
  auto* line = new StyledText(t.loginOffline(), [] { return AppType::style(500, 15, AppTheme::colors().muted); });
  line->setObjectName(QStringLiteral("splash-failed"));
  line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(line);
  std::weak_ptr<pobi::ContainerCore> core = container_.core();
  auto* retry = new GlassSheetButton({.label = t.commonRetry(),
                                      .onPressed =
                                          [core] {
                                            auto c = core.lock();
                                            // Makes the profile load again; rebuild() watches the
                                            // same provider and replaces this view once the error
                                            // is gone.
                                            if (c && !c->disposed && c->owner) c->owner->invalidate(profileProvider);
                                          },
                                      .primary = true,
                                      .key = QStringLiteral("splash-retry")});
  retry->setObjectName(QStringLiteral("splash-retry"));
  column->addWidget(retry);
  return box;
}

void SplashScreen::rebuild() {
  const bool introDone = watch_->watch(introDoneProvider);
  const bool failed = watch_->watch(profileProvider).hasError();
  // The intro comes first: a profile error that arrives while it plays shows only after it is
  // done.
  const Status next = !introDone ? Status::wait : failed ? Status::failure : Status::ring;
  // Without this check each provider change would build a new view and fade again to the same
  // status.
  if (next != status_) {
    status_ = next;
    status_slot_->switchTo(statusView(next));
  }
  place();
}

// Centres the logo slot, gap and spinner as one column of 144 + 36 + 22 = 202, so a height of 800
// gives 299. The taller failure view is not counted, so the logo stays put when it appears.
int SplashScreen::columnTop() const { return (height() - (kSplashSlotHeight + kSplashGap + kSplashSpinner)) / 2; }

void SplashScreen::place() {
  const int top = columnTop();
  const int slotLeft = (width() - kSplashSlotWidth) / 2;
  const double s = LogoIntro::kSizeForTile;
  // The logo's square is larger than its slot: it is centred on the slot and lifted by a fixed
  // part of its side. With top 299 that is 299 - 102.2, rounded to 197.
  logo_->move(int(std::lround(slotLeft + kSplashSlotWidth / 2.0 - s / 2)), int(std::lround(top - kSplashIconTop * s)));
  const int statusTop = top + kSplashSlotHeight + kSplashGap;
  const int w = status_ == Status::failure ? std::min(width(), kSplashFailureWidth) : kSplashSpinner;
  const QSize hint = status_slot_->sizeHint();
  // The failure view takes the height it asks for but at least 120, and at most 360 of the width;
  // the other views get the spinner's square.
  const int h = status_ == Status::failure ? std::max(hint.height(), 120) : kSplashSpinner;
  status_slot_->setGeometry((width() - w) / 2, statusTop, w, h);
}

void SplashScreen::resizeEvent(QResizeEvent*) { place(); }

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::colors().page);
}

}  // namespace app
