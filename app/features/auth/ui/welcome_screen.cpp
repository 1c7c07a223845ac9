/*
 * Leads a person who has signed in through creating an organisation or joining one by code: first
 * the choice, then their name, then the code or the organisation's name. build() makes a new page
 * for the current step, while typed text, errors and flags live in the screen and outlast the
 * page. refresh() copies that state onto the widgets the page has, so code that changes state
 * calls it afterwards. The actions are coroutines that check after a wait that the screen still
 * exists before touching it. A successful join or creation invalidates profileProvider and does
 * not change the step.
 */
#include "app/features/auth/ui/welcome_screen.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/auth_repository.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/auth/avatar.h"
#include "app/core/auth/sign_out.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/widgets/orgs/join_sheet.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/cards/destination_card.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/chars_left.h"
#include "app/core/ui/fields/invite_code_field.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/auth/ui/auth_doors.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/async/microtask.h"
#include "platform/backend/errors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace welcome_view {

// A column of views with the given gaps before each (the first gap is ignored).
QWidget* columnOf(const QList<std::pair<int, QWidget*>>& rows) {
  // The box has no parent yet; the caller puts it in a layout, which takes it over. Adding each
  // view to the column gives it to the box in the same way.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bool first = true;
  for (const auto& [gap, view] : rows) {
    if (!first && gap > 0) column->addSpacing(gap);
    column->addWidget(view);
    first = false;
  }
  return box;
}

// A glyph and a muted sentence beside it.
QWidget* glyphLine(LumoGlyph glyph, const QString& text, const QString& key) {
  auto* line = new QWidget;
  line->setObjectName(key);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new LumoIcon(glyph, 18, AppTheme::colors().muted), 0, Qt::AlignTop);
  auto* words = new StyledText(text, [] { return AppType::style(500, 14.5, AppTheme::colors().muted, 1.35); });
  row->addWidget(words, 1);
  return line;
}

// A one-line entry for the name fields: a glyph and the bound edit, framed by the field box.
BoundLineEdit* namedEntry(TextController* controller, int max, const QString& key, const QString& label) {
  auto* edit = new BoundLineEdit(controller, {maxLength(max)});
  edit->setObjectName(key);
  edit->setFrame(false);
  edit->setAccessibleName(label);
  const TextStyle s = AppType::style(500, 17, {}, {}, 0.17);
  edit->setFont(fieldFont(s));
  QPalette pal = edit->palette();
  // The edit's own background is cleared so that the field box around it shows through.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
  edit->setPalette(pal);
  return edit;
}

QWidget* entryRow(LumoGlyph glyph, QWidget* edit) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new LumoIcon(glyph, 20, AppTheme::colors().muted));
  row->addWidget(edit, 1);
  return content;
}

// Tells an answer from the server from a request that failed on the way: a PostgrestException with
// a non-empty code is a refusal whose reason can be shown, and anything else counts as a
// connection failure. The pointer must hold an exception, so callers test it first.
bool isRefusal(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const pobi::PostgrestException& refusal) {
    return refusal.code.has_value() && !refusal.code->isEmpty();
  } catch (...) {
    return false;
  }
}

// Gives the hint sent with a server error, or an empty string for any other kind of exception.
QString hintOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const pobi::PostgrestException& refusal) {
    return refusal.hint.toString();
  } catch (...) {
    return {};
  }
}

AuthScaffoldOptions stepFrame(pobi::ProviderContainer& c, const QString& title, const QString& subtitle,
                              QList<QWidget*> children, QList<QWidget*> foot, double side,
                              std::function<void()> onBack, bool rise) {
  AuthScaffoldOptions o;
  o.title = title;
  o.subtitle = subtitle;
  o.children = std::move(children);
  o.foot = std::move(foot);
  o.showBack = true;
  o.onBack = std::move(onBack);
  // Each page gets its own pill, because the page is deleted with its children when the step
  // changes.
  o.languagePill = new LanguagePill(c);
  o.keyboardAware = true;
  o.sidePadding = side;
  o.rise = rise;
  return o;
}

}  // namespace welcome_view

using namespace welcome_view;

// Returns the message to show, or nothing when the name will do. Spaces at the ends do not count:
// " A " has one character left and fails, " Al " passes.
std::optional<QString> WelcomeScreen::nameRule(const QString& name) {
  if (name.trimmed().size() < 2) return AppLocalizations::of().welcomeNameError();
  return std::nullopt;
}

