/*
 * Runs the actions on a member: a new password, active on or off, removal from the organisation,
 * deletion, and the export of the records. An action asks in a sheet where it needs an answer,
 * calls the people repository and shows the outcome on the page. Each wait may outlast that page,
 * so a QPointer taken at the start is tested before the page is used again, and the Profile is
 * passed by value. Deletion can run the export from inside its own sheet, which stays open
 * meanwhile.
 */
#include "app/features/people/ui/person_actions.h"

#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/table_writes.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_glyph_well.h"
#include "app/core/ui/sheets/shrink_scroll.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/copy_sensitive.h"
#include "app/core/util/failure_kinds.h"
#include "app/core/util/failure_reason.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

// Asks for a password, sets it and puts it on the clipboard. The result is false on every path,
// also after success, so a caller cannot tell from it whether the password was set.
QCoro::Task<bool> resetPersonPassword(QWidget* page, pobi::ProviderContainer& container, Profile member) {
  QPointer<QWidget> shown(page);
  const AppLocalizations& t = uiTexts(page);
  auto asking = showSheetPrompt(page, {.title = t.peopleNewPasswordFor(member.displayName(t.peopleThisPerson())),
                                       .body = t.peopleWriteItDown(),
                                       .initial = suggestTempPassword(),
                                       .fieldKey = QStringLiteral("person-password-field")});
  const std::optional<QString> password = co_await std::move(asking);
  // A dismissed prompt and an emptied field both end here, before the repository is touched.
  if (!password || password->isEmpty()) co_return false;
  PeopleRepository repo = container.read(peopleRepositoryProvider);
  try {
    co_await repo.setPassword(*password, member.id());
    if (!shown) co_return false;
    // Copied only after the repository has accepted the password, and before the message that says
    // it was copied.
    copySensitive(*password);
    AppFeedback::success(shown, uiTexts(shown).peoplePasswordCopied());
  } catch (const PeopleException& e) {
    // A PeopleException is shown with its reason but not reported; the general handler below
    // reports other errors unless they look like a lost connection.
    if (shown) AppFeedback::error(shown, failureReason(uiTexts(shown), e));
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!looksOffline(error)) CrashReporting::report(QStringLiteral("set password"), error);
    AppHaptics::failure();
    if (shown) AppFeedback::error(shown, failureReason(uiTexts(shown), error));
  }
  co_return false;
}

// Turns an active member off after a confirm, or an inactive one on without asking. True means the
// repository took the change, even if the page closed meanwhile.
QCoro::Task<bool> togglePersonActive(QWidget* page, pobi::ProviderContainer& container, Profile member) {
  QPointer<QWidget> shown(page);
  const AppLocalizations& t = uiTexts(page);
  if (member.active()) {
    const SheetConfirmAsk ask{.title = t.peopleDeactivateTitle(),
                              .message = t.peopleDeactivateBody(member.displayName(t.peopleTheyFallback())),
                              .confirmLabel = t.commonDeactivate()};
    const bool yes = co_await showSheetConfirm(page, ask);
    if (!yes || !shown) co_return false;
  }
  PeopleRepository repo = container.read(peopleRepositoryProvider);
  try {
    // The new state comes from the profile passed in, not from a fresh read. If somebody else has
    // already deactivated a member shown as active, this sends false again and does not switch
    // them back on.
    co_await repo.setActive(member.id(), !member.active());
    co_return true;
  } catch (...) {
    if (shown) AppFeedback::error(shown, failureReason(uiTexts(shown), std::current_exception()));
  }
  co_return false;
}

