/*
 * Builds the sheet around the pay form and carries a save from the press to the close. refresh()
 * alone turns error_, saving_ and saved_ into the error line and the button, so a change to them
 * shows only once it is called. save() validates the form, sends its draft and, with the sheet
 * still open, has the figures read again, shows the saved label and pops the sheet with true. The
 * sheet can be destroyed during either wait in save(), so members are touched after a wait only
 * behind a QPointer check.
 */
#include "app/features/timesheets/ui/rate_settings_sheet.h"

#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/table_writes.h"
#include "app/core/orgs/org_members.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_settings_form.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

RateSettingsSheet::RateSettingsSheet(pobi::ProviderContainer& container, Profile profile, QDate today, QWidget* parent)
    : QWidget(parent), container_(container), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("rate-settings-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* note = new StyledText(t.ratePerFlatNote(), [] { return AppType::style(400, 14, AppTheme::colors().muted); });
  note->setObjectName(QStringLiteral("rate-per-flat-note"));
  // Built from profile_, since the profile argument has already been moved from. The per-flat
  // basis is offered to housekeepers and handymen only.
  form_ = new PaySettingsForm({.profile = profile_,
                               .allowPerFlat = profile_.isHousekeeper() || profile_.isHandyman(),
                               .perFlatSection = note,
                               .today = today});
  followOrgWeekStart(form_, container_);
  auto* foot = new QWidget;
  auto* footColumn = new QVBoxLayout(foot);
  footColumn->setContentsMargins(0, 0, 0, 0);
  footColumn->setSpacing(8);
  errorLine_ = new FieldErrorLine({}, QStringLiteral("rate-error"));
  errorLine_->setObjectName(QStringLiteral("rate-error"));
  footColumn->addWidget(errorLine_);
  // Label and handler come from refresh() at the end, which needs errorLine_ and save_ to exist
  // and does not check them.
  save_ = new GlassSheetButton({});
  save_->setObjectName(QStringLiteral("rate-save"));
  footColumn->addWidget(save_);
  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.rateSheetGlassTitle(),
                                                                    .subtitle = profile_.displayName(t.tsWorkerFallback()),
                                                                    .closeKey = QStringLiteral("rate-close")}),
                                    .children = {form_},
                                    .foot = foot,
                                    .listKey = QStringLiteral("rate-list")});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(sheet);
  refresh();
}

void RateSettingsSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  GlassSheetButton::Options o{.label = t.commonSave(), .primary = true, .key = QStringLiteral("rate-save")};
  QPointer<RateSettingsSheet> self(this);
  // saved_ is tested first because save() leaves saving_ set after a success; the other way round
  // the button would stay busy through the pause. Only the last case sets a handler.
  if (saved_) o.doneLabel = t.busySaved();
  else if (saving_) o.busy = BusyVerb::save;
  else o.onPressed = [self] { if (self) (void)self->save(); };
  save_->setOptions(o);
}

QCoro::Task<void> RateSettingsSheet::save() {
  if (saving_ || saved_) co_return;
  const AppLocalizations& t = uiTexts(this);
  // A refused form returns before saving_ is set, so the button keeps its handler and the next
  // press validates afresh.
  if (const std::optional<QString> problem = form_->validate(t)) {
    error_ = problem;
    refresh();
    co_return;
  }
  saving_ = true;
  error_.reset();
  refresh();
  QPointer<RateSettingsSheet> self(this);
  pobi::ProviderContainer& c = container_;
  const PeopleRepository repo = c.read(peopleRepositoryProvider);
  try {
    auto sending = repo.updatePayTerms(form_->draft(), profile_.id());
    co_await std::move(sending);
  } catch (...) {
    // The failure is felt and reported even when the sheet has gone; only the state below belongs
    // to the sheet. Clearing saving_ lets the worker's terms be sent again.
    const std::exception_ptr failure = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("pay settings save"), failure);
    if (self) {
      self->saving_ = false;
      self->error_ = uiTexts(self).rateSaveFailed();
      self->refresh();
    }
    co_return;
  }
  // Closed while saving: the terms are stored, and nothing here is shown any more.
  if (!self) co_return;
  // Rosters, the pay overview and every figure are read again under the new terms.
  written(QStringLiteral("pay_terms"), c);
  c.invalidate(orgMembersProvider);
  saved_ = true;
  refresh();
  // Keeps the saved label up for 900 ms. The sheet may be closed by hand meanwhile, hence one more
  // check before popping it.
  auto pausing = pobi::Clock::instance().sleep(kSavedPauseMs);
  co_await std::move(pausing);
  if (self) popSheet(self, QVariant(true));
}

QCoro::Task<bool> showRateSettingsSheet(QWidget* context, pobi::ProviderContainer& container, Profile profile) {
  auto* sheet = new RateSettingsSheet(container, std::move(profile), OrgClock::today());
  auto opening = showLiquidGlassSheet<bool>(context, sheet);
  // A sheet closed by other means brings no value, which counts as not saved.
  const std::optional<bool> saved = co_await std::move(opening);
  co_return saved.value_or(false);
}

}  // namespace app
