/*
 * Chooses which sign-in face to show from what is stored on the device, builds it, and runs the
 * requests that its buttons start. render() works out the face and has buildFace() make a new page
 * only when the face, greeting, input mode or language differs from the page on show; refresh()
 * then pushes the error, busy and offline state into the widgets already there. The text
 * controllers and that state belong to the screen and not to a page, so typed text outlasts a
 * rebuilt page. Both request coroutines set busy_ before waiting, check that the screen still
 * exists before touching it again, and clear busy_ before their last refresh().
 */
#include "app/features/auth/ui/login_screen.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_repository.h"
#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/auth/otp_backoff.h"
#include "app/core/widgets/auth/sign_in_picture.h"
#include "app/core/net/offline.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/first_frame.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/features/auth/ui/auth_doors.h"
#include "app/features/auth/ui/password_sign_in.h"
#include "app/features/auth/ui/sign_in_kit.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/async/timeout.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"
#include "platform/ui/watch_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// Created on first use. Until a builder is set the function is empty and tests false, which is how
// render() and backShown() know there is no intro to offer.
WelcomeIntroBuilder& introBuilder() {
  static WelcomeIntroBuilder builder;
  return builder;
}

// An exception_ptr can only be examined by throwing it again. The catch-all swallows every other
// type so that nothing escapes and the answer falls through to false. The pointer must not be
// null; continueSignIn() tests it first.
bool isTimeout(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::TimeoutException&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace

// Nothing watches the builder, so a screen that already exists picks up a new one only at its next
// render().
void setWelcomeIntroBuilder(WelcomeIntroBuilder builder) { introBuilder() = std::move(builder); }

// A social sign-in counts only while its door is open here, and a password one only with an
// identifier to sign in with. For example, a remembered Apple sign-in with doors.apple false gives
// false, so render() falls back to the sign-in face.
bool LoginScreen::usable(const std::optional<LastSignIn>& last) {
  if (!last) return false;
  const SocialDoors doors = socialDoors();
  switch (last->way) {
    case SignInWay::apple:
      return doors.apple;
    case SignInWay::google:
      return doors.google;
    case SignInWay::password:
      return !last->identifier.isEmpty();
  }
  return false;
}

LoginId LoginScreen::idOf(const LastSignIn& last) {
  if (last.isPhone) return {LoginIdKind::phone, last.identifier};
  if (last.identifier.contains(QLatin1Char('@'))) return {LoginIdKind::email, last.identifier.toLower()};
  return {LoginIdKind::username, authEmailFor(last.identifier)};
}

// The order of set-up matters: the controllers must exist before they are connected, and stack_
// before the first render(), which adds a page to it.
LoginScreen::LoginScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), tries_(this, [this] { refresh(); }) {
  setObjectName(QStringLiteral("login-screen"));
  phone_ = new TextController(this);
  username_ = new TextController(this);
  password_ = new TextController(this);
  country_ = devicePhoneCountry();
  // The notice shows for this visit only: the stored reason goes after the first frame.
  if (pobi::Prefs* prefs = container_.read(sharedPreferencesProvider)) {
    forcedReason_ = forcedSignOutReason(*prefs);
    if (forcedReason_) {
      // forcedReason_ holds its own copy of the reason, so the notice stays after the stored one
      // is forgotten. The call runs later from the event loop, when the preferences or the screen
      // may be gone, hence the two guarded pointers.
      QPointer<pobi::Prefs> keep(prefs);
      QPointer<LoginScreen> self(this);
      QTimer::singleShot(0, this, [self, keep] {
        if (self && keep) forgetForcedSignOut(*keep);
      });
    }
  }
  connect(phone_, &TextController::changed, this, [this] { typed(); });
  connect(username_, &TextController::changed, this, [this] { typed(); });
  connect(password_, &TextController::changed, this, [this] {
    // A change signal that leaves the text as it was must not count as new typing, or it would
    // call typedAgain() on the tries for nothing.
    if (password_->text() == lastPassword_) return;
    lastPassword_ = password_->text();
    tries_.typedAgain();
    refresh();
  });
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // render() itself goes through watch_, so watch_ has to be assigned before the first run; that
  // is why the run is started by a separate call.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

LoginScreen::~LoginScreen() = default;

// Read afresh from the preferences on every call and never cached, so two calls can differ if the
// stored sign-in changes in between.
std::optional<LastSignIn> LoginScreen::remembered() const {
  pobi::Prefs* prefs = container_.read(sharedPreferencesProvider);
  if (!prefs) return std::nullopt;
  return lastSignIn(*prefs);
}

// The first match wins. Choosing another account is neutral even on a device that has signed in
// before, and an earlier sign-in outranks the intro's answer: signed in before with exit started
// still gives returning.
DoorGreeting LoginScreen::greeting() const {
  if (usingAnother_) return DoorGreeting::neutral;
  pobi::Prefs* prefs = container_.read(sharedPreferencesProvider);
  const auto exit = container_.read(welcomeExitProvider);
  if ((prefs && signedInBefore(*prefs)) || exit == WelcomeExit::returning) return DoorGreeting::returning;
  if (exit == WelcomeExit::started) return DoorGreeting::newHere;
  return DoorGreeting::neutral;
}

// From another account, back leads to the remembered one. Otherwise this is render()'s test for
// the intro without the part about the exit, so back is offered only where the intro could be
// chosen once no exit is set. Keep the two tests in step.
bool LoginScreen::backShown() const {
  if (usingAnother_) return true;
  pobi::Prefs* prefs = container_.read(sharedPreferencesProvider);
  return !(prefs && signedInBefore(*prefs)) && !usable(remembered()) && bool(introBuilder());
}

void LoginScreen::render() {
  pobi::Prefs* prefs = container_.read(sharedPreferencesProvider);
  const bool before = prefs && signedInBefore(*prefs);
  // Watched and not just read: a later change of the exit runs render() again, which is how the
  // intro's buttons and goBack() change the face.
  const auto exit = watch_->watch(welcomeExitProvider);
  const auto last = remembered();
  // With no earlier sign-in, no exit, nothing usable remembered and a builder set, the intro
  // shows. Once an exit is set the same device gets the sign-in face. A usable remembered sign-in
  // gives the welcome-back face unless another account was asked for.
  Face face;
  if (!before && !exit && !usable(last) && introBuilder())
    face = Face::intro;
  else if (usingAnother_ || !usable(last))
    face = Face::signIn;
  else
    face = Face::welcomeBack;
  face_ = face;
  // Whatever changes which widgets or titles are built has to be part of this key, or the old page
  // stays. The sign-in face with a neutral greeting gives "1/2/0" for a number and "1/2/1" for a
  // username.
  const QString key = QString::number(int(face)) + QLatin1Char('/') + QString::number(int(greeting())) +
                      QLatin1Char('/') + QString::number(usernameMode_);
  // A change of language makes the face again in the new words, keeping what was typed; the intro
  // words itself again, keeping its page.
  const QString language = face == Face::intro ? QString() : AppLocalizations::of(this).localeName();
  if (key != builtKey_ || language != builtLanguage_) {
    // True when only the language differs; the page is then remade without its entrance.
    const bool again = key == builtKey_;
    builtKey_ = key;
    builtLanguage_ = language;
    buildFace(again);
  }
  refresh();
}

// Replaces the whole page. Callers go through render(), which sets face_ first and calls refresh()
// afterwards to fill in errors and enabled states.
void LoginScreen::buildFace(bool again) {
  const AppLocalizations& t = AppLocalizations::of(this);
  QWidget* old = current_;
  // These point into the page about to be replaced. Clearing them all first means that a piece the
  // new face lacks is null, which is what refresh() and the coroutines test for.
  frame_ = nullptr;
  phoneField_ = nullptr;
  usernameField_ = nullptr;
  usernameEdit_ = nullptr;
  suggestion_ = nullptr;
  modeLink_ = nullptr;
  offlineCard_ = nullptr;
  errorLine_ = nullptr;
  main_ = nullptr;
  socialFoot_ = nullptr;
  passwordBox_ = nullptr;
  forgot_ = nullptr;
  other_ = nullptr;

  QWidget* page = nullptr;
  // The callbacks only record the exit; the watch in render() then swaps the page. frame_ stays
  // null for the intro, so refresh() has nothing to do there.
  if (face_ == Face::intro) {
    page = introBuilder()([this] { container_.notifier(welcomeExitProvider).set(WelcomeExit::started); },
                          [this] { container_.notifier(welcomeExitProvider).set(WelcomeExit::returning); });
  } else {
    AuthScaffoldOptions o;
    o.languagePill = new LanguagePill(container_);
    // The entrance plays only before the first move between accounts. useAnother() sets moved_ and
    // nothing here resets it.
    o.rise = !moved_ && !again;
    o.panelPicture = new SignInPicture(380);
    QList<QWidget*> children;
    if (forcedReason_) children << new FrontDoorNotice(*forcedReason_) << gap(16);
    errorLine_ = new AuthErrorLine;
    if (face_ == Face::signIn) {
      const DoorGreeting g = greeting();
      o.title = g == DoorGreeting::returning ? t.authWelcomeBack()
                : g == DoorGreeting::newHere ? t.signInTitleNew()
                                             : t.signInTitle();
      // Username mode decides the subtitle before the greeting does, while the title depends on
      // the greeting alone.
      o.subtitle = usernameMode_ ? t.signInSubUsername() : g == DoorGreeting::newHere ? t.signInSubNew() : t.signInSub();
      o.showBack = backShown();
      o.onBack = [this] { goBack(); };
      o.picture = new SignInPicture(232);
      o.pictureHeight = 232;
      if (usernameMode_) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new LumoIcon(LumoGlyph::person, 20, AppTheme::colors().muted));
        auto* edit = new BoundLineEdit(username_, {});
        edit->setObjectName(QStringLiteral("login-identifier"));
        // The edit draws no frame, and its base colour is made transparent below, because it sits
        // inside the box that AuthField draws.
        edit->setFrame(false);
        edit->setAccessibleName(t.profileUsernameLabel());
        edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        edit->setFont(fieldFont(AppType::style(500, 17)));
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(pal);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        connect(edit, &QLineEdit::returnPressed, this, [this] { continueSignIn(); });
        row->addWidget(edit, 1);
        usernameEdit_ = edit;
        focusWhenShown(edit);  // the member asked for this field to type in it
        usernameField_ = new AuthField({.label = t.profileUsernameLabel(), .input = content, .sidePadding = 16});
        usernameField_->setObjectName(QStringLiteral("login-username-box"));
        children << usernameField_;
      } else {
        phoneField_ = new PhoneNumberField({.label = t.loginPhoneLabel(),
                                            .hint = t.loginPhoneLabel(),
                                            .controller = phone_,
                                            .country = country_,
                                            .onCountry =
                                                [this](const PhoneCountry& c) {
                                                  // country_ must change before clearErrors(), whose
                                                  // refresh() parses the number again with country_ to
                                                  // decide whether the main button can act.
                                                  country_ = c;
                                                  phoneField_->setCountry(c);
                                                  clearErrors();
                                                },
                                            .onSubmit = [this] { continueSignIn(); }});
        phoneField_->setObjectName(QStringLiteral("login-number-box"));
        children << phoneField_;
        // Starts empty; refresh() puts a country switch in it when the number seems to fit another
        // country better.
        suggestion_ = new QWidget;
        auto* s = new QVBoxLayout(suggestion_);
        s->setContentsMargins(0, 8, 0, 0);
        children << suggestion_;
      }
      modeLink_ = new AuthTextDoor(usernameMode_ ? t.signInUseNumber() : t.signInUseUsername(), [this] { switchMode(); },
                                   AppTheme::colors().inkText, 44, DoorAlign::start);
      modeLink_->setObjectName(QStringLiteral("login-mode"));
      // The gap is stacked together with the card so that hiding the one widget removes both.
      // socialFoot_ below is put together the same way.
      offlineCard_ = stacked({gap(16), new OfflineCard});
      children << modeLink_ << offlineCard_ << errorLine_;
      main_ = new GlassSheetButton({.label = t.locContinue(),
                                    .primary = true,
                                    .glyph = LumoGlyph::arrowGo,
                                    .glyphAfter = true,
                                    .key = QStringLiteral("login-continue")});
      QList<QWidget*> foot{main_};
      if (socialDoors().any()) {
        socialFoot_ = stacked({gap(18), new OrLine(t.authOrContinue()), gap(16), new SocialRow({}, {}, true)});
        foot << socialFoot_;
      }
      foot << gap(16) << new LegalLine;
      o.foot = foot;
      // The very same button stands in both feet, so the options that refresh() sets apply to
      // whichever foot is shown.
      o.keyboardFoot = QList<QWidget*>{main_};
    } else {
      // Dereferenced without a test because render() picks this face only when usable() accepted
      // the remembered sign-in, and an empty one fails there.
      const LastSignIn last = *remembered();
      // A name made only of spaces trims to empty and gets the greeting without a name.
      const QString name = last.name.trimmed();
      o.title = name.isEmpty() ? t.authWelcomeBack() : t.welcomeBackName(name);
      o.subtitle = t.welcomeBackPasswordSub();
      o.showBack = false;
      o.picture = new SignInPicture(236);
      o.pictureHeight = 236;
      children << new WelcomeBackCard(last) << gap(16);
      passwordBox_ = new PasswordBox({.label = t.loginPassword(),
                                      .hint = t.passwordFieldHint(),
                                      .fieldKey = QStringLiteral("login-password-field"),
                                      .controller = password_,
                                      .onSubmit = [this] { signInRemembered(); }});
      // The sign-in is captured by value, since the local is gone by the time the link is pressed.
      forgot_ = new AuthTextDoor(t.loginForgot(), [this, last] {
        open(new ForgotPasswordPage(container_, idOf(last)), QStringLiteral("forgot-password"));
      }, AppTheme::colors().accent, 44, DoorAlign::end);
      forgot_->setObjectName(QStringLiteral("login-forgot"));
      auto* forgotRow = new QWidget;
      auto* fr = new QHBoxLayout(forgotRow);
      fr->setContentsMargins(0, 0, 0, 0);
      fr->addStretch();
      fr->addWidget(forgot_);
      children << passwordBox_ << forgotRow << errorLine_;
      main_ = new GlassSheetButton({.label = t.loginSubmit(),
                                    .primary = true,
                                    .glyph = LumoGlyph::arrowGo,
                                    .glyphAfter = true,
                                    .key = QStringLiteral("login-submit")});
      other_ = new AuthTextDoor(t.welcomeBackOther(), [this] { useAnother(true); }, AppTheme::colors().inkText, 44,
                                DoorAlign::centre);
      other_->setObjectName(QStringLiteral("login-other"));
      o.foot = {main_, gap(4), centred(other_)};
      o.keyboardFoot = QList<QWidget*>{main_};
    }
    o.children = children;
    frame_ = new AuthScaffold(o);
    page = frame_;
  }
  // The new page is current before the old one leaves the stack. The old one is deleted later, not
  // at once, because this code can be running inside a click handler of one of its own widgets,
  // such as the mode link that calls switchMode().
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  current_ = page;
  if (old) {
    stack_->removeWidget(old);
    old->deleteLater();
  }
}