// Returns true once the member is out, whether or not the page is still there to show the message;
// a cancelled confirm, a closed page or a failure gives false.
QCoro::Task<bool> removePersonFromOrg(QWidget* page, pobi::ProviderContainer& container, Profile member,
                                      QString orgName) {
  QPointer<QWidget> shown(page);
  const AppLocalizations& t = uiTexts(page);
  const SheetConfirmAsk confirm{.title = t.peopleRemoveFromOrgTitle(orgName),
                                .message = t.peopleRemoveFromOrgBody(member.displayName(t.peopleThisPerson()), orgName),
                                .confirmLabel = t.commonRemove(),
                                .danger = true,
                                .glyph = LumoGlyph::logout};
  const bool yes = co_await showSheetConfirm(page, confirm);
  if (!yes || !shown) co_return false;
  PeopleRepository repo = container.read(peopleRepositoryProvider);
  try {
    co_await repo.removeFromOrg(member.id());
    AppHaptics::commit();
    if (shown) AppFeedback::success(shown, uiTexts(shown).peopleRemovedFromOrg());
    co_return true;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    CrashReporting::report(QStringLiteral("remove from org"), error);
    AppHaptics::failure();
    if (shown) AppFeedback::error(shown, failureReason(uiTexts(shown), error));
  }
  co_return false;
}

// Deletes the member or only deactivates them, as chosen in the sheet, and returns which of the
// two happened. A dismissed sheet, a closed page and a failure all give `none`.
QCoro::Task<PersonChange> deletePerson(QWidget* page, pobi::ProviderContainer& container, Profile member) {
  QPointer<QWidget> shown(page);
  const AppLocalizations& t = uiTexts(page);
  // Stays false if the check below throws, so a missing export does not stop the deletion.
  bool exportOffered = false;
  try {
    exportOffered = co_await container.future(payroll_share::payrollPdfAvailableProvider);
  } catch (...) {
    // Without the PDF's fonts the sheet offers no export.
  }
  if (!shown) co_return PersonChange::none;
  pobi::ProviderContainer* scope = &container;
  // Runs while the sheet is open, perhaps several times. It carries its own copy of the member, a
  // weak pointer to the page and the container's address, so the container must outlive the sheet.
  auto exportAction = [shown, scope, member]() { return exportPersonRecords(shown, *scope, member); };
  QCoro::Task<std::optional<DeletePersonChoice>> asking = showDeletePersonSheet(
      page, member.active(), member.displayName(t.peopleThisPerson()), exportOffered, exportAction);
  const std::optional<DeletePersonChoice> choice = co_await std::move(asking);
  if (!choice || !shown) co_return PersonChange::none;
  PeopleRepository repo = container.read(peopleRepositoryProvider);
  try {
    if (*choice == DeletePersonChoice::remove) {
      // The tables are marked only after this returns; a deletion that throws marks none of them.
      co_await repo.deletePerson(member.id());
      // Her membership and profile closed, her work here gone with its history and her pay, and her
      // requests still waiting with it.
      for (const char* table : {"org_memberships", "profiles", "shifts", "work_pauses", "shift_edit_requests",
                                "shift_audit", "planned_shifts", "pay_terms", "pay_periods", "pay_deductions",
                                "pay_settlements", "worker_unavailability", "shift_swap_requests"})
        written(QString::fromLatin1(table), container);
      co_return PersonChange::deleted;
    }
    // Reached for the other choice, deactivate, which keeps the member's records.
    co_await repo.setActive(member.id(), false);
    co_return PersonChange::deactivated;
  } catch (const PeopleException& e) {
    if (shown) AppFeedback::error(shown, failureReason(uiTexts(shown), e));
    co_return PersonChange::none;
  } catch (...) {
    CrashReporting::report(QStringLiteral("deactivate instead"), std::current_exception());
    AppHaptics::failure();
  }
  // Only errors other than PeopleException get this far. They show the general message for a
  // failed save, after being reported above.
  if (shown) AppFeedback::error(shown, uiTexts(shown).peopleSaveFailed());
  co_return PersonChange::none;
}

