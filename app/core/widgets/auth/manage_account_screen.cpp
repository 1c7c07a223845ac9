/*
 * Builds the account screen as a column of cards that is thrown away and made again whenever
 * watched data or the screen's own flags change. Deactivation and deletion share run, which
 * confirms, performs the action, handles failure and signs the member out; linking a sign-in way
 * and showing a hidden sender have shorter flows of their own. The server calls sit in
 * provider-made functions that hold only a weak reference to the container. The member coroutines
 * can outlast the screen, so after a wait they test alive_ before touching it again.
 */
#include "app/core/widgets/auth/manage_account_screen.h"

#include "app/core/session/app_providers.h"
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/widgets/auth/account_rows.h"
#include "app/core/widgets/auth/add_number_pages.h"
#include "app/core/auth/auth_repository.h"
#include "app/core/widgets/auth/claim_username_sheet.h"
#include "app/core/auth/forced_sign_out.h"
#include "app/core/auth/login_id.h"
#include "app/core/auth/phone_number.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/auth/sign_out.h"
#include "app/core/auth/social_tokens.h"
#include "app/core/data/providers_of.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/watch_scope.h"

#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// A missing key reads as an undefined value and fails the isString test, so {} and {"error": 5}
// both give none. An empty "error" string is returned as a present but empty text.
std::optional<QString> accountMessageFrom(const QJsonValue& answer) {
  if (!answer.isObject()) return std::nullopt;
  const QJsonValue error = answer.toObject().value(QLatin1String("error"));
  if (!error.isString()) return std::nullopt;
  return error.toString();
}

namespace {

// Turns a refusal by the server function into an AccountDeletionException, for deactivation as
// well as deletion. A refusal without a text becomes an empty message, which run replaces with its
// own wording. Other exceptions pass through unchanged.
QCoro::Task<void> selfAction(pobi::BackendClient* client, QJsonObject body) {
  try {
    co_await client->functions().invoke(QString::fromLatin1("admin-users"), body);
  } catch (const pobi::FunctionException& e) {
    throw AccountDeletionException(accountMessageFrom(e.details).value_or(QString()));
  }
}

// The parameters are taken by value so that they live in the coroutine for its whole run. The
// container is resolved from core again after the server call instead of reusing c, since it may
// have gone during the wait.
QCoro::Task<void> deleteSelf(std::weak_ptr<pobi::ContainerCore> core, std::optional<QString> appleCode) {
  pobi::ProviderContainer& c = liveContainer(core);
  pobi::BackendClient* client = c.read(supabaseClientProvider);
  QJsonObject body;
  body.insert(QLatin1String("action"), QLatin1String("delete_self"));
  if (appleCode) body.insert(QLatin1String("apple_code"), *appleCode);
  co_await selfAction(client, body);
  // By now the account is deleted, so trouble with the stored preference is swallowed; if it
  // escaped, run would take the whole deletion for a failure.
  try {
    // The device no longer offers this account at the front door.
    if (pobi::Prefs* prefs = liveContainer(core).read(sharedPreferencesProvider)) prefs->remove(QStringLiteral("last_sign_in"));
  } catch (...) {
  }
}

// A 34-high danger-tinted background for the delete card's note.
class Note : public StyledText {
 public:
  // Sets only the text style and alignment: small, muted, centred across and held to the top.
  explicit Note(const QString& text) : StyledText(text, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); }) {
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
};

}  // namespace

// The lambda is not a coroutine itself: it hands copies to deleteSelf, so the running task does
// not depend on the lambda staying alive. The weak reference keeps the stored function from
// holding its own container alive.
AsyncAction makeDeleteOwnAccount(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() { return deleteSelf(core, std::nullopt); };
}

AppleCodeAction makeDeleteOwnAccountWithApple(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core](QString code) { return deleteSelf(core, code); };
}

// Uses watch, not read, so the provider is made again when the social tokens change. The lambda is
// mutable because it calls appleAuthorizationCode on its own copy of the tokens.
AppleCodeSource makeAppleDeleteCode(pobi::Ref& ref) {
  SocialTokens tokens = ref.watch(socialTokensProvider);
  return [tokens]() mutable { return tokens.appleAuthorizationCode(); };
}

AsyncAction makeDeactivateOwnAccount(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // This lambda is a coroutine, so core lives in the lambda object and not in the coroutine. It is
  // read before the first wait, and run keeps the function object alive until the task ends.
  return [core]() -> QCoro::Task<void> {
    QJsonObject body;
    body.insert(QLatin1String("action"), QLatin1String("deactivate_self"));
    co_await selfAction(liveContainer(core).read(supabaseClientProvider), body);
  };
}

