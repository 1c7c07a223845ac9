/*
 * Shows one maintenance job with its steps, notes, photos and comments, and writes the changes a
 * viewer makes to it. A provider change runs render(), which keeps the loaded job in job_, joins
 * what is shown into a string key and calls build() only when that key is new. build() empties
 * slots and makes their widgets afresh, so state that must outlive a rebuild sits in members or in
 * stepStatusOverridesProvider. Taps start coroutine flows that write through the repository and
 * then invalidate the maintenance providers, which brings the stored result back through render().
 * A flow can outlive the screen, hence the QPointer the flows hold.
 */
#include "app/features/maintenance/ui/maintenance_job_screen.h"

#include "app/core/live/table_writes.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/widgets/ratings/rate_line.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/widgets/maintenance/maintenance_view_bits.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"
#include "app/core/orgs/org_members.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/media/batch_upload.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/failure_reason.h"
#include "app/features/maintenance/logic/job_attention_task.h"
#include "app/features/maintenance/ui/job_menu_sheet.h"
#include "app/features/maintenance/ui/maintenance_links.h"
#include <QLocale>
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

namespace mv = maintenance_views;

namespace {

// Stored photos and uploads still waiting share this side, so a strip keeps its height when a
// pending tile gives way to the stored one.
constexpr double kJobTileSide = 88;

// A slot holds one part of the page. build() can empty and refill it without disturbing the order
// of the parts in the column, and clearing it leaves the slot itself in place.
QWidget* jobSlot() {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  return w;
}

// The style is handed over as a function, so the colour is looked up when that function runs and
// not fixed at the moment the text is made.
StyledText* jobGrey(const QString& text) {
  auto* t = new StyledText(text, [] { return AppType::style(400, 14, AppTheme::colors().softInk); });
  return t;
}

QString jobWhy(std::exception_ptr e) { return failureReason(uiTexts(), e); }

// Indexes the people by id for signerName() and the cards. Should two profiles carry the same id,
// the later one wins, as QHash::insert replaces.
QHash<QString, Profile> jobNames(const ProfilesById& people) {
  QHash<QString, Profile> out;
  for (const Profile& p : people.values()) out.insert(p.id(), p);
  return out;
}

// The batch's word goes to the screen that started it, while it is shown.
class JobScreenMessenger : public UploadMessenger {
 public:
  explicit JobScreenMessenger(QWidget* screen) : screen_(screen) {}
  // False both once the screen has been destroyed and while it merely is not visible, for example
  // under another page.
  [[nodiscard]] bool isShown() const override { return screen_ && screen_->isVisible(); }
  // With the screen gone the message is dropped here, and the action goes with it.
  void error(const QString& text, const QString& line, const QString& actionLabel, std::function<void()> action) override {
    if (screen_) AppFeedback::error(screen_, text, FeedbackAction{actionLabel, std::move(action)}, line);
  }
  void failureHaptic() override { AppHaptics::failure(); }

 private:
  // A QPointer, because an upload batch holds this messenger and can run on after the screen is
  // destroyed; it then reads as null instead of dangling.
  QPointer<QWidget> screen_;
};

}  // namespace

// Names the queue of uploads that belongs to one strip. With an item id the filing is ignored:
// item "7" gives the part "step-7", while no item gives the filing's own wire name. photosFlow(),
// render() and photoStrip() must build the name through this function, or a waiting upload would
// not show in its strip.
QString jobUploadTarget(const QString& jobId, PhotoFiling filing, const std::optional<QString>& itemId) {
  return uploadTarget(jobId, itemId ? QStringLiteral("step-") + *itemId : photoFilingWire(filing));
}

// ---- updates