namespace {

// One export at a time; the button says it is working, and a failure leaves the sheet open.
QCoro::Task<void> runSheetExport(QPointer<GlassSheetButton> button, GlassSheetButton::Options idle,
                                 std::function<QCoro::Task<void>()> action, std::shared_ptr<bool> exporting) {
  // The flag is shared by the presses of one button. A QCoro task starts running as soon as it is
  // called, so the flag is already set when a second press arrives. The button may be gone too,
  // and then there is nothing to start.
  if (*exporting || !button) co_return;
  *exporting = true;
  // A copy of the idle options with only the busy state changed, so that the label, glyph and
  // handler can be put back as they were.
  GlassSheetButton::Options working = idle;
  working.busy = BusyVerb::work;
  button->setOptions(working);
  try {
    // `action` is a parameter held in this coroutine's frame, so what it captured stays alive
    // until the export ends.
    QCoro::Task<void> making = action();
    co_await std::move(making);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("person records pdf"), failure);
    AppHaptics::failure();
    // The sheet may have been closed during the export; the failure is still reported, but there
    // is no button left to show it on.
    if (button) AppFeedback::failure(button, failure, uiTexts(button).payrollFailed());
  }
  *exporting = false;
  // Runs after success and failure alike. These options include the press handler, so the export
  // can be tried again.
  if (button) button->setOptions(idle);
}

}  // namespace

// Gives the days the export covers, both ends set. A known start of membership is turned into a
// UTC date: 00:30 on 1 July at UTC+1 begins the range on 30 June.
PersonRecordsRange personRecordsRange(const Profile& member, const QDate& today) {
  if (member.memberSince()) return {member.memberSince()->toDateTime().toUTC().date(), today};
  // Five years back on the same day; 29 February falls on 1 March.
  QDate start(today.year() - 5, today.month(), today.day());
  // For a today of 29 February 2028 the line above asks for 29 February 2023, which does not exist
  // and makes an invalid QDate, so the range starts on 1 March 2023.
  if (!start.isValid()) start = QDate(today.year() - 5, 3, 1);
  return {start, today};
}

// Loads the member's timesheet for the whole range and passes it to the payroll sharing as a
// single row. Errors are not caught here; from the deletion sheet they reach runSheetExport(),
// which reports and shows them.
QCoro::Task<void> exportPersonRecords(QWidget* page, pobi::ProviderContainer& container, Profile member) {
  QPointer<QWidget> shown(page);
  const PersonRecordsRange range = personRecordsRange(member, OrgClock::today());
  const TimesheetQuery query{member.id(), range.start, range.end};
  // The timesheet stays loaded for the length of the export; the subscription ends with it.
  const pobi::Subscription keep = container.listen(timesheetProvider(query), [] {});
  const Timesheet sheet = co_await container.future(timesheetProvider(query));
  // The load can take longer than the page lives, and sharing needs a page to start from.
  if (!shown) co_return;
  // Unknown pay is passed as empty, not as the amount in grossPence, so that it can be told apart
  // from a pay of zero.
  const WorkerPeriodTotal row{member,
                              sheet.totalMinutes,
                              sheet.daysWorked,
                              sheet.finishedFlats,
                              std::nullopt,
                              sheet.payUnknown() ? std::nullopt : std::optional<qint64>(sheet.grossPence)};
  QCoro::Task<void> sharing =
      payroll_share::sharePayrollPdf(shown, container, {row}, range.start, range.end, member.id());
  co_await std::move(sharing);
}