// Brings the widgets in line with the current state without rebuilding them, so focus and cursor
// are not lost to a new page. It may be called at any time: with no frame yet, or on the intro, it
// returns at once.
void LoginScreen::refresh() {
  if (face_ == Face::intro || !frame_) return;
  const AppLocalizations& t = AppLocalizations::of(this);
  frame_->setBackEnabled(!busy_);
  if (errorLine_) errorLine_->setMessage(wordsIn(error_, this));
  // A copy of the button's options is edited on the way down and takes effect only with
  // setOptions() at the end.
  auto b = main_->options();
  b.busy = busy_ ? std::optional<BusyVerb>(BusyVerb::work) : std::nullopt;
  if (face_ == Face::signIn) {
    frame_->setHidePicture(bool(fieldError_) || offline_ || bool(error_));
    if (phoneField_) {
      phoneField_->setError(wordsIn(fieldError_, this));
      phoneField_->setFieldEnabled(!busy_);
      auto* lay = suggestion_->layout();
      // The row is emptied on every refresh. takeAt() hands over the layout item but leaves its
      // widget alive, so both need releasing. The widget goes through deleteLater() because the
      // switch's own callback reaches this loop through clearErrors().
      while (lay->count() > 0) {
        QLayoutItem* item = lay->takeAt(0);
        if (item->widget()) item->widget()->deleteLater();
        delete item;
      }
      std::optional<PhoneCountry> better;
      // A number that is already valid for the chosen country gets no suggestion.
      if (!ready()) better = betterCountryFor(phone_->text(), country_, pinnedPhoneCountries());
      if (better) {
        lay->addWidget(new PhoneCountrySwitch(*better, [this](const PhoneCountry& c) {
          country_ = c;
          phoneField_->setCountry(c);
          clearErrors();
        }));
      }
      suggestion_->setVisible(better.has_value());
    }
    if (usernameField_) {
      usernameField_->setError(wordsIn(fieldError_, this));
      KeyboardDismiss::setEnabledHoldingFocus(usernameEdit_->parentWidget(), {usernameEdit_}, !busy_);
    }
    // Offline, the mode link and the social row give way to the offline card, and the main button
    // reads Retry without its arrow. Its action stays continueSignIn(), so a retry sends whatever
    // is in the field now.
    modeLink_->setVisible(!offline_);
    modeLink_->setEnabled(!busy_);
    offlineCard_->setVisible(offline_);
    if (socialFoot_) socialFoot_->setVisible(!fieldError_ && !offline_);
    b.label = offline_ ? t.commonRetry() : t.locContinue();
    b.glyph = offline_ ? std::nullopt : std::optional<LumoGlyph>(LumoGlyph::arrowGo);
    // An identifier that is not ready leaves the button with an empty action.
    b.onPressed = ready() ? std::function<void()>([this] { continueSignIn(); }) : std::function<void()>();
  } else {
    passwordBox_->setError(tries_.triesError(t));
    passwordBox_->setFieldEnabled(!busy_);
    forgot_->setEnabled(!busy_);
    other_->setEnabled(!busy_);
    // signInRemembered() repeats these tests, because Enter in the password field reaches it
    // without going through the button.
    const bool can = !password_->text().isEmpty() && !tries_.locked();
    b.onPressed = can ? std::function<void()>([this] { signInRemembered(); }) : std::function<void()>();
  }
  main_->setOptions(b);
}