ManageAccountScreen::ManageAccountScreen(pobi::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("manage-account-screen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::manageAccountTitle}));
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  // The layout belongs to list_ from here on; rebuild fetches it with a static_cast, so it must
  // stay a QVBoxLayout.
  new QVBoxLayout(list_);
  scroll->setWidget(new PageWidth(list_));
  col->addWidget(scroll, 1);
  // Comes last because attach builds the content straight away and needs list_. Without a
  // container the screen stays empty until showEvent finds one.
  if (container_) attach();
}

// The coroutines hold weak pointers to alive_ and test expired(), which becomes true once this
// member is destroyed along with the screen.
ManageAccountScreen::~ManageAccountScreen() { *alive_ = false; }

void ManageAccountScreen::showEvent(QShowEvent*) {
  // A container that is already set means attach has run, so showing the screen again does not
  // create a second watch scope. If the lookup below throws, container_ stays null and the next
  // show tries again.
  if (container_) return;
  try {
    container_ = &ProvidersOf::providers(this);
  } catch (...) {
    return;
  }
  attach();
}

void ManageAccountScreen::attach() {
  // The scope is stored before the first build is asked for, because rebuild reads its data
  // through watch_.
  watch_ = new pobi::WatchScope(this, *container_, [this] { rebuild(); });
  watch_->rebuildNow();
}

// Deletes the old widgets at once, including a row whose tap handler may be running, so the
// handlers ask for scheduleRebuild rather than calling this directly. Nothing may be kept in the
// rows: what has to survive a rebuild lives in members such as pending_ and linking_.
void ManageAccountScreen::rebuild() {
  auto* col = static_cast<QVBoxLayout*>(list_->layout());
  while (QLayoutItem* item = col->takeAt(0)) {
    // The closing stretch is an item without a widget; deleting the null pointer it returns does
    // nothing.
    delete item->widget();
    delete item;
  }
  col->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 24)));
  col->setSpacing(14);
  const AppLocalizations& t = uiTexts(this);
  pobi::ProviderContainer& c = *container_;
  // Linking locks the sign-in rows but leaves pausing and deleting available: with linking_ true
  // and pending_ none, rowsOff is true and buttonsOff is false. A running deactivation or deletion
  // locks both.
  const bool rowsOff = pending_ != Pending::none || linking_;
  const bool buttonsOff = pending_ != Pending::none;
  const AccountParts& parts = AccountParts::instance();
  const auto profile = watch_->watch(profileProvider);
  const ProfileValue* loaded = profile.valueOrNull();

  // The card comes from an optional hook. It is asked for only once the profile has loaded and
  // holds a value, and the hook may still return null for no card.
  if (parts.birthdayCard && loaded && loaded->has_value())
    if (QWidget* card = parts.birthdayCard(c, **loaded)) col->addWidget(card);

  const std::optional<SignInWays> ways = watch_->watch(signInWaysProvider);
  const auto session = watch_->watch(sessionProvider);
  const AuthRepository repo = c.read(authRepositoryProvider);
  // The number comes from the repository, which is read and not watched, so a change of number
  // does not rebuild the screen through this line; changePhone asks for it itself.
  const std::optional<QString> phone = repo.currentPhone();
  // True only for a member whose username is the sole way in, with no confirmed number, Google or
  // Apple beside it. It selects the other body text for the card below.
  const bool retiring = ways && ways->usernameOnly && !ways->confirmedPhone && !ways->google && !ways->apple;
  std::vector<QWidget*> rows;
  // The subtitle and the mark have different sources: a number that is known but not confirmed is
  // shown masked, without the connected mark.
  rows.push_back(new AccountRow({.key = QStringLiteral("account-phone-change"),
                                 .glyph = LumoGlyph::phone,
                                 .title = t.accountWayMobile(),
                                 .subtitle = phone ? maskPhone(*phone) : t.accountPhoneNone(),
                                 .trailing = ways && ways->confirmedPhone ? wayTrailing(true, {}, t.accountWayConnected()) : nullptr,
                                 .onTap = rowsOff ? std::function<void()>() : [this] { changePhone(); }}));
  const SocialDoors doors = socialDoors();
  // Apple comes first, then Google. A way whose door is closed gets no row, even if it is linked.
  // While ways is not known, linked is false and the row offers to connect.
  for (const bool apple : {true, false}) {
    if (apple ? !doors.apple : !doors.google) continue;
    const bool linked = ways && (apple ? ways->apple : ways->google);
    rows.push_back(new AccountRow({.key = apple ? QStringLiteral("account-link-apple") : QStringLiteral("account-link-google"),
                                   .glyph = LumoGlyph::person,
                                   .title = apple ? QStringLiteral("Apple") : QStringLiteral("Google"),
                                   .trailing = wayTrailing(linked, t.accountWayConnect(), t.accountWayConnected()),
                                   .onTap = rowsOff || linked ? std::function<void()>() : [this, apple] { connectWay(apple); }}));
  }
  if (session) {
    if (ways && ways->usernameOnly) {
      const QString email = session->user.email().value_or(QString());
      // The username is the part before the first '@'; a login without one gives an empty title.
      // The same text is passed on as the current name, so the rename sheet opens with it filled
      // in.
      const QString username = email.contains(QLatin1Char('@')) ? email.section(QLatin1Char('@'), 0, 0) : QString();
      rows.push_back(new AccountRow({.key = QStringLiteral("account-way-username"),
                                     .glyph = LumoGlyph::person,
                                     .title = username,
                                     .subtitle = t.accountWayUsername(),
                                     .onTap = rowsOff ? std::function<void()>() : [this, username] {
                                       showRenameUsernameSheet(this, username);
                                     }}));
    } else {
      rows.push_back(new AccountRow({.key = QStringLiteral("account-username-create"),
                                     .glyph = LumoGlyph::person,
                                     .title = t.accountWayUsername(),
                                     .subtitle = t.usernameClaimRowLine(),
                                     .onTap = rowsOff ? std::function<void()>() : [this] { showClaimUsernameSheet(this); }}));
    }
  }
  col->addWidget(new AccountCard({.key = QStringLiteral("account-phone-section"),
                                  .title = t.accountWaysTitle(),
                                  .body = retiring ? t.accountWaysBody() : t.accountPhoneBody(),
                                  .rows = rows}));

  if (parts.hiddenSenders) {
    const QStringList hidden = [&] {
      QStringList ids = parts.hiddenSenders(c);
      // Sorted so that the order stays the same from one rebuild to the next. The rows all carry
      // the same title, so only the key and the tap handler tell them apart.
      ids.sort();
      return ids;
    }();
    if (!hidden.isEmpty()) {
      std::vector<QWidget*> people;
      for (const QString& id : hidden)
        people.push_back(new AccountRow({.key = QStringLiteral("hidden-person-") + id,
                                         .glyph = LumoGlyph::person,
                                         .title = t.commonSomeone(),
                                         .trailing = wayTrailing(false, t.profileShowAgain(), {}),
                                         .onTap = [this, id] { showAgain(id); }}));
      col->addWidget(new AccountCard({.key = QStringLiteral("account-hidden-people"),
                                      .title = t.profileHiddenPeople(),
                                      .body = t.profileHiddenPeopleBodyComputer(),
                                      .rows = people}));
    }
  }

  GlassSheetButton::Options pause;
  pause.label = t.manageDeactivateAction();
  pause.glyph = LumoGlyph::pauseCircle;
  pause.key = QStringLiteral("manage-deactivate");
  // pending_ picks which of the two buttons shows progress, while buttonsOff takes the handler
  // from both, so a deletion cannot start during a deactivation or the other way round.
  if (pending_ == Pending::deactivate) pause.busy = BusyVerb::work;
  if (!buttonsOff) pause.onPressed = [this] { deactivate(); };
  col->addWidget(new AccountCard({.key = QStringLiteral("account-deactivate-section"),
                                  .title = t.manageDeactivateHeading(),
                                  .body = t.manageDeactivateBody(),
                                  .action = new GlassSheetButton(pause)}));

  GlassSheetButton::Options del;
  del.label = t.accountDeleteAction();
  del.glyph = LumoGlyph::trashBin;
  del.primary = true;
  del.danger = true;
  del.key = QStringLiteral("manage-delete");
  if (pending_ == Pending::remove) del.busy = BusyVerb::remove;
  if (!buttonsOff) del.onPressed = [this] { remove(); };
  // The card takes a single action widget, so the button and the note under it are wrapped in one.
  auto* action = new QWidget;
  auto* al = new QVBoxLayout(action);
  al->setContentsMargins(0, 0, 0, 0);
  al->setSpacing(10);
  al->addWidget(new GlassSheetButton(del));
  al->addWidget(new Note(t.accountDeletePermanent()));
  col->addWidget(new AccountCard({.key = QStringLiteral("account-delete-section"),
                                  .title = t.manageDeleteHeading(),
                                  .body = t.accountDeleteBody(),
                                  .action = action,
                                  .danger = true}));
  // Takes up the spare height so that the cards stay together at the top.
  col->addStretch(1);
}

