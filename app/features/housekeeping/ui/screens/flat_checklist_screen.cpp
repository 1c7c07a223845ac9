/*
 * Shows one flat's checklist and carries the changes made on it: ticks, issues, notes, photos,
 * start and finish, and the check afterwards. The constructor makes the page's frame once; render
 * then fills, shows and hides its parts from the watched providers and the page's own state. A
 * line's look has three layers: the row as read, the write waiting in the outbox over it, and the
 * tap in local_ on top. The actions are coroutines that show a change, write it and then confirm
 * or undo it, and they hold a QPointer because the page can close while they wait. Start and
 * finish go through applyProgress, which lets one change through at a time.
 */
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"

#include "app/core/domain/housekeeping/logic/attention_task.h"
#include "app/core/live/table_writes.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/widgets/maintenance/widgets/new_job_flow.h"
#include "app/core/widgets/ratings/rate_line.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/time/work_clock.h"
#include "app/features/housekeeping/logic/check_remarks.h"
#include "app/features/housekeeping/ui/housekeeping_links.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"
#include "app/core/widgets/housekeeping/widgets/flat_proofs.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/net/error_text.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/failure_reason.h"
#include "app/features/housekeeping/data/hk_writes.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace L = FlatWorkLook;

namespace {

Progress progressWire(const QString& wire) { return progressFromString(wire); }

// Empties a layout together with the layouts nested in it. takeAt only hands the item over, so the
// widget and the item must each be freed; an inner layout is emptied first because deleting its
// item deletes that layout too. Widgets are hidden at once, as deleteLater leaves them alive until
// the event loop runs.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

// A holder that keeps its place in the column while fillSlot exchanges its child.
QWidget* slot() {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  return w;
}

// The slot takes ownership of the child; null empties it. An empty slot is hidden because a
// visible one would still cost the column its 10 pixels of spacing.
void fillSlot(QWidget* holder, QWidget* child) {
  clearLayout(holder->layout());
  if (child) holder->layout()->addWidget(child);
  holder->setVisible(child != nullptr);
}

// The app bar's round history button.
QWidget* flatRecordsButton(const QString& tooltip, std::function<void()> onTap) {
  auto* icon = new LumoIcon(LumoGlyph::historyClock, 22, AppTheme::colors().inkText);
  icon->setFixedSize(40, 40);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(QStringLiteral("flat-history"));
  // The button has no text of its own, so the tooltip doubles as the name a screen reader speaks.
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

// Lays unconfirmed changes over the lines as read, keeping their number and order. A local tap
// beats a waiting write, and a waiting write beats the read status. For a line read as pending
// with "done" waiting in the outbox, a local tap back to pending gives pending.
QList<AssignmentChecklistItem> overlayLines(const QList<AssignmentChecklistItem>& read,
                                            const QHash<QString, ChecklistStatus>& local, const HkOutboxState& outbox,
                                            const QString& flatId) {
  const QHash<QString, HkWaiting> waiting = outbox.itemsOf(flatId);
  if (local.isEmpty() && waiting.isEmpty()) return read;
  QList<AssignmentChecklistItem> out;
  out.reserve(read.size());
  for (const AssignmentChecklistItem& line : read) {
    if (auto it = local.constFind(line.id); it != local.constEnd()) {
      out.append(line.copyWith(*it, *it == ChecklistStatus::done));
      continue;
    }
    if (auto it = waiting.constFind(line.id); it != waiting.constEnd()) {
      ChecklistStatus status = line.status;
      // The outbox holds the status by name, so it is matched against the names of the three
      // statuses. A name that fits none of them leaves the read status in place, while the waiting
      // note is still passed on.
      for (ChecklistStatus s : {ChecklistStatus::pending, ChecklistStatus::done, ChecklistStatus::issue})
        if (it->status == checklistStatusName(s)) status = s;
      out.append(line.copyWith(status, status == ChecklistStatus::done, it->note));
      continue;
    }
    out.append(line);
  }
  return out;
}

// Joins the confirmed progress with the one waiting in the outbox. A waiting finish wins over
// everything; a waiting start counts only over a flat not yet started, so confirmed finished with
// "in_progress" waiting stays finished. Without a waiting word the confirmed progress stands.
Progress shownProgressOf(Progress confirmed, const std::optional<QString>& waiting) {
  if (waiting && *waiting == QLatin1String("finished")) return Progress::finished;
  if (waiting && *waiting == QLatin1String("in_progress") && confirmed == Progress::notStarted) return Progress::inProgress;
  return confirmed;
}

// The order of the addWidget calls is the order on the page. flat is copied into flat_ before it
// is moved into af_: af_ is replaced when a newer row is read, while flat_ stays as opened and
// serves for its id. progress_ is kept apart from af_.progress so that a change that was sent can
// show before the row is read again. It is initialised from af_, so af_ has to be declared before
// it.
FlatChecklistScreen::FlatChecklistScreen(pobi::ProviderContainer& providers, AssignmentFlat flat,
                                         std::optional<QDate> day, QWidget* parent)
    : QWidget(parent), providers_(providers), flat_(flat), af_(std::move(flat)), day_(day), progress_(af_.progress) {
  setObjectName(QStringLiteral("flat-checklist-screen"));
  const AppLocalizations& t = uiTexts(this);
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  bar_ = new PobiGlassAppBar({.title = [this](const AppLocalizations& texts) { return af_.placeName(texts); }});
  page_->addWidget(bar_);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("checklist-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(16, 8, 16, 16);
  col->setSpacing(10);
  body_ = content_;

  col->addWidget(new NotSavedCard(providers_));
  col->addWidget(new WaitingNotice(providers_, af_.id));
  heading_ = new StyledText(af_.placeName(t), [] { return AppType::headline(); });
  heading_->setObjectName(QStringLiteral("checklist-heading"));
  col->addWidget(heading_);
  // Starts without facts or names; the first render, at the end of this constructor, supplies
  // both.
  lead_ = new ChecklistLeadCard({}, nullptr, QString());
  col->addWidget(lead_);
  adminNote_ = new StyledText(QString(), [] { return AppType::style(400, 14, AppTheme::colors().softInk); });
  adminNote_->setObjectName(QStringLiteral("checklist-admin-note"));
  col->addWidget(adminNote_);
  checkSlot_ = slot();
  col->addWidget(checkSlot_);
  checklistLabel_ = new ChecklistSectionLabel(t.jobChecklistTitle());
  col->addWidget(checklistLabel_);
  offlineLine_ = new StyledText(t.hkOfflineCopy(), [] { return AppType::style(400, 13, AppTheme::colors().danger); });
  offlineLine_->setObjectName(QStringLiteral("checklist-offline-copy"));
  col->addWidget(offlineLine_);
  stateSlot_ = slot();
  col->addWidget(stateSlot_);
  linesCard_ = new ChecklistCard;
  linesCard_->setObjectName(QStringLiteral("checklist-lines"));
  col->addWidget(linesCard_);
  wrongLabel_ = new ChecklistSectionLabel(t.checklistSomethingWrong());
  col->addWidget(wrongLabel_);
  workerNoteSlot_ = slot();
  col->addWidget(workerNoteSlot_);
  attentionRow_ = makeAttentionRow();
  col->addWidget(attentionRow_);
  composer_ = makeComposer(af_.workerNote.value_or(QString()));
  col->addWidget(composer_);
  proofLabel_ = new ChecklistSectionLabel(t.hkProofTitle(), t.checklistOptional());
  col->addWidget(proofLabel_);
  proofSlot_ = slot();
  col->addWidget(proofSlot_);
  lockedFoot_ = new ChecklistLockedFoot;
  col->addWidget(lockedFoot_);
  checkButton_ = makeCheckButton();
  col->addWidget(checkButton_);
  bottomPad_ = new QWidget;
  col->addWidget(bottomPad_);
  col->addStretch(1);
  scroll_->setWidget(new PageWidth(content_, std::nullopt, true));
  page_->addWidget(scroll_, 1);

  // The tray is a child of the page but not part of its layout, so nothing places it by itself.
  // trayStack_ does that when placeTray is called, at the end of render and on a resize.
  tray_ = new ChecklistFinishTray(QStringLiteral("checklist-finish"), [this] { finish(); }, this);
  trayStack_ = new ChecklistTrayStack(this, tray_, content_, bottomPad_);

  // Only a page opened for a certain day can follow that day's round. Without a day, a removed
  // flat is noticed when a write finds no row.
  if (day_) {
    roundSub_ = providers_.listen(myDayProvider(*day_), [this] { followRound(); });
  }
  // followOutbox works on the difference between two states, so the last one seen is kept here. It
  // is first filled right after the subscription, which gives the first change something to be
  // compared with.
  outboxSub_ = providers_.listen(hkOutboxProvider, [this] {
    const HkOutboxState now = providers_.read(hkOutboxProvider);
    if (lastOutbox_) followOutbox(*lastOutbox_, now);
    lastOutbox_ = now;
  });
  lastOutbox_ = providers_.read(hkOutboxProvider);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // This runs render inside the constructor, so the widgets it touches, the tray and trayStack_
  // included, must exist by now.
  watch_->rebuildNow();
}

// Made hidden, since only render knows whether there is anything to raise. The labels are fixed
// when the buttons are made, which is why a language change calls this again.
QWidget* FlatChecklistScreen::makeAttentionRow() {
  const AppLocalizations& t = uiTexts(this);
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* task = new InkPillButton({.glyph = LumoGlyph::tasks,
                                  .label = t.attentionMakeTask(),
                                  .onTap = [this] { [[maybe_unused]] auto run = makeTask(false); }});
  task->setObjectName(QStringLiteral("make-task-from-flat"));
  auto* job = new InkPillButton({.glyph = LumoGlyph::maintenance,
                                 .label = t.attentionCreateJob(),
                                 .onTap = [this] { [[maybe_unused]] auto run = createJob(false); },
                                 .light = true});
  job->setObjectName(QStringLiteral("create-job-from-flat"));
  row->addWidget(task, 1);
  row->addWidget(job, 1);
  box->hide();
  return box;
}

// The text is a parameter so that a language change can carry a half-written note over into the
// new composer. The hint speaks of a building only when the assignment has a building and no flat;
// with both ids set, the flat's words are used.
ChecklistComposer* FlatChecklistScreen::makeComposer(const QString& text) {
  const AppLocalizations& t = uiTexts(this);
  return new ChecklistComposer({.fieldKey = QStringLiteral("flat-note"),
                                .sendKey = QStringLiteral("flat-note-send"),
                                .initial = text,
                                .hint = af_.buildingOptionId && !af_.flatId
                                            ? UiWords(&AppLocalizations::checklistNoteBuildingLabel)
                                            : UiWords(&AppLocalizations::flatNoteLabel),
                                .caption = t.flatNoteHint(),
                                .onSend = [this] { [[maybe_unused]] auto run = sendNote(); }});
}

QWidget* FlatChecklistScreen::makeCheckButton() {
  auto* check = new InkPillButton({.glyph = LumoGlyph::clipboardCheck,
                                   .label = uiTexts(this).flatCheckSheetTitle(),
                                   .onTap = [this] { [[maybe_unused]] auto run = openCheck(); },
                                   .light = true});
  check->setObjectName(QStringLiteral("checklist-check"));
  check->hide();
  return check;
}

void FlatChecklistScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange || gone_) return;
  // What was made once in the words of its time is made again; what the build keys by its data is
  // asked for again; the watch then builds the page in the new words.
  const AppLocalizations& t = uiTexts(this);
  heading_->setText(af_.placeName(t));
  offlineLine_->setText(t.hkOfflineCopy());
  QLayout* col = content_->layout();
  const auto swap = [col](QWidget*& kept, QWidget* next) {
    // isVisibleTo asks whether the widget would show if its parent did, so the answer is right
    // even while the whole page is hidden.
    next->setVisible(kept->isVisibleTo(kept->parentWidget()));
    // replaceWidget gives back the old layout item, which then belongs to the caller. The old
    // widget isn't freed by it and needs its own hide and deleteLater.
    delete col->replaceWidget(kept, next);
    kept->hide();
    kept->deleteLater();
    kept = next;
  };
  swap(attentionRow_, makeAttentionRow());
  // swap takes a reference to a QWidget pointer, which composer_ can't bind to because of its
  // type, so a plain pointer stands in and composer_ is set afterwards. The text is read before
  // the swap, or an unsent note would be lost.
  QWidget* composer = composer_;
  ChecklistComposer* next = makeComposer(composer_->text());
  swap(composer, next);
  composer_ = next;
  swap(checkButton_, makeCheckButton());
  // render never builds a key that is just a line break, so its next run finds all three changed
  // and makes those parts again. An empty string wouldn't do, because it is the real key of a part
  // with nothing to show.
  checkKey_ = stateKind_ = workerNoteKey_ = QStringLiteral("\n");
  proofBuilt_ = false;
  watch_->rebuildNow();
}

FlatChecklistScreen::~FlatChecklistScreen() {
  *alive_ = false;
  // Both subscriptions call back into this object, so they are closed before its members are
  // destroyed.
  roundSub_.close();
  outboxSub_.close();
}

// None stands both for a profile that has no value yet and for a value that is itself empty; the
// callers treat the two alike.
std::optional<Profile> FlatChecklistScreen::me() const {
  // A copy: the read value is a temporary, so a pointer into it would dangle.
  const auto profile = providers_.read(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  return value ? *value : std::nullopt;
}

// While the mode isn't known, manual start is assumed, so startedFirst asks before the first tick
// instead of letting it through.
StartMode FlatChecklistScreen::startMode() const {
  const auto mode = providers_.read(startModeProvider);
  return mode.valueOrNull() ? *mode.valueOrNull() : StartMode::manualStart;
}

// Decides two things at once: whether writes may wait in the outbox, and whether the clock and
// start questions apply. It is true for a worker, for other roles on their own work and while no
// profile is known. It is false for a manager on someone else's flat.
bool FlatChecklistScreen::keepsWrites() const {
  const std::optional<Profile> profile = me();
  if (!profile) return true;
  if (profile->role() == AppRole::worker) return true;
  return isOwnWork(&*profile, af_.housekeeperId.value_or(QString()), af_.orgId);
}

// Reads the outbox at the moment of the call, so a flow coming back from a wait sees what was
// queued meanwhile.
Progress FlatChecklistScreen::shownProgress() const {
  return shownProgressOf(progress_, providers_.read(hkOutboxProvider).progressOf(flat_.id));
}

// Takes the flat's newer row from the day's round, or marks the page gone when the round no longer
// holds it. A round that is loading, has failed or is seen by a member of another organisation
// proves nothing about this flat, so those cases leave before its absence can count.
void FlatChecklistScreen::followRound() {
  if (gone_ || !day_) return;
  const auto round = providers_.read(myDayProvider(*day_));
  if (round.isLoading() || round.hasError() || !round.hasValue()) return;
  const std::optional<Profile> profile = me();
  if (profile && profile->orgId() != af_.orgId) return;
  const std::optional<DailyAssignment>& day = round.value();
  const AssignmentFlat* found = nullptr;
  if (day)
    for (const AssignmentFlat& f : day->flats)
      if (f.id == af_.id) found = &f;
  // A day without any assignment ends here as well, since nothing was found in it.
  if (!found) return markGone();
  // While a change is being written the round may still carry the old progress, which would undo
  // what the page shows. A row with the same progress is not taken over.
  if (!applying_ && found->progress != progress_) {
    af_ = *found;
    progress_ = found->progress;
    watch_->scheduleRebuild();
  }
}

// Moves progress_ on when a waiting change leaves the outbox; otherwise the page would fall back
// to the old progress until the row is read again. An entry that was there before, is gone now and
// isn't among the refused ones is taken as sent.
void FlatChecklistScreen::followOutbox(const HkOutboxState& before, const HkOutboxState& now) {
  if (now.progressOf(flat_.id)) return;
  std::optional<HkWaiting> last;
  // The loop keeps the last match: with a start and then a finish in the list, the finish is what
  // counts.
  for (const HkWaiting& e : before.waiting)
    if (e.kind == HkKind::progress && e.flat == flat_.id) last = e;
  if (!last) return;
  for (const HkNotSaved& refused : now.notSaved)
    if (refused.id == last->id) return;
  if (!last->progress) return;
  const Progress sent = progressWire(*last->progress);
  // Progress only moves forward here, so a start that gets through late changes nothing on a flat
  // already finished. The comparison relies on Progress listing its values in working order.
  if (sent != Progress::notStarted && int(sent) > int(progress_)) {
    progress_ = sent;
    watch_->scheduleRebuild();
  }
}

// Nothing sets gone_ back, and render, followRound and changeEvent stop at it, so the empty state
// stays up. The flag is set first because the invalidation below can lead back into followRound,
// which would otherwise come here again. Unconfirmed ticks are dropped, as their lines no longer
// count.
void FlatChecklistScreen::markGone() {
  if (gone_) return;
  gone_ = true;
  local_.clear();
  AppHaptics::failure();
  invalidateHousekeepingOn(providers_);
  renderGone();
}

void FlatChecklistScreen::renderGone() {
  const AppLocalizations& t = uiTexts(this);
  // Passing desktopBar_ unchanged keeps the bar's form and only takes the history button away.
  placeBar(false, desktopBar_);
  tray_->hide();
  scroll_->hide();
  auto* empty = new AppEmptyState(t.flatGoneTitle(), t.flatGoneBody(), LumoGlyph::houseOutline);
  empty->setObjectName(QStringLiteral("flat-gone"));
  page_->addWidget(empty, 1);
}

// The bar is made again only when its history button comes or goes, the window changes form or the
// language changes: a hidden action would still keep the title off the end edge. A desktop titles
// it "Flat" and the place's name heads the page instead.
void FlatChecklistScreen::placeBar(bool records, bool desktop) {
  const AppLocalizations& t = uiTexts(this);
  if (records == recordsShown_ && desktop == desktopBar_ && t.localeName() == barLanguage_) return;
  recordsShown_ = records;
  desktopBar_ = desktop;
  barLanguage_ = t.localeName();
  std::vector<QWidget*> actions;
  if (records) {
    actions.push_back(flatRecordsButton(t.placeRecordsTitle(), [this] { openRecords(); }));
  }
  auto* next = new PobiGlassAppBar(
      {.title = [this, desktop](const AppLocalizations& texts) { return desktop ? texts.flatPaneTitle() : af_.placeName(texts); },
       .actions = actions});
  // Replacing keeps the bar at the top of the page; adding the new one would put it last.
  delete page_->replaceWidget(bar_, next);
  bar_->hide();
  bar_->deleteLater();
  bar_ = next;
}

// The opener is a hook that can be unset, and then a press does nothing. A flat id goes before the
// building's, the same order as in the composer's hint.
void FlatChecklistScreen::openRecords() {
  if (!placeHistoryOpener()) return;
  if (af_.flatId) {
    [[maybe_unused]] auto run = placeHistoryOpener()(this, providers_, af_.flatId, std::nullopt);
  } else if (af_.buildingOptionId) {
    [[maybe_unused]] auto run = placeHistoryOpener()(this, providers_, std::nullopt, af_.buildingOptionId);
  }
}

// Settles the lines first, from the read or cached rows, the outbox and local_, and then fills the
// page's parts from the top down. Parts that are costly to make or hold input are remade only when
// a key built from their data changes. What is read through w.watch brings render back when it
// changes.
void FlatChecklistScreen::render() {
  if (gone_) return;
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto profileValue = w.watch(profileProvider);
  // Points into profileValue, which lives until render returns, so callbacks made here must not
  // capture it.
  const Profile* profile =
      profileValue.valueOrNull() && profileValue.valueOrNull()->has_value() ? &**profileValue.valueOrNull() : nullptr;
  const HkOutboxState outbox = w.watch(hkOutboxProvider);
  (void)w.watch(startModeProvider);
  const ProfilesById names = orgProfilesNow(w);
  const auto live = w.watch(checklistProvider(af_.id));
  const std::optional<RowCache> cache = w.watch(rowCacheProvider);

  // Without a profile, manager is false and mayWork true: the page opens in its worker form until
  // the profile arrives.
  const bool manager = profile && profile->role() != AppRole::worker;
  const bool ownWork = profile && isOwnWork(profile, af_.housekeeperId.value_or(QString()), af_.orgId);
  const bool mayWork = !manager || ownWork;
  const Progress shown = shownProgressOf(progress_, outbox.progressOf(flat_.id));
  const bool finished = shown == Progress::finished;
  const bool desktop = pobi::Desktop::of(this);

  // The value in use: live, else the device copy while loading or offline.
  const QList<AssignmentChecklistItem>* read = live.valueOrNull();
  std::optional<QList<AssignmentChecklistItem>> copy;
  offlineCopy_ = false;
  std::exception_ptr failure;
  if (!read) {
    // The device copy stands in while the live read is loading or when the network is the trouble.
    // Another error, such as a refusal by the server, is shown even if a copy exists. read points
    // into copy, so copy has to live outside this block.
    const bool offline = live.hasError() && isNetworkTrouble(live.error());
    if (!live.hasError() || offline) copy = cachedChecklist(cache ? &*cache : nullptr, af_.id, af_.orgId);
    if (copy) {
      read = &*copy;
      // A copy shown during an ordinary first load isn't announced as offline; only one shown
      // after an error is.
      offlineCopy_ = live.hasError();
    } else if (live.hasError()) {
      failure = live.error();
    }
  }
  if (read) {
    // A local tap has done its work once the read line has the same status. Until then it stays,
    // so an older read can't flip a fresh tick back: done over a line read as pending is kept,
    // done over one read as done is erased. erase gives the next iterator, so the loop has no step
    // of its own.
    for (auto it = local_.begin(); it != local_.end();) {
      bool confirmed = false;
      for (const AssignmentChecklistItem& line : *read)
        if (line.id == it.key() && line.status == *it) confirmed = true;
      it = confirmed ? local_.erase(it) : std::next(it);
    }
    lines_ = overlayLines(*read, local_, outbox, flat_.id);
  } else {
    lines_.clear();
  }
  int answered = 0, issues = 0;
  for (const AssignmentChecklistItem& line : lines_) {
    answered += line.isAnswered();
    issues += line.isIssue();
  }
  const QString note = noteCleared_ ? QString() : af_.workerNote.value_or(QString()).trimmed();
  // The flat's note counts as one more thing wrong: two raised lines and a note give 3.
  const int wrongCount = issues + (note.isEmpty() ? 0 : 1);

  placeBar(manager && (af_.flatId || af_.buildingOptionId), desktop);
  bar_->setVisible(true);
  heading_->setVisible(desktop);
  // Lead card.
  LeadFacts facts = LeadFacts::flat(af_, t);
  // Replaces what the row says with the progress that includes waiting writes. A pause counts only
  // while the flat is in progress, so a pausedAt left on a finished flat has no effect.
  facts.progress = shown;
  facts.paused = shown == Progress::inProgress && af_.pausedAt.has_value();
  facts.address = af_.flat && af_.flat->hasAddress() ? af_.flat->address() : std::nullopt;
  facts.answered = answered;
  facts.issues = issues;
  facts.total = int(lines_.size());
  if (shown == Progress::finished) {
    // The card calls ratingRow later, so the lambda copies the spec and label and holds the
    // container by pointer instead of referring to locals of this render.
    pobi::ProviderContainer* c = &providers_;
    const RateLine::Spec spec{.orgId = af_.orgId,
                              .title = af_.placeName(t),
                              .workDate = af_.finishedAt,
                              .target = {.assignmentFlatId = af_.id},
                              .key = QStringLiteral("rate-flat-") + af_.id};
    const QString label = t.checklistRateClean();
    facts.ratingRow = [c, spec, label] { return ratingRow(*c, label, spec); };
  }
  // The usual time is that of the option matching the flat's type. While the types are loading, or
  // if the type isn't in the list, the value from LeadFacts::flat stays.
  if (af_.flat && af_.flat->typeOptionId()) {
    const auto types = w.watch(flatOptionsProvider(FlatOptionKind::type));
    if (types.valueOrNull())
      for (const auto& o : *types.valueOrNull())
        if (o.id == *af_.flat->typeOptionId()) facts.usualMinutes = o.maxMinutes;
  }
  const auto pauses = w.watch(workPausesProvider(PausedWork{af_.id, PauseTarget::flat}));
  if (pauses.valueOrNull()) facts.pauses = *pauses.valueOrNull();
  // Cards and lines are given a pointer to namesCopy_ and keep it between renders, so the member
  // is refilled in place. A local map would leave them pointing at freed memory.
  namesCopy_.clear();
  for (const Profile& p : names.values()) namesCopy_.insert(p.id(), p);
  lead_->setNames(&namesCopy_, viewerZoneOf(profile));
  lead_->setFacts(facts);
  adminNote_->setText(af_.adminNote.value_or(QString()));
  adminNote_->setVisible(af_.adminNote && !af_.adminNote->trimmed().isEmpty());

  // The check card, rebuilt only when the check changes.
  const QString checkKey = af_.check ? QStringLiteral("%1|%2|%3|%4")
                                           .arg(int(af_.check->verdict))
                                           .arg(af_.check->note.value_or(QString()))
                                           .arg(af_.check->checkedAt.epochMicros())
                                           .arg(af_.check->fixedAt ? af_.check->fixedAt->epochMicros() : 0)
                                     : QString();
  // The key joins verdict, note, check time and fixed time, with 0 for a check not yet fixed.
  // Marking it fixed changes the last part and so brings a new card, while other renders leave the
  // card standing. Without a check the key is empty and the slot is emptied.
  if (checkKey != checkKey_) {
    checkKey_ = checkKey;
    QWidget* card = nullptr;
    if (af_.check) {
      // A manager who finished the flat can't edit its check. A row without a finisher differs
      // from any id, so it doesn't stand in the way. An empty function is passed for an action the
      // viewer doesn't get.
      const bool mayEdit = manager && af_.finishedBy != (profile ? std::optional<QString>(profile->id()) : std::nullopt);
      card = new FlatCheckCard(providers_, af_, *af_.check, &namesCopy_,
                               [this] { [[maybe_unused]] auto run = markFixed(); },
                               mayEdit ? std::function<void()>([this] { [[maybe_unused]] auto run = openCheck(); })
                                       : std::function<void()>(),
                               manager ? std::function<void()>([this] { [[maybe_unused]] auto run = makeTask(true); })
                                       : std::function<void()>(),
                               manager ? std::function<void()>([this] { [[maybe_unused]] auto run = createJob(true); })
                                       : std::function<void()>());
    }
    fillSlot(checkSlot_, card);
  }

  // The checklist heading's trailing text.
  std::optional<QString> trailing;
  if (finished) {
    // Looks for the latest tick, to name who made it and when: with ticks at 8:10 and 9:05, the
    // one at 9:05 is named. A done line without a time still counts in done but can't be the last
    // one, and if no line has a time the heading gets no trailing text.
    const AssignmentChecklistItem* last = nullptr;
    int done = 0;
    for (const AssignmentChecklistItem& line : lines_) {
      if (!line.isDone()) continue;
      ++done;
      if (line.tickedAt && (!last || *line.tickedAt > *last->tickedAt)) last = &line;
    }
    if (last) {
      // The name and the time are isolated so that their writing direction can't reorder the
      // sentence, as a Latin name in a right-to-left text would.
      const QString who = signerName(namesCopy_, last->tickedBy).value_or(t.homeSomeone());
      trailing = t.checklistOfTicked(done, int(lines_.size()), isolatedRun(t.localeName(), who),
                                     isolatedRun(t.localeName(), clockText(*last->tickedAt, viewerZoneOf(profile))));
    }
  } else if (mayWork) {
    trailing = t.checklistTickOrRaise();
  }
  checklistLabel_->setTexts(t.jobChecklistTitle(), trailing);
  offlineLine_->setVisible(offlineCopy_);

  // Loading, failure and empty states stand in for the lines.
  QString stateKind;
  // A device copy sets read too, so neither the skeleton nor the error takes its place.
  if (!read) stateKind = failure ? QStringLiteral("error") : QStringLiteral("loading");
  else if (lines_.isEmpty()) stateKind = QStringLiteral("empty");
  if (stateKind != stateKind_) {
    stateKind_ = stateKind;
    QWidget* state = nullptr;
    if (stateKind == QLatin1String("loading")) {
      state = new SkeletonList(5, 64, AsyncLoadingShape::cards);
    } else if (stateKind == QLatin1String("error")) {
      // Trying again drops the provider's value; the page watches that provider, so the new read
      // leads back into render.
      state = new AppErrorState(t.checklistLoadFailed(), [this] { providers_.invalidate(checklistProvider(af_.id)); },
                                failure);
    } else if (stateKind == QLatin1String("empty")) {
      state = new AppEmptyState(t.checklistNoneTitle(), t.checklistNoneBody(), LumoGlyph::checklistTick);
    }
    fillSlot(stateSlot_, state);
  }
  linesCard_->setVisible(!lines_.isEmpty());

  // The lines: made once per id, then updated in place.
  QStringList order;
  for (const AssignmentChecklistItem& line : lines_) order << line.id;
  // Rows are only ever appended to the card, so a line added, removed or moved means starting over
  // with all of them. A changed status leaves the ids equal and keeps the views, and with them the
  // focus and a half-typed note. photoKeys_ goes as well, because the strips belonged to the old
  // views.
  if (order != lineOrder_) {
    for (ChecklistLine* view : std::as_const(lineViews_)) view->hide(), view->deleteLater();
    lineViews_.clear();
    photoKeys_.clear();
    clearLayout(linesCard_->column());
    lineOrder_ = order;
  }
  const QHash<QString, HkWaiting> waitingLines = outbox.itemsOf(flat_.id);
  const auto proofs = w.watch(flatProofsProvider(af_.id));
  // A manager can resolve issues on someone else's flat at any time, but on their own only after
  // it is finished; until then they work the list like a worker.
  const bool canResolve = manager && (!ownWork || finished);
  for (const AssignmentChecklistItem& line : lines_) {
    ChecklistLine::State state{.item = ChecklistLineItem::of(line),
                               .waiting = waitingLines.contains(line.id),
                               .locked = finished,
                               .workerView = mayWork,
                               .canResolve = canResolve,
                               .canAddPhoto = mayWork,
                               .editableNote = mayWork && line.isIssue()};
    ChecklistLine* view = lineViews_.value(line.id);
    if (!view) {
      // The callbacks keep the id and not the line, because lines_ is replaced on a render. The
      // flows that need the line look it up again.
      const QString id = line.id;
      view = new ChecklistLine(state,
                               {.onToggle = [this, id](bool done) { toggle(id, done); },
                                .onIssue = [this, id] { raiseIssue(id); },
                                .onNote = [this, id](QString text) { sendIssueNote(id, text); },
                                .onAddPhoto = [this, id] { addItemPhoto(id); },
                                .onResolve = [this, id] { toggle(id, true); }},
                               &namesCopy_);
      lineViews_.insert(line.id, view);
      linesCard_->addRow(view);
    } else {
      view->setState(state);
    }
    // The line's photos: stored ones and those waiting in the outbox.
    QList<FlatProof> stored;
    if (const QList<FlatProof>* all = proofs.valueOrNull())
      for (const FlatProof& p : *all)
        if (p.checklistItemId == line.id) stored.append(p);
    const QList<HkWaiting> queued = outbox.photosOf(flat_.id, line.id);
    // The key lists the stored photos' ids, a bar, then the waiting ones, so a photo that gets
    // through turns "q1" behind the bar into "p1" before it and the strip is remade. Without
    // photos the key is cleared to match the default of value(), so a new line gets no empty
    // strip.
    QString key;
    for (const FlatProof& p : stored) key += p.id + QLatin1Char(',');
    key += QLatin1Char('|');
    for (const HkWaiting& e : queued) key += e.id + QLatin1Char(',');
    if (stored.isEmpty() && queued.isEmpty()) key.clear();
    if (photoKeys_.value(line.id) != key) {
      photoKeys_.insert(line.id, key);
      QWidget* strip = nullptr;
      if (!key.isEmpty()) {
        strip = new QWidget;
        strip->setObjectName(QStringLiteral("item-photos-") + line.id);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (const FlatProof& p : stored) {
          auto* tile = new FlatProofTile(providers_, p, L::kLineTile);
          tile->setObjectName(QStringLiteral("item-photo-") + p.id);
          tile->setOnOpen([this, tile, p, stored] { [[maybe_unused]] auto opening = openFlatProof(tile, providers_, p, stored); });
          // A photo can be removed by its uploader or a manager, and only while the flat isn't
          // finished.
          const bool mayRemove = profile && (p.uploadedBy == profile->id() || manager);
          if (mayRemove && !finished) {
            tile->setOnLongPress([this, p] {
              const QString lineId = p.checklistItemId.value_or(QString());
              if (lineId.isEmpty() || photoBusy_.contains(QStringLiteral("rm-") + lineId)) return;
              // The prefix keeps this mark apart from the one addItemPhoto sets for the same line,
              // so adding and removing don't block each other.
              photoBusy_.insert(QStringLiteral("rm-") + lineId);
              QPointer<FlatChecklistScreen> self = this;
              auto done = [self, lineId] {
                if (self) self->photoBusy_.remove(QStringLiteral("rm-") + lineId);
              };
              // The coroutine gets its data as parameters, which are copied into its frame.
              // Captures would live in the lambda object, which is gone once this handler returns.
              [[maybe_unused]] auto run = [](QPointer<FlatChecklistScreen> s, pobi::ProviderContainer* c, AssignmentFlat f,
                                             FlatProof proof, std::function<void()> after) -> QCoro::Task<void> {
                auto awaiting1 = removeFlatProofFlow(s, *c, f, proof);
                co_await std::move(awaiting1);
                after();
              }(self, &providers_, af_, p, done);
            });
          }
          row->addWidget(tile);
        }
        for (const HkWaiting& e : queued) row->addWidget(new WaitingProofTile(providers_, e, L::kLineTile));
        row->addStretch(1);
      }
      view->setPhotos(strip);
    }
  }

  // Something wrong: the flat's note and the composer.
  wrongLabel_->setTexts(wrongCount >= 1 ? t.checklistSomethingWrong() + QStringLiteral(" \u00b7 ") + QString::number(wrongCount)
                                        : t.checklistSomethingWrong(),
                        std::nullopt);
  const QString noteKey = note.isEmpty() ? QString() : note + QLatin1Char('|') + QString::number(manager);
  if (noteKey != workerNoteKey_) {
    workerNoteKey_ = noteKey;
    QWidget* box = nullptr;
    if (!note.isEmpty()) {
      auto* card = new ChecklistCard(nullptr, true);
      auto* text = new StyledText(note, [] { return AppType::style(400, 15, AppTheme::colors().inkText); });
      text->setObjectName(QStringLiteral("worker-note-text"));
      card->addRow(text);
      card->addRow(new StyledText(signerName(namesCopy_, af_.workerNoteBy).value_or(t.homeSomeone()),
                                  [] { return AppType::bodySmall(); }));
      box = card;
    }
    fillSlot(workerNoteSlot_, box);
  }
  // Kept for makeTask and createJob, which run on a later press and must fill their forms from the
  // note as it was shown.
  noteShown_ = !note.isEmpty();
  attentionRow_->setVisible(manager && hasAttentionToRaise(af_, lines_, noteShown_));
  composer_->setVisible(mayWork);
  composer_->setBusy(sendingNote_);

  // Proofs.
  int proofCount = 0;
  // Photos of a check or of a single line are left out, so the number covers the flat's own proofs
  // only.
  if (const QList<FlatProof>* all = proofs.valueOrNull())
    for (const FlatProof& p : *all)
      if (!p.isCheck && !p.checklistItemId) ++proofCount;
  const QString proofTitle = (mayWork ? t.hkProofTitle() : t.checklistPhotosVideos()) +
                             (proofCount > 0 ? QStringLiteral(" \u00b7 ") + QString::number(proofCount) : QString());
  proofLabel_->setTexts(proofTitle, t.checklistOptional());
  // The strip is kept between renders. It is made anew when the right to add changes, or after a
  // language change has reset proofBuilt_.
  if (!proofBuilt_ || proofCanAdd_ != mayWork) {
    proofBuilt_ = true;
    proofCanAdd_ = mayWork;
    fillSlot(proofSlot_, new FlatProofStrip(providers_, af_, mayWork, false));
  }
  lockedFoot_->setVisible(finished);
  // A check needs a finished flat without a check, and a manager who neither finished it nor was
  // given it, so nobody checks their own work here.
  const bool canCheck = manager && finished && !af_.check &&
                        af_.finishedBy != (profile ? std::optional<QString>(profile->id()) : std::nullopt) &&
                        af_.housekeeperId != (profile ? std::optional<QString>(profile->id()) : std::nullopt);
  checkButton_->setVisible(canCheck);

  // The tray.
  tray_->setVisible(!finished);
  const int remaining = int(lines_.size()) - answered;
  // Testing read matters because lines that haven't loaded also leave nothing remaining. With five
  // lines and four answered the button stays off; a checklist that was read and is empty can be
  // finished at once.
  const bool finishEnabled = read && (lines_.isEmpty() || remaining == 0);
  tray_->setState(remaining, issues >= 1 ? std::optional<QString>(t.checklistIssuesWillNotify(issues)) : std::nullopt,
                  finishEnabled, applying_);
  placeTray();
}

void FlatChecklistScreen::placeTray() {
  if (trayStack_) trayStack_->place();
}

void FlatChecklistScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A window that changes form: the bar's title and the page's heading follow it.
  const bool desktop = pobi::Desktop::of(this);
  if (desktop != desktopBar_) {
    placeBar(recordsShown_, desktop);
    heading_->setVisible(desktop && !gone_);
  }
  placeTray();
}

// ---- actions

void FlatChecklistScreen::toggle(const QString& lineId, bool done) { [[maybe_unused]] auto run = toggleFlow(lineId, done); }
// Widget callbacks can't wait, so this one and its neighbours start their flow and drop the task.
// The coroutine runs on to its end without it.
void FlatChecklistScreen::raiseIssue(const QString& lineId) { [[maybe_unused]] auto run = raiseIssueFlow(lineId); }
void FlatChecklistScreen::finish() { [[maybe_unused]] auto run = finishFlow(); }

// Passes a changed note on for saving. An unchanged one still enters the flow, as none, because
// the finish question may be waiting for the field to be left. A line that is no longer raised is
// passed over.
void FlatChecklistScreen::sendIssueNote(const QString& lineId, const QString& note) {
  for (const AssignmentChecklistItem& line : lines_) {
    if (line.id != lineId || !line.isIssue()) continue;
    // Leaving an unchanged note writes nothing.
    const bool same = note.trimmed() == line.issueNote.value_or(QString()).trimmed();
    [[maybe_unused]] auto run = issueNoteFlow(lineId, same ? std::nullopt : std::optional<QString>(note));
  }
}

// Saves the note if there is one, then asks the finish question that raiseIssueFlow put off for
// this line. The mark is cleared before the question opens, so leaving the field again can't bring
// a second one.
QCoro::Task<void> FlatChecklistScreen::issueNoteFlow(QString lineId, std::optional<QString> note) {
  QPointer<FlatChecklistScreen> self = this;
  if (note) {
    auto writing = setStatusFlow(lineId, ChecklistStatus::issue, note);
    co_await std::move(writing);
    if (!self) co_return;
  }
  if (askAfterNoteOf_ != lineId) co_return;
  askAfterNoteOf_.clear();
  const std::optional<int> raised = raisedWhenAllAnswered(lineId);
  if (askedToFinish_ || !raised || shownProgress() == Progress::finished) co_return;
  // Nothing on the page sets this back: after a "no" the question doesn't come by itself again,
  // and the tray remains as the way to finish.
  askedToFinish_ = true;
  co_await askToFinish(*raised);
}

// Gives the number of raised lines once all are answered, and none while one is pending or the
// list is empty. raisedNow counts as an issue whatever lines_ says, since its write may not show
// there yet. For done, issue and pending, with the pending line as raisedNow, the result is 2.
std::optional<int> FlatChecklistScreen::raisedWhenAllAnswered(const QString& raisedNow) const {
  if (lines_.isEmpty()) return std::nullopt;
  int raised = 0;
  for (const AssignmentChecklistItem& l : lines_) {
    const ChecklistStatus status = l.id == raisedNow ? ChecklistStatus::issue : l.status;
    if (status == ChecklistStatus::pending) return std::nullopt;
    raised += status == ChecklistStatus::issue ? 1 : 0;
  }
  return raised;
}

void FlatChecklistScreen::addItemPhoto(const QString& lineId) {
  // One adding flow at a time for a line; further presses do nothing until the running one has
  // ended.
  if (photoBusy_.contains(lineId)) return;
  photoBusy_.insert(lineId);
  QPointer<FlatChecklistScreen> self = this;
  [[maybe_unused]] auto run = [](QPointer<FlatChecklistScreen> s, pobi::ProviderContainer* c, AssignmentFlat f,
                                 QString id) -> QCoro::Task<void> {
    // Catching here lets the code below take the busy mark off after a failure too; with the mark
    // left on, the line would accept no more photos.
    try {
      auto awaiting2 = addFlatProofFlow(s, *c, f, false, id);
      co_await std::move(awaiting2);
    } catch (...) {
    }
    if (s) s->photoBusy_.remove(id);
  }(self, &providers_, af_, lineId);
}

// Returns a copy, because the flows rebuild the page, and with it lines_, while they still need
// the line.
std::optional<AssignmentChecklistItem> FlatChecklistScreen::lineById(const QString& lineId) const {
  for (const AssignmentChecklistItem& l : lines_)
    if (l.id == lineId) return l;
  return std::nullopt;
}

void FlatChecklistScreen::lineFailed(std::exception_ptr) {
  AppHaptics::failure();
  AppFeedback::error(this, uiTexts(this).checklistTickFailed());
}

// Ticks or unticks a line. The clock and start questions come first, then the tick shows through
// local_ and is written. A tick can also start the flat, and the last one brings the finish
// question. The profile, place and line are taken before the first wait, so the write uses what
// was on the page at the tap.
QCoro::Task<void> FlatChecklistScreen::toggleFlow(QString lineId, bool done) {
  QPointer<FlatChecklistScreen> self = this;
  const std::optional<Profile> profile = me();
  if (!profile) co_return;
  const QString memberId = profile->id();
  const QString place = af_.placeName(uiTexts(this));
  const std::optional<AssignmentChecklistItem> line = lineById(lineId);
  if (!line) co_return;
  // Managers on someone else's flat tick without the clock question.
  if (keepsWrites()) {
    auto awaiting3 = canTickFlat(this, providers_);
    const bool onClock = co_await std::move(awaiting3);
    if (!self || !onClock) co_return;
  }
  // Only a tick needs a started flat; taking one back goes through without the question.
  if (done) {
    const bool may = co_await startedFirst();
    if (!self || !may) co_return;
  }
  // Shown before it is written. The entry stays until a read confirms it, the outbox takes the
  // write over or the write fails.
  local_.insert(lineId, done ? ChecklistStatus::done : ChecklistStatus::pending);
  watch_->rebuildNow();
  // co_await isn't allowed inside a catch block, so the exception is kept and handled after it.
  std::exception_ptr caught;
  try {
    auto awaiting4 = writeItemStatus(providers_, memberId, keepsWrites(), af_, *line, place,
                                                   done ? ChecklistStatus::done : ChecklistStatus::pending, true);
    const HkWrote wrote = co_await std::move(awaiting4);
    if (!self) co_return;
    if (wrote == HkWrote::superseded) co_return;
    AppHaptics::tick();
    // The write now waits in the outbox, and overlayLines shows it from there. A leftover local
    // entry would hide what the outbox says about the line.
    if (wrote == HkWrote::kept) {
      local_.remove(lineId);
      watch_->rebuildNow();
    }
    if (done) {
      // onFirstTick decides from the progress and the start mode whether this tick starts the
      // flat; if it gives no change, applyProgress returns at once.
      auto awaiting5 = applyProgress(onFirstTick(shownProgress(), startMode()));
      co_await std::move(awaiting5);
      if (!self) co_return;
    }
    // The round's counts too: the flat's card beside this page shows them, and the live feed
    // drops the member's own ticks.
    if (wrote == HkWrote::sent) invalidateRoundTicksIn(providers_);
    // done stands in for the tapped line's own status, since lines_ may not have the new one. Of
    // five lines all five must be ticked, so taking a tick back never brings the question.
    int ticked = 0;
    for (const AssignmentChecklistItem& l : lines_) ticked += (l.id == lineId ? done : l.isDone()) ? 1 : 0;
    if (!askedToFinish_ && !lines_.isEmpty() && shownProgress() != Progress::finished && ticked == lines_.size()) {
      askedToFinish_ = true;
      co_await askToFinish(0);
    }
  } catch (...) {
    caught = std::current_exception();
  }
  if (caught && self) {
    auto failed = lineWriteFailed(lineId, caught);
    co_await std::move(failed);
  }
}

// Writes a status with an optional note, showing it first as toggleFlow does. It asks neither for
// the clock nor for the start, so a caller that needs a started flat must ask before. A failed
// write is dealt with here and isn't thrown on to the caller.
QCoro::Task<void> FlatChecklistScreen::setStatusFlow(QString lineId, ChecklistStatus status, std::optional<QString> note) {
  QPointer<FlatChecklistScreen> self = this;
  const std::optional<Profile> profile = me();
  if (!profile) co_return;
  const QString memberId = profile->id();
  const QString place = af_.placeName(uiTexts(this));
  const std::optional<AssignmentChecklistItem> line = lineById(lineId);
  if (!line) co_return;
  local_.insert(lineId, status);
  watch_->rebuildNow();
  std::exception_ptr caught;
  try {
    auto awaiting7 = writeItemStatus(providers_, memberId, keepsWrites(), af_, *line, place, status, false, note);
    const HkWrote wrote = co_await std::move(awaiting7);
    if (!self || wrote == HkWrote::superseded) co_return;
    AppHaptics::tick();
    if (wrote == HkWrote::kept) {
      local_.remove(lineId);
      watch_->rebuildNow();
      co_return;
    }
    // Only reached when the write didn't go to the outbox; for a kept one there is nothing new on
    // the server to read.
    invalidateHousekeepingOn(providers_);
  } catch (...) {
    caught = std::current_exception();
  }
  if (caught && self) {
    auto failed = lineWriteFailed(lineId, caught);
    co_await std::move(failed);
  }
}

QCoro::Task<void> FlatChecklistScreen::raiseIssueFlow(QString lineId) {
  QPointer<FlatChecklistScreen> self = this;
  if (!me()) co_return;
  const std::optional<AssignmentChecklistItem> line = lineById(lineId);
  if (!line) co_return;
  // Pressing the issue button on a line already raised takes the issue back to pending, without
  // the start question.
  if (line->isIssue()) {
    auto awaiting9 = setStatusFlow(lineId, ChecklistStatus::pending, std::nullopt);
    co_await std::move(awaiting9);
    co_return;
  }
  const bool may = co_await startedFirst();
  if (!self || !may) co_return;
  // Copied because the write below rebuilds lines_. The count takes this line as answered and
  // raised whatever it was before: done, done and pending with the last one raised gives 3
  // answered and 1 raised.
  const QList<AssignmentChecklistItem> before = lines_;
  const QString note = line->issueNote.value_or(QString());
  auto awaiting10 = setStatusFlow(lineId, ChecklistStatus::issue, note.isEmpty() ? std::nullopt : std::optional<QString>(note));
  co_await std::move(awaiting10);
  if (!self) co_return;
  int answered = 0, raised = 0;
  for (const AssignmentChecklistItem& l : before) {
    answered += (l.id == lineId || !(l.status == ChecklistStatus::pending)) ? 1 : 0;
    raised += (l.id == lineId || l.status == ChecklistStatus::issue) ? 1 : 0;
  }
  if (!askedToFinish_ && !before.isEmpty() && shownProgress() != Progress::finished && answered == before.size()) {
    // The question waits for the line's note: asked now, it would stand over the field she is about
    // to write in. Leaving the field, or sending the note, brings it.
    ChecklistLine* view = lineViews_.value(lineId);
    // With a note already there, or no field on the line, nothing is left to write and the
    // question comes at once.
    if (note.trimmed().isEmpty() && view && view->noteField()) {
      askAfterNoteOf_ = lineId;
      view->noteField()->entry()->setFocus(Qt::OtherFocusReason);
      co_return;
    }
    askedToFinish_ = true;
    co_await askToFinish(raised);
  }
}

// Tells whether the work may go on. It is true at once when the flat is already started, the
// viewer isn't bound by the question or the mode isn't manual start. Otherwise it asks, and on a
// yes starts the flat and gives the result of that change.
QCoro::Task<bool> FlatChecklistScreen::startedFirst() {
  QPointer<FlatChecklistScreen> self = this;
  if (shownProgress() != Progress::notStarted || !keepsWrites() || startMode() != StartMode::manualStart) co_return true;
  // A second tap while the sheet is open is refused, so two sheets can't stack up and the tap
  // isn't carried out later.
  if (startAsking_) co_return false;
  startAsking_ = true;
  const AppLocalizations& t = uiTexts(this);
  auto awaiting11 = showSheetConfirm(this, {.title = t.checklistStartFirstTitle(),
                                                     .message = t.checklistStartFirstBody(af_.placeName(t)),
                                                     .confirmLabel = t.commonStart(),
                                                     .cancelLabel = t.checklistPromptDecline(),
                                                     .dismissible = false,
                                                     .glyph = LumoGlyph::play});
  const bool sure = co_await std::move(awaiting11);
  if (!self) co_return false;
  startAsking_ = false;
  if (!sure || gone_) co_return false;
  // The flat may have been started while the sheet was open, for instance through the round. The
  // work then goes on without a second start.
  if (shownProgress() != Progress::notStarted) co_return true;
  auto awaiting12 = applyProgress(kStartChange);
  co_return co_await std::move(awaiting12);
}

QCoro::Task<void> FlatChecklistScreen::askToFinish(int raised) {
  QPointer<FlatChecklistScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  // Raised lines are answered, not ticked: the question says so.
  auto awaiting13 = showSheetConfirm(this, {.title = t.checklistAllDoneTitle(),
                                                     .message = raised > 0 ? t.checklistAllDoneRaisedBody(raised)
                                                                           : t.checklistAllDoneBody(),
                                                     .confirmLabel = t.commonFinish(),
                                                     .cancelLabel = t.checklistPromptDecline(),
                                                     .glyph = LumoGlyph::tickRing});
  const bool sure = co_await std::move(awaiting13);
  if (!self || !sure) co_return;
  // The change is worked out from the progress after the answer, not from when the question
  // opened. The page closes only if the finish was applied; otherwise it stays for another try.
  auto awaiting14 = applyProgress(finishViaChecklist(shownProgress()));
  const bool applied = co_await std::move(awaiting14);
  if (self && applied) popSheet(this);
}

// The tray's way to finish: no question, but the same gate and the same closing as in askToFinish.
QCoro::Task<void> FlatChecklistScreen::finishFlow() {
  QPointer<FlatChecklistScreen> self = this;
  auto awaiting15 = applyProgress(markCleaned(shownProgress()));
  const bool applied = co_await std::move(awaiting15);
  if (self && applied) popSheet(this);
}

// The gate for start and finish. applying_ turns a second change away with false while one is
// running, keeps followRound from putting the old progress back and is handed to the tray. No
// change at all gives false as well.
QCoro::Task<bool> FlatChecklistScreen::applyProgress(std::optional<ProgressChange> change) {
  QPointer<FlatChecklistScreen> self = this;
  if (!change || applying_) co_return false;
  applying_ = true;
  watch_->scheduleRebuild();
  bool applied = false;
  // An exception is held back until applying_ has been cleared and is then thrown on. If it left
  // straight from the try block, the flag would stay set and block later changes.
  std::exception_ptr failure;
  try {
    auto awaiting16 = applyProgressOnce(*change);
    applied = co_await std::move(awaiting16);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  applying_ = false;
  watch_->scheduleRebuild();
  if (failure) std::rethrow_exception(failure);
  co_return applied;
}

// Runs the checks in order and writes only if all of them agree: the clock, another flat in
// progress in the outbox, and ensureOnlyFlatInProgress. Each can wait on the member, so the page
// is checked again after it. The result is true when the change was sent or queued, or turns out
// to be in place already.
QCoro::Task<bool> FlatChecklistScreen::applyProgressOnce(ProgressChange change) {
  QPointer<FlatChecklistScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  auto awaiting17 = canBeginFlat(this, providers_, change);
  const bool onClock = co_await std::move(awaiting17);
  if (!self || !onClock) co_return false;
  // A start that still waits on this device isn't known to the server, so the outbox is asked
  // separately. Only changes that set a start or lead into progress need this.
  if (change.to == Progress::inProgress || change.setsStart) {
    if (const std::optional<QString> other = providers_.read(hkOutboxProvider).ongoingBesides(flat_.id)) {
      AppFeedback::error(this, t.hkOneOngoing(*other));
      co_return false;
    }
  }
  auto awaiting18 = ensureOnlyFlatInProgress(this, providers_, af_.id, change);
  const bool alone = co_await std::move(awaiting18);
  if (!self || !alone) co_return false;
  // Finishing a flat that is paused may not wait in the outbox, whoever does it; if it can't be
  // sent now, it fails and the member is told.
  const bool mayQueue = keepsWrites() && !(change.setsFinish && af_.progress == Progress::inProgress && af_.pausedAt);
  try {
    auto awaiting19 = writeFlatProgress(providers_, mayQueue, change, af_, af_.placeName(t));
    const HkWrote wrote = co_await std::move(awaiting19);
    if (!self) co_return false;
    if (wrote != HkWrote::noRow) {
      if (change.to == Progress::finished) AppHaptics::commit();
      // Only a sent change moves progress_ here. A queued one shows through shownProgressOf, and
      // followOutbox moves progress_ once it has left the outbox.
      if (wrote == HkWrote::sent) {
        invalidateHousekeepingOn(providers_);
        progress_ = change.to;
      }
      watch_->scheduleRebuild();
      co_return true;
    }
    // The write met no row: the flat may be gone, or its progress may have changed elsewhere. The
    // re-read brings af_ up to date, so the comparison below can tell. If a finish was wanted and
    // the flat is already finished, that counts as applied.
    const bool gone = co_await goneAfterNoRow();
    if (!self || gone) co_return false;
    invalidateHousekeepingOn(providers_);
    co_return af_.progress == change.to;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // A failure that workRefusal can put into words is an expected one: it is shown as it is,
    // without a crash report or a retry.
    const std::optional<QString> refusal = workRefusal(failure);
    if (!refusal) CrashReporting::report(QStringLiteral("flat progress failed"), failure);
    AppHaptics::failure();
    if (!self) co_return false;
    if (refusal) {
      AppFeedback::error(this, *refusal);
    } else {
      // The notice can outlive the page, so its retry holds a QPointer. It sends the same change
      // through applyProgress and so through all the checks again.
      AppFeedback::failure(this, failure,
                           change.setsFinish ? uiTexts(this).failFinishFlatTitle() : uiTexts(this).commonCouldNotSaveBare(),
                           {}, [self, change] {
                             if (self) [[maybe_unused]] auto run = self->applyProgress(change);
                           });
    }
    co_return false;
  }
}

// A line's write failed: its shown change goes, then the page says why, or closes when the flat's
// row is gone.
QCoro::Task<void> FlatChecklistScreen::lineWriteFailed(QString lineId, std::exception_ptr failure) {
  QPointer<FlatChecklistScreen> self = this;
  local_.remove(lineId);
  watch_->rebuildNow();
  auto awaiting = alreadyFinished(failure);
  const bool handled = co_await std::move(awaiting);
  if (!self || handled) co_return;
  bool rowGone = false;
  try {
    // Throwing it again is how the type inside an exception_ptr is found out. The answer goes into
    // a flag because the wait that follows can't stand in the handler.
    std::rethrow_exception(failure);
  } catch (const RoundRowGone&) {
    rowGone = true;
  } catch (...) {
  }
  if (rowGone) {
    const bool gone = co_await goneAfterNoRow();
    if (!self || gone) co_return;
  }
  lineFailed(failure);
}

// Reads the flat again after a write that met no row. True tells the caller to stop, because the
// flat or the page is gone. A call made while another is running gets false and leaves the work to
// the first. A failed read proves nothing, so it is reported and counts as not gone.
QCoro::Task<bool> FlatChecklistScreen::goneAfterNoRow() {
  QPointer<FlatChecklistScreen> self = this;
  if (rereading_) co_return false;
  rereading_ = true;
  bool gone = false;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto awaiting20 = repo.assignmentFlatById(af_.id);
    const std::optional<AssignmentFlat> again = co_await std::move(awaiting20);
    if (!self) co_return true;
    if (!again) {
      markGone();
      gone = true;
    } else {
      af_ = *again;
      progress_ = again->progress;
    }
  } catch (...) {
    CrashReporting::report(QStringLiteral("flat row re-read failed"), std::current_exception());
    if (!self) co_return true;
  }
  rereading_ = false;
  co_return gone;
}

// Picks out the refusal with code HK005, handled here as a flat that is already finished; other
// failures give false and stay with lineWriteFailed. progress_ is set right away, so the lines
// lock without waiting for the row to be read. Nothing is awaited in here, so the page can't close
// halfway.
QCoro::Task<bool> FlatChecklistScreen::alreadyFinished(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& refusal) {
    if (refusal.code != QStringLiteral("HK005")) co_return false;
  } catch (...) {
    co_return false;
  }
  progress_ = Progress::finished;
  invalidateHousekeepingOn(providers_);
  AppFeedback::info(this, uiTexts(this).checklistFlatAlreadyFinished());
  watch_->scheduleRebuild();
  co_return true;
}