JobUpdatesSection::JobUpdatesSection(pobi::ProviderContainer& providers, QString jobId, QString orgId, QWidget* parent)
    : QWidget(parent), providers_(providers), jobId_(std::move(jobId)), orgId_(std::move(orgId)) {
  setObjectName(QStringLiteral("job-updates"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(new ChecklistSectionLabel(t.jobUpdatesTitle()));
  auto* listBox = new QWidget;
  list_ = new QVBoxLayout(listBox);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  col->addWidget(listBox);
  // The field is read at the moment of sending. The callback may use this freely, since the
  // composer is a child of the section and goes with it.
  composer_ = new ChecklistComposer({.fieldKey = QStringLiteral("job-update-field"),
                                     .sendKey = QStringLiteral("job-update-send"),
                                     .hint = &AppLocalizations::jobUpdateSend,
                                     .onSend = [this] { post(composer_->text()); }});
  col->addWidget(composer_);
  // Comes last because render() needs both list_ and watch_ to be set.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// A comment of nothing but spaces or line breaks is ignored, and the field is left as it was.
void JobUpdatesSection::post(const QString& body) {
  if (body.trimmed().isEmpty()) return;
  [[maybe_unused]] auto run = postFlow(body);
}

// Takes the text by value: the caller's string is a temporary from the composer and would be gone
// by the time the write returns, while the failure branch still needs it.
QCoro::Task<void> JobUpdatesSection::postFlow(QString body) {
  QPointer<JobUpdatesSection> self = this;
  // Shown at once; the stored one replaces it when the list is read again.
  const std::optional<Profile> me = mv::profileIn(providers_);
  // The author is left empty when no profile is known. The body is trimmed here because render()
  // later compares it with the stored text to decide when this entry can go.
  const JobUpdate local{QStringLiteral("local-") + QString::number(posted_.size()), me ? me->id() : QString(),
                        body.trimmed(), pobi::Instant::now()};
  posted_.append(local);
  // Emptied before the write, so the comment does not stand both in the list and in the field; the
  // failure branch puts the text back.
  composer_->setText(QString());
  render();
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto posting = repo.postJobUpdate(body, jobId_, orgId_);
    co_await std::move(posting);
    if (!self) co_return;
    // Reading the list again runs render(), which drops the local entry once the stored one is
    // found.
    providers_.invalidate(maintenanceJobUpdatesProvider(jobId_));
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    if (!self) co_return;
    // Takes the unsent comment out of the list before its text returns to the field, so the viewer
    // sees that it was not posted and can send it again.
    posted_.removeIf([&](const JobUpdate& u) { return u.id == local.id; });
    composer_->setText(body);
    render();
    AppFeedback::error(this, uiTexts(this).jobUpdateFailed(), std::nullopt, jobWhy(e));
  }
}

// Merges the stored comments with those still on their way and redraws only when the ids differ.
// It runs from the watch and also directly from postFlow(), so it must work from the current state
// alone.
void JobUpdatesSection::render() {
  const auto stored = watch_->watch(maintenanceJobUpdatesProvider(jobId_));
  const QHash<QString, Profile> names = jobNames(orgProfilesNow(*watch_));
  QList<JobUpdate> shown;
  if (const QList<JobUpdate>* list = stored.valueOrNull()) shown = *list;
  // A local comment goes once the stored list holds its text from the same author.
  posted_.removeIf([&](const JobUpdate& p) {
    // The time test keeps an older comment with the same words from swallowing a new one, while
    // allowing the two clocks to differ by a minute. A local comment of 10:00:00 matches one
    // stored at 09:59:30, since 09:59:30 plus 60 seconds is later, but not one stored at 09:58:30.
    return std::any_of(shown.begin(), shown.end(),
                       [&](const JobUpdate& s) { return s.authorId == p.authorId && s.body == p.body && p.createdAt <= s.createdAt.addSecs(60); });
  });
  // Comments on their way go after the stored ones, whatever their times.
  shown += posted_;
  QString key;
  // Ids are enough to notice the swap from a local entry to its stored one, since the local id
  // gives way to another. With no comments the key stays empty, equals the initial shownKey_ and
  // nothing is drawn.
  for (const JobUpdate& u : shown) key += u.id + QLatin1Char(',');
  if (key == shownKey_) return;
  shownKey_ = key;
  mv::clearRows(list_);
  const AppLocalizations& t = uiTexts(this);
  const std::optional<Profile> me = mv::profileIn(providers_);
  const QString zone = viewerZoneOf(me ? &*me : nullptr);
  for (const JobUpdate& u : shown) {
    auto* card = new ChecklistCard(nullptr, true);
    card->setObjectName(QStringLiteral("job-update-") + u.id);
    // An author who cannot be named is shown as "someone", so the comment and its time still
    // appear.
    const QString who = signerName(names, u.authorId).value_or(t.homeSomeone());
    card->addRow(new StyledText(who + QStringLiteral(" · ") + clockText(u.createdAt, zone),
                                [] { return AppType::style(600, 13, AppTheme::colors().muted); }));
    card->addRow(new StyledText(u.body, [] { return AppType::bodyMedium(); }));
    list_->addWidget(card);
  }
}

// ---- screen

MaintenanceJobScreen::MaintenanceJobScreen(pobi::ProviderContainer& providers, QString jobId, QWidget* parent)
    : QWidget(parent), providers_(providers), jobId_(std::move(jobId)) {
  setObjectName(QStringLiteral("maintenance-job-screen"));
  const AppLocalizations& t = uiTexts(this);
  auto* page = new QVBoxLayout(this);
  page_ = page;
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  // job_ is still empty here, so this first bar has a general title and no menu. build() replaces
  // it when the job's place differs from that title.
  bar_ = makeBar(&AppLocalizations::jobTitle);
  barTitle_ = t.jobTitle();
  page->addWidget(bar_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("job-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content_ = content;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(16, 8, 16, 16);
  column_->setSpacing(10);
  stateSlot_ = jobSlot();
  topSlot_ = jobSlot();
  stepsSlot_ = jobSlot();
  updatesSlot_ = jobSlot();
  photosSlot_ = jobSlot();
  column_->addWidget(stateSlot_);
  column_->addWidget(topSlot_);
  // The first call appends the note box to the column, so it has to stand between adding topSlot_
  // and adding stepsSlot_. Whether the job is at a building is not known yet; render() corrects
  // the wording after loading.
  placeComposer(false);
  column_->addWidget(stepsSlot_);
  column_->addWidget(updatesSlot_);
  column_->addWidget(photosSlot_);
  bottomPad_ = new QWidget;
  column_->addWidget(bottomPad_);
  column_->addStretch(1);
  scroll->setWidget(new PageWidth(content, std::nullopt, true));
  page->addWidget(scroll, 1);
  // The tray is a child of the screen and in no layout, so it lies over the scrolling content.
  // trayStack_ places it, which is why resizeEvent() and buildTray() have to ask for that.
  tray_ = new QWidget(this);
  tray_->setObjectName(QStringLiteral("job-tray"));
  // What scrolls under the tray stays out of sight.
  QPalette ground = tray_->palette();
  ground.setColor(QPalette::Window, AppTheme::colors().page);
  tray_->setPalette(ground);
  tray_->setAutoFillBackground(true);
  new QVBoxLayout(tray_);
  tray_->layout()->setContentsMargins(16, 10, 16, 16);
  tray_->layout()->setSpacing(8);
  trayStack_ = new ChecklistTrayStack(this, tray_, content_, bottomPad_);
  ToastHost::standAbove(tray_);
  // The watch comes after the slots, the composer, the tray and trayStack_, because render()
  // touches them, even in the loading state where it hides the composer and the tray.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Whoever has a role other than worker counts as the office here. Without a profile the answer is
// false, so the office's controls stay away until the role is known.
bool MaintenanceJobScreen::isAdmin() const {
  const std::optional<Profile> me = mv::profileIn(providers_);
  return me && me->role() != AppRole::worker;
}

// Whether the viewer gets the handyman's controls. A worker does; someone from the office does
// only when isOwnWork() says the job is their own. Until both the profile and the job are known it
// falls back to "not office", so a missing profile counts as able to work.
bool MaintenanceJobScreen::canWork() const {
  const std::optional<Profile> me = mv::profileIn(providers_);
  if (!me || !job_) return !isAdmin();
  if (me->role() == AppRole::worker) return true;
  return isOwnWork(&*me, job_->handymanId.value_or(QString()), job_->orgId);
}

// The job's steps with the statuses held in stepStatusOverridesProvider laid over the stored ones.
// A tick is therefore visible before the repository has answered. It only reads the provider;
// render() is what watches it, so a new override leads to a redraw.
QList<JobChecklistItem> MaintenanceJobScreen::stepsShown() const {
  if (!job_) return {};
  const QHash<QString, ChecklistStatus> held = providers_.read(stepStatusOverridesProvider);
  QList<JobChecklistItem> out;
  for (const JobChecklistItem& s : job_->steps) out.append(held.contains(s.id) ? s.copyWith(held.value(s.id)) : s);
  return out;
}

// Runs on a change of a watched provider and straight from the flows. It takes the newest job,
// handles loading and failure, and compares the key before building. A provider that build()
// merely reads, such as the pending uploads, has to be watched here.
void MaintenanceJobScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto value = w.watch(maintenanceJobProvider(jobId_));
  (void)w.watch(profileProvider);
  const QHash<QString, ChecklistStatus> held = w.watch(stepStatusOverridesProvider);
  names_ = jobNames(orgProfilesNow(w));
  if (const MaintenanceJob* loaded = value.valueOrNull()) {
    // The switches show a local value while their write is on its way. Once a record arrives that
    // differs from the last one, the record decides again and both local values go.
    if (job_ && !(*job_ == *loaded)) localPhotoRequired_.reset(), localPermission_.reset();
    job_ = *loaded;
    // Runs before the key is compared, since the wording of the note box can change without a
    // rebuild. The call returns at once when the wording already fits.
    placeComposer(job_->isBuilding());
  }
  // Only a job that has never loaded gets here. job_ keeps the last good record, so a later failed
  // read leaves the job on the screen instead of replacing it with the error.
  if (!job_) {
    mv::clearRows(stateSlot_->layout());
    if (value.hasError())
      stateSlot_->layout()->addWidget(
          new AppErrorState(t.jobLoadFailed(), [this] { providers_.invalidate(maintenanceJobProvider(jobId_)); }, value.error()));
    else stateSlot_->layout()->addWidget(new SkeletonList(4, 96, AsyncLoadingShape::cards));
    // The composer and the tray stand outside stateSlot_, so clearing that slot does not remove
    // them. build() and buildTray() show them again once there is a job.
    composer_->hide();
    tray_->hide();
    return;
  }
  // Held statuses the record now shows are done with.
  QStringList confirmed;
  // An override is finished with only when the stored status equals it. While the record still
  // holds the old status the override stays, or the tick would jump back until the next read.
  for (const JobChecklistItem& s : job_->steps)
    if (held.contains(s.id) && held.value(s.id) == s.status) confirmed << s.id;
  if (!confirmed.isEmpty()) {
    QPointer<MaintenanceJobScreen> self = this;
    // Queued, so the provider is not changed from inside the render() that is watching it. The ids
    // are copied, and the pointer is tested because the screen may close before the event loop
    // gets there.
    QMetaObject::invokeMethod(this, [self, confirmed] {
      if (!self) return;
      for (const QString& id : confirmed) self->providers_.notifier(stepStatusOverridesProvider).clear(id);
    }, Qt::QueuedConnection);
  }
  // Rebuilt only when something shown changed.
  const auto pauses = w.watch(workPausesProvider(PausedWork{jobId_, PauseTarget::job}));
  // Pauses that are loading or failed count as none, so they do not hold up the rest of the job.
  pauses_ = pauses.valueOr({});
  // The key starts with the job's id and so is never empty. That lets a flow force a rebuild by
  // clearing shownKey_. A value newly drawn in build() must be added to the key as well, or a
  // change in that value alone would leave the old widgets standing.
  QString key = job_->id;
  // Resuming changes neither the id nor the number of pauses, so the "r" is what makes a finished
  // pause count as a change.
  for (const WorkPause& p : pauses_) key += p.id + (p.resumedAt ? QStringLiteral("r") : QString());
  key += QString::number(int(job_->progress)) + (job_->pausedAt ? job_->pausedAt->toString() : QString());
  key += job_->adminNote.value_or(QString()) + QLatin1Char('|') + job_->workerNote.value_or(QString());
  key += QStringLiteral("|%1%2%3%4%5%6%7").arg(job_->photoRequired).arg(job_->permissionGranted)
             .arg(localPhotoRequired_.value_or(2)).arg(localPermission_.value_or(2)).arg(progressBusy_)
             .arg(noteCleared_).arg(isAdmin());
  // Uses the steps with held statuses, so a tap on a step changes the key at once and the list is
  // redrawn before the write returns.
  for (const JobChecklistItem& s : stepsShown())
    key += s.id + QString::number(int(s.status)) + s.issueNote.value_or(QString()) + (s.tickedAt ? s.tickedAt->toString() : QString());
  for (const JobPhoto& p : job_->photos) key += p.id;
  key += QString::number(names_.size());
  // Brief and proof uploads are watched by the same target names photoStrip() uses. The "!" marks
  // a failed upload, whose id stays the same, so the failure also redraws its tile.
  for (const QString& target : {jobUploadTarget(jobId_, PhotoFiling::brief), jobUploadTarget(jobId_, PhotoFiling::proof)})
    for (const PendingUpload& u : w.watch(pendingUploadsProvider(target))) key += u.id + (u.error ? QStringLiteral("!") : QString());
  // A step has its own upload target, so its queue is watched separately. It goes through the
  // stored steps, as an override changes a status and never which steps there are.
  for (const JobChecklistItem& s : job_->steps)
    for (const PendingUpload& u : w.watch(pendingUploadsProvider(jobUploadTarget(jobId_, PhotoFiling::proof, s.id))))
      key += u.id + (u.error ? QStringLiteral("!") : QString());
  if (key == shownKey_) return;
  shownKey_ = key;
  build();
}

// Makes the page's widgets afresh from job_ and the local state. render() is its caller and has
// made sure that job_ is set. The comments and the note box are left out of the clearing, since
// they hold text someone may be typing.
void MaintenanceJobScreen::build() {
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob& job = *job_;
  const bool admin = isAdmin();
  const bool work = canWork();
  const bool finished = job.progress == JobProgress::finished;
  const bool notStarted = job.progress == JobProgress::notStarted;
  const std::optional<Profile> me = mv::profileIn(providers_);
  const QString zone = viewerZoneOf(me ? &*me : nullptr);
  const QList<JobChecklistItem> steps = stepsShown();
  int answered = 0, issues = 0;
  // Both counts use the held statuses, so the lead card moves with a tap. An issue raises the
  // issue count and, if it counts as answered, the other one too.
  for (const JobChecklistItem& s : steps) answered += s.isAnswered(), issues += s.isIssue();
  // A note of only spaces counts as none. After clearNoteFlow() the note is left out at once, even
  // if job_ still holds the old text.
  const std::optional<QString> note =
      !noteCleared_ && job.workerNote && !job.workerNote->trimmed().isEmpty() ? std::optional(job.workerNote->trimmed()) : std::nullopt;
  if (barTitle_ != job.placeName(t)) {
    barTitle_ = job.placeName(t);
    QWidget* next = makeBar(namedTitle(barTitle_));
    // replaceWidget() hands back the old layout item, which the caller owns, hence the delete. The
    // old bar itself is not deleted by that and goes separately, through deleteLater(), once
    // control is back in the event loop.
    delete page_->replaceWidget(bar_, next);
    bar_->deleteLater();
    bar_ = next;
  }
  mv::clearRows(stateSlot_->layout());
  mv::clearRows(topSlot_->layout());
  mv::clearRows(stepsSlot_->layout());
  mv::clearRows(photosSlot_->layout());
  auto* top = static_cast<QVBoxLayout*>(topSlot_->layout());

  // Who, where and how far.
  LeadFacts facts;
  facts.progress = finished ? Progress::finished : notStarted ? Progress::notStarted : Progress::inProgress;
  facts.paused = job.isPaused();
  facts.startedAt = job.startedAt;
  facts.finishedAt = job.finishedAt;
  facts.pausedSeconds = job.pausedSeconds;
  facts.pausedAt = job.pausedAt;
  facts.inBuilding = job.isBuilding();
  // The address is given only for a job in a flat and only when something other than spaces is in
  // it; for a building the field stays unset.
  if (!job.isBuilding() && job.flatAddress && !job.flatAddress->trimmed().isEmpty()) facts.address = job.flatAddress->trimmed();
  facts.assignedBy = job.assignedBy;
  facts.assignedAt = job.assignedAt;
  facts.startedBy = job.startedBy;
  facts.finishedBy = job.finishedBy;
  facts.needsAttention = job.needsAttention();
  facts.answered = answered;
  facts.issues = issues;
  facts.total = int(steps.size());
  facts.why = job.permissionGranted ? t.jobEntryAllowedShort() : t.jobNoEntryShort();
  facts.pauses = pauses_;
  if (finished) {
    // The rating row is handed over as a function to be called by the card. It captures the
    // container's address and copies of the label and the spec, so it depends on neither this
    // screen nor the local job reference.
    pobi::ProviderContainer* c = &providers_;
    const RateLine::Spec spec{.orgId = job.orgId,
                              .title = job.placeName(t),
                              .workDate = job.finishedAt,
                              .target = {.maintenanceJobId = job.id},
                              .key = QStringLiteral("rate-job-") + job.id};
    const QString label = t.jobRateThis();
    facts.ratingRow = [c, spec, label] { return ratingRow(*c, label, spec); };
  }
  auto* lead = new ChecklistLeadCard(facts, &names_, zone);
  lead->setObjectName(QStringLiteral("job-lead"));
  top->addWidget(lead);
  if (!job.isBuilding() && job.flatNotes && !job.flatNotes->trimmed().isEmpty()) top->addWidget(new FlatNotesBlock(job.flatNotes));

  // The office's brief.
  QStringList brief;
  // One bullet for each line with text in it. "Fix tap", an empty line and "Check boiler" give two
  // bullets and a heading that counts 2; a missing or blank note gives none, and the grey line
  // below stands in.
  for (const QString& line : job.adminNote.value_or(QString()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) brief << line.trimmed();
  auto* briefLabel = new ChecklistSectionLabel(brief.isEmpty() ? t.jobWhatNeedsDoing() : t.jobWhatNeedsDoingCount(int(brief.size())));
  top->addWidget(briefLabel);
  auto* briefCard = new ChecklistCard(nullptr, true);
  briefCard->setObjectName(QStringLiteral("job-note-card"));
  if (brief.isEmpty()) briefCard->addRow(jobGrey(t.jobNoDescription()));
  for (int i = 0; i < brief.size(); ++i) {
    auto* row = new StyledText(QStringLiteral("•  ") + brief[i], [] { return AppType::bodyMedium(); });
    row->setObjectName(QStringLiteral("job-note-line-%1").arg(i));
    briefCard->addRow(row);
  }
  // The button is there for an empty brief too, so the office can write the first one.
  if (admin) {
    auto* edit = new InkPillButton({.glyph = LumoGlyph::edit, .label = t.commonEdit(),
                                    .onTap = [this] { [[maybe_unused]] auto run = editBriefFlow(); }, .height = 36, .light = true});
    edit->setObjectName(QStringLiteral("job-edit-note"));
    briefCard->addRow(edit);
  }
  top->addWidget(briefCard);

  // The office's switches, or the photo notice for the handyman.
  if (admin) {
    top->addWidget(new ChecklistSectionLabel(t.jobForThisJob()));
    auto* flags = new ChecklistCard(nullptr, true);
    // The switch shows the value just chosen, if there is one, and otherwise the stored one.
    // Without this the rebuild that flagFlow() forces would flip it back until the write had been
    // read again.
    auto* photo = new GlassSwitchRow({.title = t.jobPhotoNeeded(), .line = t.jobMediaRequiredSubtitle(),
                                      .value = localPhotoRequired_.value_or(job.photoRequired),
                                      .onChanged = [this](bool v) { [[maybe_unused]] auto run = flagFlow(true, v); },
                                      .tapKey = QStringLiteral("job-photo-required")});
    auto* permission = new GlassSwitchRow({.title = t.taskPermissionToEnter(), .line = t.taskPermissionSub(),
                                           .value = localPermission_.value_or(job.permissionGranted),
                                           .onChanged = [this](bool v) { [[maybe_unused]] auto run = flagFlow(false, v); },
                                           .tapKey = QStringLiteral("job-permission")});
    flags->addRow(photo);
    flags->addRow(permission);
    top->addWidget(flags);
  } else if (job.photoRequired) {
    top->addWidget(new StyledText(t.jobMediaRequiredNotice(), [] { return AppType::style(500, 14, AppTheme::colors().danger); }));
  }

  // Something wrong: the handyman's note.
  const int wrong = issues + (note ? 1 : 0);
  top->addWidget(new ChecklistSectionLabel(t.checklistSomethingWrong(), wrong >= 1 ? std::optional(QString::number(wrong)) : std::nullopt));
  if (note) {
    auto* box = new ChecklistCard(nullptr, true);
    box->setObjectName(QStringLiteral("job-worker-note-box"));
    box->addRow(new StyledText(*note, [] { return AppType::style(400, 15, L::dangerFore()); }));
    box->addRow(jobGrey(signerName(names_, job.workerNoteBy).value_or(t.homeSomeone())));
    if (admin) {
      auto* clear = new InkPillButton({.glyph = LumoGlyph::tickBold, .label = t.hkIssueMarkFixed(),
                                       .onTap = [this] { [[maybe_unused]] auto run = clearNoteFlow(); }, .height = 36, .light = true});
      clear->setObjectName(QStringLiteral("clear-job-note"));
      box->addRow(clear);
    }
    top->addWidget(box);
  }
  // Passes on whether the note still counts, so a note just cleared here does not by itself keep
  // the button in place.
  if (admin && hasJobAttentionToRaise(job, !noteCleared_)) {
    auto* task = new InkPillButton({.glyph = LumoGlyph::tasks, .label = t.attentionMakeTask(),
                                    .onTap = [this] { [[maybe_unused]] auto run = makeTaskFlow(); }});
    task->setObjectName(QStringLiteral("make-task-from-job"));
    top->addWidget(task);
  }
  // The note box stands in the column itself and not in a cleared slot, so a rebuild keeps what is
  // being typed. Its visibility and busy state therefore have to be set by hand here.
  composer_->setVisible(!admin || !noteCleared_);
  composer_->setBusy(sendingNote_);

  // Steps.
  auto* steps_ = static_cast<QVBoxLayout*>(stepsSlot_->layout());
  std::optional<QString> ticked;
  const JobChecklistItem* latest = nullptr;
  int doneCount = 0;
  for (const JobChecklistItem& s : steps) {
    // A step ticked a moment ago may have no time yet. It counts as done here but is passed over
    // in the search for the latest tick below.
    doneCount += s.isDone();
    // Finds the tick to name in the heading. Of steps ticked at 9:05 and 9:20 the second is taken,
    // and for equal times the one further down the list.
    if (s.isDone() && s.tickedAt && (!latest || *latest->tickedAt <= *s.tickedAt)) latest = &s;
  }
  if (!steps.isEmpty()) {
    // Name and time are isolated so that a name written in the other direction does not reorder
    // the sentence around it. The hint in the other branch is for someone who can work, and only
    // while no tick with a time exists.
    if (latest)
      ticked = t.checklistOfTicked(doneCount, int(steps.size()),
                                   isolatedRun(t.localeName(), signerName(names_, latest->tickedBy).value_or(t.homeSomeone())),
                                   isolatedRun(t.localeName(), clockText(*latest->tickedAt, zone)));
    else if (work) ticked = t.checklistTickOrRaise();
  }
  steps_->addWidget(new ChecklistSectionLabel(t.jobChecklistTitle(), ticked));
  auto* card = new ChecklistCard;
  card->setObjectName(QStringLiteral("job-steps"));
  if (steps.isEmpty()) {
    auto* none = jobGrey(admin ? t.jobNoStepsAdmin() : t.jobNoStepsWorker());
    auto* pad = new QWidget;
    auto* l = new QVBoxLayout(pad);
    l->setContentsMargins(16, 14, 16, 14);
    l->addWidget(none);
    card->addRow(pad);
  }
  // The handyman has to start the job before touching its steps; the office does not.
  const bool locked = !admin && notStarted;
  // The office may settle an issue on someone else's job at once, but on a job of their own only
  // after it is finished. While working on it they have the handyman's controls instead.
  const bool canResolve = admin && (!isOwnWork(me ? &*me : nullptr, job.handymanId.value_or(QString()), job.orgId) || finished);
  for (const JobChecklistItem& s : steps) {
    ChecklistLineItem item{s.id, s.label, s.isDone(), s.isIssue(), s.tickedAt, s.tickedBy, s.issueNote, s.issueAt, s.issueBy};
    // The callbacks run long after build() has returned, and s belongs to a list that is local to
    // it. The id and the issue state are therefore copied for them.
    const QString id = s.id;
    const bool isIssue = s.isIssue();
    // Before the start a tap is answered with a notice instead of being ignored. A finished job is
    // a different matter and is passed to the line as locked.
    auto guard = [this, locked]() {
      if (!locked) return true;
      AppFeedback::info(this, uiTexts(this).jobStepNeedsStart());
      return false;
    };
    // Toggling sets done or back to pending, and raising an issue on a step that has one takes it
    // back to pending. The note callback sends the status issue again together with the text,
    // since both travel in one write.
    auto* line = new ChecklistLine(
        {.item = item, .locked = finished, .workerView = work, .canResolve = canResolve,
         .canAddPhoto = job.progress == JobProgress::inProgress, .editableNote = work && isIssue},
        {.onToggle = [this, id, guard](bool done) { if (guard()) setStepStatus(id, done ? ChecklistStatus::done : ChecklistStatus::pending); },
         .onIssue = [this, id, isIssue, guard] { if (guard()) setStepStatus(id, isIssue ? ChecklistStatus::pending : ChecklistStatus::issue); },
         .onNote = [this, id](QString text) { setStepStatus(id, ChecklistStatus::issue, text); },
         .onAddPhoto = [this, id] { addPhotos(PhotoFiling::proof, id); },
         .onResolve = [this, id] { setStepStatus(id, ChecklistStatus::done); }},
        &names_);
    line->setObjectName(QStringLiteral("job-step-") + s.id);
    const QList<JobPhoto> mine = job.stepPhotos(s.id);
    const QString target = jobUploadTarget(jobId_, PhotoFiling::proof, s.id);
    // The strip is added only when there is a photo or a waiting upload, so steps without either
    // stay one line high. The strip gets no add button; the line's own callback adds photos,
    // because it knows the step's id.
    if (!mine.isEmpty() || !providers_.read(pendingUploadsProvider(target)).isEmpty())
      line->setPhotos(photoStrip(mine, false, QString(), PhotoFiling::proof, QString(), target));
    card->addRow(line);
  }
  if (admin && !finished) {
    auto* add = new InkPillButton({.glyph = LumoGlyph::plus, .label = t.jobAddStepRow(),
                                   .onTap = [this] { [[maybe_unused]] auto run = addStepFlow(); }, .height = 40, .light = true});
    add->setObjectName(QStringLiteral("job-add-step"));
    card->addRow(add);
  }
  steps_->addWidget(card);

  // Comments, for the office and the job's handyman.
  const bool ownJob = me && job.handymanId == me->id();
  // Made once and then kept, which is why build() does not clear updatesSlot_: a half-written
  // comment and the entries not yet stored would be lost. It needs the job's organisation, so it
  // cannot be made in the constructor.
  if ((admin || ownJob) && !updates_) {
    updates_ = new JobUpdatesSection(providers_, jobId_, job.orgId);
    updatesSlot_->layout()->addWidget(updates_);
  }

  // Photos.
  auto* photos = static_cast<QVBoxLayout*>(photosSlot_->layout());
  const QList<JobPhoto> briefPhotos = job.briefPhotos();
  photos->addWidget(new ChecklistSectionLabel(t.jobMediaBrief(), briefPhotos.isEmpty() ? std::nullopt
                                                                                       : std::optional(QString::number(briefPhotos.size()))));
  photos->addWidget(photoStrip(briefPhotos, admin, QStringLiteral("add-photo-brief"), PhotoFiling::brief, t.jobNoPhotosBrief(),
                               jobUploadTarget(jobId_, PhotoFiling::brief)));
  QList<JobPhoto> proof;
  // A proof photo taken for a step already shows under that step, so only the others are listed
  // and counted here.
  for (const JobPhoto& p : job.proofPhotos())
    if (!p.checklistItemId) proof.append(p);
  photos->addWidget(new ChecklistSectionLabel(t.jobPhotosProof(), proof.isEmpty() ? std::nullopt : std::optional(QString::number(proof.size()))));
  // A finished job takes no more proof. Before the start only someone who can work on the job may
  // add some; once it is in progress the rest of the office may too.
  photos->addWidget(photoStrip(proof, !finished && (work || !notStarted), QStringLiteral("add-photo-proof"), PhotoFiling::proof,
                               t.jobNoPhotosProof(), jobUploadTarget(jobId_, PhotoFiling::proof)));
  if (finished) photos->addWidget(new ChecklistLockedFoot);
  buildTray();
}

// Lays out one target's photos: the stored ones first, then the uploads still waiting, then the
// add button if allowed. The empty text is used only when none of the three would appear, so a
// viewer who may add sees the button instead.
QWidget* MaintenanceJobScreen::photoStrip(const QList<JobPhoto>& items, bool canAdd, const QString& addKey,
                                          PhotoFiling filing, const QString& emptyText, const QString& target) {
  const QList<PendingUpload> waiting = providers_.read(pendingUploadsProvider(target));
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("job-strip-") + target);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  if (items.isEmpty() && waiting.isEmpty() && !canAdd) {
    row->addWidget(jobGrey(emptyText));
    return strip;
  }
  const std::optional<Profile> me = mv::profileIn(providers_);
  const QString zone = viewerZoneOf(me ? &*me : nullptr);
  const bool admin = isAdmin();
  // A tap opens the strip's photos and videos in the gallery at the tapped one.
  auto gallery = std::make_shared<QList<MediaItem>>();
  const ProfilesById people = orgProfilesNow(*watch_);
  for (const JobPhoto& p : items) {
    const Profile* by = p.uploadedBy ? people.find(*p.uploadedBy) : nullptr;
    // The link is asked for only when the viewer calls this, not while the strip is built. It
    // captures the container's address and a copy of the path, so it does not refer to the loop's
    // photo.
    gallery->append(MediaItem{.link = [c = &providers_, path = p.storagePath]() -> QCoro::Task<QString> {
                                const MaintenanceRepository repo = c->read(maintenanceRepositoryProvider);
                                co_return co_await repo.signedUrlForPath(path);
                              },
                              .name = p.fileName,
                              .cacheKey = p.isVideo() ? std::nullopt : std::optional<QString>(p.storagePath),
                              .caption = mediaCaption(uiTexts(this), p.createdAt, p.origin, zone, by ? by->name() : std::nullopt),
                              .isVideo = p.isVideo()});
  }
  // Counts in step with the gallery list filled above: the third tile opens the gallery at
  // position 2. Skipping a photo in one loop and not in the other would open the wrong one.
  int index = 0;
  for (const JobPhoto& p : items) {
    const std::optional<QString> path = p.displayPath();
    auto* tile = new StampedMediaTile({.storagePath = path,
                                       .linkProvider = path ? std::optional(maintenancePhotoUrlProvider(*path)) : std::nullopt,
                                       .container = &providers_,
                                       .video = p.isVideo(),
                                       .takenInApp = p.origin == TaskAttachmentSource::camera,
                                       .time = p.createdAt,
                                       .zone = zone,
                                       .stampKey = QStringLiteral("job-photo-stamp-") + p.id,
                                       .side = kJobTileSide});
    tile->setObjectName(QStringLiteral("job-photo-") + p.id);
    // Removing is open to those who may add here, to the office, and to whoever uploaded the
    // photo. The last case still holds where the strip offers no adding, such as under a step.
    if (canAdd || admin || (me && p.uploadedBy == me->id())) {
      tile->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(tile, &QWidget::customContextMenuRequested, this, [this, p] { [[maybe_unused]] auto run = removePhotoFlow(p); });
    }
    auto* press = new PressFeedback(tile, PressKind::card);
    press->setBorderRadius(MediaTileMetrics::kTileRadius);
    press->setAccessibleName(p.fileName.value_or(uiTexts(this).jobPhotoFallbackName()));
    press->setOnTap([press, gallery, at = index] { [[maybe_unused]] auto opening = openMedia(press, at, *gallery); });
    row->addWidget(press);
    ++index;
  }
  for (const PendingUpload& u : waiting) row->addWidget(new PendingMediaTile(u, target, kJobTileSide));
  if (canAdd) {
    // Adds without a step id, so what is picked is filed under the strip's filing alone. Strips of
    // single steps are made with canAdd false for that reason.
    auto* add = new InkPillButton({.glyph = LumoGlyph::cameraAdd, .label = uiTexts(this).mediaAddPhotoOrVideo(),
                                   .onTap = [this, filing] { addPhotos(filing); }, .height = 40, .light = true});
    add->setObjectName(addKey);
    row->addWidget(add);
  }
  row->addStretch(1);
  return strip;
}

// Refills the tray for the job's progress: reopen when finished, start before the beginning, and
// finish with pause and "not started" in between. build() calls it last, with job_ set.
void MaintenanceJobScreen::buildTray() {
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob& job = *job_;
  mv::clearRows(tray_->layout());
  auto* col = static_cast<QVBoxLayout*>(tray_->layout());
  const bool admin = isAdmin();
  std::optional<QString> hint;
  InkPillButton* main = nullptr;
  QList<QWidget*> made;
  if (job.progress == JobProgress::finished) {
    main = new InkPillButton({.glyph = LumoGlyph::reopen, .label = t.jobReopen(), .onTap = [this] { reopen(); },
                              .busy = progressBusy_, .light = true});
    main->setObjectName(QStringLiteral("job-reopen"));
  } else if (job.progress == JobProgress::notStarted) {
    // Without permission to enter, a handyman gets a button with no tap handler, and the hint
    // above it says why. The office may start the job regardless.
    const bool may = job.permissionGranted || admin;
    if (!may) hint = t.jobStartNeedsPermission();
    main = new InkPillButton({.glyph = LumoGlyph::play, .label = t.commonStart(),
                              .onTap = may ? std::function<void()>([this] { start(); }) : std::function<void()>(),
                              .busy = progressBusy_});
    main->setObjectName(QStringLiteral("job-start"));
  } else {
    // The stored job decides what blocks finishing, while the issues below are counted with the
    // held statuses.
    const std::optional<FinishBlocker> blocker = job.finishBlocker();
    int issues = 0;
    for (const JobChecklistItem& s : stepsShown()) issues += s.isIssue();
    // One hint at most. What blocks finishing goes before the news that the issues will be
    // reported, since that news matters only once the button works.
    if (blocker == FinishBlocker::steps) hint = t.jobStepsLeft(job.pendingCount());
    else if (blocker == FinishBlocker::photo) hint = t.jobNeedsProofMedia();
    else if (issues >= 1) hint = t.checklistIssuesWillNotify(issues);
    main = new InkPillButton({.glyph = LumoGlyph::lock, .label = t.jobMarkFinished(),
                              .onTap = blocker ? std::function<void()>() : std::function<void()>([this] { finish(); }),
                              .busy = progressBusy_});
    main->setObjectName(QStringLiteral("job-finish"));
  }
  if (hint) {
    auto* line = new StyledText(*hint, [] { return AppType::style(500, 13, AppTheme::colors().softInk); });
    line->setObjectName(QStringLiteral("job-tray-hint"));
    line->setAlignment(Qt::AlignHCenter);
    col->addWidget(line);
    made << line;
  }
  col->addWidget(main);
  made << main;
  if (job.progress == JobProgress::inProgress) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Buttons follow the stored pause time. The value is copied into the callback, so a tap asks
    // for the opposite of what the button showed.
    const bool paused = job.pausedAt.has_value();
    auto* pause = new InkPillButton({.glyph = paused ? LumoGlyph::play : LumoGlyph::pause,
                                     .label = paused ? t.commonResume() : t.commonPause(),
                                     .onTap = [this, paused] { setPaused(!paused); }, .height = 40, .light = true});
    pause->setObjectName(paused ? QStringLiteral("job-resume") : QStringLiteral("job-pause"));
    auto* unstart = new InkPillButton({.glyph = LumoGlyph::reopen, .label = t.jobMarkNotStarted(),
                                       .onTap = [this] { markNotStarted(); }, .height = 40, .light = true});
    unstart->setObjectName(QStringLiteral("job-unstart"));
    row->addWidget(pause, 1);
    row->addWidget(unstart, 1);
    made << pause << unstart;
    col->addLayout(row);
  }
  tray_->show();
  // Rows added to a shown tray appear only on the next turn of the event loop: show them now, so
  // the tray's height counts them.
  for (QWidget* w : made) w->show();
  // Has to follow show(), because the new rows change the height that the placing works with.
  placeTray();
}

void MaintenanceJobScreen::placeTray() { trayStack_->place(); }

void MaintenanceJobScreen::resizeEvent(QResizeEvent* e) {
  // The tray is in no layout, so a new size does not move it by itself.
  QWidget::resizeEvent(e);
  placeTray();
}

// ---- actions

void MaintenanceJobScreen::start() { [[maybe_unused]] auto run = progressFlow(JobProgress::inProgress); }
void MaintenanceJobScreen::finish() { [[maybe_unused]] auto run = progressFlow(JobProgress::finished); }
// Reopening and starting both ask for inProgress. progressFlow() tells them apart by the progress
// the job has at that moment.
void MaintenanceJobScreen::reopen() { [[maybe_unused]] auto run = progressFlow(JobProgress::inProgress); }
void MaintenanceJobScreen::markNotStarted() { [[maybe_unused]] auto run = progressFlow(JobProgress::notStarted); }
void MaintenanceJobScreen::setPaused(bool paused) { [[maybe_unused]] auto run = pauseFlow(paused); }
void MaintenanceJobScreen::sendNote() { [[maybe_unused]] auto run = noteFlow(); }

// The note box asks about the place the job is at: a flat, or a building's shared parts. Swapped,
// with what was typed, once the job says which.
void MaintenanceJobScreen::placeComposer(bool building) {
  if (composer_ && composerForBuilding_ == building) return;
  const AppLocalizations& t = uiTexts(this);
  auto* fresh = new ChecklistComposer({.fieldKey = QStringLiteral("job-worker-note"),
                                       .sendKey = QStringLiteral("job-send-note"),
                                       .initial = composer_ ? composer_->text() : QString(),
                                       .hint = building ? UiWords(&AppLocalizations::checklistNoteBuildingLabel)
                                                       : UiWords(&AppLocalizations::flatNoteLabel),
                                       .caption = t.flatNoteHint(),
                                       .onSend = [this] { sendNote(); }});
  composerForBuilding_ = building;
  if (!composer_) {
    column_->addWidget(fresh);
  } else {
    // isVisibleTo() tells whether the box would show once the screen does. Plain isVisible() is
    // false while the screen is still hidden, and the new box would then stay hidden for good.
    fresh->setVisible(composer_->isVisibleTo(this));
    // A note may be on its way during the swap, so the new box takes over the busy state.
    // noteFlow() later ends it on whatever composer_ then points to.
    fresh->setBusy(sendingNote_);
    delete column_->replaceWidget(composer_, fresh);
    composer_->hide();
    composer_->deleteLater();
  }
  composer_ = fresh;
}
void MaintenanceJobScreen::addPhotos(PhotoFiling filing, std::optional<QString> itemId) {
  // Keeps a second tap from opening another sheet while one is up. photosFlow() lifts this when
  // the sheet closes, so more photos can be picked while the first are still uploading.
  if (addingPhotos_) return;
  [[maybe_unused]] auto run = photosFlow(filing, itemId);
}
void MaintenanceJobScreen::setStepStatus(const QString& stepId, ChecklistStatus status, std::optional<QString> note) {
  [[maybe_unused]] auto run = stepFlow(stepId, status, note);
}

// Moves the job to another progress. It first makes the checks that may ask the viewer something,
// then shows the button as busy, then writes. A check answered with no, or a screen closed
// meanwhile, ends it with nothing written.
QCoro::Task<void> MaintenanceJobScreen::progressFlow(JobProgress target) {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_ || progressBusy_) co_return;
  const MaintenanceJob job = *job_;
  const AppLocalizations& t = uiTexts(this);
  // True only when a job leaves "not started". Reopening a finished one gives false here, and so
  // does setting a job back.
  const bool starting = job.progress == JobProgress::notStarted && target != JobProgress::notStarted;
  auto clocked = ensureClockedIn(this, providers_, starting, t.clockInNounJob());
  if (!co_await std::move(clocked) || !self) co_return;
  // Reopening also comes through here, since it makes the job ongoing just as starting does.
  // Finishing or setting back does not.
  if (target == JobProgress::inProgress) {
    auto alone = ensureNothingOngoing(this, providers_, true, {.jobId = job.id});
    if (!co_await std::move(alone) || !self) co_return;
  }
  progressBusy_ = true;
  // Clearing the key makes the following render() build, so the button turns busy before the write
  // starts.
  shownKey_.clear();
  render();
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto writing = repo.setProgress(job.id, target);
    co_await std::move(writing);
    if (target == JobProgress::finished) AppHaptics::commit();
    // The haptic above is given even if the screen has closed; from here on members are used, so
    // the screen must still be there.
    if (!self) co_return;
    progressBusy_ = false;
    invalidateMaintenance(this);
    written(QStringLiteral("work_pauses"), providers_);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    if (!self) co_return;
    progressBusy_ = false;
    shownKey_.clear();
    render();
    // Two ways out are offered: reading the job again, in case it was changed elsewhere, and
    // trying again. The second runs the whole flow anew, with the checks, because the situation
    // may have changed since.
    AppFeedback::failure(this, e, target == JobProgress::finished ? t.failFinishJobTitle() : t.commonCouldNotSaveBare(),
                         [self] { if (self) invalidateMaintenance(self); },
                         [self, target] { if (self) [[maybe_unused]] auto again = self->progressFlow(target); });
  }
}

QCoro::Task<void> MaintenanceJobScreen::pauseFlow(bool paused) {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  const QString id = job_->id;
  // Resuming makes this job the ongoing one again, so other ongoing work has to be settled first.
  // Pausing needs no such check.
  if (!paused) {
    auto alone = ensureNothingOngoing(this, providers_, true, {.jobId = id});
    if (!co_await std::move(alone) || !self) co_return;
  }
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto writing = repo.setJobPaused(id, paused);
    co_await std::move(writing);
    AppHaptics::commit();
    if (self) invalidateMaintenance(this), written(QStringLiteral("work_pauses"), providers_);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    if (self) AppFeedback::error(this, uiTexts(this).commonCouldNotSave(jobWhy(e)));
  }
}

