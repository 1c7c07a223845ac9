/*
 * Builds the sheet that adds, edits or deletes one punch and reports to its caller whether
 * anything was changed. The constructor lays out lasting boxes and two text fields; render() fills
 * the worker row from watched profiles and then hands over to renderState(), which redraws the
 * rest from the members alone. Pickers run as coroutines and feed their result through the
 * setters, which clear the old error and redraw. Saving and deleting raise a busy flag, call the
 * shift repository, and end either in fail(), which reopens the sheet for input, or in refreshed
 * shift lists and a popped sheet.
 */
#include "app/core/widgets/timeclock/manual_punch_sheet.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timeclock/logic/manual_punch.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// An ICU pattern without a year; in English it reads like "Tue 3 Mar, 09:05".
constexpr const char* kMomentPattern = "EEE d MMM, HH:mm";
const QDate kEarliestDay(2020, 1, 1);

// Empties a box but keeps its layout, which must exist. A redraw can start inside a click on a
// widget being removed, as with the disc that clears the clock-out, so widgets are deleted later
// and hidden at once to keep them from showing beside their replacements. Deleting the layout item
// does not delete its widget.
void clearPunchBox(QWidget* box) {
  QLayout* l = box->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
}

QWidget* punchStack(QWidget* w = nullptr) {
  if (!w) w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  return w;
}

}  // namespace

// An empty result stops the removal in confirmDelete(), while a returned text, even a blank one,
// lets it go ahead, since the reason is optional.
QCoro::Task<std::optional<QString>> askRemoveReason(QWidget* context) {
  const AppLocalizations& t = uiTexts(context);
  const SheetPromptAsk ask{.title = t.punchRemoveTitle(),
                           .body = t.punchRemoveBody(),
                           .label = t.punchReasonOptional(),
                           .capitalization = Capitalization::sentences,
                           .fieldKey = QStringLiteral("punch-delete-reason"),
                           .confirmLabel = t.commonRemove()};
  co_return co_await showSheetPrompt(context, ask);
}

// Gives true only when the sheet was popped with true, which happens after a successful save or
// delete; closing it without a result counts as unchanged.
QCoro::Task<bool> showManualPunchSheet(QWidget* context, QDate day, std::optional<Shift> existing) {
  pobi::ProviderContainer& container = ProvidersOf::providers(context);
  auto* sheet = new ManualPunchSheet(container, day, std::move(existing));
  const std::optional<bool> changed = co_await showLiquidGlassSheet<bool>(context, sheet);
  co_return changed.value_or(false);
}

// With an existing shift the fields start from its local times; without one the punch has no
// worker and no clock-out yet. The day is kept in both cases, because it selects which day's shift
// list is refreshed afterwards.
ManualPunchSheet::ManualPunchSheet(pobi::ProviderContainer& container, QDate day, std::optional<Shift> existing,
                                   QWidget* parent)
    : QWidget(parent), container_(container), day_(day), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("manual-punch-sheet"));
  if (existing_) {
    workerId_ = existing_->workerId();
    clockIn_ = existing_->localClockInAt();
    clockOut_ = existing_->localClockOutAt();
    note_ = existing_->note().value_or(QString());
  } else {
    const WallTime now = OrgClock::local(pobi::Instant::now());
    // The given day is joined with the current organisation time cut to the minute: opened at
    // 14:37:52 for 3 May, the clock-in starts at 3 May 14:37:00.
    clockIn_ = WallTime(day, QTime(now.time().hour(), now.time().minute()));
  }
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = existing_ ? t.punchEditPunch() : t.punchAddPunch(),
                                       .glyph = LumoGlyph::clock,
                                       .closeKey = QStringLiteral("punch-close")}));
  workerBox_ = punchStack();
  col->addWidget(workerBox_);
  timesBox_ = punchStack();
  col->addWidget(timesBox_);
  // Both text fields are made once and never rebuilt, so redraws leave the typed text and cursor
  // alone. Each edit is copied into a member, which is what save() reads.
  noteField_ = new GlassPlainField({.hint = &AppLocalizations::punchNoteOptional,
                                    .fieldKey = QStringLiteral("punch-note"),
                                    .lines = 3,
                                    .keyboard = KeyboardKind::multiline,
                                    .onChanged = [this](const QString& s) { note_ = s; },
                                    .initial = note_});
  col->addWidget(noteField_);
  reasonField_ = new GlassPlainField({.hint = &AppLocalizations::punchReasonOptional,
                                      .fieldKey = QStringLiteral("punch-reason"),
                                      .onChanged = [this](const QString& s) { reason_ = s; },
                                      .maxLength = 300});
  col->addWidget(reasonField_);
  auto* help = new StyledText(t.punchReasonHelp(), [] { return AppType::bodySmall(); });
  help->setContentsMargins(4, 0, 4, 0);
  col->addWidget(help);
  errorBox_ = punchStack();
  col->addWidget(errorBox_);
  buttonsBox_ = new QWidget;
  new QHBoxLayout(buttonsBox_);
  buttonsBox_->layout()->setContentsMargins(0, 4, 0, 0);
  buttonsBox_->layout()->setSpacing(10);
  col->addWidget(buttonsBox_);
  // The render callback touches the boxes and fields above and dereferences watch_, so the scope
  // is created last and the first drawing is asked for only after the pointer is assigned.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// An edited shift is labelled with its own zone, a new punch with whatever OrgClock gives when no