QCoro::Task<void> ManageAccountScreen::changePhone() {
  std::weak_ptr<bool> alive = alive_;
  const std::optional<bool> added = co_await showAddNumber(this);
  // watch_ belongs to the screen, so it is used only if the screen is still there after the number
  // pages close.
  if (alive.expired()) co_return;
  if (added.value_or(false)) watch_->scheduleRebuild();
}

// Takes both functions by value on purpose: they are coroutine lambdas that reach their captures
// through the function object, so that object has to live here until each wait is over. The steps
// are confirm, act, judge a failure, sign out, unlock.
QCoro::Task<void> ManageAccountScreen::run(Pending kind, std::function<QCoro::Task<void>()> action,
                                           std::function<QCoro::Task<bool>()> confirm, QString failureText) {
  pobi::ProviderContainer& c = *container_;
  // Both functions are fetched before the first wait, because container_ must not be reached
  // through a screen that may have closed. Signing out can then go ahead without it.
  const AsyncAction signOut = c.read(signOutProvider);
  const AuthUserCheck userExists = c.read(authUserExistsProvider);
  std::weak_ptr<bool> alive = alive_;
  const bool yes = co_await confirm();
  // Closing the screen before the confirmation is answered cancels the action. Once the action has
  // started, it runs to its end whether or not the screen is there.
  if (!yes || alive.expired()) co_return;
  pending_ = kind;
  watch_->scheduleRebuild();
  bool success = false;
  std::exception_ptr failure;
  try {
    co_await action();
    success = true;
  } catch (const SocialCancelled&) {
    // The member closed Apple's sheet: no message, nothing done.
  } catch (...) {
    // Kept for later because co_await is not allowed inside a catch block and the check below has
    // to wait. After SocialCancelled, failure stays empty and success false, so the code only
    // unlocks the screen.
    failure = std::current_exception();
  }
  if (failure) {
    // Asked only for a deletion, and only a plain AuthUserExists::no counts; with another answer
    // the failure stands.
    bool gone = false;
    // A deletion that errs after the account is already gone still counts as done.
    if (kind == Pending::remove) gone = co_await userExists() == AuthUserExists::no;
    if (gone) {
      success = true;
    } else if (!alive.expired()) {
      // The stored exception is thrown again to get its type back. The server's own text wins if
      // anything is left after trimming: "  Not allowed  " is shown as "Not allowed", while a
      // blank one leaves failureText.
      QString text = failureText;
      try {
        std::rethrow_exception(failure);
      } catch (const AccountDeletionException& e) {
        if (!e.message.trimmed().isEmpty()) text = e.message.trimmed();
      } catch (...) {
      }
      AppFeedback::error(this, text);
    }
  }
  // Comes before the alive test, so the member is signed out even if the screen has closed. An
  // error here is only reported, since the account change itself has already gone through.
  if (success) {
    try {
      co_await signOut();
    } catch (...) {
      CrashReporting::report(QStringLiteral("sign_out_after_account_change"), std::current_exception());
    }
  }
  if (alive.expired()) co_return;
  // Reached after success, failure and cancellation alike; otherwise the rows and buttons would
  // stay locked.
  pending_ = Pending::none;
  watch_->scheduleRebuild();
}