// Shows a step's new status at once and then writes it. The override goes when render() finds the
// same status in the stored job.
QCoro::Task<void> MaintenanceJobScreen::stepFlow(QString stepId, ChecklistStatus status, std::optional<QString> note) {
  QPointer<MaintenanceJobScreen> self = this;
  pobi::ProviderContainer& providers = providers_;
  // Setting this runs render() through the watch, and stepsShown() then lays the status over the
  // stored one. It comes before the write, so the tap is answered without waiting for the network.
  providers.notifier(stepStatusOverridesProvider).set(stepId, status);
  AppHaptics::tick();
  try {
    const MaintenanceRepository repo = providers.read(maintenanceRepositoryProvider);
    auto writing = repo.setStepStatus(stepId, note, status);
    co_await std::move(writing);
    if (self) invalidateMaintenance(this);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) providers.notifier(stepStatusOverridesProvider).clear(stepId);
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("job step status"), e);
    if (self) AppFeedback::error(this, uiTexts(this).jobCouldNotSave(jobWhy(e)));
  }
}

QCoro::Task<void> MaintenanceJobScreen::noteFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  const AppLocalizations& t = uiTexts(this);
  // The same rule as for the steps: a handyman has to start the job before reporting something.
  // The typed text stays in the field.
  if (!isAdmin() && job_->progress == JobProgress::notStarted) {
    AppFeedback::info(this, t.jobNoteNeedsStart());
    co_return;
  }
  // Kept in a member as well as on the box, because build() and placeComposer() set the busy state
  // again from it.
  sendingNote_ = true;
  composer_->setBusy(true);
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto writing = repo.setWorkerNote(job_->id, composer_->text());
    co_await std::move(writing);
    AppHaptics::commit();
    if (self) {
      invalidateMaintenance(this);
      AppFeedback::success(this, t.flatNoteSent());
    }
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) AppFeedback::error(this, t.commonCouldNotSave(jobWhy(e)));
  }
  // Reached after success and after failure alike, so the box never stays busy. composer_ is read
  // afresh, as the box may have been swapped during the wait.
  if (!self) co_return;
  sendingNote_ = false;
  composer_->setBusy(false);
}

