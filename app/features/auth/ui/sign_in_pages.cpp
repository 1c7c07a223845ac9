/*
 * Runs the password, code, forgotten-password and new-password pages. Each page keeps its state in
 * members and text controllers; build() makes the widgets, again on a language change, and
 * refresh() copies the state onto them, so handlers change members and then call refresh().
 * Requests are coroutines that await the repository, and a QPointer tells them whether the page
 * still stands before they touch it again. The forgotten-password page raises
 * passwordResetRequestedProvider before a code goes out and then pushes the code page; the
 * new-password screen words itself by that flag and lowers it on a save or a sign-out.
 */
#include "app/features/auth/ui/sign_in_pages.h"

#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/auth_repository.h"
#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/auth/otp_backoff.h"
#include "app/core/auth/password_gate.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/core/auth/sign_out.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/first_frame.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/resend_countdown_button.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/fields/otp_code_field.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/auth/ui/auth_doors.h"
#include "app/features/auth/ui/password_sign_in.h"
#include "app/features/auth/ui/sign_in_kit.h"
#include "app/l10n/app_localizations.h"
#include "platform/state/provider.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// Puts `frame` on `page`, in place of the one it showed before.
void fill(QWidget* page, AuthScaffold* frame) {
  // The cast relies on the page having no layout but the one made here on the first call.
  // ForgotPasswordPage::build() also reads a missing layout as a sign that the page is being built
  // for the first time.
  auto* col = static_cast<QVBoxLayout*>(page->layout());
  if (!col) {
    col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
  }
  while (QLayoutItem* item = col->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // The old frame goes at once from sight but lives until control is back in the event loop,
      // so a handler still running inside it can finish.
      old->hide();
      old->deleteLater();
    }
    // takeAt() hands over the layout item and not its widget, so the two are freed separately.
    delete item;
  }
  col->addWidget(frame);
}

// Goes by the message text, whatever its case: "Signups not allowed for this" matches. An
// exception not derived from std::exception has no text to look at and counts as some other
// failure.
bool signupsRefused(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what()).toLower().contains(QLatin1String("signups not allowed"));
  } catch (...) {
  }
  return false;
}

// A line led by a small glyph, in the muted colour.
class QuietLine : public QWidget {
 public:
  QuietLine(LumoGlyph glyph, const QString& text) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new LumoIcon(glyph, 16, AppTheme::colors().muted), 0, Qt::AlignTop);
    row->addWidget(new StyledText(text, [] { return AppType::style(400, 13.5, AppTheme::colors().muted, 1.4); }), 1);
  }
};

// The pale card that counts a wait down.
class WaitCard : public QWidget {
 public:
  // The label is handed back through the reference, so that the page can write the remaining time
  // into it at each tick.
  explicit WaitCard(StyledText*& text) {
    setObjectName(QStringLiteral("code-wait-card"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new LumoIcon(LumoGlyph::clockRound, 20, AppTheme::colors().danger));
    text = new StyledText({}, [] { return AppType::style(600, 14, AppTheme::colors().danger, 1.35); });
    row->addWidget(text, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(rect()), 14, AppTheme::colors().dangerWell);
  }
};

// The button comes without an action; the page's refresh() gives it one through setOptions(), or
// leaves it empty while there is nothing to send.
GlassSheetButton* mainButton(const QString& label, const QString& key) {
  return new GlassSheetButton({.label = label, .primary = true, .glyph = LumoGlyph::arrowGo, .glyphAfter = true, .key = key});
}

// The sign-in pages' own text field inside a labelled box.
QLineEdit* plainField(const QString& key, const QString& label, TextController* controller) {
  auto* edit = new BoundLineEdit(controller, {});
  edit->setObjectName(key);
  edit->setFrame(false);
  edit->setAccessibleName(label);
  edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  const TextStyle s = AppType::style(500, 17, {}, {}, 0);
  edit->setFont(fieldFont(s));
  QPalette pal = edit->palette();
  pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
  // The box drawn around the field shows through the transparent base.
  pal.setColor(QPalette::Base, Qt::transparent);
  edit->setPalette(pal);
  return edit;
}

}  // namespace

void closeAuthPage(QWidget* w) {
  auto* route = pobi::Route::of(w);
  // Does nothing when w stands on no route or its route is no longer active, so a repeated tap
  // does not remove a route twice.
  if (!route || !route->isActive()) return;
  if (auto* nav = route->navigator()) nav->removeRoute(route);
}

// --- PasswordPage -----------------------------------------------------------------------------------

PasswordPage::PasswordPage(pobi::ProviderContainer& container, LoginId id, QString shown, QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)), shown_(std::move(shown)),
      tries_(this, [this] { refresh(); }) {
  setObjectName(QStringLiteral("password-page"));
  password_ = new TextController(this);
  connect(password_, &TextController::changed, this, [this] {
    // A changed signal with the same text must not count as typing, or it would wipe the message
    // on show and tell tries_ that the member had begun again.
    if (password_->text() == lastPassword_) return;
    lastPassword_ = password_->text();
    tries_.typedAgain();
    error_ = {};
    refresh();
  });
  // Comes last because the box needs password_, and before any refresh(), which uses the widgets
  // made here without checking them for null.
  build();
}

