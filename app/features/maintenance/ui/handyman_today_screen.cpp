/*
 * Shows one day of the handyman's jobs as cards and keeps it current. render() is the centre: it
 * watches the organisation's date, then the day's jobs, arrivals and reminders, and chooses
 * between loading, error, empty day and cards. shift() and pickDay() only set day_ and ask for a
 * rebuild, and do nothing until render() has set a first day. Cards and the confirm banner are
 * each rebuilt only when their text key changes. Opening a card reads that day's jobs again once
 * the detail page is done.
 */
#include "app/features/maintenance/ui/handyman_today_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/widgets/day_list/widgets/eta_chip.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/widgets/maintenance/maintenance_view_bits.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/net/error_text.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/day_key.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/day_done_card.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/features/maintenance/logic/day_groups.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

namespace mv = maintenance_views;

namespace {

// A glyph and a text in one colour.
QWidget* jobChip(LumoGlyph glyph, const QString& text, QColor colour, const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* icon = new LumoIcon(glyph, 14, colour);
  row->addWidget(icon);
  auto* label = new StyledText(text, [colour] { return AppType::style(500, 13, colour); });
  label->setNoWrap(true);
  row->addWidget(label);
  return w;
}

// One digit per flag, so deep cleaning with early check-in gives "1010"; render() joins it into
// the key that decides on new cards.
QString flagsKey(const DayFlags& f) {
  return QStringLiteral("%1%2%3%4").arg(f.deepCleaning).arg(f.maintenance).arg(f.earlyCheckin).arg(f.lateCheckout);
}

}  // namespace

// ---- card

MyJobCard::MyJobCard(MaintenanceJob job, std::function<void()> onTap, std::optional<QTime> eta, DayFlags flags,
                     QWidget* parent)
    : QWidget(parent), job_(std::move(job)) {
  // The argument has been moved into job_, so everything below reads job_, through j.
  setObjectName(QStringLiteral("my-job-") + job_.id);
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob& j = job_;
  // The tone follows progress alone: a paused job keeps the progress colour and differs only in
  // its status text.
  QColor tone = L::neutralFore();
  if (j.progress == JobProgress::finished) tone = L::doneFore();
  else if (j.progress == JobProgress::inProgress) tone = L::progressFore();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  if (j.isBuilding()) head->addWidget(new LumoIcon(LumoGlyph::building, 18, AppTheme::colors().muted));
  auto* name = new StyledText(j.placeName(t), [] { return AppType::titleMedium(); });
  name->setObjectName(QStringLiteral("my-job-name-") + j.id);
  head->addWidget(name, 1);
  if (eta) head->addWidget(new EtaChip(eta));
  auto* status = new StyledText(statusText(), [tone] { return AppType::style(600, 13, tone); });
  status->setObjectName(QStringLiteral("my-job-status-") + j.id);
  head->addWidget(status);
  col->addLayout(head);
  if (!j.isBuilding()) {
    if (flags.any()) {
      auto* tags = new ReminderTags(flags);
      tags->setObjectName(QStringLiteral("reminders-") + j.id);
      col->addWidget(tags);
    }
    if (j.flatAddress && !j.flatAddress->trimmed().isEmpty()) {
      auto* address = new StyledText(j.flatAddress->trimmed(), [] { return AppType::style(400, 14, AppTheme::colors().softInk); });
      address->setNoWrap(true);
      col->addWidget(address);
    }
    if (j.flatNotes && !j.flatNotes->trimmed().isEmpty()) col->addWidget(new FlatNotesBlock(j.flatNotes));
  }
  if (j.adminNote && !j.adminNote->trimmed().isEmpty()) {
    // Blank lines are dropped and the rest joined, so "Bring ladder", an empty line and "Call
    // first" become "Bring ladder · Call first", which leaves more room within the three-line
    // limit.
    QStringList lines;
    for (const QString& line : j.adminNote->split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    auto* note = new StyledText(lines.join(QStringLiteral(" · ")), [] { return AppType::style(400, 14, AppTheme::colors().inkText); });
    note->setMaxLines(3);
    col->addWidget(note);
  }
  // The flow has no parent yet; if no chip is added it is deleted below, because no layout would
  // take ownership of it.
  auto* chips = new mv::ChipFlow;
  bool any = false;
  if (j.needsAttention()) {
    chips->add(new AppPill(t.badgeNeedsAttention(), L::dangerFore(), L::dangerBack())), any = true;
  }
  if (j.permissionGranted)
    chips->add(jobChip(LumoGlyph::keyEntry, t.jobEntryAllowedChip(), L::doneFore(), QStringLiteral("my-job-entry-") + j.id)), any = true;
  if (!j.steps.isEmpty())
    chips->add(jobChip(LumoGlyph::listTicks, t.progressDoneSlash(j.answeredCount(), int(j.steps.size())), L::neutralFore(),
                          QStringLiteral("my-job-steps-") + j.id)), any = true;
  if (j.issueCount() > 0)
    chips->add(jobChip(LumoGlyph::warnTriangle, QString::number(j.issueCount()), L::dangerFore(),
                          QStringLiteral("my-job-issues-") + j.id)), any = true;
  if (j.photoRequired) {
    const bool has = !j.proofPhotos().isEmpty();
    chips->add(jobChip(LumoGlyph::camera, has ? t.jobPhotoAttached() : t.jobPhotoNeeded(), has ? L::doneFore() : L::dangerFore(),
                          QStringLiteral("my-job-photo-") + j.id)), any = true;
  }
  if (any) col->addWidget(chips);
  else delete chips;
  setAccessibleName(j.placeName(t) + QStringLiteral(", ") + statusText());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new SectionCard(body, std::nullopt, nullptr, std::move(onTap), 16));
}