// Drops the field error, the general error and the offline state together, since all three
// describe the last attempt and not what is in the field now.
void LoginScreen::clearErrors() {
  fieldError_ = {};
  error_ = {};
  offline_ = false;
  refresh();
}

// Compares the text of the mode in use with the last text seen, so a change signal without new
// text leaves the errors standing.
void LoginScreen::typed() {
  const QString now = usernameMode_ ? username_->text() : phone_->text();
  if (now == lastTyped_) return;
  lastTyped_ = now;
  clearErrors();
}

// A username only has to be more than spaces, while a number must parse to its full international
// form for the chosen country.
bool LoginScreen::ready() const {
  if (usernameMode_) return !username_->text().trimmed().isEmpty();
  return toE164(phone_->text(), country_).has_value();
}

// Empty in the same cases where ready() is false. Text typed in username mode goes through
// parseLoginId(), so the kind is decided there and need not be a username. `shown` is the form
// passed on to the password page: the trimmed text, or the number with spaces.
std::optional<LoginScreen::Typed> LoginScreen::typedId() const {
  if (usernameMode_) {
    const QString text = username_->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return Typed{parseLoginId(text, country_), text};
  }
  const auto e164 = toE164(phone_->text(), country_);
  if (!e164) return std::nullopt;
  return Typed{{LoginIdKind::phone, *e164}, spacedPhone(*e164)};
}