// The page's views around what was typed: made again in the new words when the language changes.
void PasswordPage::build() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool phone = id_.kind == LoginIdKind::phone;
  const bool again = frame_ != nullptr;  // the same page in other words comes without its entrance
  // Read from the old box before box_ is replaced below, so a password on show stays on show in
  // the new words.
  const bool visible = box_ && box_->shown();
  box_ = new PasswordBox({.label = t.loginPassword(),
                          .hint = t.passwordFieldHint(),
                          .fieldKey = QStringLiteral("password-field"),
                          .errorKey = QStringLiteral("password-error"),
                          .controller = password_,
                          .onSubmit = [this] { submit(); }});
  box_->setShown(visible);
  forgot_ = new AuthTextDoor(t.loginForgot(), [this] {
    (void)pushAuthPage(this, new ForgotPasswordPage(container_, id_), QStringLiteral("forgot-password"));
  }, AppTheme::colors().accent, 44, DoorAlign::end);
  forgot_->setObjectName(QStringLiteral("login-forgot"));
  errorLine_ = new AuthErrorLine;
  // The chip shows shown_, while sign-in sends id_. Changing the identity means closing this page,
  // which is refused while a sign-in is running.
  chip_ = new AuthIdentityChip(shown_, phone, [this] {
    if (!busy_) closeAuthPage(this);
  });
  submit_ = mainButton(t.loginSubmit(), QStringLiteral("login-submit"));

  AuthScaffoldOptions o;
  o.identityChip = chip_;
  o.title = t.passwordPageTitle();
  o.subtitle = phone ? t.passwordPageSubNumber() : t.passwordPageSubUsername();
  o.onBack = [this] {
    if (!busy_) closeAuthPage(this);
  };
  auto* forgotRow = new QWidget;
  auto* fr = new QHBoxLayout(forgotRow);
  fr->setContentsMargins(0, 0, 0, 0);
  fr->addStretch();
  fr->addWidget(forgot_);
  o.children = {box_, forgotRow, errorLine_};
  o.foot = {submit_};
  o.languagePill = new LanguagePill(container_);
  o.rise = !again;
  frame_ = new AuthScaffold(o);
  fill(this, frame_);
  focusWhenShown(box_->edit());  // on a desktop too: the member came here to type it
  // The new widgets know nothing of a running request, a lock or an error, so the state kept in
  // the members is put onto them here.
  refresh();
}

void PasswordPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // What was typed survives in password_, and error_ is a function that gives its words in
  // whatever language is on when it is called.
  if (e->type() == QEvent::LanguageChange) build();
}

void PasswordPage::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  // Wrong passwords and locks speak through tries_ on the box itself; other failures go to the
  // error line through error_.
  box_->setError(tries_.triesError(t));
  box_->setFieldEnabled(!busy_);
  forgot_->setEnabled(!busy_);
  chip_->setChangeEnabled(!busy_);
  frame_->setBackEnabled(!busy_);
  errorLine_->setMessage(wordsIn(error_, this));
  GlassSheetButton::Options b = submit_->options();
  const bool ready = !password_->text().isEmpty() && !tries_.locked();
  // An empty function leaves the button without an action. A running sign-in is not part of ready,
  // as submit() turns a second call away itself.
  b.onPressed = ready ? std::function<void()>([this] { submit(); }) : std::function<void()>();
  b.busy = busy_ ? std::optional<BusyVerb>(BusyVerb::work) : std::nullopt;
  submit_->setOptions(b);
}

QCoro::Task<void> PasswordPage::submit() {
  // The checks are repeated here because the Enter key calls submit() through the box, whatever
  // state the button is in.
  if (busy_ || tries_.locked() || password_->text().isEmpty()) co_return;
  QPointer<PasswordPage> self(this);
  busy_ = true;
  error_ = {};
  refresh();
  // id_ and the text are copied into the call, but tries_ goes by reference; signInByPassword()
  // leaves it alone once the page handed over here is gone.
  auto signingIn = signInByPassword(self.data(), container_, id_, password_->text(), tries_);
  const PasswordSignIn outcome = co_await std::move(signingIn);
  // The haptic uses nothing of the page, so it comes before the check and is felt even if the
  // member has left.
  if (outcome.failed) AppHaptics::failure();
  else AppHaptics::commit();
  if (!self) co_return;
  // A wrong password brings no words here: tries_ has counted it already, and refresh() fetches
  // its message from there.
  if (outcome.error) error_ = outcome.error;
  busy_ = false;
  refresh();
  // Must follow refresh(), which enables the field again; a disabled field cannot take the focus.
  if (outcome.failed) KeyboardDismiss::refocus(box_->edit());
}

// --- CodePage ---------------------------------------------------------------------------------------

CodePage::CodePage(pobi::ProviderContainer& container, CodePageArgs args, QWidget* parent)
    : QWidget(parent), container_(container), args_(std::move(args)) {
  setObjectName(QStringLiteral("code-page"));
  code_ = new TextController(this);
  // Each edit refreshes because the error mark on the boxes depends on whether any digit stands in
  // them.
  connect(code_, &TextController::changed, this, [this] { refresh(); });
  lockTimer_.setInterval(1000);
  connect(&lockTimer_, &QTimer::timeout, this, &CodePage::tick);
  build();
}

