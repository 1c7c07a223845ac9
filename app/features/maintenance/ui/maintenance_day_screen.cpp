#include "app/features/maintenance/ui/maintenance_day_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/maintenance/data/maintenance_providers.h"
#include "app/features/maintenance/logic/day_groups.h"
#include "app/features/maintenance/ui/handyman_today_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/maintenance/ui/unfinished_jobs_screen.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/features/maintenance/ui/maintenance_view_bits.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

namespace mv = maintenance_views;

namespace {

struct NewJobPlaceChoice {
  std::optional<QString> flatId;
  std::optional<QString> buildingId;
  QString name;
};

}  // namespace

QCoro::Task<std::optional<MaintenanceJob>> showNewJobFlow(QWidget* context, pobi::ProviderContainer& providers, QDate day) {
  QPointer<QWidget> self = context;
  const AppLocalizations& t = uiTexts(context);
  const QString jobId = newUuid();
  QList<Flat> flats;
  QList<FlatOption> buildings;
  QList<Profile> handymen;
  try {
    auto readingFlats = readNow(providers, flatsProvider);
    flats = co_await std::move(readingFlats);
    auto readingBuildings = readNow(providers, flatOptionsProvider(FlatOptionKind::building));
    buildings = co_await std::move(readingBuildings);
    auto readingHandymen = readNow(providers, handymenProvider);
    handymen = co_await std::move(readingHandymen);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    if (self) AppFeedback::error(self, t.commonCouldNotSave(failureReason(t, e)));
    co_return std::nullopt;
  }
  if (!self) co_return std::nullopt;
  const QString eyebrow = t.newJobEyebrow(QLocale().toString(day, QStringLiteral("ddd d MMM")));
  std::vector<SheetMenuEntry<int>> places;
  QList<NewJobPlaceChoice> choices;
  for (const FlatOption& b : buildings) {
    choices.append({std::nullopt, b.id, b.label});
    places.push_back({.value = int(choices.size()) - 1, .label = b.label, .glyph = LumoGlyph::buildingShared,
                      .line = t.newJobSharedAreas(), .key = QStringLiteral("new-job-building-") + b.id});
  }
  for (const Flat& f : flats) {
    choices.append({f.id(), std::nullopt, f.name()});
    places.push_back({.value = int(choices.size()) - 1, .label = f.name(), .glyph = LumoGlyph::flat,
                      .key = QStringLiteral("new-job-flat-") + f.id()});
  }
  if (places.empty()) {
    AppFeedback::info(self, t.maintNoFlats());
    co_return std::nullopt;
  }
  auto pickingPlace = showSheetMenu<int>(self, places, t.maintWhichPlace());
  const std::optional<int> place = co_await std::move(pickingPlace);
  if (!place || !self) co_return std::nullopt;
  const NewJobPlaceChoice chosen = choices[*place];
  std::vector<SheetMenuEntry<QString>> people;
  people.push_back({.value = QString(), .label = t.newJobNobody(), .glyph = LumoGlyph::personPlus,
                    .line = t.newJobAssignLater(), .key = QStringLiteral("new-job-nobody")});
  for (const Profile& p : handymen)
    people.push_back({.value = p.id(), .label = p.displayName(t.commonSomeone()), .glyph = LumoGlyph::person,
                      .key = QStringLiteral("new-job-handyman-") + p.id()});
  auto pickingPerson = showSheetMenu<QString>(self, people, t.maintWhichHandyman());
  const std::optional<QString> person = co_await std::move(pickingPerson);
  if (!person || !self) co_return std::nullopt;
  auto asking = showSheetPrompt(self, {.title = chosen.name, .eyebrow = eyebrow, .label = t.maintNoteHint(), .minLines = 3,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("new-job-note"), .confirmLabel = t.commonAssign()});
  const std::optional<QString> note = co_await std::move(asking);
  if (!note || !self) co_return std::nullopt;
  try {
    const MaintenanceRepository repo = providers.read(maintenanceRepositoryProvider);
    NewJob job{.id = jobId, .day = day, .handymanId = person->isEmpty() ? std::nullopt : std::optional(*person),
               .flatId = chosen.flatId, .buildingOptionId = chosen.buildingId,
               .note = note->isEmpty() ? std::nullopt : std::optional(*note)};
    auto assigning = repo.assign(job);
    MaintenanceJob made = co_await std::move(assigning);
    AppHaptics::commit();
    invalidateMaintenanceIn(providers);
    if (self) AppFeedback::success(self, t.jobBookedToast());
    co_return made;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("maintenance new job"), e);
    if (self) AppFeedback::error(self, t.jobAssignFailed(failureReason(t, e)));
  }
  co_return std::nullopt;
}