QCoro::Task<void> FlatChecklistScreen::sendNote() {
  QPointer<FlatChecklistScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  if (shownProgress() == Progress::notStarted) {
    AppFeedback::info(this, t.hkNoteNeedsStart());
    co_return;
  }
  // The flag is needed beside the direct call because render sets the composer's busy state from
  // it.
  sendingNote_ = true;
  composer_->setBusy(true);
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    // The note goes straight to the repository and not into the outbox, so without a connection it
    // fails. Nothing here clears the composer, so the text is still there for another try.
    auto awaiting21 = repo.setWorkerNote(af_.id, composer_->text());
    co_await std::move(awaiting21);
    AppHaptics::commit();
    if (self) {
      invalidateHousekeepingOn(providers_);
      AppFeedback::success(this, uiTexts(this).flatNoteSent());
    }
  } catch (...) {
    if (self) AppFeedback::error(this, uiTexts(this).commonCouldNotSave(failureReason(uiTexts(this), std::current_exception())));
  }
  if (!self) co_return;
  // composer_ is read anew after the wait: a language change may have put another one in its
  // place, and that is the one to set free.
  sendingNote_ = false;
  composer_->setBusy(false);
}

QCoro::Task<void> FlatChecklistScreen::markFixed() {
  QPointer<FlatChecklistScreen> self = this;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto awaiting22 = repo.fixFlatCheck(af_.id);
    co_await std::move(awaiting22);
    AppHaptics::commit();
    invalidateHousekeepingOn(providers_);
    // The page holds its own copy of the row in af_, which the invalidation doesn't touch, so the
    // fixed check must be read into it separately.
    if (self) co_await refetchCheck();
  } catch (...) {
    AppHaptics::failure();
    if (self) AppFeedback::error(this, uiTexts(this).flatCheckFailed(failureReason(uiTexts(this), std::current_exception())));
  }
}

