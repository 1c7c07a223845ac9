/*
 * Walks a member through number, code and done faces that share one QStackedLayout, with `step_`
 * saying which face counts and `busy_` blocking a second request. A send checks the number and its
 * back-off, asks the repository for a phone change, then builds the code face; a complete code
 * goes to `verify()`, which raises the phone-change flag before the request. If the gate-skip
 * marker then cannot be written for a member without a password, AddNumberGateHold takes over,
 * keeps the flag up and retries on a timer. The coroutines pick up their providers before they
 * wait and hold the page in a QPointer, because it may close meanwhile.
 */
#include "app/core/widgets/auth/add_number_pages.h"

#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_repository.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/auth/otp_backoff.h"
#include "app/core/auth/password_gate.h"
#include "app/core/auth/phone_number.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/resend_countdown_button.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/otp_code_field.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

// `attempt` counts from zero: 0 gives 5 s, 3 gives 40 s, and from 4 on the table is left and the
// delay stays at 60 s.
qint64 gateHoldRetryMs(int attempt) {
  static constexpr qint64 kDelays[] = {5'000, 10'000, 20'000, 40'000};
  return attempt < 4 ? kDelays[attempt] : 60'000;
}

// Starts a fresh series: the count goes back to zero, so the first retry comes after 5 s even if
// an earlier hold had reached the 60 s delay. The flag itself is raised by the caller, here
// `verify()`; this class only lowers it.
void AddNumberGateHold::hold() {
  if (disposed_) return;
  held_ = true;
  attempts_ = 0;
  schedule();
}

// The delay is taken before the count goes up, so the first call uses attempt 0. The old timer is
// cancelled first, which leaves at most one retry pending.
void AddNumberGateHold::schedule() {
  timer_.cancel();
  const qint64 delay = gateHoldRetryMs(attempts_);
  attempts_ += 1;
  timer_.start(pobi::Clock::instance(), delay, [this] { retryNow(); });
}

// One attempt to write the marker, started by the timer or at once by the page's `done()`.
// `running_` turns away a second call while the first still waits for the repository, and a call
// without a hold does nothing.
QCoro::Task<void> AddNumberGateHold::retryNow() {
  if (!held_ || running_ || disposed_) co_return;
  timer_.cancel();
  running_ = true;
  bool failed = false;
  try {
    // The container is held weakly, so it may be gone by the time the timer fires. That case is
    // thrown as an error and takes the same path as a failed write.
    auto core = core_.lock();
    if (!core || core->disposed || !core->owner) throw pobi::StateError("the session's container is gone");
    const AuthRepository repo = core->owner->read(authRepositoryProvider);
    co_await repo.skipGateForThisSession();
  } catch (...) {
    failed = true;
  }
  // `dispose()` may have run during the wait. The attempt then ends without touching the flag or
  // starting a new timer, whatever the write gave.
  if (disposed_) {
    running_ = false;
    co_return;
  }
  // Success ends the hold before the flag is lowered, so whoever reacts to the flag already finds
  // `held()` false.
  if (!failed) {
    held_ = false;
    if (auto core = core_.lock(); core && !core->disposed && core->owner)
      core->owner->notifier(phoneChangeInFlightProvider).set(false);
  } else {
    // `running_` is still true here, but the shortest delay is 5 s, so it is cleared again before
    // the timer can call back.
    schedule();
  }
  running_ = false;
}

void AddNumberGateHold::dispose() {
  disposed_ = true;
  timer_.cancel();
}

// The marker must be the JSON value true; a missing entry or the string "true" does not count.
// Without it the answer rests on the account's sign-in ways, and no user at all means no password.
bool hasPasswordFor(const std::optional<pobi::AuthUser>& user) {
  if (!user) return false;
  if (user->userMetadata().value(QLatin1String("has_password")) == QJsonValue(true)) return true;
  return signInWaysOf(*user).usernameOnly;
}

// The back-off formatter takes milliseconds, hence the factor 1000, widened to 64 bits before
// multiplying. 120 seconds still gets the countdown label, 121 gets the wait sentence.
QString resendLabelFor(int secondsLeft, const AppLocalizations& t) {
  const QString wait = formatWait(qint64(secondsLeft) * 1000);
  return secondsLeft <= 120 ? t.authResendCodeIn(wait) : t.authCodeWait(wait);
}