QCoro::Task<void> MaintenanceJobScreen::clearNoteFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    // The note is removed by writing an empty one.
    auto writing = repo.setWorkerNote(job_->id, QString());
    co_await std::move(writing);
    if (!self) co_return;
    // Hides the note without waiting for the job to be read again. The key is then cleared and
    // render() called so that the page is rebuilt now, from a job_ that may still hold the old
    // text.
    noteCleared_ = true;
    composer_->setText(QString());
    shownKey_.clear();
    invalidateMaintenance(this);
    render();
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) AppFeedback::error(this, uiTexts(this).commonCouldNotSave(jobWhy(e)));
  }
}

QCoro::Task<void> MaintenanceJobScreen::editBriefFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  const AppLocalizations& t = uiTexts(this);
  const QString id = job_->id;
  auto asking = showSheetPrompt(this, {.title = t.jobNoteTitle(), .eyebrow = job_->placeName(t),
                                       .initial = job_->adminNote.value_or(QString()), .minLines = 4,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("job-note-field")});
  const std::optional<QString> text = co_await std::move(asking);
  // No value means the sheet was closed without saving. An empty text is a real answer and goes on
  // to empty the brief.
  if (!text || !self) co_return;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto writing = repo.updateJob(id, {.note = *text});
    co_await std::move(writing);
    if (self) invalidateMaintenance(this);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("job note save"), e);
    if (self) AppFeedback::error(this, t.jobCouldNotSave(jobWhy(e)));
  }
}