QCoro::Task<void> ManageAccountScreen::remove() {
  const AppLocalizations& t = uiTexts(this);
  const std::optional<SignInWays> ways = container_->read(signInWaysProvider);
  const bool apple = ways && ways->apple;
  QString body = t.accountDeleteBody();
  if (apple) body += QStringLiteral("\n\n") + t.accountDeleteApple();
  const AsyncAction plain = container_->read(deleteOwnAccountProvider);
  const AppleCodeAction withApple = container_->read(deleteOwnAccountWithAppleProvider);
  const AppleCodeSource code = container_->read(appleDeleteCodeProvider);
  // Captures copies and not the screen, so a deletion already under way does not depend on it.
  // Whether Apple is linked was settled when the button was pressed.
  auto action = [apple, plain, withApple, code]() -> QCoro::Task<void> {
    if (!apple) {
      co_await plain();
      co_return;
    }
    std::optional<QString> got;
    try {
      got = co_await code();
    } catch (const SocialCancelled&) {
      // Closing Apple's sheet stops the deletion: the exception goes on to run, which treats it as
      // a cancellation. Other errors in getting the code are reported, got stays empty and the
      // account is deleted without a code.
      throw;
    } catch (...) {
      CrashReporting::report(QStringLiteral("apple delete code"), std::current_exception());
    }
    if (got)
      co_await withApple(*got);
    else
      co_await plain();
  };
  QPointer<ManageAccountScreen> self(this);
  // Guards the screen with a QPointer because the sheet needs it as a parent; if it has gone, the
  // answer is no and nothing is deleted.
  auto confirm = [self, t = &t, body]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    const SheetConfirmAsk ask{.title = t->accountDeleteTitle(), .message = body, .confirmLabel = t->commonDelete(),
                              .danger = true};
    co_return co_await showSheetConfirm(self, ask);
  };
  co_await run(Pending::remove, action, confirm, t.accountDeleteFailed());
}