void LoginScreen::switchMode() {
  if (busy_) return;
  AppHaptics::tick();
  usernameMode_ = !usernameMode_;
  // Takes the text of the field being switched to. With "7700" in the number and an empty username
  // this becomes empty; keeping "7700" would make the next signal look like typing even if the
  // username had not changed.
  lastTyped_ = usernameMode_ ? username_->text() : phone_->text();
  fieldError_ = {};
  error_ = {};
  offline_ = false;
  // render() and not refresh(), because the mode is part of the page key and the other field has
  // to be built.
  render();
}

// Does nothing while busy, so it cannot swap the face under a request in flight. Focus is cleared
// before the swap, because the focused field belongs to the page being replaced.
void LoginScreen::useAnother(bool flag) {
  if (busy_ || usingAnother_ == flag) return;
  if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
  tries_.typedAgain();
  usingAnother_ = flag;
  moved_ = true;
  fieldError_ = {};
  error_ = {};
  offline_ = false;
  render();
}

void LoginScreen::goBack() {
  if (busy_) return;
  if (usingAnother_)
    useAnother(false);
  else
    container_.notifier(welcomeExitProvider).reopen();
}

void LoginScreen::open(QWidget* page, const QString& name) {
  if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
  (void)pushAuthPage(this, page, name);
}