QString MyJobCard::statusText() const {
  const AppLocalizations& t = uiTexts(this);
  // A pause time counts only while the job is in progress, so a finished job that still carries
  // one reads as finished.
  switch (job_.progress) {
    case JobProgress::finished: return t.signatureFinished();
    case JobProgress::inProgress: return job_.pausedAt ? t.progressPaused() : t.jobInProgress();
    case JobProgress::notStarted: break;
  }
  return t.jobNotStarted();
}

// ---- screen

HandymanTodayScreen::HandymanTodayScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("handyman-day"));
  const AppLocalizations& t = uiTexts(this);
  // The day's navigator belongs to the list: on a desktop window it stands over the list, in its pane.
  const mv::DayPage frame = mv::buildDayPage(this, t.jobsChooseOne(), true);
  header_ = frame.header;
  column_ = frame.column;

  // The device's date only fills the navigator until render() sets the organisation's day, today
  // and limit.
  navigator_ = new DayNavigator({.day = QDate::currentDate(), .today = QDate::currentDate(),
                                 .step = [this](int d) { shift(d); }, .refresh = [this] { refresh(); },
                                 .latest = QDate::currentDate().addDays(30)});
  navigator_->setObjectName(QStringLiteral("handyman-day-nav"));
  auto* refreshButton = mv::barGlyphButton(LumoGlyph::refresh, t.commonRefresh(), [this] { refresh(); },
                                           QStringLiteral("handyman-day-refresh"));
  chrome_ = std::make_unique<mv::DayPageChrome>(this, frame, navigator_, &AppLocalizations::workerTitleMyJobs, QList<QWidget*>{},
                                                QList<QWidget*>{refreshButton});
  confirmSlot_ = new QWidget;
  new QVBoxLayout(confirmSlot_);
  confirmSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(confirmSlot_);
  dayDone_ = new DayDoneCard(t.dayDoneJobsTitle());
  dayDone_->setObjectName(QStringLiteral("handyman-day-done"));
  dayDone_->hide();
  column_->addWidget(dayDone_);
  stateSlot_ = new mv::StateSlot;
  column_->addWidget(stateSlot_);
  cardsBox_ = new QWidget;
  auto* cards = new QVBoxLayout(cardsBox_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(L::kListGap);
  column_->addWidget(cardsBox_);
  column_->addStretch(1);
  // Created after the widgets because its callback, render(), uses the slots, the navigator and
  // chrome_; the first run is asked for last, with everything in place.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  chrome_->apply();
  watch_->rebuildNow();
}

// Defined here because the header only forward-declares DayPageChrome, and destroying its
// unique_ptr needs the complete type.
HandymanTodayScreen::~HandymanTodayScreen() = default;

void HandymanTodayScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  chrome_->apply();
}

void HandymanTodayScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  chrome_->apply();
}

void HandymanTodayScreen::shift(int delta) {
  // There is nothing to count from until render() has set a day. Only forward steps are bounded:
  // going from today + 30 to today + 31 is dropped, while going back has no limit here.
  if (!day_) return;
  const QDate next = day_->addDays(delta);
  // A handyman looks at most 30 days ahead, as the navigator allows.
  if (lastToday_ && next > lastToday_->addDays(30)) return;
  day_ = next;
  watch_->rebuildNow();
}