// Takes the same path through run as deletion but passes the provider's function straight on, with
// no Apple code; a failure here is not checked against the account's existence.
QCoro::Task<void> ManageAccountScreen::deactivate() {
  const AppLocalizations& t = uiTexts(this);
  const AsyncAction action = container_->read(deactivateOwnAccountProvider);
  QPointer<ManageAccountScreen> self(this);
  auto confirm = [self, t = &t]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    const SheetConfirmAsk ask{.title = t->manageDeactivateConfirmTitle(), .message = t->manageDeactivateConfirmBody(),
                              .confirmLabel = t->commonDeactivate(), .danger = true};
    co_return co_await showSheetConfirm(self, ask);
  };
  co_await run(Pending::deactivate, action, confirm, t.manageDeactivateFailed());
}

QCoro::Task<void> ManageAccountScreen::connectWay(bool apple) {
  const AppLocalizations& t = uiTexts(this);
  // Set before the wait so that the rebuilt rows have no tap handler and a second link cannot be
  // started alongside the first.
  linking_ = true;
  watch_->scheduleRebuild();
  std::weak_ptr<bool> alive = alive_;
  AccountLinking linking = container_->read(accountLinkingProvider);
  std::exception_ptr failure;
  try {
    if (apple)
      co_await linking.connectApple();
    else
      co_await linking.connectGoogle();
  } catch (...) {
    failure = std::current_exception();
  }
  // If the screen has closed, the outcome is dropped: no message, no haptic and no report.
  if (alive.expired()) co_return;
  if (!failure) {
    AppHaptics::commit();
    AppFeedback::success(this, apple ? t.accountLinkedApple() : t.accountLinkedGoogle());
  } else {
    const LinkFailure kind = linkFailureOf(failure);
    // A cancelled link passes without a word. The named failures have texts of their own; only
    // other is reported, as the one with no known cause.
    if (kind != LinkFailure::cancelled) {
      AppHaptics::failure();
      if (kind == LinkFailure::other) CrashReporting::report(QStringLiteral("link identity"), failure);
      const QString text = kind == LinkFailure::alreadyUsed   ? t.accountLinkAlreadyUsed()
                           : kind == LinkFailure::notEnabled  ? t.accountLinkNotEnabled()
                           : kind == LinkFailure::unavailable ? t.signInSocialUnavailable()
                                                              : t.accountLinkFailed();
      AppFeedback::error(this, text);
    }
  }
  // Both outcomes arrive here, including a cancelled link, so the rows become usable again.
  linking_ = false;
  watch_->scheduleRebuild();
}

// memberId is a copy because a rebuild during the wait deletes the row whose handler supplied it.
QCoro::Task<void> ManageAccountScreen::showAgain(QString memberId) {
  std::weak_ptr<bool> alive = alive_;
  const AccountParts& parts = AccountParts::instance();
  try {
    if (parts.showSenderAgain) co_await parts.showSenderAgain(*container_, memberId);
    AppHaptics::commit();
  } catch (...) {
    // The report does not need the screen, so it is sent before the alive test; the haptic and the
    // message follow only if the screen is still open.
    CrashReporting::report(QStringLiteral("show hidden person"), std::current_exception());
    if (!alive.expired()) {
      AppHaptics::failure();
      AppFeedback::failure(this, std::current_exception(), uiTexts(this).commonCouldNotSaveBare());
    }
  }
  // Runs after failure too, so the list is read afresh from the hook and shows who is really still
  // hidden.
  if (!alive.expired()) watch_->scheduleRebuild();
}

}  // namespace app