// The page's views around the code typed so far: made again in the new words when the language
// changes, the boxes keeping the focus they had.
void CodePage::build() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool again = field_ != nullptr;
  // Asked of the old boxes before field_ is replaced, so the focus can be given back at the end.
  const bool focused = again && field_->input()->hasFocus();
  resendButton_ = nullptr;  // it goes with the page it stood on
  // A full code is checked without a button. The boxes take the focus by themselves on the first
  // build only; after a rebuild the timer below gives it back if they had it.
  field_ = new OtpCodeField(
      {.controller = code_, .onComplete = [this](const QString& code) { verify(code); }, .autofocus = !again});
  field_->setObjectName(QStringLiteral("code-boxes"));

  // "Sent to <target>", the target in bold; a number reads left to right in every language.
  const QChar mark(0);
  // The translated sentence is filled with a null character in place of the target and cut there,
  // which finds the spot wherever the language puts it. For instance "Sent to <target> now" gives
  // "Sent to " and " now", and the bold target goes between them.
  const QStringList parts = t.authCodeSentTo(QString(mark)).split(mark);
  const QString target = args_.isPhone ? QChar(0x2066) + spacedPhone(args_.identifier) + QChar(0x2069) : args_.identifier;
  auto* sentTo = new QLabel;
  sentTo->setObjectName(QStringLiteral("code-sent-to"));
  sentTo->setTextFormat(Qt::RichText);
  sentTo->setWordWrap(true);
  // The label reads rich text, so every part is escaped; a target with "&" or "<" in it would
  // otherwise be taken for markup.
  sentTo->setText(parts.value(0).toHtmlEscaped() + QStringLiteral("<b>") + target.toHtmlEscaped() + QStringLiteral("</b>") +
                  (parts.size() >= 2 ? parts.last().toHtmlEscaped() : QString()));
  applyTextStyle(sentTo, AppType::style(400, 16, AppTheme::colors().muted, 1.4));
  alignByLayout(sentTo);

  errorLine_ = new AuthErrorLine;
  // The constructor also sets waitText_, which refresh() writes the countdown into.
  waitCard_ = new WaitCard(waitText_);
  resendSlot_ = new QWidget;
  new QVBoxLayout(resendSlot_);
  resendSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  busyView_ = new PatientBusy({.verb = BusyVerb::work, .spinnerSize = 20});
  auto* busyRow = new QWidget;
  auto* br = new QHBoxLayout(busyRow);
  br->setContentsMargins(0, 0, 0, 0);
  br->addStretch();
  br->addWidget(busyView_);
  br->addStretch();
  // From here on the member means the whole centred row, so refresh() shows and hides the spinner
  // together with its stretches.
  busyView_ = busyRow;
  QList<QWidget*> children{field_, errorLine_, waitCard_, gap(14), busyView_, resendSlot_};
  if (args_.firstTime) {
    auto* line = new QuietLine(LumoGlyph::textBubble, t.codeFirstTimeHint());
    line->setObjectName(QStringLiteral("code-first-time"));
    firstTimeLine_ = stacked({gap(4), line});
    children << firstTimeLine_;
  }
  auto* change = new AuthTextDoor(args_.isPhone ? t.authCodeChangePhone() : t.authCodeChangeEmail(),
                                  [this] { closeAuthPage(this); }, AppTheme::colors().inkText, 44, DoorAlign::centre);
  change->setObjectName(QStringLiteral("code-change"));
  // change_ holds the outer widget, gap included, so hiding it while busy leaves no blank behind.
  change_ = args_.firstTime ? stacked({gap(10), centred(change)}) : centred(change);
  children << change_;

  AuthScaffoldOptions o;
  o.title = t.authCodeTitle();
  o.subtitleView = sentTo;
  o.children = children;
  // Back stays open during a check as well; verify() and resend() look at their QPointer after the
  // await before they use the page.
  o.onBack = [this] { closeAuthPage(this); };
  o.languagePill = new LanguagePill(container_);
  o.rise = !again;
  fill(this, new AuthScaffold(o));
  // Needs resendSlot_ from above, and comes before refresh(), which sets whether the button can be
  // pressed.
  rebuildResend();
  refresh();
  // The new boxes show at the next turn; the focus goes to them then.
  if (focused)
    QTimer::singleShot(0, field_->input(), [input = QPointer<QWidget>(field_->input())] {
      // A running check or a lock may have disabled the boxes by then; they are left without the
      // focus in that case.
      if (input && input->isEnabled()) input->setFocus(Qt::OtherFocusReason);
    });
}

void CodePage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) build();
}

void CodePage::rebuildResend() {
  const AppLocalizations& t = AppLocalizations::of(this);
  if (resendButton_) resendButton_->deleteLater();
  // The wait is kept per identifier outside the page, so a button remade for a language change
  // goes on with the time left and does not start over.
  const qint64 wait = container_.read(otpBackoffProvider).waitFor(args_.identifier);
  auto* button = new ResendCountdownButton(
      {.onResend = [this] { resend(); },
       .labelFor =
           [](int s) {
             // The lambda holds nothing of the page and looks the words up at each call. Up to 120
             // seconds it uses the "resend in" wording, from 121 the plain wait; formatWait()
             // takes milliseconds, so 90 seconds go in as 90000.
             const AppLocalizations& tt = AppLocalizations::of();
             return s <= 120 ? tt.authResendCodeIn(formatWait(qint64(s) * 1000)) : tt.authCodeWait(formatWait(qint64(s) * 1000));
           },
       .label = t.authResendCode(),
       .waitMs = wait});
  button->setObjectName(QStringLiteral("code-resend"));
  // Carries the number of the round, which resend() raises just before it asks for a new button.
  button->setProperty("resendRound", resendRound_);
  resendButton_ = button;
  resendSlot_->layout()->addWidget(button);
}