std::optional<QString> WelcomeScreen::orgRule(const QString& name) {
  if (name.trimmed().size() < 2) return AppLocalizations::of().welcomeOrgNameError();
  return std::nullopt;
}

// The request id is made once for the life of the screen, so a second try at creating the
// organisation, say after a lost reply, carries the same id as the first.
WelcomeScreen::WelcomeScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), requestId_(newUuid()) {
  setObjectName(QStringLiteral("page-welcome"));
  stack_ = new QStackedLayout(this);
  std::optional<QString> hint;
  try {
    hint = container_.read(authRepositoryProvider).nameHint();
  } catch (...) {
    // No session to read a name from: the field starts empty.
  }
  name_ = new TextController(hint.value_or(QString()).trimmed(), this);
  orgName_ = new TextController(this);
  code_ = new TextController(this);
  // Typing, pasting and setText() all reach codeChanged() through the controller, which is why the
  // code field itself is given no onChanged.
  connect(code_, &TextController::changed, this, [this] { codeChanged(); });
  // Comes last, because the steps bind to the controllers made above.
  build();
}

WelcomeScreen::~WelcomeScreen() = default;

AuthScaffold* WelcomeScreen::page() const { return page_; }

// The step is set before the page is rebuilt, so a field that loses focus as its page goes away
// can tell that its step is over. Of the errors just error_ is dropped: a rejected code stays
// marked, and codeReady() keeps refusing it until the text changes.
void WelcomeScreen::go(Step step) {
  step_ = step;
  error_ = {};
  build();
}

void WelcomeScreen::choose(bool joining) {
  joining_ = joining;
  go(Step::name);
}

void WelcomeScreen::back() {
  // A save still under way would move to the next step when it finished, so going back waits until
  // it is done.
  if (busy_) return;
  switch (step_) {
    case Step::way: signOut(); return;
    case Step::name: go(Step::way); return;
    case Step::code:
    case Step::org: go(Step::name); return;
  }
}

// A language picked on a step makes the step again in the new words, keeping what was typed and the
// rule it was found to break.
void WelcomeScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // The rule runs again to get its message in the new language. error_ needs no such step, because
  // it holds a function that words the message for a given language.
  if (nameError_) nameError_ = nameRule(name_->text());
  if (orgError_) orgError_ = orgRule(orgName_->text());
  // Keeps the rebuilt page from playing its entrance again, since the person has not moved to
  // another step.
  rewording_ = true;
  build();
  rewording_ = false;
}

void WelcomeScreen::build() {
  QWidget* next = nullptr;
  switch (step_) {
    case Step::way: next = wayStep(); break;
    case Step::name: next = nameStep(); break;
    case Step::code: next = codeStep(); break;
    case Step::org: next = orgStep(); break;
  }
  // Read before the new page is added: a first widget becomes current as soon as it is added, and
  // the first build would then take its own new page for the old one and delete it.
  QWidget* old = stack_->currentWidget();
  stack_->addWidget(next);
  stack_->setCurrentWidget(next);
  if (old) {
    stack_->removeWidget(old);
    // Deleted later and not at once, because build() is often called from a button or a field on
    // this very page, whose handler still has to return.
    old->deleteLater();
  }
  // The steps make their main button with empty options, and refresh() gives it its label and
  // action.
  refresh();
}

