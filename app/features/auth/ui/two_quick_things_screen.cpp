/*
 * Shows two permission cards, one for notifications and one for location, and lets the user leave
 * at any time through go(). Each card is drawn from a state and a busy flag: the actions and the
 * permission reads change those fields, then refresh() turns them into new card options. The first
 * read runs just after construction, and location is read again when the app resumes from settings
 * opened here. Coroutines can outlive the screen, so they check a QPointer after waiting before
 * they touch members. The pending notification flag is cleared through a weak container core,
 * which works without the screen.
 */
#include "app/features/auth/ui/two_quick_things_screen.h"

#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/app_resumed.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/push/push_service.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/features/auth/ui/auth_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/microtask.h"
#include "platform/ui/navigator.h"

#include <QVBoxLayout>

namespace app {

namespace quick_things {

// The notification question is settled: the held-back ask elsewhere need not wait for it any more.
// A store that cannot be written leaves it pending.
void clearNotifCardIn(const std::weak_ptr<pobi::ContainerCore>& core) {
  // Works from the weak core and not from the screen, so a coroutine can still call it after the
  // page is destroyed. A container that is gone or disposed makes this a quiet no-op.
  auto c = core.lock();
  if (!c || c->disposed || !c->owner) return;
  try {
    if (pobi::Prefs* prefs = c->owner->read(sharedPreferencesProvider)) OnboardingFlags(*prefs).clearNotifCard();
  } catch (...) {
  }
}

}  // namespace quick_things

// Folds the permission results into what the card can show. Access only while in use counts as on,
// and both kinds of denial become one state, so a caller that must tell them apart has to keep the
// raw result.
QuickLocation quickLocationOf(LocationPermissionResult result) {
  switch (result) {
    case LocationPermissionResult::granted:
    case LocationPermissionResult::whileInUseOnly: return QuickLocation::on;
    case LocationPermissionResult::approximateOnly: return QuickLocation::rough;
    case LocationPermissionResult::deniedRetryable:
    case LocationPermissionResult::deniedForever: return QuickLocation::denied;
    case LocationPermissionResult::serviceOff: return QuickLocation::serviceOff;
  }
  // Reached only by a value outside the listed cases, which then reads as denied.
  return QuickLocation::denied;
}

TwoQuickThingsScreen::TwoQuickThingsScreen(pobi::ProviderContainer& container, std::function<void()> onDone,
                                           QWidget* parent)
    : QWidget(parent), container_(container), core_(container.core()), onDone_(std::move(onDone)) {
  setObjectName(QStringLiteral("quick-things-screen"));
  const AppLocalizations& t = AppLocalizations::of(this);
  // The cards are drawn from the fields' initial state here; real permissions are read later, so
  // the page appears without waiting for them.
  notifView_ = new PermissionCard(notifCard());
  notifView_->setObjectName(QStringLiteral("quick-notif"));
  locView_ = new PermissionCard(locCard());
  locView_->setObjectName(QStringLiteral("quick-loc"));
  auto* cards = new QWidget;
  auto* column = new QVBoxLayout(cards);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(notifView_);
  column->addWidget(locView_);
  auto* goButton = new GlassSheetButton({.label = t.quickGo(),
                                         .onPressed = [this] { go(); },
                                         .primary = true,
                                         .glyph = LumoGlyph::arrowGo,
                                         .glyphAfter = true,
                                         .key = QStringLiteral("quick-go")});
  goButton->setObjectName(QStringLiteral("quick-go"));
  AuthScaffoldOptions o;
  o.title = t.quickTitle();
  o.subtitle = t.quickSub();
  o.children = {cards};
  o.foot = {goButton};
  o.showBack = true;
  // Back does the same as the main button: leaving by either way finishes the step, whatever the
  // cards say.
  o.onBack = [this] { go(); };
  o.languagePill = new LanguagePill(container_);
  o.sidePadding = 20;
  page_ = new AuthScaffold(std::move(o));
  page_->setObjectName(QStringLiteral("quick-things"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  lifecycle_ = new AppLifecycleListener([this] { resumed(); }, this);
  // Put off until the constructor has returned, so the read and its refresh() work on a finished
  // screen.
  pobi::microtask(this, [this] { readCurrent(); });
}

TwoQuickThingsScreen::~TwoQuickThingsScreen() {
  // The listener's callback holds a bare this, so it is stopped before the members it would use
  // are destroyed.
  if (lifecycle_) lifecycle_->stop();
}

void TwoQuickThingsScreen::resumed() {
  // Only a return from settings opened by this page leads to a new read. Clearing the flag makes
  // it count once, so later resumes do nothing.
  if (!openedSettings_) return;
  openedSettings_ = false;
  readLocation(false);
}

QCoro::Task<void> TwoQuickThingsScreen::readCurrent() {
  QPointer<TwoQuickThingsScreen> self(this);
  try {
    // The shared pointer lives in the coroutine frame and keeps the service alive while the answer
    // is awaited.
    const std::shared_ptr<PushService> push = container_.read(pushServiceProvider);
    // Nothing to ask where no message can arrive: the card says so rather than offering "Turn on".
    if (!push->available()) {
      // The function still goes on to allowed() below, but that answer cannot replace this state,
      // because only a card still asking is changed there.
      notif_ = QuickNotif::unavailable;
      clearNotifCard();
      refresh();
    }
    const std::optional<bool> allowed = co_await push->allowed();
    // The user may have pressed a button during the wait, so the answer applies only while the
    // card is still asking. A false or missing answer leaves the question open.
    if (self && allowed == true && notif_ == QuickNotif::asking) {
      notif_ = QuickNotif::on;
      clearNotifCard();
      refresh();
    }
  } catch (...) {
    // A failure here is reported and does not keep the location card from being read below.
    CrashReporting::report(QStringLiteral("quick things: read notifications"), std::current_exception());
  }
  if (!self) co_return;
  co_await readLocation(true);
}

QCoro::Task<void> TwoQuickThingsScreen::readLocation(bool firstLook) {
  QPointer<TwoQuickThingsScreen> self(this);
  try {
    const std::shared_ptr<LocationService> service = container_.read(locationServiceProvider);
    const LocationPermissionResult result = service->currentPermission();
    if (!self) co_return;
    // Once marked unavailable, the card stays so for the life of the page.
    if (location_ == QuickLocation::unavailable) co_return;
    // No position source at all: the card reads as off instead of asking for what cannot be had.
    if (!service->hasPositionSource()) {
      location_ = QuickLocation::unavailable;
      refresh();
      co_return;
    }
    // Example: deniedForever maps to denied. On the first look the card keeps asking; after a
    // return from settings the same result shows the denied text with the settings button.
    const QuickLocation mapped = quickLocationOf(result);
    // The first look only marks a permission already given: no problem shows before anyone asked.
    if (firstLook && mapped != QuickLocation::on) co_return;
    // "On" and "Not now" stand for the life of the page.
    if (location_ == QuickLocation::on || location_ == QuickLocation::later) co_return;
    // Location services came on meanwhile and the app itself was never asked.
    if (location_ == QuickLocation::serviceOff && result == LocationPermissionResult::deniedRetryable)
      location_ = QuickLocation::asking;
    else
      location_ = mapped;
    refresh();
  } catch (...) {
    CrashReporting::report(QStringLiteral("quick things: read location"), std::current_exception());
  }
}

QString TwoQuickThingsScreen::locBody() const {
  const AppLocalizations& t = AppLocalizations::of(this);
  switch (location_) {
    case QuickLocation::rough: return t.clockNeedsPreciseFixAndroid();
    case QuickLocation::serviceOff: return t.quickLocServiceBodyComputer();
    case QuickLocation::denied: return t.quickLocOffBody();
    case QuickLocation::asking:
    case QuickLocation::on:
    case QuickLocation::later:
    case QuickLocation::unavailable: break;
  }
  return t.quickLocBodyRoute();
}

PermissionCard::Options TwoQuickThingsScreen::notifCard() {
  const AppLocalizations& t = AppLocalizations::of(this);
  PermissionCard::Options o{.glyph = LumoGlyph::bell, .title = t.quickNotifTitle(), .body = t.quickNotifBody()};
  switch (notif_) {
    case QuickNotif::asking:
      o.primaryLabel = t.quickTurnOn();
      o.primaryKey = QStringLiteral("quick-notif-on");
      o.secondaryLabel = t.commonNotNow();
      o.secondaryKey = QStringLiteral("quick-notif-later");
      // While a request runs the labels stay but the actions are left unset, so the card offers no
      // second start.
      if (!notifBusy_) {
        // The callbacks are stored in the card, so they hold a pointer that turns null with the
        // screen.
        QPointer<TwoQuickThingsScreen> self(this);
        o.primaryAction = [self] {
          if (self) self->turnOnNotifications();
        };
        o.secondaryAction = [self] {
          if (self) self->notifLater();
        };
      }
      break;
    case QuickNotif::on:
      o.tag = PermissionTag::on;
      o.tagLabel = t.quickOn();
      break;
    case QuickNotif::off:
      o.tag = PermissionTag::off;
      o.tagLabel = t.quickOff();
      break;
    case QuickNotif::later:
      o.tag = PermissionTag::off;
      o.tagLabel = t.commonNotNow();
      break;
    case QuickNotif::unavailable:
      o.tag = PermissionTag::off;
      o.tagLabel = t.quickNotAvailable();
      break;
  }
  return o;
}

PermissionCard::Options TwoQuickThingsScreen::locCard() {
  const AppLocalizations& t = AppLocalizations::of(this);
  PermissionCard::Options o{.glyph = LumoGlyph::pin, .title = t.quickLocTitle(), .body = locBody()};
  QPointer<TwoQuickThingsScreen> self(this);
  auto later = [self] {
    if (self) self->locationLater();
  };
  auto settings = [self] {
    if (self) self->openSettings();
  };
  switch (location_) {
    case QuickLocation::asking:
      o.primaryLabel = t.quickAllowLocation();
      o.primaryKey = QStringLiteral("quick-loc-allow");
      o.secondaryLabel = t.commonNotNow();
      o.secondaryKey = QStringLiteral("quick-loc-later");
      if (!locBusy_) {
        o.primaryAction = [self] {
          if (self) self->allowLocation();
        };
        o.secondaryAction = later;
      }
      return o;
    // The three problem states share their buttons and differ in title and body. They lead to
    // settings because the choice has to be changed there.
    case QuickLocation::rough:
    case QuickLocation::serviceOff:
    case QuickLocation::denied:
      o.title = location_ == QuickLocation::rough        ? t.quickLocRough()
                : location_ == QuickLocation::serviceOff ? t.quickLocServiceComputer()
                                                         : t.quickLocOff();
      o.primaryLabel = t.clockOpenSettings();
      o.primaryKey = QStringLiteral("quick-settings");
      o.primaryAction = settings;
      o.secondaryLabel = t.commonNotNow();
      o.secondaryKey = QStringLiteral("quick-loc-later");
      o.secondaryAction = later;
      return o;
    case QuickLocation::on:
      o.tag = PermissionTag::on;
      o.tagLabel = t.quickOn();
      return o;
    case QuickLocation::later:
      o.tag = PermissionTag::off;
      o.tagLabel = t.commonNotNow();
      return o;
    case QuickLocation::unavailable:
      o.tag = PermissionTag::off;
      o.tagLabel = t.quickOff();
      return o;
  }
  return o;
}

void TwoQuickThingsScreen::refresh() {
  // Options are rebuilt only when the state or busy flag differs from what was last drawn. Going
  // from asking and idle to asking and busy redraws this card once and leaves the location card
  // alone.
  if (notifShown_ != std::pair(notif_, notifBusy_)) {
    notifShown_ = {notif_, notifBusy_};
    notifView_->setOptions(notifCard());
  }
  if (locShown_ != std::pair(location_, locBusy_)) {
    locShown_ = {location_, locBusy_};
    locView_->setOptions(locCard());
  }
}

QCoro::Task<void> TwoQuickThingsScreen::turnOnNotifications() {
  if (notifBusy_) co_return;
  QPointer<TwoQuickThingsScreen> self(this);
  // Set before refresh() so the redrawn card has already lost its actions when the wait begins.
  notifBusy_ = true;
  refresh();
  // Held here: the flag is cleared even when the page is gone by the time the answer comes.
  std::weak_ptr<pobi::ContainerCore> core = core_;
  try {
    const std::shared_ptr<PushService> push = container_.read(pushServiceProvider);
    co_await push->registerDevice(true);
    // Asked only after registration has finished, so the answer reflects whatever the user chose
    // during it.
    const std::optional<bool> allowed = co_await push->allowed();
    // An answer the system cannot give counts as on.
    if (self) notif_ = allowed == false ? QuickNotif::off : QuickNotif::on;
  } catch (...) {
    CrashReporting::report(QStringLiteral("quick things: notifications"), std::current_exception());
    if (self) notif_ = QuickNotif::off;
  }
  // Runs after success and failure alike, and before the check on self, because the question
  // counts as settled either way.
  quick_things::clearNotifCardIn(core);
  if (!self) co_return;
  notifBusy_ = false;
  refresh();
}

// Declining also settles the question, so the pending flag is cleared without asking the system.
void TwoQuickThingsScreen::notifLater() {
  clearNotifCard();
  notif_ = QuickNotif::later;
  refresh();
}

void TwoQuickThingsScreen::clearNotifCard() { quick_things::clearNotifCardIn(core_); }

QCoro::Task<void> TwoQuickThingsScreen::allowLocation() {
  if (locBusy_) co_return;
  QPointer<TwoQuickThingsScreen> self(this);
  try {
    const LocationDisclosureStore disclosure = container_.read(locationDisclosureStoreProvider);
    const std::shared_ptr<LocationService> service = container_.read(locationServiceProvider);
    // Set only after both reads: if one of them throws, the card was never busy and its buttons
    // stay live.
    locBusy_ = true;
    refresh();
    bool goOn = true;
    // The explanation page comes first only when it has not been accepted before and a maker for
    // it is registered; otherwise the system is asked directly.
    if (!disclosure.seen() && locationPermissionScreenMaker()) {
      pobi::Navigator* nav = pobi::Navigator::of(this, true);
      QWidget* explain = locationPermissionScreenMaker()(container_, LocationDisclosureMode::beforeRequest);
      const QString name = QStringLiteral("location-permission");
      const pobi::RouteResult answer = co_await nav->pushPage(explain, name);
      // Closing the explanation without an answer counts as no. It is then not marked as seen, so
      // the next press shows it again, and the card returns to asking.
      goOn = answer && answer->toBool();
      if (goOn) disclosure.markSeen();
    }
    if (goOn) {
      const LocationPermissionResult result = co_await service->ensurePunchPermission();
      if (!self) co_return;
      location_ = quickLocationOf(result);
    }
  } catch (...) {
    // location_ keeps its earlier value on failure, and the code below frees the buttons so the
    // user can try again.
    CrashReporting::report(QStringLiteral("quick things: location"), std::current_exception());
  }
  if (!self) co_return;
  locBusy_ = false;
  refresh();
}

void TwoQuickThingsScreen::locationLater() {
  // readLocation() leaves this state alone, so a later resume cannot bring the question back.
  location_ = QuickLocation::later;
  refresh();
}

void TwoQuickThingsScreen::openSettings() {
  // Set before the call, so a resume that follows at once already finds it.
  openedSettings_ = true;
  try {
    const std::shared_ptr<LocationService> service = container_.read(locationServiceProvider);
    // Switched-off location services are a device setting; a rough or denied permission belongs to
    // the app's own settings.
    const bool opened =
        location_ == QuickLocation::serviceOff ? service->openLocationSettings() : service->openAppSettings();
    // Nothing opened, so the next unrelated resume must not be taken for a return from settings.
    if (!opened) openedSettings_ = false;
  } catch (...) {
    openedSettings_ = false;
    CrashReporting::report(QStringLiteral("quick things: open settings"), std::current_exception());
  }
}

void TwoQuickThingsScreen::go() {
  // The callback may be empty, in which case leaving does nothing. Requests still running are not
  // waited for.
  if (onDone_) onDone_();
}

}  // namespace app