// Writes one of the office's two switches; photo says which. The choice is kept locally first, so
// the rebuild shows it straight away.
QCoro::Task<void> MaintenanceJobScreen::flagFlow(bool photo, bool value) {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  (photo ? localPhotoRequired_ : localPermission_) = value;
  shownKey_.clear();
  render();
  // Only the switch that was touched is set, so the write carries no value for the other one.
  JobChanges changes;
  if (photo) changes.photoRequired = value;
  else changes.permissionGranted = value;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto writing = repo.updateJob(job_->id, changes);
    co_await std::move(writing);
    if (self) invalidateMaintenance(this);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("job flag"), e);
    if (!self) co_return;
    // Dropping the local values lets the switches show the stored job again, which is what still
    // holds after a failed write.
    localPhotoRequired_.reset();
    localPermission_.reset();
    shownKey_.clear();
    render();
    AppFeedback::error(this, uiTexts(this).jobCouldNotSave(jobWhy(e)));
  }
}

QCoro::Task<void> MaintenanceJobScreen::addStepFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob job = *job_;
  auto asking = showSheetPrompt(this, {.title = t.jobAddStepTitle(), .eyebrow = job.placeName(t),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("job-step-field"), .confirmLabel = t.commonAdd()});
  const std::optional<QString> text = co_await std::move(asking);
  // Here, unlike with the brief, an empty text is treated like closing the sheet, since a step
  // needs a label.
  if (!text || text->isEmpty() || !self) co_return;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    // The number sent with the line grows by ten for each step: the first gets 10, and the fourth,
    // added to three, gets 40. The steps were counted when the flow began, before the sheet
    // opened.
    auto writing = repo.addChecklistLine(job.id, *text, job.orgId, (int(job.steps.size()) + 1) * 10);
    co_await std::move(writing);
    if (self) invalidateMaintenance(this);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("job step add"), e);
    if (self) AppFeedback::error(this, t.jobCouldNotSave(jobWhy(e)));
  }
}

