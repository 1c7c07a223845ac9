/*
 * Takes an invite code, shows what it offers, and joins and opens the organisation once the member
 * confirms. JoinWithCodeSheet only looks the code up and closes with the code and the offer;
 * accepting happens later, from the confirmation sheet. showJoinOrgSheet drives both sheets in a
 * loop, so the member can go back from the confirmation and correct the code. The steps share one
 * JoinFlow, through which the accept step and the sheet's callbacks report back to the loop. After
 * a suspension the sheet or the opening widget may be gone, so they are checked again before use.
 */
#include "app/core/widgets/orgs/join_org_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/net/offline.h"
#include "app/core/widgets/orgs/join_sheet.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/invite_code_field.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/microtask.h"
#include "platform/backend/errors.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The server's own refusal reads as its sentence; anything else (no network) as offline, reported.
QString joinFailureText(const AppLocalizations& t, std::exception_ptr error, const QString& label) {
  // The rethrow serves only to learn the type, and both handlers keep the error inside, so callers
  // always get a text back. The error must not be null.
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException&) {
    return failureReason(t, error);
  } catch (...) {
  }
  CrashReporting::report(label, error);
  return t.loginOffline();
}

}  // namespace

JoinWithCodeSheet::JoinWithCodeSheet(QString initialCode, PeekInvite peek, QWidget* parent)
    : QWidget(parent), peek_(std::move(peek)) {
  setObjectName(QStringLiteral("org-join-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  code_ = new TextController(initialCode, this);
  // Typing and pasting both arrive here. A changed code has not been checked yet, so the verdict
  // on the former one is dropped.
  connect(code_, &TextController::changed, this, [this] {
    invalid_ = false;
    failure_.reset();
    refresh();
  });
  field_ = new InviteCodeField({.controller = code_, .onChanged = {}, .onSubmitted = [this] { submit(); }});
  field_->setObjectName(QStringLiteral("org-join-code"));
  failureLine_ = new FieldErrorLine({}, QStringLiteral("org-join-failure"));
  failureLine_->setObjectName(QStringLiteral("org-join-failure"));
  // A fixed place in the column for the paste button, which refresh() replaces with a new one.
  pasteSlot_ = new QWidget;
  (new QVBoxLayout(pasteSlot_))->setContentsMargins(0, 0, 0, 0);
  privacy_ = new QWidget;
  auto* privacyRow = new QHBoxLayout(privacy_);
  privacyRow->setContentsMargins(0, 0, 0, 0);
  privacyRow->setSpacing(8);
  privacyRow->addWidget(new LumoIcon(LumoGlyph::shieldCheck, 16, AppTheme::colors().muted), 0, Qt::AlignTop);
  privacyRow->addWidget(SheetLook::keyedText(t.inviteCodePrivacy(),
                                             [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.35); }),
                        1);
  button_ = new GlassSheetButton({});
  button_->setObjectName(QStringLiteral("org-join-continue"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new GlassSheetHeader({.title = t.orgJoinTitle(),
                                          .subtitle = t.inviteCodeSub(),
                                          .glyph = LumoGlyph::keyEntry,
                                          .closeKey = QStringLiteral("org-join-close")}));
  column->addWidget(field_);
  column->addWidget(failureLine_);
  column->addWidget(pasteSlot_);
  column->addWidget(privacy_);
  column->addWidget(button_);
  QPointer<InviteCodeField> field = field_;
  // Focus is set in a microtask, after the constructor has returned; the guarded pointer covers a
  // field destroyed before then.
  pobi::microtask(this, [field] {
    if (field) field->input()->setFocus(Qt::OtherFocusReason);
  });
  refresh();
}

// A full code is 8 characters, so 7 is not ready, and neither is a full code the server has just
// refused until it is edited.
bool JoinWithCodeSheet::ready() const { return code_->text().size() == 8 && !invalid_; }

// Copies busy_, invalid_, failure_ and the code length into the widgets; call it after changing
// one of them.
void JoinWithCodeSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  field_->setHasError(invalid_);
  field_->setFieldEnabled(!busy_);
  failureLine_->setText(failure_.value_or(QString()));
  failureLine_->setVisible(failure_.has_value());
  // The privacy note and the failure line take turns, so one of the two is visible at a time.
  privacy_->setVisible(!failure_);
  // Pasting changes the code, which leads back here while the old button's callback is still
  // running. Deleting that button at once would destroy the object making the call, so deletion
  // waits for the event loop.
  for (QWidget* old : pasteSlot_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  auto* paste = new InvitePasteButton(
      t.invitePaste(), [this](const QString& code) { code_->setText(code); }, !busy_, [] { AppHaptics::failure(); });
  paste->setObjectName(QStringLiteral("org-join-paste"));
  pasteSlot_->layout()->addWidget(paste);
  GlassSheetButton::Options b{.label = t.commonContinue(),
                              .primary = true,
                              .glyph = LumoGlyph::arrowGo,
                              .glyphAfter = true,
                              .key = QStringLiteral("org-join-continue")};
  // Three states: busy without a handler, ready with one, and otherwise neither, which leaves the
  // button with nothing to do.
  if (busy_) b.busy = BusyVerb::work;
  else if (ready()) b.onPressed = [this] { submit(); };
  button_->setOptions(b);
}

// The submit key of the field comes here without passing the button, so the busy and length checks
// are repeated.
void JoinWithCodeSheet::submit() {
  if (busy_ || code_->text().size() != 8) return;
  (void)run();
}

QCoro::Task<void> JoinWithCodeSheet::run() {
  QPointer<JoinWithCodeSheet> self(this);
  // The lookup function and the code are copied because the sheet may be destroyed during the
  // await.
  PeekInvite peek = peek_;
  const QString code = code_->text();
  busy_ = true;
  failure_.reset();
  refresh();
  std::optional<InvitePeek> found;
  std::exception_ptr error;
  try {
    found = co_await peek(code);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  const AppLocalizations& t = AppLocalizations::of(self);
  if (error) {
    AppHaptics::failure();
    // A failed lookup says nothing about the code, so invalid_ is not set here and the same code
    // can be sent again.
    self->failure_ = joinFailureText(t, error, QStringLiteral("join_org_peek"));
  } else if (!found) {
    AppHaptics::failure();
    // Here the server answered and does not know the code, so the field is marked and the button
    // loses its handler until the text changes.
    self->invalid_ = true;
    self->failure_ = t.inviteCodeInvalid();
  } else {
    // busy_ stays set on this path, so nothing can be submitted again while the sheet closes.
    popSheet(self, QVariant::fromValue(CheckedCode{code, *found}));
    co_return;
  }
  self->busy_ = false;
  self->refresh();
}

namespace {

// Held by shared_ptr because the loop, the confirmation sheet's callbacks and the running accept
// step use it at once, and none of them can count on outliving the others.
struct JoinFlow {
  QPointer<QWidget> shown;
  std::weak_ptr<pobi::ContainerCore> core;
  AcceptInvite accept;
  SwitchOrg switchOrg;
  AsyncAction refreshProfile;
  // Fills the code sheet again when the member goes back, and is the code that gets accepted.
  QString lastCode;
  // Written by the accept step and read by the loop after the confirmation sheet has closed.
  std::optional<QString> error;
  bool checkAgain = false;
};

// False means that flow->error holds the text to show; true means the member has joined, whatever
// became of the switch afterwards.
QCoro::Task<bool> joinWithCode(std::shared_ptr<JoinFlow> flow) {
  std::optional<QString> joined;
  try {
    joined = co_await flow->accept(flow->lastCode, std::nullopt);
  } catch (...) {
    flow->error = joinFailureText(uiTexts(flow->shown), std::current_exception(), QStringLiteral("join_org_accept"));
    co_return false;
  }
  // The code passed the lookup but was not accepted, so the member reads the same sentence as for
  // an unknown code.
  if (!joined) {
    flow->error = uiTexts(flow->shown).inviteCodeInvalid();
    co_return false;
  }
  AppHaptics::commit();
  // From here the joining is done and cannot be reported as a failure. With the opening widget
  // gone, the switch is skipped.
  if (!flow->shown) co_return true;
  std::exception_ptr error;
  try {
    co_await flow->switchOrg(*joined);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return true;
  if (!looksOffline(error)) CrashReporting::report(QStringLiteral("join_org_switch"), error);
  // The server may have moved the member already; the refresh then adopts it.
  try {
    co_await flow->refreshProfile();
  } catch (...) {
  }
  co_return true;
}

}  // namespace

QCoro::Task<void> showJoinOrgSheet(QWidget* context, pobi::ProviderContainer& container) {
  auto flow = std::make_shared<JoinFlow>();
  flow->shown = context;
  flow->core = container.core();
  PeekInvite peek = container.read(peekInviteProvider);
  flow->accept = container.read(acceptInviteProvider);
  flow->switchOrg = container.read(switchOrgProvider);
  flow->refreshProfile = container.read(refreshProfileIfChangedProvider);
  // One round is the code sheet followed by the confirmation. Only the check-code link leads to
  // another round; dismissing, joining and failing all end the loop.
  for (;;) {
    if (!flow->shown) co_return;
    const std::optional<CheckedCode> checked =
        co_await showLiquidGlassSheet<CheckedCode>(flow->shown, new JoinWithCodeSheet(flow->lastCode, peek));
    if (!checked || !flow->shown) co_return;
    flow->lastCode = checked->first;
    // The flow is shared between rounds, so the results of the last one are cleared before the
    // next confirmation can write to them.
    flow->error.reset();
    flow->checkAgain = false;
    const AppLocalizations& t = AppLocalizations::of(flow->shown);
    auto* confirm = new JoinOrgSheet({.closeOnSuccess = true,
                                      .keyPrefix = QStringLiteral("org"),
                                      .peek = checked->second,
                                      .chips = joiningAsChips(t, checked->second),
                                      .onJoin = [flow] { return joinWithCode(flow); },
                                      .onCheckCode = [flow] { flow->checkAgain = true; }});
    // The confirmation can't be dismissed from outside; it closes through its own controls, which
    // refuse while a join is running.
    const SheetOptions fixed{.dismissible = false};
    (void)co_await showLiquidGlassSheetResult(flow->shown, confirm, fixed);
    if (!flow->shown) co_return;
    // The confirmation closes after a failed join too, so the error is shown on the widget that
    // opened the flow.
    if (flow->error) {
      AppHaptics::failure();
      AppFeedback::error(flow->shown, *flow->error);
      co_return;
    }
    if (!flow->checkAgain) co_return;
  }
}

}  // namespace app