// zone is passed.
QString ManualPunchSheet::zoneLabel() const {
  return OrgClock::zoneLabel(existing_ ? existing_->tz() : std::nullopt);
}

// Needed when the profiles or the chosen worker change. Changes to times, errors or busy flags
// call renderState() directly and leave the worker row as it is.
void ManualPunchSheet::render() {
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById members = orgProfilesNow(*watch_);
  // A load error counts only while there are no profiles at all; if some are still at hand, the
  // row keeps working with them.
  const bool membersFailed = members.isEmpty() && watch_->watch(orgProfilesProvider).hasError();
  const bool idle = !busy();

  clearPunchBox(workerBox_);
  // The pointer is null when nobody is chosen or the id is not among the loaded profiles; the
  // second case shows the unknown-worker text.
  const Profile* worker = workerId_ ? members.find(*workerId_) : nullptr;
  QString value = t.punchPickWorker();
  if (membersFailed) value = t.workersLoadFailed();
  else if (workerId_) value = personName(worker, t.punchUnknownWorker());
  std::function<void()> tap;
  // After a failed load a tap retries, even while editing. Otherwise only a new punch opens the
  // picker: an existing shift keeps its worker, so its row has no tap.
  if (idle && membersFailed) tap = [this] { container_.invalidate(orgProfilesProvider); };
  else if (idle && !existing_) tap = [this] { pickWorker(); };
  workerBox_->layout()->addWidget(new GlassDoorRow({.glyph = LumoGlyph::person,
                                                    .title = t.punchWorkerLabel(),
                                                    .line = membersFailed ? std::optional(t.commonRetry()) : std::nullopt,
                                                    .value = value,
                                                    .valueSet = workerId_.has_value(),
                                                    .onTap = tap,
                                                    .tapKey = QStringLiteral("punch-worker")}));
  renderState();
}

// Draws from members without reading providers, so the setters and coroutines can call it after
// each change. They must set the flags and the error first, because an empty callback is what
// makes a row or button inactive.
void ManualPunchSheet::renderState() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const bool idle = !busy();
  const QString pattern = QString::fromLatin1(kMomentPattern);

  clearPunchBox(timesBox_);
  auto* times = new QWidget;
  auto* tv = new QVBoxLayout(times);
  tv->setContentsMargins(0, 0, 0, 0);
  tv->setSpacing(8);
  tv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::calendar,
                                  .title = t.punchColClockIn(),
                                  .value = formatWallPattern(clockIn_, pattern, locale),
                                  .valueSet = true,
                                  .onTap = idle ? std::function<void()>([this] { pickMoment(true); }) : nullptr,
                                  .tapKey = QStringLiteral("punch-clock-in")}));
  QWidget* clearOut = nullptr;
  // The clearing disc exists only when there is a clock-out to remove; clearing it turns the punch
  // back into one that is still running.
  if (clockOut_ && idle) {
    auto* disc = new GlassCloseDisc([this] { setClockOut(std::nullopt); }, QStringLiteral("punch-clock-out-clear"));
    disc->setToolTip(t.punchClearClockOut());
    disc->press()->setAccessibleName(t.punchClearClockOut());
    clearOut = disc;
  }
  tv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::calendar,
                                  .title = t.punchColClockOut(),
                                  .value = clockOut_ ? formatWallPattern(*clockOut_, pattern, locale) : t.punchStillActive(),
                                  .valueSet = clockOut_.has_value(),
                                  .onTap = idle ? std::function<void()>([this] { pickMoment(false); }) : nullptr,
                                  .tapKey = QStringLiteral("punch-clock-out"),
                                  .accessory = clearOut}));
  timesBox_->layout()->addWidget(times);
  noteField_->setEnabled(idle);
  reasonField_->setEnabled(idle);

  clearPunchBox(errorBox_);
  if (error_) errorBox_->layout()->addWidget(new FieldErrorLine(*error_, QStringLiteral("punch-error"), 0));

  clearPunchBox(buttonsBox_);
  // The cast relies on the constructor having given this box a QHBoxLayout.
  auto* row = static_cast<QHBoxLayout*>(buttonsBox_->layout());
  if (existing_) {
    // Stretch 1 against 2 gives delete about a third of the row: with 310 pixels and a gap of 10,
    // roughly 100 and 200. For a new punch, save stands alone and fills the row.
    row->addWidget(new GlassSheetButton({.label = t.commonDelete(),
                                         .onPressed = idle ? std::function<void()>([this] { confirmDelete(); }) : nullptr,
                                         .danger = true,
                                         .busy = deleting_ ? std::optional(BusyVerb::remove) : std::nullopt,
                                         .key = QStringLiteral("punch-delete")}),
                   1);
  }
  row->addWidget(new GlassSheetButton({.label = t.commonSave(),
                                       .onPressed = idle ? std::function<void()>([this] { save(); }) : nullptr,
                                       .primary = true,
                                       .busy = saving_ ? std::optional(BusyVerb::save) : std::nullopt,
                                       .key = QStringLiteral("punch-save")}),
                 2);
}