MaintenanceDayScreen::MaintenanceDayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day, QWidget* parent)
    : QWidget(parent), providers_(providers), day_(day) {
  setObjectName(QStringLiteral("maintenance-day"));
  const AppLocalizations& t = uiTexts(this);
  const mv::DayPage frame = mv::buildDayPage(this, t.jobsChooseOne());
  header_ = frame.header;
  column_ = frame.column;
  navigator_ = new DayNavigator({.day = QDate::currentDate(), .today = QDate::currentDate(),
                                 .step = [this](int d) { shift(d); }, .refresh = {}, .latest = QDate::currentDate().addDays(90)});
  navigator_->setObjectName(QStringLiteral("maintenance-day-nav"));
  header_->addWidget(navigator_);
  auto* add = new InkPillButton({.glyph = LumoGlyph::plus, .label = t.maintAssignJob(), .onTap = [this] { newJob(); }});
  add->setObjectName(QStringLiteral("maintenance-new-job"));
  column_->addWidget(add);
  column_->addWidget(new UnfinishedJobsCard(providers_));
  stateSlot_ = new mv::StateSlot;
  column_->addWidget(stateSlot_);
  groups_ = new QWidget;
  auto* g = new QVBoxLayout(groups_);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(L::kListGap);
  column_->addWidget(groups_);
  column_->addStretch(1);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void MaintenanceDayScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  TopReserve::applyTo(header_, this, 12);
}

void MaintenanceDayScreen::shift(int delta) {
  if (!day_) return;
  day_ = day_->addDays(delta);
  watch_->rebuildNow();
}

void MaintenanceDayScreen::open(const QString& jobId) {
  QPointer<MaintenanceDayScreen> self = this;
  [](QPointer<MaintenanceDayScreen> self, QWidget* page, QString key) -> QCoro::Task<void> {
    auto pushing = pushDetail(self, page, key);
    co_await std::move(pushing);
    if (self) invalidateMaintenance(self);
  }(self, new MaintenanceJobScreen(providers_, jobId), jobId);
}

void MaintenanceDayScreen::newJob() {
  if (!day_) return;
  [[maybe_unused]] auto run = showNewJobFlow(this, providers_, *day_);
}

void MaintenanceDayScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  if (!day_ && !today.hasValue()) {
    stateSlot_->showState(new SkeletonList(3, 96, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  if (!day_) day_ = today.value();
  const QDate todayDate = today.hasValue() ? today.value() : *day_;
  navigator_->setOptions({.day = *day_, .today = todayDate, .step = [this](int d) { shift(d); },
                          .refresh = [this] { providers_.invalidate(maintenanceDayProvider(*day_)); },
                          .latest = todayDate.addDays(90)});
  const auto jobs = w.watch(maintenanceDayProvider(*day_));
  const ProfilesById names = orgProfilesNow(w);
  if (!jobs.hasValue()) {
    groups_->hide();
    if (jobs.hasError())
      stateSlot_->showState(new AppErrorState(t.maintDayLoadFailed(), [this] { providers_.invalidate(maintenanceDayProvider(*day_)); }, jobs.error()),
                QStringLiteral("error"));
    else stateSlot_->showState(new SkeletonList(3, 96, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  if (jobs.value().isEmpty()) {
    groups_->hide();
    auto* nothing = new AppEmptyState(t.maintNothingBookedTitle(), t.maintNothingBookedBody(), LumoGlyph::wrenchSoft);
    nothing->setObjectName(QStringLiteral("maintenance-day-nothing"));
    stateSlot_->showState(nothing, QStringLiteral("nothing"));
    return;
  }
  stateSlot_->showState(nullptr, QString());
  groups_->show();
  const QList<HandymanDay> days = groupJobsByHandyman(
      jobs.value(), [&](const QString& id) { return personName(names.find(id), t.commonSomeone()); },
      t.maintUnassigned());
  QString key;
  for (const HandymanDay& d : days) {
    key += d.name + QLatin1Char(':');
    for (const MaintenanceJob& j : d.jobs)
      key += j.id + QString::number(int(j.progress)) + QString::number(j.tickedCount()) + QString::number(j.issueCount()) +
             (j.pausedAt ? QStringLiteral("p") : QString()) + QString::number(j.needsAttention()) + QLatin1Char(',');
  }
  if (key == shownKey_) return;
  shownKey_ = key;
  mv::clearRows(groups_->layout());
  for (const HandymanDay& d : days) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("maintenance-group-") + d.id.value_or(QStringLiteral("none")));
    auto* col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    int finished = 0;
    for (const MaintenanceJob& j : d.jobs) finished += j.progress == JobProgress::finished;
    col->addWidget(new SectionLabel(d.name, t.progressDoneSlash(finished, int(d.jobs.size()))));
    for (const MaintenanceJob& j : d.jobs) {
      const QString id = j.id;
      auto* card = new MyJobCard(j, [this, id] { open(id); });
      col->addWidget(new SelectedRowMark(j.id, card, true, L::kCardRadius));
    }
    groups_->layout()->addWidget(group);
  }
}

}  // namespace app