QWidget* WelcomeScreen::wayStep() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* create = new DestinationCard(LumoGlyph::companyHouse, t.wayCreate(), t.wayCreateLine(),
                                     [this] { chooseCreate(); });
  create->setObjectName(QStringLiteral("welcome-create"));
  auto* invited = new DestinationCard(LumoGlyph::keyEntry, t.welcomeInvitedButton(), t.wayInvitedLine(),
                                      [this] { choose(true); });
  invited->setObjectName(QStringLiteral("welcome-invited"));
  auto* signOutDoor = new AuthTextDoor(t.welcomeSignOut(), [this] { signOut(); }, AppTheme::colors().muted, 48,
                                       DoorAlign::centre);
  signOutDoor->setObjectName(QStringLiteral("welcome-sign-out"));
  QWidget* foot = columnOf({{0, glyphLine(LumoGlyph::chat, t.wayNotSure(), QStringLiteral("welcome-not-sure"))}});
  // The sign-out link is added by hand because it is centred, while columnOf() stretches its views
  // over the full width.
  static_cast<QVBoxLayout*>(foot->layout())->addSpacing(10);
  static_cast<QVBoxLayout*>(foot->layout())->addWidget(signOutDoor, 0, Qt::AlignHCenter);
  page_ = new AuthScaffold(stepFrame(container_, t.whichWayTitle(), t.whichWaySub(),
                                     {columnOf({{0, create}, {12, invited}})}, {foot}, 20, [this] { back(); }, !rewording_));
  // Each step clears the pointers to widgets it does not have. They would otherwise point into the
  // old page, which is about to be deleted, and refresh() would follow them.
  field_ = nullptr;
  edit_ = nullptr;
  codeField_ = nullptr;
  errorLine_ = nullptr;
  main_ = nullptr;
  pasteSlot_ = nullptr;
  privacy_ = nullptr;
  return page_;
}

// Builds the page shared by the name and organisation steps. A broken rule shows at the field
// itself, through at.error; a failure of the request shows in errorLine_, through error_.
QWidget* WelcomeScreen::textStep(const TextStep& at) {
  edit_ = namedEntry(at.controller, at.max, at.key, at.label);
  connect(edit_, &QLineEdit::returnPressed, this, at.submit);
  // Points at nameError_ or orgError_, members of the screen, so it stays valid for as long as the
  // widgets that use it.
  std::optional<QString>* error = at.error;
  // The message goes at the first keystroke and does not return while the person types; the rule
  // is checked again when the field loses focus or the step is submitted.
  connect(edit_, &QLineEdit::textEdited, this, [this, error] {
    if (*error) {
      error->reset();
      refresh();
    }
  });
  field_ = new AuthField({.label = at.label,
                          .input = entryRow(at.glyph, edit_),
                          .error = *at.error,
                          .onFocusChange =
                              [this, error, step = at.step, rule = at.rule, controller = at.controller](bool focused) {
                                // Replacing the page also takes the focus away. By then step_ has
                                // moved on, and without this test the step just left would be
                                // marked as wrong.
                                if (focused || step_ != step) return;
                                *error = rule(controller->text());
                                refresh();
                              }});
  errorLine_ = new AuthErrorLine(wordsIn(error_, this));
  main_ = new GlassSheetButton({});
  main_->setObjectName(at.buttonKey);
  page_ = new AuthScaffold(stepFrame(container_, at.title, at.subtitle,
                                     {columnOf({{0, field_}, {0, new CharsLeft(at.controller, at.max)}, {8, errorLine_}})},
                                     {main_}, 24, [this] { back(); }, !rewording_));
  codeField_ = nullptr;
  pasteSlot_ = nullptr;
  privacy_ = nullptr;
  if (at.focus) {
    // The page is not in the stack yet, so the focus is set in a microtask, after build() has
    // placed it. The QPointer covers a page that is replaced before then.
    QPointer<BoundLineEdit> edit = edit_;
    pobi::microtask(this, [edit] {
      if (edit) edit->setFocus(Qt::OtherFocusReason);
    });
  }
  return page_;
}

QWidget* WelcomeScreen::nameStep() {
  const AppLocalizations& t = AppLocalizations::of(this);
  return textStep({.controller = name_,
                   .max = kNameMax,
                   .key = QStringLiteral("welcome-name"),
                   .label = t.welcomeNameLabel(),
                   .glyph = LumoGlyph::person,
                   .error = &nameError_,
                   .rule = nameRule,
                   .step = Step::name,
                   .submit = [this] { saveName(); },
                   .buttonKey = QStringLiteral("welcome-name-continue"),
                   .title = t.welcomeNameTitle(),
                   .subtitle = t.welcomeNameSub(),
                   // A name from the identity provider is only checked, so the keyboard stays down.
                   .focus = name_->text().isEmpty()});
}

