/*
 * Edits the note of one day: it checks the title, writes or deletes through the scheduling
 * repository, and pops the sheet with true once that succeeds. The fields saving_, titleError_ and
 * saveError_ hold the sheet's state, and refresh() carries them over to the error lines and
 * buttons, so it has to follow a change to them. save() and remove() are coroutines that can
 * outlive the sheet, so after a wait they look at a QPointer before they touch it.
 */
#include "app/features/scheduling/ui/daily_note_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

DailyNoteSheet::DailyNoteSheet(pobi::ProviderContainer& container, QDate day, std::optional<DailyNote> note,
                               QWidget* parent)
    : QWidget(parent), container_(container), day_(day), note_(std::move(note)) {
  setObjectName(QStringLiteral("note-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new GlassSheetHeader(
      {.title = t.dailyNoteHeading(),
       .subtitle = formatWallPattern(WallTime(day_), QStringLiteral("EEEE d MMMM"), t.localeName()),
       .closeKey = QStringLiteral("note-close")}));
  // The callbacks hold a guarded pointer, so one that runs after the sheet is deleted does
  // nothing.
  QPointer<DailyNoteSheet> self(this);
  title_ = new GlassTextBox({.initial = note_ ? note_->title : QString(),
                             .hint = &AppLocalizations::dailyNoteTitleLabel,
                             .autofocus = true,
                             .onSubmitted = [self](const QString&) { if (self) (void)self->save(); },
                             .fieldKey = QStringLiteral("note-title"),
                             .capitalization = Capitalization::sentences});
  // An edit signal can arrive before the error lines exist; clearError then returns early because
  // no error is set yet.
  connect(title_, &GlassEntry::edited, this, &DailyNoteSheet::clearError);
  column->addWidget(title_);
  titleErrorLine_ = new FieldErrorLine({}, QStringLiteral("note-title-error"));
  titleErrorLine_->setObjectName(QStringLiteral("note-title-error"));
  column->addWidget(titleErrorLine_);
  body_ = new GlassPlainField({.hint = &AppLocalizations::schedDailyNoteBody,
                               .fieldKey = QStringLiteral("note-body"),
                               .lines = 3,
                               .maxLines = 12,
                               .keyboard = KeyboardKind::multiline,
                               .capitalization = Capitalization::sentences,
                               .initial = note_ ? note_->body.value_or(QString()) : QString()});
  column->addWidget(body_);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 6, 0, 0);
  buttons->setSpacing(10);
  // Only a stored note can be deleted, so a new one gets no delete button and save takes the whole
  // row. With both, the stretch of 1 to 2 gives save about two thirds.
  if (note_) {
    delete_ = new GlassSheetButton({});
    delete_->setObjectName(QStringLiteral("note-delete"));
    buttons->addWidget(delete_, 1);
  }
  save_ = new GlassSheetButton({});
  save_->setObjectName(QStringLiteral("note-save"));
  buttons->addWidget(save_, 2);
  column->addLayout(buttons);
  saveErrorLine_ = new FieldErrorLine({}, QStringLiteral("note-save-error"));
  saveErrorLine_->setObjectName(QStringLiteral("note-save-error"));
  column->addWidget(saveErrorLine_);
  // The buttons were made with empty options; this gives them their labels and actions, and hides
  // the empty error lines. It has to come after every widget it uses is built.
  refresh();
}

void DailyNoteSheet::setTitle(const QString& title) { title_->setText(title); }
void DailyNoteSheet::setBody(const QString& body) { body_->setText(body); }

// Sets the buttons' options anew each time, so an action left out here is gone from the button
// until a later refresh puts it back. That is how both buttons lose their action while saving_ is
// set.
void DailyNoteSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DailyNoteSheet> self(this);
  titleErrorLine_->setText(titleError_.value_or(QString()));
  titleErrorLine_->setVisible(titleError_.has_value());
  saveErrorLine_->setText(saveError_.value_or(QString()));
  saveErrorLine_->setVisible(saveError_.has_value());
  if (delete_) {
    GlassSheetButton::Options d{.label = t.commonDelete(), .danger = true, .key = QStringLiteral("note-delete")};
    if (!saving_) d.onPressed = [self] { if (self) (void)self->remove(); };
    delete_->setOptions(d);
  }
  GlassSheetButton::Options s{.label = t.commonSave(), .primary = true, .key = QStringLiteral("note-save")};
  if (saving_) s.busy = BusyVerb::save;
  else s.onPressed = [self] { if (self) (void)self->save(); };
  save_->setOptions(s);
}