// Asks for photos and hands them to the upload queue; it does not wait for the uploads. What the
// batch needs is therefore passed as copies or through the messenger, not through the screen.
QCoro::Task<void> MaintenanceJobScreen::photosFlow(PhotoFiling filing, std::optional<QString> itemId) {
  QPointer<MaintenanceJobScreen> self = this;
  if (!job_) co_return;
  const MaintenanceJob job = *job_;
  pobi::ProviderContainer& providers = providers_;
  addingPhotos_ = true;
  auto picking = showAddPhotosSheet(this, {.allowVideo = true});
  const QList<PickedPhoto> picked = co_await std::move(picking);
  if (!self) co_return;
  // Lifted before the empty check, so closing the sheet without a pick leaves adding possible.
  addingPhotos_ = false;
  if (picked.isEmpty()) co_return;
  const MaintenanceRepository repo = providers.read(maintenanceRepositoryProvider);
  UploadBatch batch;
  batch.texts = AppLocalizations::current();
  batch.messenger = std::make_shared<JobScreenMessenger>(this);
  // Captures the job and the repository by value, as the upload may run after this flow has ended.
  // A pick without a type of its own is sent as image/jpeg.
  batch.upload = [repo, job, filing, itemId](PickedPhoto photo) -> QCoro::Task<void> {
    co_await repo.addPhoto(photo.bytes, photo.name, filing, job.id, photo.mimeType.value_or(QStringLiteral("image/jpeg")),
                           job.orgId, photo.source, photo.posterBytes, itemId);
  };
  // The job is read again even when the screen has gone meanwhile.
  batch.refresh = [&providers] { invalidateMaintenanceIn(providers); };
  // The name that render() watches and photoStrip() reads, so the waiting tiles appear in the
  // strip the photos will end up in.
  batch.target = jobUploadTarget(job.id, filing, itemId);
  uploadAll(providers, batch, picked);
}