void CodePage::refresh() {
  const bool locked = lockSeconds_ > 0;
  // A lock set by a refused check closes the boxes. One set by a refused resend leaves them open,
  // since a code that arrived earlier can still be typed.
  field_->setFieldEnabled(!busy_ && !(locked && boxesLocked_));
  // verify() empties the boxes after a failure, which brings the mark up; the first new digit
  // takes it away while the words below stay.
  field_->setError(!locked && bool(error_) && code_->text().isEmpty());
  field_->setShownOnError(wrongCode_);
  // During a lock the wait card speaks alone, and the error line is emptied so that the same
  // refusal is not told twice.
  errorLine_->setMessage(locked ? std::nullopt : wordsIn(error_, this));
  waitCard_->setVisible(locked);
  if (locked) waitText_->setText(AppLocalizations::of(this).authCodeWait(formatWait(qint64(lockSeconds_) * 1000)));
  busyView_->setVisible(busy_);
  // The spinner and the resend slot take turns in the same part of the page.
  resendSlot_->setVisible(!busy_);
  if (resendButton_) resendButton_->setEnabled(!locked);
  change_->setVisible(!busy_);
}

QCoro::Task<void> CodePage::verify(QString code) {
  // A lock that came from resending does not stop a check; only one that closed the boxes does.
  if (busy_ || (lockSeconds_ > 0 && boxesLocked_)) co_return;
  QPointer<CodePage> self(this);
  busy_ = true;
  error_ = {};
  // The code refused last time is forgotten before the new check, so it does not come back with a
  // later error.
  wrongCode_.reset();
  refresh();
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    QCoro::Task<void> verifying =
        args_.isPhone ? repo.verifyPhoneOtp(args_.identifier, code) : repo.verifyEmailOtp(args_.identifier, code);
    co_await std::move(verifying);
  } catch (...) {
    // Kept for after the try block: the steps below run for success and failure alike, and each
    // asks first whether the page still stands.
    failure = std::current_exception();
  }
  if (!failure) {
    AppHaptics::commit();
  } else {
    AppHaptics::failure();
    if (self) {
      error_ = authErrorWords(failure, std::nullopt, QStringLiteral("otp verify"));
      // Too many tries start the countdown and closed boxes. Any other refusal keeps the code,
      // which refresh() hands to the boxes to show with the error.
      if (isAuthRateLimited(failure)) {
        wrongCode_.reset();
        lock(true);
      } else {
        wrongCode_ = code;
      }
      // Emptied in both cases: the boxes are ready for a fresh code, and refresh() marks an error
      // only on empty ones.
      code_->clear();
    }
  }
  if (!self) co_return;
  // On success the page just comes to rest; nothing here closes it or leads on.
  busy_ = false;
  refresh();
  if (failure) KeyboardDismiss::refocus(field_->input());  // locked boxes refuse it
}

QCoro::Task<void> CodePage::resend() {
  // busy_ is not raised for a resend, so a code already on its way can be typed while the new one
  // is being sent.
  QPointer<CodePage> self(this);
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    QCoro::Task<void> sending = args_.isPhone ? repo.sendPhoneOtp(args_.identifier, args_.create)
                                              : repo.sendEmailOtp(args_.identifier, args_.create);
    co_await std::move(sending);
    if (self) {
      // The send is recorded before the button is remade, because rebuildResend() reads the wait
      // from the same record. The other way round, the new button would start with the wait from
      // before this send.
      container_.read(otpBackoffProvider).recordSend(args_.identifier);
      ++resendRound_;
      rebuildResend();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    AppHaptics::failure();
    if (!self) co_return;
    // A refusal for sending too often shows as the countdown on the wait card, so no words are
    // kept; false leaves the boxes open.
    if (isAuthRateLimited(failure)) {
      error_ = {};
      lock(false);
    } else {
      error_ = authErrorWords(failure, std::nullopt, QStringLiteral("otp resend"));
    }
  }
  if (!self) co_return;
  refresh();
  // The new code goes into the boxes, whether this send went or not.
  KeyboardDismiss::refocus(field_->input());
}

void CodePage::lock(bool boxes) {
  // Stopping and starting again gives the countdown a full first second, also when a lock comes
  // while an earlier one still runs.
  lockTimer_.stop();
  lockSeconds_ = kLockSeconds;
  boxesLocked_ = boxes;
  if (boxes) {
    // Takes the focus from whatever holds it inside this page; a focus elsewhere in the app is
    // left as it is.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  }
  lockTimer_.start();
  refresh();
}

void CodePage::tick() {
  --lockSeconds_;
  // The last step, from 1 to 0, ends the lock. The error goes with it, or the words of the refusal
  // would turn up on the error line as soon as the wait card leaves.
  if (lockSeconds_ <= 0) {
    lockSeconds_ = 0;
    lockTimer_.stop();
    error_ = {};
  }
  refresh();
}

// --- ForgotPasswordPage -----------------------------------------------------------------------------

ForgotPasswordPage::ForgotPasswordPage(pobi::ProviderContainer& container, LoginId id, QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)) {
  setObjectName(QStringLiteral("forgot-password-page"));
  const QString suffix = QLatin1Char('@') + QString::fromLatin1(kUsernameDomain);
  // Picks the face once for the page's life. A username may also come as an address under
  // kUsernameDomain, so the ending is checked before phone and address are considered.
  if (id_.kind == LoginIdKind::username || id_.identifier.endsWith(suffix))
    face_ = Face::username;
  else if (id_.kind == LoginIdKind::phone)
    face_ = Face::number;
  else
    face_ = Face::address;
  if (face_ == Face::address) address_ = new TextController(id_.identifier, this);
  if (face_ == Face::number) {
    country_ = devicePhoneCountry();
    QString text;
    // A number that names its own country brings that country along, and the field shows just the
    // national part. If it cannot be read, or no national part comes out, the whole identifier is
    // shown, so the field does not start out blank.
    if (const auto n = readInternational(id_.identifier); n && !n->country.code.isEmpty()) {
      country_ = n->country;
      text = spacedNsn(n->nationalNumber, country_);
      if (text.isEmpty()) text = id_.identifier;
    } else {
      text = id_.identifier;
    }
    number_ = new TextController(text, this);
    // Remembered from the start, so a changed signal without a new text leaves the errors alone.
    lastNumber_ = text;
    connect(number_, &TextController::changed, this, [this] {
      if (number_->text() == lastNumber_) return;
      lastNumber_ = number_->text();
      clearNumberErrors();
    });
  }
  build();
}