QWidget* WelcomeScreen::codeStep() {
  const AppLocalizations& t = AppLocalizations::of(this);
  codeField_ = new InviteCodeField({.controller = code_,
                                    .onChanged = {},
                                    .onSubmitted = [this] { continueWithCode(); },
                                    .hasError = codeInvalid_,
                                    .enabled = !busy_});
  codeField_->setObjectName(QStringLiteral("welcome-code"));
  errorLine_ = new AuthErrorLine(wordsIn(error_, this));
  errorLine_->setObjectName(QStringLiteral("welcome-code-error"));
  // An empty holder for the paste button, which refresh() makes anew each time so that it follows
  // busy_.
  auto* slot = new QWidget;
  (new QVBoxLayout(slot))->setContentsMargins(0, 0, 0, 0);
  pasteSlot_ = slot;
  privacy_ = glyphLine(LumoGlyph::shieldCheck, t.inviteCodePrivacy(), QStringLiteral("welcome-code-privacy"));
  main_ = new GlassSheetButton({});
  main_->setObjectName(QStringLiteral("welcome-code-continue"));
  page_ = new AuthScaffold(stepFrame(container_, t.inviteCodeTitle(), t.inviteCodeSub(),
                                     {columnOf({{0, codeField_}, {8, errorLine_}, {10, slot}, {12, privacy_}})},
                                     {main_}, 24, [this] { back(); }, !rewording_));
  field_ = nullptr;
  edit_ = nullptr;
  QPointer<InviteCodeField> field = codeField_;
  pobi::microtask(this, [field] {
    if (field) field->input()->setFocus(Qt::OtherFocusReason);
  });
  return page_;
}

QWidget* WelcomeScreen::orgStep() {
  const AppLocalizations& t = AppLocalizations::of(this);
  return textStep({.controller = orgName_,
                   .max = kOrgMax,
                   .key = QStringLiteral("welcome-org-name"),
                   .label = t.welcomeOrgName(),
                   .glyph = LumoGlyph::buildingOffice,
                   .error = &orgError_,
                   .rule = orgRule,
                   .step = Step::org,
                   .submit = [this] { create(); },
                   .buttonKey = QStringLiteral("welcome-create"),
                   .title = t.welcomeOrgTitle(),
                   .subtitle = t.welcomeOrgSub(),
                   .focus = true});
}

// Brings the current page in line with the state. It may be called at any time on any step, since
// each widget pointer is tested first; a step that lacks a widget has it as null.
void WelcomeScreen::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  if (page_) page_->setBackEnabled(!busy_);
  if (edit_) KeyboardDismiss::setEnabledHoldingFocus(edit_->parentWidget(), {edit_}, !busy_);
  if (errorLine_) errorLine_->setMessage(wordsIn(error_, this));
  // field_ exists on the name and organisation steps alone, so anything but the name step means
  // orgError_.
  if (field_) field_->setError(step_ == Step::name ? nameError_ : orgError_);
  if (codeField_) {
    codeField_->setHasError(codeInvalid_);
    codeField_->setFieldEnabled(!busy_);
  }
  if (privacy_) privacy_->setVisible(!error_);
  if (pasteSlot_) {
    // Pressing paste sets the code, which leads through codeChanged() back to here while the
    // button's own handler is still running. The old button is therefore deleted later and not on
    // the spot.
    for (QWidget* old : pasteSlot_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
    auto* paste = new InvitePasteButton(t.invitePaste(), [this](const QString& code) { code_->setText(code); }, !busy_);
    paste->setObjectName(QStringLiteral("welcome-paste"));
    pasteSlot_->layout()->addWidget(paste);
  }
  if (!main_) return;
  GlassSheetButton::Options b{.primary = true, .glyph = LumoGlyph::arrowGo, .glyphAfter = true};
  std::function<void()> action;
  switch (step_) {
    case Step::way: return;
    case Step::name:
      b.label = t.locContinue();
      b.key = QStringLiteral("welcome-name-continue");
      action = [this] { saveName(); };
      break;
    case Step::code:
      b.label = t.locContinue();
      b.key = QStringLiteral("welcome-code-continue");
      // With seven characters typed, or a code already rejected, the action stays empty and the
      // button has nothing to do.
      if (codeReady()) action = [this] { peekCode(); };
      break;
    case Step::org:
      b.label = t.welcomeCreate();
      b.key = QStringLiteral("welcome-create");
      action = [this] { create(); };
      break;
  }
  // While busy the button shows its progress and gets no action, so a second press cannot start
  // the request twice.
  if (busy_) b.busy = BusyVerb::work;
  else b.onPressed = action;
  main_->setOptions(b);
}