// Takes the photo by value, because a rebuild during the question replaces the job's list and the
// tile that was pressed.
QCoro::Task<void> MaintenanceJobScreen::removePhotoFlow(JobPhoto photo) {
  QPointer<MaintenanceJobScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.jobPhotoRemoveTitle(), .message = t.jobPhotoRemoveBody(),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto removing = repo.removePhoto(photo);
    co_await std::move(removing);
    AppHaptics::commit();
    if (self) invalidateMaintenance(this);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("job photo remove"), e);
    if (self) AppFeedback::error(this, t.jobCouldNotSave(jobWhy(e)));
  }
}

// ---- the office's job menu

namespace {

// Weekday, day and month in short form, without the year. The language is that of the default
// QLocale, not of the text it is put into.
QString dayLabel(const QDate& day) { return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), QLocale().name()); }

}  // namespace

// The menu appears only for the office and only once a job is loaded, so whether it is there is
// settled when the bar is made. The bar does not change afterwards; build() makes a new one for a
// new title.
QWidget* MaintenanceJobScreen::makeBar(PageTitle title) {
  std::vector<QWidget*> actions;
  if (job_ && isAdmin()) {
    auto* more = new GlyphDisc(LumoGlyph::moreHorizontal, QStringLiteral("job-menu"), uiTexts(this).commonMore());
    QPointer<MaintenanceJobScreen> self = this;
    more->setAction([self] { if (self) self->openMenu(); });
    actions.push_back(more);
  }
  return new PobiGlassAppBar({.title = std::move(title), .actions = actions});
}

void MaintenanceJobScreen::openMenu() {
  // Checked again at the tap, as the role may have changed since the bar was made. While the job
  // is being moved to the tasks the menu stays shut; the bar lies outside the content that is
  // disabled then.
  if (!job_ || !isAdmin() || moving_) return;
  [[maybe_unused]] auto run = menuFlow();
}

