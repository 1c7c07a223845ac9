/*
 * Collects an optional colleague and an optional note and writes them as a swap request for one
 * shift. The fields hold the state and refresh() carries it to the widgets, so a change of
 * colleague, busy state or error ends there. send() locks the sheet during the write; success pops
 * it with true, while a failure leaves it open with the error and the same request id for another
 * try. showSwapRequestSheet() reduces the outcome to a bool.
 */
#include "app/features/scheduling/ui/swap_request_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

SwapRequestSheet::SwapRequestSheet(pobi::ProviderContainer& container, PlannedShift shift, QWidget* parent)
    : QWidget(parent), container_(container), shift_(std::move(shift)), requestId_(newUuid()) {
  setObjectName(QStringLiteral("swap-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new GlassSheetHeader({.title = t.swapAsk(), .subtitle = t.swapSub()}));
  // A fixed place for the colleague row. refresh() makes a new row each time, and adding it to
  // this slot keeps it above the note instead of at the end of the column.
  whoSlot_ = new QWidget;
  auto* slot = new QVBoxLayout(whoSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  column->addWidget(whoSlot_);
  column->addWidget(new GlassSectionLabel(t.swapNote()));
  reason_ = new GlassPlainField({.fieldKey = QStringLiteral("swap-note"), .capitalization = Capitalization::sentences});
  column->addWidget(reason_);
  errorLine_ = new FieldErrorLine({}, QStringLiteral("swap-error"));
  column->addWidget(errorLine_);
  // Gets its label and action from refresh() at the end of the constructor.
  button_ = new GlassSheetButton({});
  button_->setObjectName(QStringLiteral("swap-send"));
  column->addWidget(button_);
  refresh();
}

// No colleague means the request goes to anyone.
void SwapRequestSheet::setColleague(std::optional<Profile> colleague) {
  colleague_ = std::move(colleague);
  refresh();
}

// The field itself holds the note and send() reads it there, so no refresh is needed.
void SwapRequestSheet::setReason(const QString& reason) { reason_->setText(reason); }

void SwapRequestSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  // The row is replaced, not updated. Hiding the old one keeps two rows from showing until the
  // event loop deletes it.
  if (who_) {
    who_->hide();
    who_->deleteLater();
  }
  QPointer<SwapRequestSheet> self(this);
  // busy_ is checked at the tap, so the row cannot open the picker while a request is being
  // written.
  who_ = new GlassDoorRow({.glyph = LumoGlyph::person,
                           .title = t.swapWho(),
                           // Under the title, not beside it: the question keeps its whole width in every language.
                           .line = colleague_ ? colleague_->displayName() : t.swapAnyone(),
                           .onTap = [self] { if (self && !self->busy_) (void)self->pickColleague(); },
                           .tapKey = QStringLiteral("swap-who")});
  whoSlot_->layout()->addWidget(who_);
  reason_->setEnabled(!busy_);
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  // While busy the button gets no action at all, so it cannot start a second send; send() checks
  // busy_ as well.
  GlassSheetButton::Options b{.label = t.swapSend(), .primary = true, .key = QStringLiteral("swap-send")};
  if (busy_) b.busy = BusyVerb::send;
  else b.onPressed = [self] { if (self) (void)self->send(); };
  button_->setOptions(b);
}

// Suspends twice, for the members and for the picker, and checks after each that the sheet still
// exists. Closing the picker keeps the present choice.
QCoro::Task<void> SwapRequestSheet::pickColleague() {
  QPointer<SwapRequestSheet> self(this);
  pobi::ProviderContainer& c = container_;
  const auto me = c.read(profileProvider);
  // Empty when the profile has not loaded or there is none. The filter below then leaves nobody
  // out, since no member id equals an empty optional.
  const std::optional<QString> myId = me.valueOrNull() && *me.valueOrNull() ? std::optional((*me.valueOrNull())->id())
                                                                             : std::nullopt;
  // A failed load leaves the choice as it was.
  QList<Profile> members;
  try {
    members = co_await c.future(orgMembersProvider);
  } catch (...) {
    co_return;
  }
  if (!self) co_return;
  std::vector<GlassPerson> people;
  for (const Profile& p : members)
    if (p.id() != myId) people.push_back({.id = p.id(), .name = p.displayName(), .profile = p});
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> picked =
      co_await showGlassPersonPicker(this, t.swapWho(), std::move(people), t.swapWho(),
                                     colleague_ ? std::optional(colleague_->id()) : std::nullopt);
  if (!picked || !self) co_return;
  // The picker answers with an id, so the profile is looked up in the same list it was offered
  // from. An id not found there changes nothing.
  for (const Profile& p : members)
    if (p.id() == *picked) self->setColleague(p);
}

// Needs a loaded profile and no send under way; otherwise it returns with nothing changed.
QCoro::Task<void> SwapRequestSheet::send() {
  QPointer<SwapRequestSheet> self(this);
  pobi::ProviderContainer& c = container_;
  const auto me = c.read(profileProvider);
  if (!me.valueOrNull() || !*me.valueOrNull() || busy_) co_return;
  // A copy, so the ids used for the write do not depend on the provider's value staying in place.
  const Profile viewer = **me.valueOrNull();
  // The lock is set and shown before the first suspension, and an error from an earlier try
  // disappears as the new one starts.
  busy_ = true;
  error_.reset();
  refresh();
  // A note of spaces trims to nothing and is sent as no note, not as an empty text.
  const QString reason = reason_->text().trimmed();
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  try {
    co_await repo.requestSwap(viewer.id(), requestId_, reason.isEmpty() ? std::nullopt : std::optional(reason),
                              viewer.orgId(), shift_.id,
                              colleague_ ? std::optional(colleague_->id()) : std::nullopt);
  } catch (...) {
    // The failure is reported even if the sheet has gone; unlocking it and showing the error need
    // the sheet. The colleague and note are kept for the next try.
    const std::exception_ptr failure = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("swap request"), failure);
    if (self) {
      self->busy_ = false;
      self->error_ = couldNotSave(uiTexts(self), failure);
      self->refresh();
    }
    co_return;
  }
  // Busy until the sheet has gone.
  if (self) popSheet(self, QVariant(true));
}

// Closing the sheet without sending gives no value, which becomes false. A failed send does not
// end the wait, because the sheet stays open.
QCoro::Task<bool> showSwapRequestSheet(QWidget* context, pobi::ProviderContainer& container, PlannedShift shift) {
  const std::optional<bool> sent =
      co_await showLiquidGlassSheet<bool>(context, new SwapRequestSheet(container, std::move(shift)));
  co_return sent.value_or(false);
}

}  // namespace app