// An empty id is ignored. The full render() is needed here because renderState() does not redraw
// the worker row.
void ManualPunchSheet::chooseWorker(const QString& id) {
  if (id.isEmpty()) return;
  workerId_ = id;
  error_.reset();
  render();
}

// The old error was judged against the previous time, so it goes away with the change.
void ManualPunchSheet::setClockIn(const WallTime& wall) {
  clockIn_ = wall;
  error_.reset();
  renderState();
}

void ManualPunchSheet::setClockOut(const std::optional<WallTime>& wall) {
  clockOut_ = wall;
  error_.reset();
  renderState();
}

// Stores the text as well as showing it, so the saved value does not depend on the field reporting
// the change back.
void ManualPunchSheet::setNote(const QString& text) {
  note_ = text;
  noteField_->setText(text);
}

void ManualPunchSheet::setReason(const QString& text) {
  reason_ = text;
  reasonField_->setText(text);
}

// The flags must drop before the redraw, which otherwise would draw the buttons as still working.
// A punch that fails the input check in save() does not come through here, so it gives no haptic.
void ManualPunchSheet::fail(const QString& message) {
  saving_ = deleting_ = false;
  error_ = message;
  AppHaptics::failure();
  renderState();
}

QCoro::Task<void> ManualPunchSheet::pickWorker() {
  // The sheet can be destroyed while the picker is open; the guarded pointer then turns null, and
  // no member may be touched after the wait without checking it.
  QPointer<ManualPunchSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  setFocus();
  QList<Profile> members = orgProfilesNow(*watch_).values();
  std::sort(members.begin(), members.end(),
            [](const Profile& a, const Profile& b) { return a.displayName() < b.displayName(); });
  std::vector<GlassPerson> people;
  for (const Profile& m : members)
    people.push_back({.id = m.id(), .name = m.name().value_or(t.punchUnknownWorker()), .profile = m});
  const std::optional<QString> id =
      co_await showGlassPersonPicker(this, t.punchAddPunch(), std::move(people), t.punchPickWorkerTitle(), workerId_);
  if (self && id) self->chooseWorker(*id);
}

QCoro::Task<void> ManualPunchSheet::pickMoment(bool clockIn) {
  QPointer<ManualPunchSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  const QString title = clockIn ? t.punchColClockIn() : t.punchColClockOut();
  // A punch without a clock-out starts the picker from its clock-in.
  const WallTime initial = clockIn ? clockIn_ : clockOut_.value_or(clockIn_);
  const QDate today = OrgClock::today();
  // Moments run up to the start of tomorrow.
  const DayPickerAsk ask{
      .eyebrow = title,
      .first = kEarliestDay,
      .last = today.addDays(1),
      .title = title,
      .today = today,
      .initial = std::clamp(initial.date(), kEarliestDay, today.addDays(1)),
      .subtitleOf = [zone = t.clockAllTimes(zoneLabel())](std::optional<QDate>) { return std::optional(zone); }};
  const std::optional<QDate> day = co_await showGlassDayPicker(this, ask);
  if (!self || !day) co_return;
  // Midnight stands unless the day is today or earlier. If today is 14 May, choosing 15 May skips
  // the time picker and gives 15 May 00:00, the latest moment that can be picked.
  std::optional<QTime> time = QTime(0, 0);
  if (*day <= today) {
    time = co_await showGlassTimePicker(this, title, initial.time(), title, t.clockAllTimes(zoneLabel()));
    if (!self || !time) co_return;
  }
  const WallTime picked(*day, QTime(time->hour(), time->minute()));
  if (clockIn) self->setClockIn(picked);
  else self->setClockOut(picked);
}