QCoro::Task<void> HandymanTodayScreen::pickDay() {
  if (!day_ || !lastToday_) co_return;
  QPointer<HandymanTodayScreen> self(this);
  auto asking = mv::pickShownDay(this, *day_, *lastToday_, uiTexts(this).workerTitleMyJobs());
  const std::optional<QDate> picked = co_await std::move(asking);
  // The screen may be destroyed while the picker is open, so self is tested before any member is
  // touched. A cancelled pick changes nothing.
  if (!self || !picked || !self->day_ || !self->lastToday_) co_return;
  // Held to the same 30 days as shift(): a pick of today + 45 shows today + 30.
  self->day_ = std::min(*picked, self->lastToday_->addDays(30));
  self->watch_->rebuildNow();
}

void HandymanTodayScreen::refresh() {
  if (!day_) return;
  providers_.invalidate(myMaintenanceDayProvider(*day_));
  providers_.invalidate(flatDayEtasProvider(*day_));
  providers_.invalidate(flatDayFlagsProvider(*day_));
}

void HandymanTodayScreen::open(const QString& jobId) {
  // The day is fixed at opening, so the opened job's day is read again even if the member has
  // turned to another one meanwhile.
  const QDate day = day_.value_or(QDate::currentDate());
  QPointer<HandymanTodayScreen> self = this;
  QWidget* from = cards_.value(jobId) ? static_cast<QWidget*>(cards_.value(jobId)) : this;
  // Parameters live in the coroutine's frame, while captures would die with this temporary lambda;
  // hence everything is passed as an argument. self is tested after the wait because the screen
  // may be gone by then.
  [](QPointer<HandymanTodayScreen> self, QWidget* from, QWidget* page, QString key, QDate day) -> QCoro::Task<void> {
    auto pushing = pushDetail(from, page, key);
    co_await std::move(pushing);
    if (self) self->providers_.invalidate(myMaintenanceDayProvider(day));
  }(self, from, new MaintenanceJobScreen(providers_, jobId), jobId, day);
}