// The page's views around what was typed: made again in the new words when the language changes.
void ForgotPasswordPage::build() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool again = layout() != nullptr;  // a page made before comes back without its entrance
  AuthScaffoldOptions o;
  o.title = t.forgotTitle();
  o.languagePill = new LanguagePill(container_);
  o.rise = !again;
  o.onBack = [this] {
    if (!busy_) closeAuthPage(this);
  };
  // Each face makes only some of these. refresh() takes null for "not on this face", and a pointer
  // left from the last build would lead to a widget on its way out.
  addressEdit_ = nullptr;
  numberField_ = nullptr;
  switchSlot_ = nullptr;
  errorLine_ = nullptr;
  send_ = nullptr;
  switch (face_) {
    case Face::username: {
      // The part before the "@" is shown: a username "sam" with the domain behind it reads "sam",
      // and one without "@" comes through whole.
      o.identityChip = new AuthIdentityChip(id_.identifier.section(QLatin1Char('@'), 0, 0), false);
      o.subtitle = t.forgotUsernameSub();
      auto* card = new QWidget;
      card->setObjectName(QStringLiteral("forgot-no-number"));
      auto* row = new QHBoxLayout(card);
      row->setContentsMargins(16, 14, 16, 14);
      row->setSpacing(12);
      row->addWidget(new LumoIcon(LumoGlyph::phone, 22, AppTheme::colors().deepBrass), 0, Qt::AlignTop);
      auto* heading = new StyledText(t.forgotNoNumberTitle(), [] { return AppType::style(700, 15.5, AppTheme::colors().inkText, 1.3); });
      auto* text = new StyledText(t.forgotAskAdmin(), [] { return AppType::style(400, 14, AppTheme::colors().muted, 1.4); });
      row->addWidget(stacked({heading, text}, 4), 1);
      card->setStyleSheet(QStringLiteral("#forgot-no-number { background: %1; border-radius: 18px; }")
                              .arg(AppTheme::colors().sand.name()));
      card->setAttribute(Qt::WA_StyledBackground);
      o.children = {card};
      // This face has nothing to send, so its one button leads back to the base of the navigator,
      // and refresh() leaves the face alone.
      auto* back = new GlassSheetButton({.label = t.forgotBackToSignIn(), .onPressed = [this] {
                                           if (auto* nav = pobi::Navigator::maybeOf(this)) nav->popToBase();
                                         },
                                         .primary = true,
                                         .key = QStringLiteral("forgot-back-to-sign-in")});
      o.foot = {back};
      break;
    }
    case Face::address: {
      o.subtitle = t.forgotSub();
      auto* content = new QWidget;
      auto* row = new QHBoxLayout(content);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(10);
      row->addWidget(new LumoIcon(LumoGlyph::person, 20, AppTheme::colors().muted));
      QLineEdit* edit = plainField(QStringLiteral("forgot-id"), t.forgotField(), address_);
      // Adds to the hints plainField() has set; assigning the new one alone would bring prediction
      // and capitals back.
      edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhEmailCharactersOnly);
      connect(edit, &QLineEdit::returnPressed, this, [this] { sendToAddress(); });
      row->addWidget(edit, 1);
      addressEdit_ = edit;
      errorLine_ = new AuthErrorLine;
      o.children = {new AuthField({.label = t.forgotField(), .input = content, .sidePadding = 16}), gap(12), errorLine_};
      send_ = mainButton(t.forgotSend(), QStringLiteral("forgot-send"));
      o.foot = {send_};
      break;
    }
    case Face::number: {
      o.subtitle = t.forgotSubNumber();
      numberField_ = new PhoneNumberField({.label = t.loginPhoneLabel(),
                                           .hint = t.loginPhoneLabel(),
                                           .controller = number_,
                                           .country = country_,
                                           .onCountry =
                                               [this](const PhoneCountry& c) {
                                                 // country_ is what sending and a later rebuild go
                                                 // by, so it is kept together with the field. A
                                                 // message about the number under the old country no
                                                 // longer holds and is cleared.
                                                 country_ = c;
                                                 numberField_->setCountry(c);
                                                 clearNumberErrors();
                                               },
                                           .onSubmit = [this] { sendToNumber(); }});
      // Starts empty; refresh() puts the offer of a fitting country in when there is one.
      switchSlot_ = new QWidget;
      new QVBoxLayout(switchSlot_);
      switchSlot_->layout()->setContentsMargins(0, 8, 0, 0);
      errorLine_ = new AuthErrorLine;
      o.children = {numberField_, switchSlot_, gap(12), errorLine_};
      send_ = mainButton(t.forgotSend(), QStringLiteral("forgot-send"));
      o.foot = {send_};
      break;
    }
  }
  fill(this, new AuthScaffold(o));
  refresh();
}

void ForgotPasswordPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) build();
}

void ForgotPasswordPage::refresh() {
  if (face_ == Face::username) return;
  if (errorLine_) errorLine_->setMessage(wordsIn(error_, this));
  if (addressEdit_) KeyboardDismiss::setEnabledHoldingFocus(addressEdit_->parentWidget(), {addressEdit_}, !busy_);
  if (numberField_) {
    numberField_->setFieldEnabled(!busy_);
    numberField_->setError(wordsIn(fieldError_, this));
    auto* lay = switchSlot_->layout();
    while (lay->count() > 0) {
      // The old offer is removed with deleteLater() because its own callback gets here: taking the
      // offer calls clearNumberErrors(), which refreshes. Deleting it at once would destroy the
      // widget while its handler is still running.
      QLayoutItem* item = lay->takeAt(0);
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    if (betterCountry_) {
      lay->addWidget(new PhoneCountrySwitch(*betterCountry_, [this](const PhoneCountry& c) {
        country_ = c;
        numberField_->setCountry(c);
        clearNumberErrors();
      }));
    }
    switchSlot_->setVisible(betterCountry_.has_value());
  }
  auto b = send_->options();
  // Unlike the password page, the button keeps its action with an empty field; the send functions
  // then refuse with words that say what is wrong.
  b.onPressed = face_ == Face::number ? std::function<void()>([this] { sendToNumber(); })
                                      : std::function<void()>([this] { sendToAddress(); });
  b.busy = busy_ ? std::optional<BusyVerb>(BusyVerb::send) : std::nullopt;
  send_->setOptions(b);
}

// Both messages are replaced together, so one left out is cleared and an older refusal does not
// linger in the other place. box goes to the error line, field to the number field.
void ForgotPasswordPage::refuse(ShownWords box, ShownWords field) {
  AppHaptics::failure();
  fieldError_ = std::move(field);
  error_ = std::move(box);
  refresh();
}

void ForgotPasswordPage::clearNumberErrors() {
  // Runs at each edit of the number, so it returns early when nothing is on show and spares a
  // refresh.
  if (!fieldError_ && !error_ && !betterCountry_) return;
  fieldError_ = {};
  error_ = {};
  betterCountry_.reset();
  refresh();
}

QCoro::Task<void> ForgotPasswordPage::openCode(CodePageArgs args) {
  QCoro::Task<pobi::RouteResult> shown = pushAuthPage(this, new CodePage(container_, std::move(args)), QStringLiteral("code"));
  // Ends only when the code page has closed. The senders await this with busy_ still up, so the
  // page underneath takes no second send in the meantime.
  co_await std::move(shown);
}

QCoro::Task<void> ForgotPasswordPage::sendToAddress() {
  if (busy_) co_return;
  const QString text = address_->text().trimmed();
  if (text.isEmpty()) {
    refuse([](const AppLocalizations& t) { return t.loginEnterIdentifier(); });
    co_return;
  }
  // The member may have typed something other than the address the page opened with, so the text
  // is parsed afresh: a phone number goes to the texting path, a username is sent to the
  // administrator.
  const LoginId id = parseLoginId(text, devicePhoneCountry());
  if (id.kind == LoginIdKind::phone) {
    QCoro::Task<void> texting = askThenText(id.identifier);
    co_await std::move(texting);
    co_return;
  }
  const QString suffix = QLatin1Char('@') + QString::fromLatin1(kUsernameDomain);
  if (id.kind == LoginIdKind::username || id.identifier.endsWith(suffix)) {
    refuse([](const AppLocalizations& t) { return t.forgotAskAdmin(); });
    co_return;
  }
  // The wait is captured by value: the message keeps the time it was refused with, also when it is
  // put into another language later.
  if (const qint64 wait = container_.read(otpBackoffProvider).waitFor(id.identifier); wait > 0) {
    refuse([wait](const AppLocalizations& t) { return t.authCodeWait(formatWait(wait)); });
    co_return;
  }
  QPointer<ForgotPasswordPage> self(this);
  busy_ = true;
  error_ = {};
  refresh();
  // Raised before the request, so the flag already stands when a code is entered;
  // NewPasswordScreen reads it to word itself as a reset. A failed send lowers it again below.
  container_.notifier(passwordResetRequestedProvider).set(true);
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    try {
      // false asks for no new account, so an unknown address is refused by the service; the inner
      // catch swallows just that refusal and passes the rest to the outer one.
      QCoro::Task<void> sending = repo.sendEmailOtp(id.identifier, false);
      co_await std::move(sending);
    } catch (...) {
      // An unknown address goes on as if the code went out: the page never tells who has an account.
      if (!signupsRefused(std::current_exception())) throw;
    }
    // Reached for an unknown address too, so a second try meets the same wait as for a known one.
    if (self) container_.read(otpBackoffProvider).recordSend(id.identifier);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    // On this path the flag stays up, for the new-password screen to find.
    QCoro::Task<void> coding = openCode({.create = false, .firstTime = false, .identifier = id.identifier, .isPhone = false});
    co_await std::move(coding);
  } else {
    container_.notifier(passwordResetRequestedProvider).set(false);
    AppHaptics::failure();
    error_ = authErrorWords(failure, std::nullopt, QStringLiteral("forgot password send"));
  }
  if (!self) co_return;
  busy_ = false;
  refresh();
}