namespace {

enum class Step { number, code, done };

// Two writes of the gate-skip marker; false on the first success, else the fallback.
QCoro::Task<bool> writeSkip(AuthRepository repo, bool fallback) {
  // The last exception is kept outside the loop because the report is made after both tries; a
  // first failure followed by a success is not reported.
  std::exception_ptr last;
  for (int i = 0; i < 2; ++i) {
    try {
      co_await repo.skipGateForThisSession();
      co_return false;
    } catch (...) {
      last = std::current_exception();
    }
  }
  CrashReporting::report(QStringLiteral("add number gate skip"), last);
  // The caller passes "has no password" as the fallback, so two failures ask for a hold only for
  // such a member; with a password the answer is false here too.
  co_return fallback;
}

class Hint : public QWidget {
 public:
  explicit Hint(const QString& text) {
    setObjectName(QStringLiteral("add-number-hint"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    row->addWidget(new LumoIcon(LumoGlyph::textBubble, 18, AppTheme::colors().accent), 0, Qt::AlignTop);
    row->addWidget(new StyledText(text, [] { return AppType::style(400, 14.5, AppTheme::colors().muted); }), 1);
  }
};

// A pill with a phone glyph and the number, kept left to right even in right-to-left text. It is
// drawn at its natural width, centred, when the layout gives it more room.
class NumberChip : public QWidget {
 public:
  explicit NumberChip(const QString& number) : number_(number) {
    setObjectName(QStringLiteral("add-number-chip"));
    setFixedHeight(36);
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(number);
  }
  // The 58 fixed pixels cover the 38 before the text (14 margin, 18 glyph, 6 gap), the 12 after it
  // and 8 to spare.
  [[nodiscard]] QSize sizeHint() const override {
    TextStyle s = AppType::style(600, 15);
    return {int(40 + 18 + textWidth(s, number_)), 36};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double w = std::min<double>(width(), sizeHint().width());
    // The half-pixel top and the height of 35 put the 1-pixel outline inside the 36-pixel widget
    // instead of across its edge.
    const QRectF box((width() - w) / 2, 0.5, w, 35);
    fillRounded(p, box, 18, c.surface);
    strokeRounded(p, box, 18, c.hairline, 1);
    LumoIcon::paint(p, QRectF(box.left() + 14, 9, 18, 18), LumoGlyph::phone, c.accent, 18);
    TextStyle s = AppType::style(600, 15);
    s.tabularFigures = true;
    const QRectF text(box.left() + 38, 0, box.width() - 50, 36);
    const double natural = textWidth(s, number_);
    // A number too long for the pill is shrunk, not cut or wrapped: a text 200 wide in 150 pixels
    // of room gets its font scaled by 0.75.
    if (natural > text.width() && natural > 0) s.font.setPointSizeF(s.font.pointSizeF() * text.width() / natural);
    drawText(p, text, s, number_, {.align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, .wrap = false,
                                    .direction = Qt::LeftToRight});
  }

 private:
  QString number_;
};

// The 36-pixel tick starts at 22, which leaves 22 on the far side of the 80-pixel disc and so
// centres it.
class TickDisc : public QWidget {
 public:
  TickDisc() { setFixedSize(80, 80); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().ink);
    p.drawEllipse(rect());
    LumoIcon::paint(p, QRectF(22, 22, 36, 36), LumoGlyph::tickBold, AppTheme::colors().gold, 36, 2.6);
  }
};

// Holds the state of all three faces. The number face lives as long as the page, the code face is
// built anew for each accepted send, and the done face is built once the code is accepted.
class AddNumberPage : public QWidget {
 public:
  AddNumberPage(pobi::ProviderContainer& container)
      : container_(&container), country_(devicePhoneCountry()), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("add-number"));
    const auto session = container.read(sessionProvider);
    // Read once when the page opens. It chooses the hint and the done sentence, and decides
    // whether a failed marker write leads to a hold.
    password_ = hasPasswordFor(session ? std::optional(session->user) : std::nullopt);
    // The guard lets a pop through from an idle number step or once `leaving_` is set. Any other
    // pop is refused and turned into `back()`: the code step returns to the number, the done face
    // closes with its own result, and a busy page stays put.
    pobi::PopGuard::install(this, [this] {
      if (leaving_ || (step_ == Step::number && !busy_)) return true;
      back();
      return false;
    });
    buildNumber();
  }