// Asks which step the identifier needs, then opens the password page, sends a code and opens the
// code page, or leaves an error under the field. The busy_ test stops a second press or Enter from
// starting another request.
QCoro::Task<void> LoginScreen::continueSignIn() {
  if (busy_) co_return;
  const auto typed = typedId();
  if (!typed) {
    AppHaptics::failure();
    if (!usernameMode_) {
      // Errors are kept as functions of the translations, not as finished text, so refresh() can
      // word them again after a change of language. Number and country are captured as they were
      // at the press.
      fieldError_ = [number = phone_->text(), country = country_](const AppLocalizations& t) {
        return phoneErrorFor(number, country, t).value_or(t.phoneInvalid());
      };
      refresh();
    }
    co_return;
  }
  // The screen can be deleted while the coroutine waits. After each wait this pointer is tested
  // before any member is used.
  QPointer<LoginScreen> self(this);
  busy_ = true;
  fieldError_ = {};
  error_ = {};
  offline_ = false;
  refresh();
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    QCoro::Task<SignInStep> asking = repo.signInStep(typed->id);
    const SignInStep step = co_await std::move(asking);
    if (!self) co_return;
    // The order of the branches is a rule: identifiers that are not phone numbers must be turned
    // away before the last two, which look up the code wait and send a code to a number.
    if (step == SignInStep::password) {
      open(new PasswordPage(container_, typed->id, typed->shown), QStringLiteral("password"));
    } else if (step == SignInStep::slowDown) {
      AppHaptics::failure();
      fieldError_ = [](const AppLocalizations& t) { return t.signInSlowDown(); };
    } else if (typed->id.kind != LoginIdKind::phone) {
      // A username or address without a password: no code goes out, and the account is not named.
      AppHaptics::failure();
      fieldError_ = [](const AppLocalizations& t) { return t.signInUsernameUnknown(); };
    } else if (const qint64 wait = container_.read(otpBackoffProvider).waitFor(typed->id.identifier); wait > 0) {
      AppHaptics::failure();
      fieldError_ = [wait](const AppLocalizations& t) { return t.authCodeWait(formatWait(wait)); };
    } else {
      QCoro::Task<void> sending = repo.sendPhoneOtp(typed->id.identifier, true);
      co_await std::move(sending);
      if (!self) co_return;
      // Recorded only once the send has finished without throwing, so a failed send does not
      // lengthen the wait for the next code.
      container_.read(otpBackoffProvider).recordSend(typed->id.identifier);
      open(new CodePage(container_, {.create = true, .firstTime = true, .identifier = typed->id.identifier, .isPhone = true}),
           QStringLiteral("code"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The haptic uses no member, so it can come before the test that the screen still exists.
    AppHaptics::failure();
    if (!self) co_return;
    // A timeout is treated like a lost connection and brings up the offline card with Retry; other
    // failures become an error line.
    if (looksOffline(failure) || isTimeout(failure))
      offline_ = true;
    else
      error_ = authErrorWords(failure, std::nullopt, QStringLiteral("sign in continue"));
  }
  if (!self) co_return;
  // Cleared before refresh() so that the field is enabled again by the time it is given focus.
  // phoneField_ is null in username mode, which selects the username edit below.
  busy_ = false;
  refresh();
  // Stopped here: the identifier is what the member fixes, or sends again with Enter.
  if (fieldError_ || error_ || offline_) KeyboardDismiss::refocus(phoneField_ ? phoneField_->input() : usernameEdit_);
}

// The remembered sign-in is read again here and may have gone since the face was built, in which
// case nothing is sent.
QCoro::Task<void> LoginScreen::signInRemembered() {
  if (busy_ || tries_.locked() || password_->text().isEmpty()) co_return;
  const auto last = remembered();
  if (!last) co_return;
  QPointer<LoginScreen> self(this);
  busy_ = true;
  fieldError_ = {};
  error_ = {};
  offline_ = false;
  refresh();
  auto signingIn = signInByPassword(self.data(), container_, idOf(*last), password_->text(), tries_);
  const PasswordSignIn outcome = co_await std::move(signingIn);
  if (outcome.failed) AppHaptics::failure();
  if (!self) co_return;
  // A failure may come without words of its own. error_ then stays empty, and refresh() takes the
  // password field's message from tries_.
  if (outcome.error) error_ = outcome.error;
  busy_ = false;
  refresh();
  // The face may have been rebuilt during the wait, so the password box is tested before it gets
  // focus.
  if (outcome.failed && passwordBox_) KeyboardDismiss::refocus(passwordBox_->edit());
}

}  // namespace app