QCoro::Task<void> ForgotPasswordPage::sendToNumber() {
  if (busy_) co_return;
  // Both tests must agree before anything is sent: no complaint about the number, and a form with
  // its country code. If either fails, control falls through to the refusal.
  if (!phoneErrorFor(number_->text(), country_, AppLocalizations::of(this))) {
    if (const auto e164 = toE164(number_->text(), country_)) {
      QCoro::Task<void> texting = askThenText(*e164);
      co_await std::move(texting);
      co_return;
    }
  }
  const auto better = betterCountryFor(number_->text(), country_, pinnedPhoneCountries());
  // Number and country are copied, so the words speak of what was refused even when the language
  // changes later. The fallback serves a number that passes the first test yet has no
  // international form.
  ShownWords problem = [number = number_->text(), country = country_](const AppLocalizations& t) {
    return phoneErrorFor(number, country, t).value_or(t.phoneInvalid());
  };
  // If the number fits another country, the message names the dial code now chosen instead, "+44"
  // for a country whose code is 44.
  if (better)
    problem = [dial = QLatin1Char('+') + dialCodeOf(country_)](const AppLocalizations& t) { return t.phoneNotValidFor(dial); };
  refuse({}, problem);
  // refuse() does not touch the offer, so it is set afterwards and needs a second refresh. An
  // empty result takes an older offer away.
  betterCountry_ = better;
  refresh();
}

// Asks what the number leads to before texting it, so a code goes out only if the answer is
// neither a new account nor a call to slow down. Both sendToAddress() and sendToNumber() come
// here.
QCoro::Task<void> ForgotPasswordPage::askThenText(QString number) {
  if (const qint64 wait = container_.read(otpBackoffProvider).waitFor(number); wait > 0) {
    refuse([wait](const AppLocalizations& t) { return t.authCodeWait(formatWait(wait)); });
    co_return;
  }
  QPointer<ForgotPasswordPage> self(this);
  busy_ = true;
  fieldError_ = {};
  error_ = {};
  refresh();
  std::exception_ptr failure;
  bool sent = false;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    QCoro::Task<SignInStep> asking = repo.signInStep({LoginIdKind::phone, number});
    const SignInStep step = co_await std::move(asking);
    // The page may have gone during the question; then no code is sent and the flag is not raised.
    if (!self) co_return;
    if (step == SignInStep::newAccount) {
      refuse({}, [](const AppLocalizations& t) { return t.forgotNoAccount(); });
    } else if (step == SignInStep::slowDown) {
      refuse([](const AppLocalizations& t) { return t.authTooManyTries(); });
    } else {
      container_.notifier(passwordResetRequestedProvider).set(true);
      QCoro::Task<void> sending = repo.sendPhoneOtp(number, false);
      co_await std::move(sending);
      if (self) container_.read(otpBackoffProvider).recordSend(number);
      // Stays false after the two refusals above. They have put up their own words, so neither
      // branch below runs and only busy_ is left to drop.
      sent = true;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (sent) {
    QCoro::Task<void> coding = openCode({.create = false, .firstTime = false, .identifier = number, .isPhone = true});
    co_await std::move(coding);
  } else if (failure) {
    // Lowered without asking whether it was raised, as the failure may have come from the question
    // or from the send.
    container_.notifier(passwordResetRequestedProvider).set(false);
    AppHaptics::failure();
    error_ = authErrorWords(failure, std::nullopt, QStringLiteral("forgot password send"));
  }
  if (!self) co_return;
  busy_ = false;
  refresh();
}

// --- NewPasswordScreen ------------------------------------------------------------------------------

NewPasswordScreen::NewPasswordScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("new-password-screen"));
  // Read once and kept: saving lowers the flag, and the title must not change its wording while
  // the member is still looking at it.
  resetWording_ = container_.read(passwordResetRequestedProvider);
  password_ = new TextController(this);
  again_ = new TextController(this);
  // A new character withdraws the complaint about length until the field is left or a save is
  // tried again.
  connect(password_, &TextController::changed, this, [this] {
    lengthBroken_ = false;
    typedEither();
  });
  connect(again_, &TextController::changed, this, [this] {
    matchBroken_ = false;
    typedEither();
  });
  // Leaving the first field tells at once when it is too short.
  focusLink_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
    // The signal comes for every focus change in the app, also before build() has made first_. An
    // empty field counts as too short, so walking through it marks it as well.
    if (first_ && old == first_->edit()) {
      lengthBroken_ = lengthRule().has_value();
      refresh();
    }
  });
  build();
}