QCoro::Task<void> MaintenanceJobScreen::menuFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob job = *job_;
  // Stays empty both for a job nobody has and for a handyman whose profile is not among the known
  // names.
  std::optional<QString> who;
  if (job.handymanId) {
    const auto it = names_.constFind(*job.handymanId);
    if (it != names_.constEnd()) who = personName(&*it, t.commonSomeone());
  }
  const std::optional<QString> picked = co_await showJobMenuSheet(this, job, who);
  if (!picked || !self) co_return;
  menuChoice(*picked);
}

// Carries out a choice of the menu by its word. It stands apart from menuFlow() so that the retry
// in reassignFlow() can enter here without opening the menu again. An unknown word does nothing.
void MaintenanceJobScreen::menuChoice(const QString& choice) {
  if (!job_) return;
  if (choice == QLatin1String("reassign")) {
    if (reassigning_) return;
    [[maybe_unused]] auto run = reassignFlow();
  } else if (choice == QLatin1String("move")) {
    [[maybe_unused]] auto run = moveDayFlow();
  } else if (choice == QLatin1String("tasks")) {
    [[maybe_unused]] auto run = toTasksFlow();
  } else if (choice == QLatin1String("tasks-hint")) {
    AppFeedback::info(this, uiTexts(this).moveJobStartedHint());
  } else if (choice == QLatin1String("delete")) {
    [[maybe_unused]] auto run = deleteFlow();
  }
}

// Offers the handymen with their load on the job's day and gives the job to the one picked.
// reassigning_ covers the time from the first read until the picker closes, and is reset on the
// early ways out too.
QCoro::Task<void> MaintenanceJobScreen::reassignFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob job = *job_;
  reassigning_ = true;
  ReadForTapOptions options;
  options.base.push_back(&orgMembersProvider);
  options.retry = [self] { if (self) self->menuChoice(QStringLiteral("reassign")); };
  const std::optional<QList<Profile>> handymen =
      co_await readForTap(this, providers_, handymenProvider, QStringLiteral("job reassign handymen"), options);
  if (!self) co_return;
  if (!handymen) {
    reassigning_ = false;
    co_return;
  }
  if (handymen->isEmpty()) {
    reassigning_ = false;
    AppFeedback::info(this, t.maintNoHandymen());
    co_return;
  }
  QList<MaintenanceJob> dayJobs;
  try {
    // The day's jobs only feed the counts beside the names. If reading them fails, the list stays
    // empty, the counts come out as 0 and the job can still be given away.
    dayJobs = co_await readNow(providers_, maintenanceDayProvider(job.workDate));
  } catch (...) {
  }
  if (!self) co_return;
  // Nobody comes first, with an empty id. An unassigned job has the same empty id as its current
  // choice further down, so this row is then the one marked.
  std::vector<GlassPerson> people{{.id = QString(), .name = t.newJobNobody(), .line = t.newJobAssignLater(), .placeholder = true}};
  for (const Profile& p : *handymen) {
    int n = 0;
    // The job being given away is left out. A handyman who has it and two others that day is shown
    // with 2, the load he would have without it.
    for (const MaintenanceJob& j : dayJobs) n += j.handymanId == p.id() && j.id != job.id;
    people.push_back({.id = p.id(), .name = p.displayName(t.commonSomeone()), .profile = p,
                      .line = t.newJobJobsOn(n, dayLabel(job.workDate))});
  }
  const QString now = job.handymanId.value_or(QString());
  const std::optional<QString> picked =
      co_await showGlassPersonPicker(this, t.jobGiveEyebrow(), std::move(people), t.jobGiveTo(), now);
  if (!self) co_return;
  reassigning_ = false;
  // Closing the picker and choosing the person who already has the job both end here without a
  // write.
  if (!picked || *picked == now) co_return;
  std::exception_ptr failure;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    JobChanges change;
    change.handymanId = picked->isEmpty() ? std::optional<QString>() : std::optional(*picked);
    co_await repo.updateJob(job.id, change);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) AppFeedback::error(self, t.jobMoveFailed(failureReason(t, failure)));
    co_return;
  }
  invalidateMaintenanceIn(providers_);
}

QCoro::Task<void> MaintenanceJobScreen::moveDayFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob job = *job_;
  const auto todayNow = providers_.read(orgTodayProvider);
  // When the organisation's day is not known, the job's own day stands in for today, so the picker
  // still has a sensible range.
  const QDate today = todayNow.hasValue() ? todayNow.value() : job.workDate;
  // The range begins at the earlier of the job's day and today, so the current day can be shown
  // even when overdue: a job from the 3rd opened on the 10th starts at the 3rd, one planned for
  // the 15th starts at the 10th.
  const DayPickerAsk ask{.eyebrow = t.jobMoveEyebrow(dayLabel(job.workDate)),
                         .first = job.workDate < today ? job.workDate : today,
                         .last = today.addDays(365),
                         .title = t.jobMoveDay(),
                         .today = today,
                         .initial = job.workDate,
                         .now = job.workDate};
  const std::optional<QDate> picked = co_await showGlassDayPicker(this, ask);
  if (!picked || !self || *picked == job.workDate) co_return;
  // Asked after the pick, since the range can include past days when the job is overdue. A no
  // leaves the job where it was.
  const bool go = co_await confirmPastDate(this, *picked, today);
  if (!go || !self) co_return;
  std::exception_ptr failure;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    JobChanges change;
    change.workDate = *picked;
    co_await repo.updateJob(job.id, change);
    AppHaptics::commit();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!self) co_return;
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("job move day"), failure);
    AppFeedback::error(self, t.jobMoveFailed(failureReason(t, failure)));
    co_return;
  }
  invalidateMaintenanceIn(providers_);
  if (self) AppFeedback::success(self, t.jobMovedTo(dayLabel(*picked)));
}

QCoro::Task<void> MaintenanceJobScreen::deleteFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob job = *job_;
  // What the question calls the job: the building if it has a label, else the flat's name, else a
  // general word, so the sentence never has a gap.
  const QString place = job.buildingLabel ? *job.buildingLabel : job.flatName.value_or(t.jobThisFlat());
  const SheetConfirmAsk ask2{
      .title = t.jobDeleteTitle(), .message = t.jobDeleteBody(place), .confirmLabel = t.commonDelete(), .danger = true};
  const bool go = co_await showSheetConfirm(this, ask2);
  if (!go || !self) co_return;
  std::exception_ptr failure;
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    co_await repo.removeJob(job.id);
    AppHaptics::commit();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) AppFeedback::error(self, t.jobDeleteFailed(failureReason(t, failure)));
    co_return;
  }
  invalidateMaintenanceIn(providers_);
  written(QStringLiteral("work_ratings"), providers_);
  // The screen closes only after the job is really gone; after a failure it stays open with the
  // message.
  if (self) popSheet(self);
}

// The findings become a task; the job itself stays as it is.
QCoro::Task<void> MaintenanceJobScreen::makeTaskFlow() {
  if (!job_) co_return;
  QPointer<MaintenanceJobScreen> self(this);
  const TaskPrefill prefill = jobAttentionPrefill(uiTexts(this), *job_, !noteCleared_);
  auto awaiting = showTaskEditorSheet(this, TaskEditorAsk{.prefill = prefill});
  const std::optional<bool> saved = co_await std::move(awaiting);
  // Closing the editor gives no value, which counts as not saved, so the tasks are announced as
  // changed only after a real save.
  if (self && saved.value_or(false)) written(QStringLiteral("tasks"), providers_);
}

// Hands the job to the mover registered elsewhere. menuChoice() has already made sure that job_ is
// set.
QCoro::Task<void> MaintenanceJobScreen::toTasksFlow() {
  QPointer<MaintenanceJobScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  // Given to the mover to call around its work. It blocks the menu and disables the page's
  // content, so the job cannot be edited while it is being moved, and does nothing once the screen
  // is gone.
  const auto busy = [self](bool on) {
    if (!self) return;
    self->moving_ = on;
    if (self->content_) self->content_->setEnabled(!on);
  };
  // Without a mover the choice has no effect; calling an empty function would throw.
  if (!jobToTasksMover()) co_return;
  const bool moved = co_await jobToTasksMover()(this, providers_, *job_, busy);
  if (moved && self) AppFeedback::afterLeaving(self, t.movedToTasks(), LumoGlyph::tasks);
}

}  // namespace app