// The order matters: the providers to watch depend on day_, and day_ depends on the organisation's
// date.
void HandymanTodayScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  // No day can be chosen without the date, so the retry offered here invalidates the date and not
  // the jobs.
  if (!today.hasValue()) {
    cardsBox_->hide();
    navigator_->hide();
    if (today.hasError())
      stateSlot_->showState(new AppErrorState(t.todayDateFailed(), [this] { providers_.invalidate(orgTodayProvider); }, today.error()),
                QStringLiteral("date-error"));
    else stateSlot_->showState(new SkeletonList(3, 120, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  const QDate todayDate = today.value();
  // The organisation's midnight moves a member looking at today on to the new today.
  if (lastToday_ && *lastToday_ != todayDate && (!day_ || *day_ == *lastToday_)) day_ = todayDate;
  // Stored only after the comparison above, which needs the previous today. With both on the 14th,
  // a new today of the 15th moves the day along, while a member looking at the 16th stays there.
  lastToday_ = todayDate;
  if (!day_) day_ = todayDate;
  // On a desktop layout this navigator is hidden; setDay() below gives the chrome the same day and
  // steps, plus the picker.
  navigator_->setVisible(!chrome_->desktop());
  navigator_->setOptions({.day = *day_, .today = todayDate, .step = [this](int d) { shift(d); },
                          .refresh = [this] { refresh(); }, .latest = todayDate.addDays(30)});
  chrome_->setDay(*day_, [this](int d) { shift(d); }, [this] { [[maybe_unused]] auto picking = pickDay(); });

  const auto jobs = w.watch(myMaintenanceDayProvider(*day_));
  // Arrival times and reminders of the day; none while they load or when they cannot be read.
  const auto etas = w.watch(flatDayEtasProvider(*day_));
  const auto dayFlags = w.watch(flatDayFlagsProvider(*day_));
  const QHash<QString, QTime> etaOf = etas.valueOrNull() ? *etas.valueOrNull() : QHash<QString, QTime>{};
  const QHash<QString, DayFlags> flagsOf = dayFlags.valueOrNull() ? *dayFlags.valueOrNull() : QHash<QString, DayFlags>{};
  const std::optional<RowCache> cache = w.watch(rowCacheProvider);
  (void)w.watch(profileProvider);
  // profileIn() gets the container and not the watch scope, so the watch above is what brings a
  // new render when the profile changes.
  const std::optional<Profile> me = mv::profileIn(providers_);
  std::optional<QList<MaintenanceJob>> copy;
  // The device copy is used only while a first read is under way, not after a failed one.
  if (me && !jobs.hasValue() && !jobs.hasError()) {
    copy = cachedMyJobsOn(cache ? &*cache : nullptr, *day_, me->orgId());
    // The copy is asked for by day and organisation, not by member, so other handymen's and
    // unassigned jobs are taken out here.
    if (copy) copy->removeIf([&](const MaintenanceJob& j) { return j.handymanId != me->id(); });
  }
  // A read result goes before the copy. The pointer leads into one of two locals and must not be
  // kept past this call.
  const QList<MaintenanceJob>* shown = jobs.valueOrNull();
  if (!shown && copy) shown = &*copy;
  if (!shown) {
    cardsBox_->hide();
    dayDone_->hide();
    if (jobs.hasError())
      stateSlot_->showState(new AppErrorState(t.handymanJobsLoadFailed(), [this] { refresh(); }, jobs.error()), QStringLiteral("error"));
    else stateSlot_->showState(new SkeletonList(4, 120, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  // The banner depends on the day and on whether it has jobs. Other changes, such as a ticked
  // step, leave the existing banner in place.
  const QString confirm = dayKey(*day_) + (shown->isEmpty() ? QStringLiteral("-") : QStringLiteral("+"));
  if (confirm != confirmKey_) {
    confirmKey_ = confirm;
    mv::clearRows(confirmSlot_->layout());
    confirmSlot_->layout()->addWidget(new DayConfirmBanner(providers_, DayKind::maintenance, *day_, !shown->isEmpty()));
  }
  // Returning here also keeps an empty list from passing the all-finished test below.
  if (shown->isEmpty()) {
    cardsBox_->hide();
    dayDone_->hide();
    auto* nothing = new AppEmptyState(t.handymanNoJobsTitle(), t.dayUseArrows(), LumoGlyph::wrenchSoft);
    nothing->setObjectName(QStringLiteral("handyman-day-nothing"));
    stateSlot_->showState(nothing, QStringLiteral("nothing"));
    return;
  }
  stateSlot_->showState(nullptr, QString());
  cardsBox_->show();
  bool allDone = true;
  // Judged by the finish time, not by progress. The done card shows only for today, so a finished
  // past day lists just its jobs.
  for (const MaintenanceJob& j : *shown) allDone = allDone && j.finishedAt.has_value();
  dayDone_->setVisible(*day_ == todayDate && allDone);
  const QList<MaintenanceJob> ordered = orderJobsForWorker(*shown, etaOf);
  // Joined in working order, so a changed order alone also rebuilds the cards.
  QString key;
  for (const MaintenanceJob& j : ordered)
    key += j.id + etaOf.value(j.flatId.value_or(QString())).toString() + flagsKey(flagsOf.value(j.flatId.value_or(QString()))) +
           QString::number(int(j.progress)) + (j.pausedAt ? QStringLiteral("p") : QString()) +
           QString::number(j.tickedCount()) + QString::number(j.issueCount()) + QString::number(j.photos.size()) +
           j.adminNote.value_or(QString()) + QString::number(j.permissionGranted) + QString::number(j.photoRequired) +
           j.workerNote.value_or(QString()) + QLatin1Char(';');
  // An equal key keeps the present cards, also after a loading or empty state has hidden them,
  // since shownKey_ is not reset there.
  if (key == shownKey_) return;
  shownKey_ = key;
  cards_.clear();
  mv::clearRows(cardsBox_->layout());
  for (const MaintenanceJob& j : ordered) {
    // Copied for the tap callback, which outlives the local list that j refers to.
    const QString id = j.id;
    const QString flat = j.flatId.value_or(QString());
    const auto eta = etaOf.constFind(flat);
    // Looking up with constFind() tells a missing arrival from a stored time, so such a card gets
    // no arrival chip. A job without a flat gets default flags.
    auto* c = new MyJobCard(j, [this, id] { open(id); }, eta == etaOf.constEnd() ? std::nullopt : std::optional<QTime>(*eta),
                            j.flatId ? flagsOf.value(flat) : DayFlags{});
    cards_.insert(j.id, c);
    cardsBox_->layout()->addWidget(new SelectedRowMark(j.id, c, true, L::kCardRadius));
  }
}

}  // namespace app