// The page's views around what was typed: made again in the new words when the language changes.
void NewPasswordScreen::build() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool again = frame_ != nullptr;  // the same page in other words comes without its entrance
  const bool visible = first_ && first_->shown();
  first_ = new PasswordBox({.label = t.accountNewPassword(),
                            .hint = t.pwRuleLength(),
                            .fieldKey = QStringLiteral("new-password"),
                            .controller = password_,
                            .onSubmit = [this] { second_->edit()->setFocus(); }});
  second_ = new PasswordBox({.label = t.newPasswordAgainLabel(),
                             .hint = t.newPasswordAgainHint(),
                             .fieldKey = QStringLiteral("new-password-again"),
                             .controller = again_,
                             .onSubmit = [this] { save(); }});
  // Set before the two boxes are connected, so restoring the state sends nothing from one to the
  // other.
  first_->setShown(visible);
  second_->setShown(visible);
  // One eye for both fields.
  connect(first_, &PasswordBox::shownChanged, second_, &PasswordBox::setShown);
  // The pair does not run in circles: setShown() returns without a signal when the box already has
  // that state, so one press ends after each box has changed once.
  connect(second_, &PasswordBox::shownChanged, first_, &PasswordBox::setShown);
  rules_ = new PasswordRules(password_, again_);
  errorLine_ = new AuthErrorLine;
  save_ = mainButton(t.newPasswordSave(), QStringLiteral("new-password-save"));
  // Cancelling a reset and declining a first password do the same thing, sign out; only the label
  // differs.
  out_ = new AuthTextDoor(resetWording_ ? t.commonCancel() : t.welcomeSignOut(), [this] { signOut(); },
                          AppTheme::colors().muted, 48, DoorAlign::centre);
  out_->setObjectName(QStringLiteral("new-password-sign-out"));

  AuthScaffoldOptions o;
  o.title = resetWording_ ? t.setNewPasswordTitle() : t.newPasswordTitle();
  o.subtitle = resetWording_ ? t.setNewPasswordSub() : t.newPasswordSubEvery();
  // No back button here; the door in the foot leads out, by signing out.
  o.showBack = false;
  o.children = {first_, gap(14), second_, gap(14), rules_, gap(12), errorLine_};
  o.foot = {save_, gap(6), centred(out_)};
  o.keyboardFoot = QList<QWidget*>{save_};
  o.rise = !again;
  frame_ = new AuthScaffold(o);
  fill(this, frame_);
  refresh();
}

void NewPasswordScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) build();
}

// Closing the window moves the focus while the children go; this screen is no longer there to hear it.
NewPasswordScreen::~NewPasswordScreen() { disconnect(focusLink_); }

std::optional<QString> NewPasswordScreen::lengthRule() const {
  // Counts UTF-16 units, so 7 letters are refused and 8 pass, while an emoji outside the basic
  // plane counts as two.
  if (password_->text().size() < 8) return AppLocalizations::of(this).accountPasswordTooShort();
  return std::nullopt;
}

std::optional<QString> NewPasswordScreen::matchRule() const {
  if (password_->text() != again_->text()) return AppLocalizations::of(this).newPasswordMismatchYet();
  return std::nullopt;
}

void NewPasswordScreen::typedEither() {
  // Silent until something stands in the second field: with "abcdefgh" above, an empty field says
  // nothing, "abc" shows the mismatch and the full text clears it.
  mismatchShown_ = !again_->text().isEmpty() && again_->text() != password_->text();
  refresh();
}

void NewPasswordScreen::refresh() {
  first_->setError(lengthBroken_ ? lengthRule() : std::nullopt);
  const AppLocalizations& t = AppLocalizations::of(this);
  // A refused save marks the second field even if it is empty; short of that, the mark follows the
  // typing through mismatchShown_.
  second_->setError(matchBroken_ ? std::optional(t.newPasswordMismatchYet()) : mismatchShown_ ? matchRule() : std::nullopt);
  first_->setFieldEnabled(!busy_);
  second_->setFieldEnabled(!busy_);
  out_->setEnabled(!busy_);
  errorLine_->setMessage(wordsIn(error_, this));
  auto b = save_->options();
  // The button has an action only once all rules are met. Enter in the second field still calls
  // save(), which checks for itself.
  b.onPressed = PasswordRules::allMet(password_->text(), again_->text()) ? std::function<void()>([this] { save(); })
                                                                         : std::function<void()>();
  b.busy = busy_ ? std::optional<BusyVerb>(BusyVerb::save) : std::nullopt;
  save_->setOptions(b);
}

QCoro::Task<void> NewPasswordScreen::save() {
  if (busy_) co_return;
  // Both rules are worked out before the refusal, so a password that is too short and also
  // mistyped marks both fields at once.
  lengthBroken_ = lengthRule().has_value();
  matchBroken_ = matchRule().has_value();
  if (lengthBroken_ || matchBroken_) {
    AppHaptics::failure();
    refresh();
    co_return;
  }
  QPointer<NewPasswordScreen> self(this);
  busy_ = true;
  error_ = {};
  refresh();
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    std::exception_ptr refused;
    try {
      QCoro::Task<void> saving = repo.setPassword(password_->text());
      co_await std::move(saving);
    } catch (...) {
      // Stored and dealt with after the block, because C++ allows no co_await inside a catch
      // handler and the confirmation below needs one.
      refused = std::current_exception();
    }
    // The member's current password: only the flag was missing.
    if (refused && !isSamePassword(refused)) std::rethrow_exception(refused);
    // Choosing the password already in use is let through as a success once confirmHasPassword()
    // has gone well; its own failure lands in the outer catch like any other.
    if (refused) {
      QCoro::Task<void> confirming = repo.confirmHasPassword();
      co_await std::move(confirming);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    AppHaptics::commit();
    // The reset is finished only when the save went through; after a failure the flag stays up for
    // another try.
    if (self) container_.notifier(passwordResetRequestedProvider).set(false);
  } else {
    AppHaptics::failure();
    if (self) error_ = authErrorWords(failure, std::nullopt, QStringLiteral("set password"));
  }
  if (!self) co_return;
  busy_ = false;
  refresh();
}

QCoro::Task<void> NewPasswordScreen::signOut() {
  if (busy_) co_return;
  // Lowered before the sign-out is tried, so the reset is given up even if signing out fails.
  container_.notifier(passwordResetRequestedProvider).set(false);
  try {
    const AsyncAction action = container_.read(signOutProvider);
    co_await action();
  } catch (...) {
    // A failure is reported but not shown, and nothing of the screen is used after the await, so
    // no QPointer is needed here.
    CrashReporting::report(QStringLiteral("new password sign out"), std::current_exception());
  }
}

}  // namespace app