// Drops the title error as soon as the title has more than spaces; typing only blanks keeps it.
// The save error stays until the next attempt to save.
void DailyNoteSheet::clearError() {
  if (titleError_ && !title_->text().trimmed().isEmpty()) {
    titleError_.reset();
    refresh();
  }
}

// Checks the title first, then waits for the profile, which gives the organisation id, and only
// then marks the sheet as saving and writes.
QCoro::Task<void> DailyNoteSheet::save() {
  // Enter in the title field also calls save(), so taking the action off the button is not enough
  // to stop a second write.
  if (saving_) co_return;
  const QString title = title_->text().trimmed();
  if (title.isEmpty()) {
    titleError_ = uiTexts(this).dailyNoteTitleRequired();
    refresh();
    co_return;
  }
  QPointer<DailyNoteSheet> self(this);
  pobi::ProviderContainer& c = container_;
  std::optional<Profile> me;
  // A profile that fails to load leaves me empty, which ends the save below without a write.
  try {
    const ProfileValue value = co_await c.future(profileProvider);
    if (value) me = *value;
  } catch (...) {
  }
  if (!me || !self) co_return;
  // Set only after the profile is there, so the early return above cannot leave the sheet stuck as
  // busy.
  saving_ = true;
  saveError_.reset();
  refresh();
  // Details of only blanks or line breaks are stored as none, not as an empty text.
  const QString body = body_->text().trimmed();
  // The repository is a local of the coroutine, so it lasts through the write even if the sheet is
  // closed meanwhile.
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  try {
    auto saving = repo.upsertDailyNote(body.isEmpty() ? std::nullopt : std::optional(body), day_, me->orgId(), title);
    co_await std::move(saving);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // Reported even when the sheet is gone; only the message on the sheet needs it to be there.
    CrashReporting::report(QStringLiteral("daily note save"), failure);
    if (self) {
      // Gives the buttons their actions back, and the typed text stays, so the user can try again.
      self->saving_ = false;
      self->saveError_ = couldNotSave(uiTexts(self), failure);
      self->refresh();
    }
    co_return;
  }
  // Saving stays set until the sheet has gone.
  if (self) popSheet(self, QVariant(true));
}

// Does nothing without a stored note, and asks for confirmation before it deletes.
QCoro::Task<void> DailyNoteSheet::remove() {
  if (!note_ || saving_) co_return;
  QPointer<DailyNoteSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.schedDeleteNoteTitle(),
                                        .message = t.schedDeleteNoteBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  const bool sure = co_await std::move(asking);
  // The sheet may have closed while the question was open, and the lines below read its container
  // and note.
  if (!sure || !self) co_return;
  const SchedulingRepository repo = container_.read(schedulingRepositoryProvider);
  try {
    auto deleting = repo.deleteDailyNote(note_->id);
    co_await std::move(deleting);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("daily note delete"), failure);
    if (self) {
      // A failed delete shows in the same line as a failed save, under the buttons.
      self->saveError_ = uiTexts(self).commonCouldNotRemove(failureReason(uiTexts(self), failure));
      self->refresh();
    }
    co_return;
  }
  if (self) popSheet(self, QVariant(true));
}

QCoro::Task<bool> showDailyNoteSheet(QWidget* context, pobi::ProviderContainer& container, QDate day,
                                     std::optional<DailyNote> note) {
  auto opening = showLiquidGlassSheet<bool>(context, new DailyNoteSheet(container, day, std::move(note)));
  const std::optional<bool> changed = co_await std::move(opening);
  // The sheet itself only ever pops true, so false here means it was closed with no answer.
  co_return changed.value_or(false);
}

}  // namespace app