  // Shared by the back button, Escape and the pop guard. Nothing happens while a request runs, so
  // its answer finds the step it was started from.
  void back() {
    if (busy_) return;
    if (step_ == Step::done) {
      done();
    } else if (step_ == Step::code) {
      // The typed number stays in `number_`, so it can be corrected. The error, the failed code
      // and the typed digits belong to the old send and are dropped.
      step_ = Step::number;
      error_.reset();
      failedCode_.reset();
      code_.clear();
      stack_->setCurrentWidget(numberPage_);
      phone_->setError(std::nullopt);
    } else if (auto* nav = pobi::Navigator::maybeOf(this)) {
      nav->pop();
    }
  }

  [[nodiscard]] Step step() const { return step_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      back();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  const AppLocalizations& t() const { return uiTexts(this); }

  void buildNumber() {
    const AppLocalizations& l = t();
    phone_ = new PhoneNumberField({.label = l.loginPhoneLabel(),
                                   .hint = l.loginPhoneLabel(),
                                   .controller = &number_,
                                   .country = country_,
                                   .onCountry = [this](const PhoneCountry& c) { chooseCountry(c); },
                                   .error = std::nullopt,
                                   .errorDetail = std::nullopt,
                                   .onSubmit = [this] { send(); },
                                   .autofocus = true});
    // An initially empty holder that keeps a place under the field for the country suggestion, so
    // `refreshNumber()` can add or remove it without rebuilding the page.
    switchHolder_ = new QWidget;
    auto* switchCol = new QVBoxLayout(switchHolder_);
    switchCol->setContentsMargins(0, 0, 0, 0);
    auto* gap = new QWidget;
    gap->setFixedHeight(16);
    sendButton_ = new GlassSheetButton({});
    numberPage_ = new AuthScaffold({.title = l.usernameNudgeTitle(),
                                    .subtitle = l.addNumberSub(),
                                    .children = {phone_, switchHolder_, gap,
                                                 new Hint(password_ ? l.addNumberHintPassword() : l.addNumberHint())},
                                    .onBack = [this] { back(); },
                                    .foot = {sendButton_}});
    numberPage_->setObjectName(QStringLiteral("add-number-page"));
    stack_->addWidget(numberPage_);
    refreshNumber();
  }

  // Brings the number face in line with `busy_` and `suggested_`. While busy the button gets a
  // busy verb and no press handler, and the field is disabled.
  void refreshNumber() {
    const AppLocalizations& l = t();
    GlassSheetButton::Options o;
    o.label = l.forgotSend();
    o.primary = true;
    o.glyph = LumoGlyph::arrowGo;
    o.glyphAfter = true;
    o.key = QStringLiteral("add-number-send");
    if (busy_) o.busy = BusyVerb::send;
    else o.onPressed = [this] { send(); };
    sendButton_->setOptions(o);
    phone_->setFieldEnabled(!busy_);
    delete switch_;
    switch_ = nullptr;
    if (suggested_) {
      switch_ = new PhoneCountrySwitch(*suggested_, [this](const PhoneCountry& c) { chooseCountry(c); });
      switchHolder_->layout()->addWidget(switch_);
    }
  }

  // Any error and suggestion were judged against the old country, so both are cleared along with
  // the change.
  void chooseCountry(const PhoneCountry& c) {
    country_ = c;
    phone_->setCountry(c);
    error_.reset();
    phone_->setError(std::nullopt);
    suggested_.reset();
    refreshNumber();
  }

  // Local checks come first: a malformed number or a running back-off ends here with an error at
  // the field and no request.
  QCoro::Task<void> send() {
    if (busy_) co_return;
    const AppLocalizations& l = t();
    if (const auto message = phoneErrorFor(number_.text(), country_, l)) {
      AppHaptics::failure();
      // When another pinned country fits the digits better, the message names the current dial
      // code and the switch for that country appears under the field.
      suggested_ = betterCountryFor(number_.text(), country_, pinnedPhoneCountries());
      phone_->setError(suggested_ ? l.phoneNotValidFor(QStringLiteral("+") + dialCodeOf(country_)) : *message);
      refreshNumber();
      co_return;
    }
    // Dereferenced without a check: this relies on `phoneErrorFor()` having accepted the same text
    // and country just above.
    const QString number = *toE164(number_.text(), country_);
    const qint64 wait = container_->read(otpBackoffProvider).waitFor(number);
    if (wait > 0) {
      AppHaptics::failure();
      phone_->setError(l.authCodeWait(formatWait(wait)));
      co_return;
    }
    // From here on the page may go away during the wait. The action captures the container pointer
    // and a copy of the number, not the page.
    QPointer<AddNumberPage> self(this);
    pobi::ProviderContainer* c = container_;
    const std::function<QCoro::Task<void>()> action = [c, number]() -> QCoro::Task<void> {
      co_await c->read(authRepositoryProvider).startPhoneChange(number);
      // Recorded only after the repository call came back without throwing, so a failed send does
      // not start a back-off.
      c->read(otpBackoffProvider).recordSend(number);
    };
    const QString label = QStringLiteral("phone change send");
    const bool sent = co_await attempt(label, action);
    if (!self || !sent) co_return;
    // Must be set before `showCode()`, which dereferences it for the sentence and for the resend
    // wait.
    sentNumber_ = number;
    code_.clear();
    failedCode_.reset();
    showCode();
  }

  // Runs an action with the busy flag; a failure becomes the page's error.
  QCoro::Task<bool> attempt(QString label, std::function<QCoro::Task<void>()> action) {
    busy_ = true;
    error_.reset();
    refreshBusy();
    QPointer<AddNumberPage> self(this);
    bool ok = true;
    try {
      co_await action();
    } catch (...) {
      ok = false;
      AppHaptics::failure();
      // The error text needs the page for its language, so it is made only while the page exists;
      // the false result still reaches the caller.
      if (self) error_ = authErrorText(std::current_exception(), t(), std::nullopt, label);
    }
    if (self) {
      busy_ = false;
      refreshBusy();
    }
    co_return ok;
  }

  // Redraws only the current face. The done step has nothing to refresh.
  void refreshBusy() {
    if (step_ == Step::number) {
      refreshNumber();
      phone_->setError(error_);
    } else if (step_ == Step::code) {
      refreshCode();
    }
  }

  void showCode() {
    const AppLocalizations& l = t();
    step_ = Step::code;
    // A code face from an earlier send is thrown away, and its field, error line and resend holder
    // are replaced below before `refreshCode()` uses them.
    delete codePage_;
    // U+2066 and U+2069 isolate the number as left-to-right text, so its groups keep their order
    // inside a right-to-left sentence.
    const QString spaced = QStringLiteral("\u2066") + spacedPhone(*sentNumber_) + QStringLiteral("\u2069");
    // The control character stands where the number goes and marks the split. With a text like
    // "Sent to X.", the parts "Sent to " and "." are escaped separately and the number is set
    // between them in bold, so the tags survive while the translated text cannot add markup.
    const QString sentence = l.authCodeSentTo(QStringLiteral("\x01"));
    const int at = sentence.indexOf(QLatin1Char('\x01'));
    auto* sentTo = new QLabel;
    sentTo->setObjectName(QStringLiteral("add-number-sent-to"));
    sentTo->setWordWrap(true);
    sentTo->setTextFormat(Qt::RichText);
    applyTextStyle(sentTo, AppType::style(400, 16, AppTheme::colors().muted));
    alignByLayout(sentTo);
    sentTo->setText(sentence.left(at).toHtmlEscaped() + QStringLiteral("<b>") + spaced.toHtmlEscaped() +
                    QStringLiteral("</b>") + sentence.mid(at + 1).toHtmlEscaped());
    sentTo->setAccessibleName(l.authCodeSentTo(spacedPhone(*sentNumber_)));
    codeField_ = new OtpCodeField(
        {.controller = &code_, .onComplete = [this](const QString& c) { verify(c); }, .shownOnError = std::nullopt});
    errorLine_ = new AuthErrorLine;
    auto* gap = new QWidget;
    gap->setFixedHeight(14);
    resendHolder_ = new QWidget;
    auto* hl = new QVBoxLayout(resendHolder_);
    hl->setContentsMargins(0, 0, 0, 0);
    codePage_ = new AuthScaffold({.title = l.authCodeTitle(),
                                  .subtitleView = sentTo,
                                  .children = {codeField_, errorLine_, gap, resendHolder_},
                                  .onBack = [this] { back(); }});
    codePage_->setObjectName(QStringLiteral("add-number-code-page"));
    stack_->addWidget(codePage_);
    stack_->setCurrentWidget(codePage_);
    refreshCode();
  }

  // Applies `error_`, `failedCode_` and `busy_` to the code face and replaces the content of the
  // resend holder: a busy sign during a request, otherwise a button that counts down from the
  // current back-off.
  void refreshCode() {
    const AppLocalizations& l = t();
    // The field itself is marked only while it is empty, as after a rejected code. If a resend
    // fails with digits already typed, the error shows in the line below alone.
    codeField_->setError(error_.has_value() && code_.text().isEmpty());
    codeField_->setShownOnError(failedCode_);
    codeField_->setFieldEnabled(!busy_);
    errorLine_->setMessage(error_);
    auto* layout = resendHolder_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (busy_) {
      layout->addWidget(new PatientBusy({}));
      return;
    }
    auto* holder = new QWidget;
    // The count in the name goes up with each successful resend, so the holder of a new countdown
    // can be told from the one before.
    holder->setObjectName(QStringLiteral("resend-") + QString::number(resends_));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations* texts = &l;
    auto* button = new ResendCountdownButton({.onResend = [this] { resend(); },
                                              .labelFor = [texts](int s) { return resendLabelFor(s, *texts); },
                                              .label = l.authResendCode(),
                                              .waitMs = container_->read(otpBackoffProvider).waitFor(*sentNumber_)});
    button->setObjectName(QStringLiteral("add-number-resend"));
    row->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(holder);
  }

  // Sends again to `sentNumber_`, not to whatever the number field holds. There is no busy check
  // of its own; the button is absent while a request runs.
  QCoro::Task<void> resend() {
    QPointer<AddNumberPage> self(this);
    pobi::ProviderContainer* c = container_;
    const QString number = *sentNumber_;
    const std::function<QCoro::Task<void>()> action = [c, number]() -> QCoro::Task<void> {
      co_await c->read(authRepositoryProvider).startPhoneChange(number);
      c->read(otpBackoffProvider).recordSend(number);
    };
    const QString label = QStringLiteral("phone change resend");
    const bool ok = co_await attempt(label, action);
    if (!self || !ok) co_return;
    resends_ += 1;
    refreshCode();
  }

  // Runs when the code field is complete. The code is passed by value because `code_` is cleared
  // on failure while the text is still needed for `failedCode_`.
  QCoro::Task<void> verify(QString code) {
    if (busy_) co_return;
    pobi::ProviderContainer* c = container_;
    const AuthRepository repo = c->read(authRepositoryProvider);
    auto& flag = c->notifier(phoneChangeInFlightProvider);
    std::shared_ptr<AddNumberGateHold> hold = c->read(addNumberGateHoldProvider);
    busy_ = true;
    error_.reset();
    failedCode_.reset();
    refreshCode();
    // Raised before the request, so the password gate is already held off when the account
    // changes. Every path below must either lower it or pass it on to the hold.
    flag.set(true);
    QPointer<AddNumberPage> self(this);
    bool accepted = false, held = false;
    try {
      co_await repo.verifyPhoneChange(*sentNumber_, code);
      accepted = true;
    } catch (...) {
      const auto failure = std::current_exception();
      AppHaptics::failure();
      if (self) {
        error_ = authErrorText(failure, t(), std::nullopt, QStringLiteral("phone change verify"));
        // A rate limit is no verdict on the code, so only other failures keep it as the failed one
        // to show.
        if (!isAuthRateLimited(failure)) failedCode_ = code;
        code_.clear();
      }
    }
    if (accepted) held = co_await writeSkip(repo, !password_);
    // With a hold the flag stays up and `retryNow()` lowers it later; otherwise, a rejected code
    // included, it is lowered here.
    if (held)
      hold->hold();
    else
      flag.set(false);
    if (self) {
      busy_ = false;
      refreshCode();
    }
    if (accepted && self) {
      AppHaptics::commit();
      // The code field may still have the keyboard focus, which would otherwise stay on a face
      // that is about to be covered.
      if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
      showDone();
    }
  }

  void showDone() {
    const AppLocalizations& l = t();
    step_ = Step::done;
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("add-number-done-page"));
    auto* outer = new QVBoxLayout(face);
    outer->setContentsMargins(0, 48, 0, 0);
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 0, 20, 0);
    col->setSpacing(18);
    col->addWidget(new TickDisc, 0, Qt::AlignHCenter);
    auto* title = new StyledText(l.numberAddedTitle(), [] { return AppType::style(700, 26, {}, 1.15, -0.4); });
    title->setObjectName(QStringLiteral("add-number-done-title"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(title);
    auto* line = new StyledText(password_ ? l.numberAddedSubPassword() : l.numberAddedSub(),
                                [] { return AppType::style(400, 16, AppTheme::colors().muted); });
    line->setObjectName(QStringLiteral("add-number-done-line"));
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(line);
    col->addWidget(new NumberChip(spacedPhone(*sentNumber_)), 0, Qt::AlignHCenter);
    // Title, sentence and number form one live region. It is announced at the end, after the face
    // has become the visible one.
    setLiveRegion(column);
    column->setAccessibleName(l.numberAddedTitle());
    outer->addWidget(new PageWidth(column, 460), 1);
    auto* foot = new QWidget;
    foot->setObjectName(QStringLiteral("add-number-foot"));
    auto* fl = new QVBoxLayout(foot);
    fl->setContentsMargins(20, 8, 20, 26);
    GlassSheetButton::Options o;
    o.label = l.commonDone();
    o.primary = true;
    o.key = QStringLiteral("add-number-done");
    o.onPressed = [this] { done(); };
    fl->addWidget(new PageWidth(new GlassSheetButton(o), 460, true));
    outer->addWidget(foot);
    paintBehind(face, [](QPainter& p, QWidget& w) { p.fillRect(w.rect(), AppTheme::colors().page); });
    stack_->addWidget(face);
    stack_->setCurrentWidget(face);
    announce(column);
  }

  // A pending hold gets one more try at once instead of waiting for its timer, and the page closes
  // without waiting for the outcome. `leaving_` must be set before the pop, or the guard would
  // send it to `back()`, which calls this method again.
  void done() {
    std::shared_ptr<AddNumberGateHold> hold = container_->read(addNumberGateHoldProvider);
    if (hold->held()) hold->retryNow();
    // The page's own close passes its back guard.
    leaving_ = true;
    if (auto* nav = pobi::Navigator::maybeOf(this)) nav->pop(QVariant(true));
  }

  pobi::ProviderContainer* container_;
  PhoneCountry country_;
  QStackedLayout* stack_;
  Step step_ = Step::number;
  bool busy_ = false;
  bool leaving_ = false;
  bool password_ = false;
  // Counts successful resends over the life of the page; a new send from the number step does not
  // reset it.
  int resends_ = 0;
  std::optional<PhoneCountry> suggested_;
  std::optional<QString> error_;
  std::optional<QString> sentNumber_;
  // The rejected code, handed to the field to be shown with the error. It is empty after a rate
  // limit.
  std::optional<QString> failedCode_;
  TextController number_, code_;
  AuthScaffold* numberPage_ = nullptr;
  AuthScaffold* codePage_ = nullptr;
  PhoneNumberField* phone_ = nullptr;
  QWidget* switchHolder_ = nullptr;
  PhoneCountrySwitch* switch_ = nullptr;
  GlassSheetButton* sendButton_ = nullptr;
  OtpCodeField* codeField_ = nullptr;
  AuthErrorLine* errorLine_ = nullptr;
  QWidget* resendHolder_ = nullptr;
};

}  // namespace

// Only the done face pops with a value. A close from the number step gives no valid result and
// becomes nullopt, so false is not the sign of a cancelled flow.
QCoro::Task<std::optional<bool>> showAddNumber(QWidget* context) {
  pobi::Navigator* nav = pobi::Navigator::of(context);
  auto* page = new AddNumberPage(ProvidersOf::providers(context));
  const pobi::RouteResult result = co_await nav->pushPage(page, QStringLiteral("add-number"));
  if (!result || !result->isValid()) co_return std::nullopt;
  co_return result->toBool();
}

}  // namespace app
