/*
 * Asks for a name, creates an organisation and then moves the member into it. The sheet checks the
 * name itself, runs the create action from a provider, and either closes and hands the new id to
 * its callback or stays open with the reason for the failure. The callback set by
 * showCreateOrgSheet starts the switch as a separate task, so that task must not depend on the
 * sheet. Work that outlives a suspension holds the container weakly and widgets through QPointer,
 * and checks them again before use. What the sheet shows follows from busy_, fieldError_ and
 * failure_, which refresh() copies into the widgets.
 */
#include "app/core/widgets/orgs/create_org_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/net/offline.h"
#include "app/core/orgs/create_org.h"
#include "app/core/orgs/org_owners.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/chars_left.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

// Rethrowing is the way to reach the typed exception behind the pointer, so the error must not be
// null. A backend error with another hint, or an exception of another type, gives false.
bool isNotOwnerRefusal(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.hint.toString() == QLatin1String("pobi_not_owner");
  } catch (...) {
  }
  return false;
}

// Counts after trimming, so " A " has length 1 and fails while "AB" passes. The upper limit is not
// checked here; the field gets it as maxLength.
bool orgNameAcceptable(const QString& name) { return name.trimmed().size() >= 2; }

namespace {

// The arguments are taken by value because the coroutine goes on using them after it suspends,
// when the caller's copies may be gone.
QCoro::Task<QString> createFromApp(std::weak_ptr<pobi::ContainerCore> core, QString name, QString requestId) {
  pobi::ProviderContainer& c = liveContainer(core);
  std::optional<QString> fullName;
  const auto loaded = c.read(profileProvider);
  // The full name is optional: with no loaded profile it stays empty and the creation goes ahead
  // without it.
  if (const ProfileValue* p = loaded.valueOrNull(); p && *p) fullName = (*p)->fullName();
  CreateOrganisation create = c.read(createOrganisationProvider);
  try {
    co_return co_await create(name, fullName, requestId);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // An owners-only refusal means the cached permission is out of date, so it is dropped to be
    // asked for again. The container may have gone during the await, hence the check before it is
    // touched.
    if (isNotOwnerRefusal(error) && !core.expired()) liveContainer(core).invalidate(canCreateOrgProvider);
    // The same error goes on to the sheet, which picks its wording by type and hint.
    std::rethrow_exception(error);
  }
}

}  // namespace

CreateOrgFromApp makeCreateOrgFromApp(pobi::Ref& ref) {
  // The returned function can be kept longer than the ref, so it captures the weak core and not
  // the ref itself.
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core](QString name, QString requestId) { return createFromApp(core, name, requestId); };
}