QCoro::Task<void> ManualPunchSheet::save() {
  if (busy()) co_return;
  QPointer<ManualPunchSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  // Checked before the busy flag is raised, so wrong input costs no request and leaves the sheet
  // editable. The worker id is dereferenced further down only because this check has passed.
  if (const auto wrong = checkPunchInput(workerId_, clockIn_, clockOut_)) {
    error_ = *wrong == PunchInputError::noWorker ? t.punchChooseWorker() : t.punchOrderInvalid();
    renderState();
    co_return;
  }
  setFocus();
  saving_ = true;
  error_.reset();
  renderState();
  // These locals outlive the sheet: if it is destroyed during a wait, the coroutine can still
  // refresh the lists without touching a member.
  pobi::ProviderContainer& c = container_;
  const QDate day = day_;
  const QString worker = *workerId_;
  const std::shared_ptr<ShiftRepository> repo = c.read(shiftRepositoryProvider);
  std::exception_ptr failure;
  try {
    // A punch without an end would be the worker's running shift, so it is refused if another one
    // is running. Editing shift A while A itself is active passes, because the ids match; finding
    // shift B active fails.
    if (!clockOut_) {
      const std::optional<Shift> active = co_await repo->currentActive(worker);
      if (!self) co_return;
      if (active && (!existing_ || active->id() != existing_->id())) {
        fail(t.punchAlreadyActive());
        co_return;
      }
    }
    // Waits for the profiles instead of using the watched list, which may still be empty, and
    // refuses a worker who is not among them.
    const ProfilesById members = co_await readNow(c, orgProfilesProvider);
    if (!self) co_return;
    if (!members.contains(worker)) {
      fail(t.punchNoOrg());
      co_return;
    }
    // An edited shift keeps the zone it was stored with; a new one takes the worker's. The wall
    // times are turned into instants with this zone.
    const std::optional<QString> zone = existing_ ? existing_->tz() : members.find(worker)->timezone();
    const std::optional<QString> note = trimmedOrNone(note_);
    const std::optional<QString> reason = trimmedOrNone(reason_);
    const PunchInstants at = punchInstantsOf(clockIn_, clockOut_, zone);
    if (existing_) co_await repo->editShift(at.clockIn, at.clockOut, existing_->id(), note, reason, worker);
    else co_await repo->addShift(at.clockIn, at.clockOut, note, reason, zone, worker);
  } catch (...) {
    // The exception is kept and dealt with after the try block, where the sheet's existence is
    // checked before its members are used.
    failure = std::current_exception();
  }
  if (failure) {
    if (!self) co_return;
    const PunchFailureWords words = punchSaveFailureWords(t, failure);
    if (words.report) CrashReporting::report(QStringLiteral("manual punch save"), failure);
    fail(words.text);
    co_return;
  }
  // Runs even when the sheet is gone, because the write has succeeded and other views would
  // otherwise keep the old shifts. The saving flag stays raised until the sheet is popped, so a
  // second tap cannot save again.
  c.invalidate(orgTodayShiftsProvider(day));
  c.invalidate(orgRunningShiftsProvider);
  if (self) popSheet(self, QVariant(true));
}

// Does nothing for a new punch, which has no stored shift to remove.
QCoro::Task<void> ManualPunchSheet::confirmDelete() {
  if (busy() || !existing_) co_return;
  QPointer<ManualPunchSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  setFocus();
  const std::optional<QString> reason = co_await askRemoveReason(this);
  if (!self || !reason) co_return;
  // Raised only after the reason prompt is answered, so backing out leaves the sheet as it was,
  // including any error shown.
  deleting_ = true;
  error_.reset();
  renderState();
  pobi::ProviderContainer& c = container_;
  const QDate day = day_;
  std::exception_ptr failure;
  try {
    co_await c.read(shiftRepositoryProvider)->removeShift(existing_->id(), trimmedOrNone(*reason));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!self) co_return;
    const PunchFailureWords words = punchDeleteFailureWords(t, failure);
    if (words.report) CrashReporting::report(QStringLiteral("manual punch delete"), failure);
    fail(words.text);
    co_return;
  }
  // As after a save, the lists are refreshed first and whether or not the sheet still exists; only
  // the closing depends on it.
  c.invalidate(orgTodayShiftsProvider(day));
  c.invalidate(orgRunningShiftsProvider);
  if (self) popSheet(self, QVariant(true));
}

}  // namespace app