// Shows the sheet and returns the choice, or nothing when it was cancelled or dismissed. The
// export button does not close it, so a choice can still follow an export.
QCoro::Task<std::optional<DeletePersonChoice>> showDeletePersonSheet(QWidget* context, bool active, QString name,
                                                                     bool exportOffered,
                                                                     std::function<QCoro::Task<void>()> exportAction) {
  const AppLocalizations& t = uiTexts(context);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("delete-person-sheet"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 8, 0, 0);
  col->setSpacing(12);
  col->addWidget(new SheetGlyphWell(LumoGlyph::trashBin, true, QStringLiteral("delete-person-well")), 0,
                 Qt::AlignHCenter);
  auto* title = new StyledText(t.peopleRemovePermTitle(), [] { return AppType::titleLarge(); });
  title->setObjectName(QStringLiteral("delete-person-title"));
  title->setAlignment(Qt::AlignHCenter);
  col->addWidget(title);
  // On a short window the body scrolls and the buttons below it stay in view.
  auto* body = new QWidget;
  auto* lines = new QVBoxLayout(body);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(12);
  for (const QString& line : {t.peopleDeleteWhatGoes(name), t.peopleDeleteRecordsLine()})
    lines->addWidget(new StyledText(line, [] { return AppType::style(400, 14, AppTheme::colors().softInk, 1.4); }));
  auto* scroll = new ShrinkScroll(body);
  scroll->setObjectName(QStringLiteral("delete-person-body"));
  col->addWidget(scroll, 1);
  // The choice travels through the sheet as an int, because the result is awaited as an int below
  // and cast back to the enum.
  auto pop = [content](DeletePersonChoice c) { popSheet(content, QVariant(int(c))); };
  if (exportOffered && exportAction) {
    // Lives outside the button's options, which are replaced while an export runs, so the presses
    // before and after see the same flag.
    auto exporting = std::make_shared<bool>(false);
    auto idle = std::make_shared<GlassSheetButton::Options>(
        GlassSheetButton::Options{.label = t.peopleDeleteExportFirst(),
                                  .glyph = LumoGlyph::downloadTray,
                                  .key = QStringLiteral("delete-person-export")});
    // The button has to exist before its handler can hold a pointer to it, so the options are set
    // a second time once onPressed is filled in.
    auto* exportButton = new GlassSheetButton(*idle);
    QPointer<GlassSheetButton> button(exportButton);
    // The handler is stored inside these options. A shared pointer to them there would form a
    // cycle, and they would never be freed.
    std::weak_ptr<GlassSheetButton::Options> idleRef = idle;
    idle->onPressed = [button, idleRef, exportAction, exporting] {
      // The options are passed as a copy with the handler already in them, which is what brings a
      // working button back after the export.
      if (const auto options = idleRef.lock()) (void)runSheetExport(button, *options, exportAction, exporting);
    };
    exportButton->setOptions(*idle);
    // The options live as long as the button.
    QObject::connect(exportButton, &QObject::destroyed, [idle] {});
    exportButton->setObjectName(QStringLiteral("delete-person-export"));
    col->addWidget(exportButton);
  }
  // For a member who is already inactive this would change nothing, so the choice is left out.
  if (active) {
    auto* instead = new GlassSheetButton({.label = t.peopleDeleteDeactivateInstead(),
                                          .onPressed = [pop] { pop(DeletePersonChoice::deactivate); },
                                          .glyph = LumoGlyph::pauseCircle,
                                          .key = QStringLiteral("delete-person-deactivate")});
    instead->setObjectName(QStringLiteral("delete-person-deactivate"));
    col->addWidget(instead);
  }
  auto* last = new QHBoxLayout;
  last->setSpacing(8);
  // Cancel is a text button: the dangerous one takes the rest of the row, its label at full size.
  auto* cancel = sheetTextButton(t.commonCancel(), [content] { popSheet(content); }, QStringLiteral("delete-person-cancel"));
  auto* remove = new GlassSheetButton({.label = t.peopleRemovePermanently(),
                                       .onPressed = [pop] { pop(DeletePersonChoice::remove); },
                                       .danger = true,
                                       .glyph = LumoGlyph::trashBin,
                                       .key = QStringLiteral("delete-person-delete")});
  remove->setObjectName(QStringLiteral("delete-person-delete"));
  last->addWidget(cancel);
  last->addWidget(remove, 1);
  col->addLayout(last);
  const std::optional<int> picked = co_await showLiquidGlassSheet<int>(context, content);
  // Kept apart from the cast, since an empty result has no int to turn into a choice.
  if (!picked) co_return std::nullopt;
  co_return DeletePersonChoice(*picked);
}

}  // namespace app