void WelcomeScreen::setError(ShownWords error) {
  error_ = std::move(error);
  refresh();
}

// Asks for confirmation before the create path, because someone with an invite code belongs on the
// other one. The sheet answers true for creating and false for having a code.
QCoro::Task<void> WelcomeScreen::chooseCreate() {
  QPointer<WelcomeScreen> self(this);
  // A coroutine lambda reads its captures from the closure object, so the closure is a named local
  // that lives on in this coroutine's frame until the sheet is answered.
  auto ask = [this]() -> QCoro::Task<std::optional<bool>> {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("create-confirm"));
    auto* header = new GlassSheetHeader({.title = t.createConfirmTitle(), .closeKey = QStringLiteral("create-confirm-close")});
    auto* body = SheetLook::keyedText(t.createConfirmBody(),
                                      [] { return AppType::style(500, 15, AppTheme::colors().muted, 1.4); },
                                      QStringLiteral("create-confirm-body"));
    QPointer<QWidget> guard(sheet);
    auto* code = new GlassSheetButton({.label = t.welcomeInvitedButton(),
                                       .onPressed = [guard] { if (guard) popSheet(guard, QVariant(false)); },
                                       .primary = true,
                                       .glyph = LumoGlyph::keyEntry,
                                       .key = QStringLiteral("create-confirm-code")});
    code->setObjectName(QStringLiteral("create-confirm-code"));
    auto* yes = new GlassSheetButton({.label = t.createConfirmYes(),
                                      .onPressed = [guard] { if (guard) popSheet(guard, QVariant(true)); },
                                      .glyph = LumoGlyph::companyHouse,
                                      .key = QStringLiteral("create-confirm-yes")});
    yes->setObjectName(QStringLiteral("create-confirm-yes"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addSpacing(8);
    column->addWidget(body);
    column->addSpacing(18);
    column->addWidget(code);
    column->addSpacing(10);
    column->addWidget(yes);
    co_return co_await showLiquidGlassSheet<bool>(this, sheet);
  };
  const auto ran = co_await chooser_.run<std::optional<bool>>(ask);
  // A second tap while the sheet is open, or the sheet closed without an answer.
  if (!self || !ran || !*ran) co_return;
  // The answer says whether to create and choose() asks whether to join, hence the negation: true
  // from the sheet gives joining = false.
  choose(!**ran);
}

// Checks the name, stores it, then moves on to the code or organisation step. A name that breaks
// the rule never reaches the server; a failed save keeps the person on this step with the reason
// shown.
QCoro::Task<void> WelcomeScreen::saveName() {
  if (busy_) co_return;
  QPointer<WelcomeScreen> self(this);
  nameError_ = nameRule(name_->text());
  if (nameError_) {
    AppHaptics::failure();
    refresh();
    co_return;
  }
  busy_ = true;
  error_ = {};
  refresh();
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container_.read(authRepositoryProvider);
    co_await repo.saveName(name_->text().trimmed());
  } catch (...) {
    // The failure is kept and dealt with after the try block, so that success and failure both
    // pass the check that the screen still exists and both clear busy_.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before setError() or go(), as both end in refresh(), which would otherwise draw the
  // page as still busy.
  busy_ = false;
  if (failure) {
    AppHaptics::failure();
    setError(authErrorWords(failure, std::nullopt, QStringLiteral("save name")));
    co_return;
  }
  go(joining_ ? Step::code : Step::org);
}

// Ready means exactly eight characters, not already rejected, no join sheet open (peek_ is set
// while one is) and no request running.
bool WelcomeScreen::codeReady() const { return code_->text().size() == 8 && !codeInvalid_ && !peek_ && !busy_; }

void WelcomeScreen::continueWithCode() {
  // Enter in the code field does not pass through the button, so it needs the same test.
  if (codeReady()) peekCode();
}

// Looks the code up without joining. There are three outcomes: an exception shows a refusal or the
// offline message, an empty result marks the code as invalid, and a found invitation opens the
// join sheet.
QCoro::Task<void> WelcomeScreen::peekCode() {
  if (busy_ || code_->text().size() != 8) co_return;
  QPointer<WelcomeScreen> self(this);
  busy_ = true;
  error_ = {};
  refresh();
  std::optional<InvitePeek> peek;
  std::exception_ptr failure;
  try {
    const PeekInvite ask = container_.read(peekInviteProvider);
    peek = co_await ask(code_->text());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  busy_ = false;
  if (failure) {
    AppHaptics::failure();
    if (isRefusal(failure)) {
      // The exception itself is captured, not its text, so the message can be worded again after a
      // change of language.
      setError([failure](const AppLocalizations& t) { return failureReason(t, failure); });
    } else {
      CrashReporting::report(QStringLiteral("peek invite"), failure);
      setError([](const AppLocalizations& t) { return t.loginOffline(); });
    }
    revealCodeError();
    co_return;
  }
  if (!peek) {
    AppHaptics::failure();
    // Set before setError(), whose refresh() passes this flag on to the code field.
    codeInvalid_ = true;
    setError([](const AppLocalizations& t) { return t.inviteCodeInvalid(); });
    revealCodeError();
    co_return;
  }
  // Shows the page as no longer busy before the sheet opens over it.
  refresh();
  co_await openJoinSheet(*peek);
}

QCoro::Task<void> WelcomeScreen::openJoinSheet(InvitePeek peek) {
  QPointer<WelcomeScreen> self(this);
  // Takes the focus out of the code field, so that typing does not go on behind the sheet.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  peek_ = peek;
  // Reset for each sheet, so that a wish to check the code from an earlier one does not carry
  // over.
  checkCodeAgain_ = false;
  refresh();
  auto* sheet = new JoinOrgSheet({.closeOnSuccess = false,
                                  .keyPrefix = QStringLiteral("welcome"),
                                  .peek = peek,
                                  .chips = joiningAsChips(AppLocalizations::of(this), peek),
                                  .onJoin = [self]() -> QCoro::Task<bool> {
                                    // The sheet calls back through the QPointer, so a press after
                                    // the screen has gone reports a failed join and touches
                                    // nothing.
                                    if (!self) co_return false;
                                    co_return co_await self->join();
                                  },
                                  .onCheckCode = [self] {
                                    if (self) self->checkCodeAgain_ = true;
                                  }});
  // Only its own buttons close it, so a join under way is never left half done.
  const SheetOptions fixed{.dismissible = false};
  co_await showLiquidGlassSheetResult(this, sheet, fixed);
  if (!self) co_return;
  // From here codeReady() may be true again, and the refresh gives the main button its action
  // back.
  peek_.reset();
  refresh();
  // The cursor returns to the code when the person asked to check it, and not after other ways of
  // closing.
  if (checkCodeAgain_ && codeField_) codeField_->input()->setFocus(Qt::OtherFocusReason);
}

// Gives true when the invitation was accepted and false in every other case. The reason for a
// failure goes on the code page under the sheet, through setError(), and not into the return
// value.
QCoro::Task<bool> WelcomeScreen::join() {
  QPointer<WelcomeScreen> self(this);
  std::optional<QString> joined;
  std::exception_ptr failure;
  try {
    const AcceptInvite accept = container_.read(acceptInviteProvider);
    joined = co_await accept(code_->text(), name_->text());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (failure) {
    AppHaptics::failure();
    if (isRefusal(failure)) {
      setError([failure](const AppLocalizations& t) { return failureReason(t, failure); });
    } else {
      CrashReporting::report(QStringLiteral("accept invite"), failure);
      setError([](const AppLocalizations& t) { return t.loginOffline(); });
    }
    revealCodeError();
    co_return false;
  }
  // An empty result without an exception means the code was not accepted, so it is marked just as
  // in peekCode().
  if (!joined) {
    AppHaptics::failure();
    codeInvalid_ = true;
    setError([](const AppLocalizations& t) { return t.inviteCodeInvalid(); });
    revealCodeError();
    co_return false;
  }
  // The flag is written before the profile is invalidated, so that whatever reacts to the new
  // profile can already find it.
  mark(false);
  AppHaptics::commit();
  importProviderPhoto(container_);
  container_.invalidate(profileProvider);
  co_return true;
}

// Checks the organisation's name, then sends it with the person's name and the screen's request
// id. On failure the page stays as it was with the reason shown, and pressing again repeats the
// same request id.
QCoro::Task<void> WelcomeScreen::create() {
  if (busy_) co_return;
  QPointer<WelcomeScreen> self(this);
  orgError_ = orgRule(orgName_->text());
  if (orgError_) {
    AppHaptics::failure();
    refresh();
    co_return;
  }
  busy_ = true;
  error_ = {};
  refresh();
  std::exception_ptr failure;
  try {
    const CreateOrganisation make = container_.read(createOrganisationProvider);
    co_await make(orgName_->text(), name_->text(), requestId_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  busy_ = false;
  if (!failure) {
    mark(true);
    AppHaptics::commit();
    importProviderPhoto(container_);
    container_.invalidate(profileProvider);
    refresh();
    co_return;
  }
  AppHaptics::failure();
  if (isRefusal(failure)) {
    // This one hint gets its own message, that creating is for owners; other refusals go through
    // failureReason(). It is worked out here once, and the message function keeps the result.
    const bool owners = hintOf(failure) == QLatin1String("pobi_not_owner");
    setError([failure, owners](const AppLocalizations& t) { return owners ? t.orgCreateOwnersOnly() : failureReason(t, failure); });
  } else {
    CrashReporting::report(QStringLiteral("create organisation"), failure);
    setError([](const AppLocalizations& t) { return t.loginOffline(); });
  }
}

// Notes on this device whether the person created or joined. Neither a missing store nor a failed
// write is passed on, because the join or creation has already succeeded and must not look as if
// it failed.
void WelcomeScreen::mark(bool created) {
  pobi::Prefs* prefs = nullptr;
  try {
    prefs = container_.read(sharedPreferencesProvider);
  } catch (...) {
    return;  // without a store nothing is marked
  }
  if (!prefs) return;
  try {
    OnboardingFlags flags(*prefs);
    if (created) flags.markCreated();
    else flags.markJoined();
  } catch (...) {
    CrashReporting::report(QStringLiteral("onboarding flag"), std::current_exception());
  }
}

// Nothing of the screen is used after the wait, so unlike the other actions this one needs no
// QPointer. A failure is reported but not shown on the page.
QCoro::Task<void> WelcomeScreen::signOut() {
  try {
    const AsyncAction out = container_.read(signOutProvider);
    co_await out();
  } catch (...) {
    CrashReporting::report(QStringLiteral("welcome sign out"), std::current_exception());
  }
}

void WelcomeScreen::codeChanged() {
  const QString text = code_->text();
  // A signal with the same text is ignored, or it would wipe an error that still applies to that
  // text.
  if (text == lastCode_) return;
  lastCode_ = text;
  // Editing the code withdraws the verdict on the old one. An error_ that belongs to another step
  // is left alone, unless the code was marked invalid.
  if (codeInvalid_ || (step_ == Step::code && error_)) {
    codeInvalid_ = false;
    error_ = {};
  }
  // Runs even without an error to clear, because the main button gains its action at the eighth
  // character and loses it again at the seventh.
  refresh();
}

void WelcomeScreen::revealCodeError() {
  // Captured as a QPointer because the page, and the line with it, may be replaced before the
  // microtask runs.
  QPointer<AuthErrorLine> line = errorLine_;
  pobi::microtask(this, [line] {
    if (!line) return;
    auto* area = qobject_cast<QScrollArea*>(line->parentWidget());
    // Climbs to the nearest scroll area around the line; without one there is nothing to scroll.
    for (QWidget* w = line->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget()) return;
    QScrollBar* bar = area->verticalScrollBar();
    const int bottom = line->mapTo(area->widget(), QPoint(0, line->height())).y();
    // Scrolls down just far enough to show the line's lower edge, and never up. With the bottom at
    // 700, a viewport of 500 and the bar at 50 of 300, the target is 200; with the bottom at 520
    // it would be 20, which the clamp raises to 50, so nothing moves.
    const int target = std::clamp(bottom - area->viewport()->height(), bar->value(), bar->maximum());
    const int ms = PobiMotion::of(line).scroll;
    if (target == bar->value()) return;
    if (ms <= 0) {
      bar->setValue(target);
      return;
    }
    // The bar owns the animation, so if the page goes away in the middle of a scroll, the
    // animation goes with it.
    auto* move = new QVariantAnimation(bar);
    move->setStartValue(bar->value());
    move->setEndValue(target);
    move->setDuration(ms);
    move->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(move, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    move->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

}  // namespace app