// The request id is made once per sheet, so a second try after a failure sends the same id as the
// first.
CreateOrgSheet::CreateOrgSheet(pobi::ProviderContainer& container, std::function<void(QString)> opened, QWidget* parent)
    : QWidget(parent), core_(container.core()), opened_(std::move(opened)), requestId_(newUuid()) {
  setObjectName(QStringLiteral("create-org-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  counted_ = new TextController(this);
  field_ = new GlassPlainField({.hint = &AppLocalizations::welcomeOrgName,
                                .fieldKey = QStringLiteral("org-create-name"),
                                .autofocus = true,
                                .onSubmitted = [this](const QString&) { save(); },
                                .onChanged =
                                    [this](const QString& text) {
                                      counted_->setText(text);
                                      // With no message showing there is nothing to clear, so
                                      // ordinary typing skips the refresh.
                                      if (!fieldError_ && !failure_) return;
                                      fieldError_.reset();
                                      failure_.reset();
                                      refresh();
                                    },
                                .maxLength = kOrgNameMax,
                                .capitalization = Capitalization::words});
  failureLine_ = new FieldErrorLine({}, QStringLiteral("org-create-failure"));
  failureLine_->setObjectName(QStringLiteral("org-create-failure"));
  button_ = new GlassSheetButton({});
  button_->setObjectName(QStringLiteral("org-create-save"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new GlassSheetHeader({.title = t.welcomeCreateTitle(),
                                          .subtitle = t.welcomeOrgSub(),
                                          .glyph = LumoGlyph::orgBuilding,
                                          .closeKey = QStringLiteral("org-create-close")}));
  column->addWidget(field_);
  column->addWidget(new CharsLeft(counted_, kOrgNameMax), 0, Qt::AlignTrailing);
  column->addWidget(failureLine_);
  column->addWidget(button_);
  // The failure line and the button were built empty; this first call fills them, so it has to
  // come after the widgets exist.
  refresh();
}

// Call it after changing busy_, fieldError_ or failure_; the widgets do not follow those members
// by themselves.
void CreateOrgSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  field_->setError(fieldError_);
  field_->setEnabled(!busy_);
  failureLine_->setText(failure_.value_or(QString()));
  failureLine_->setVisible(failure_.has_value());
  GlassSheetButton::Options b{.label = t.welcomeCreate(), .primary = true, .key = QStringLiteral("org-create-save")};
  // While busy the button gets no press handler at all, only the busy wording.
  if (busy_) b.busy = BusyVerb::save;
  else b.onPressed = [this] { save(); };
  button_->setOptions(b);
}

// Reached from both the button and the field's submit key, so the busy check here is what stops a
// second request from the keyboard.
void CreateOrgSheet::save() {
  if (busy_) return;
  if (!orgNameAcceptable(field_->text())) {
    AppHaptics::failure();
    fieldError_ = AppLocalizations::of(this).welcomeOrgNameError();
    refresh();
    return;
  }
  (void)run();
}

// Everything needed after the await is copied into locals first, because the sheet can be
// destroyed while the request runs.
QCoro::Task<void> CreateOrgSheet::run() {
  if (core_.expired()) co_return;
  CreateOrgFromApp create = liveContainer(core_).read(createOrgFromAppProvider);
  std::function<void(QString)> opened = opened_;
  const QString name = field_->text();
  const QString requestId = requestId_;
  QPointer<CreateOrgSheet> self(this);
  busy_ = true;
  failure_.reset();
  refresh();
  try {
    const QString made = co_await create(name, requestId);
    AppHaptics::commit();
    // The sheet closes before the callback runs, and the callback is the local copy, so it still
    // gets the id when the sheet has already gone. busy_ is left set on this path, which keeps
    // save() shut while the sheet closes.
    if (self) popSheet(self);
    if (opened) opened(made);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    AppHaptics::failure();
    if (!self) co_return;
    const AppLocalizations& t = AppLocalizations::of(self);
    // The owners-only refusal is an expected answer: it has its own sentence and is not reported.
    if (isNotOwnerRefusal(error)) {
      self->failure_ = t.orgCreateOwnersOnly();
    } else {
      bool timedOut = false;
      try {
        std::rethrow_exception(error);
      } catch (const pobi::TimeoutException&) {
        timedOut = true;
      } catch (...) {
      }
      // Lost connections and timeouts are left out of the crash reports, but the member still
      // reads a reason for them.
      if (!looksOffline(error) && !timedOut) CrashReporting::report(QStringLiteral("create_org_sheet"), error);
      self->failure_ = failureReason(t, error);
    }
    self->busy_ = false;
    self->refresh();
  }
}

namespace {

// Both actions are read before the first await, while the container is known to exist.
QCoro::Task<void> openCreated(QPointer<QWidget> shown, std::weak_ptr<pobi::ContainerCore> core, QString orgId) {
  if (core.expired()) co_return;
  SwitchOrg switchOrg = liveContainer(core).read(switchOrgProvider);
  AsyncAction refresh = liveContainer(core).read(refreshProfileIfChangedProvider);
  // The error is kept and handled below because co_await is not allowed inside a catch block.
  std::exception_ptr error;
  try {
    co_await switchOrg(orgId);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  if (!looksOffline(error)) CrashReporting::report(QStringLiteral("create_org_switch"), error);
  // The server may have moved the member already; the refresh then adopts it.
  try {
    co_await refresh();
  } catch (...) {
  }
  // Shown whether or not the refresh worked: the organisation exists, but the switch into it
  // failed.
  if (shown) {
    AppHaptics::failure();
    AppFeedback::error(shown, AppLocalizations::of(shown).orgCreatedNotOpened());
  }
}

}  // namespace

// Finishes when the sheet closes and does not wait for the switch, which runs on as its own task.
QCoro::Task<void> showCreateOrgSheet(QWidget* context, pobi::ProviderContainer& container) {
  QPointer<QWidget> shown = context;
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  auto* sheet = new CreateOrgSheet(container, [shown, core](QString orgId) { (void)openCreated(shown, core, orgId); });
  (void)co_await showLiquidGlassSheetResult(context, sheet);
}

}  // namespace app
