/*
 * Asks the manager once per session to turn notifications on and registers the device after a yes.
 * Each `check` tests whether the question is due and puts the opening off to the next turn of the
 * event loop, where `open` tests again before showing the sheet. Two marks hold it back: the
 * session's provider, set before the sheet appears, and the stored pending flag, cleared once the
 * sheet has closed. Registration runs through a provider, and its failure is reported and shown
 * over the home.
 */
#include "app/features/admin/ui/notifications_ask.h"

#include "app/core/session/app_providers.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/push/push_service.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/admin/ui/needs_you_card.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

const pobi::NotifierProvider<AskNotifShown> askNotifShownProvider{QStringLiteral("askNotifShownProvider")};

namespace {

// A coroutine, so the throw reaches the caller at its `co_await`, not at the call. The service is
// taken by value and stays alive until registration ends.
QCoro::Task<bool> registerForPush(std::shared_ptr<PushService> push) {
  // A device without push cannot be registered; saying it was would be a false success.
  if (!push || !push->available()) throw std::runtime_error("push messages are not available on this device");
  co_return co_await push->registerDevice(true);
}

}  // namespace

const pobi::Provider<AskNotificationsAction> askNotificationsProvider{
    QStringLiteral("askNotificationsProvider"), [](pobi::Ref& ref) -> AskNotificationsAction {
      std::shared_ptr<PushService> push = ref.read(pushServiceProvider);
      return [push] { return registerForPush(push); };
    }};

namespace {

// Gives null instead of throwing when the preferences cannot be read; `due` then answers no.
pobi::Prefs* prefsOf(pobi::ProviderContainer& c) {
  try {
    return c.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

QCoro::Task<std::optional<bool>> showKnowWhenItMatters(QWidget* context) {
  const auto& t = uiTexts(context);
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("ask-notif-card"));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  // The buttons close the sheet through this guarded pointer, so a press after the card is gone
  // does nothing.
  QPointer<QWidget> sheet(card);
  auto* head = new QHBoxLayout;
  head->addWidget(new GlyphTile(LumoGlyph::bell, 52, 16, 24, AppTheme::colors().ink, AppTheme::colors().gold), 0, Qt::AlignTop);
  head->addStretch(1);
  head->addWidget(new GlassCloseDisc([sheet] { if (sheet) popSheet(sheet, QVariant(false)); }, QStringLiteral("ask-notif-close")),
                  0, Qt::AlignTop);
  v->addLayout(head);
  v->addWidget(new StyledText(t.askNotifTitle(), [] { return AppType::style(600, 22, AppTheme::colors().inkText, 1.2); }));
  v->addWidget(new StyledText(t.askNotifBody(), [] { return AppType::style(400, 15, AppTheme::colors().softInk, 1.4); }));
  v->addWidget(new GlassSheetButton({.label = t.quickTurnOn(),
                                     .onPressed = [sheet] { if (sheet) popSheet(sheet, QVariant(true)); },
                                     .primary = true,
                                     .glyph = LumoGlyph::bell,
                                     .key = QStringLiteral("ask-notif-on")}));
  v->addWidget(new GlassSheetButton({.label = t.commonNotNow(),
                                     .onPressed = [sheet] { if (sheet) popSheet(sheet, QVariant(false)); },
                                     .key = QStringLiteral("ask-notif-later")}));
  // The close disc and the \"Not now\" button both give false, while a dismissed sheet gives none;
  // the host treats the two alike.
  co_return co_await showLiquidGlassSheet<bool>(context, card);
}

NotificationsAskHost::NotificationsAskHost(QWidget* home, pobi::ProviderContainer& container)
    : QObject(home), home_(home), container_(container) {}

// Changes nothing, so it can be asked repeatedly. The session mark is tested before the stored
// flag, and a failing read of the flag counts as not due.
bool NotificationsAskHost::due(bool ready) const {
  if (!ready || !home_) return false;
  if (container_.read(askNotifShownProvider)) return false;
  // Nothing pushed over the home: it is on screen.
  if (!home_->isVisible()) return false;
  pobi::Prefs* prefs = prefsOf(container_);
  if (!prefs) return false;
  try {
    return OnboardingFlags(*prefs).notifCardPending();
  } catch (...) {
    return false;
  }
}

// `ready_` is stored even when nothing is scheduled, so a waiting `open` judges by the latest
// value. `scheduled_` keeps several builds in a row from queueing several sheets.
void NotificationsAskHost::check(bool ready) {
  ready_ = ready;
  if (scheduled_ || !due(ready)) return;
  scheduled_ = true;
  // With the host as context, the call is dropped if the host is destroyed first.
  QTimer::singleShot(0, this, [this] { (void)open(); });
}

QCoro::Task<void> NotificationsAskHost::open() {
  scheduled_ = false;
  // A turn of the event loop has passed, so the home may be gone or covered, or the counts no
  // longer ready.
  if (!home_ || !due(ready_)) co_return;
  // Marked before the wait, so that builds of the home while the sheet is open do not ask again.
  container_.notifier(askNotifShownProvider).mark();
  // All that is needed after the wait is copied into locals first; from there on the host's
  // members are not touched.
  QPointer<QWidget> home = home_;
  pobi::Prefs* prefs = prefsOf(container_);
  const AskNotificationsAction registerDevice = container_.read(askNotificationsProvider);
  const std::optional<bool> answer = co_await showKnowWhenItMatters(home);
  if (prefs) {
    try {
      OnboardingFlags(*prefs).clearNotifCard();
    } catch (...) {
      // The question was asked; a flag that stays only means it may come once more.
    }
  }
  // False and none both end here. The stored flag is already cleared, so a failed registration
  // below does not bring the question back.
  if (answer != true) co_return;
  try {
    (void)co_await registerDevice();
  } catch (...) {
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("notifications sheet ask"), std::current_exception());
    if (home) AppFeedback::error(home, uiTexts(home).askNotifFailed());
  }
}

}  // namespace app