// Reads the row again for its check and leaves progress_ as it is. If the row is missing or the
// read fails, the page keeps the check it shows, and a failure is only reported.
QCoro::Task<void> FlatChecklistScreen::refetchCheck() {
  QPointer<FlatChecklistScreen> self = this;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto awaiting23 = repo.assignmentFlatById(af_.id);
    const std::optional<AssignmentFlat> again = co_await std::move(awaiting23);
    if (self && again) {
      af_ = *again;
      watch_->scheduleRebuild();
    }
  } catch (...) {
    CrashReporting::report(QStringLiteral("flat check refetch"), std::current_exception());
  }
}

QCoro::Task<void> FlatChecklistScreen::openCheck() {
  QPointer<FlatChecklistScreen> self = this;
  const std::optional<QString> worker = signerName(namesCopy_, af_.housekeeperId);
  auto awaiting24 = showCheckCleanSheet(this, providers_, af_, {af_.id}, worker);
  const bool saved = co_await std::move(awaiting24);
  if (!self || !saved) co_return;
  co_await refetchCheck();
  // The check card sits above the lines, so going back to the top brings the saved verdict into
  // view.
  if (self) scroll_->verticalScrollBar()->setValue(0);
}

QCoro::Task<void> FlatChecklistScreen::makeTask(bool fromCheck) {
  QPointer<FlatChecklistScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // Filled before the sheet opens, so later renders can't change it. From the check card the
  // check's remarks are used; from the attention row, the lines and the note as shown.
  const TaskPrefill prefill = fromCheck ? checkRemarksPrefill(t, af_) : attentionPrefill(t, af_, lines_, noteShown_);
  auto awaiting = showTaskEditorSheet(this, TaskEditorAsk{.prefill = prefill});
  const std::optional<bool> saved = co_await std::move(awaiting);
  // Only a saved task announces a change to the tasks table; a closed sheet gives none or false.
  if (self && saved.value_or(false)) written(QStringLiteral("tasks"), providers_);
}

QCoro::Task<void> FlatChecklistScreen::createJob(bool fromCheck) {
  QPointer<FlatChecklistScreen> self(this);
  const JobPrefill prefill =
      fromCheck ? jobPrefillFromCheck(af_) : jobPrefillFromFlat(uiTexts(this), af_, lines_, noteShown_);
  // The job is set for the round's day only if that lies ahead. With today the 10th, a round on
  // the 12th gives the 12th, while one on the 8th, or no day at all, gives the 10th.
  const QDate today = OrgClock::today();
  auto awaiting = showNewJobFlow(this, providers_, day_ && *day_ > today ? *day_ : today, prefill);
  co_await std::move(awaiting);
}

}  // namespace app
