/*
 * Lists unfinished flats in one card per work day and lets an admin or manager nudge the
 * housekeeper of a row. The watch scope runs render(), which hands the provider's value to view_
 * together with build() as the maker of the content. build() watches further providers through the
 * same scope and merges the fetched nudges with nudgedHere_. nudge() changes that set, so it must
 * call rebuildNow() after each change for the rows to follow.
 */
#include "app/features/housekeeping/ui/screens/unfinished_flats_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/recent_nudges.h"
#include "app/core/domain/housekeeping/logic/day_plan.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/plan_look.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/not_done_pieces.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Invalidates the list only after the task from pushDetail has finished, so the reread comes after
// the visit to the checklist and not at its start. The flat is passed by value because the
// coroutine outlives the tap handler that started it.
QCoro::Task<void> openUnfinishedChecklist(QPointer<QWidget> from, pobi::ProviderContainer* providers, AssignmentFlat flat,
                                QDate day) {
  auto opening = pushDetail(from, new FlatChecklistScreen(*providers, flat, day), flat.id);
  co_await std::move(opening);
  providers->invalidate(unfinishedPastFlatsProvider);
}

}  // namespace

UnfinishedFlatsScreen::UnfinishedFlatsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("unfinished-flats"));
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("unfinished-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(16, 12, 16, 24);
  view_ = new AsyncView([this] { providers_.invalidate(unfinishedPastFlatsProvider); },
                        &AppLocalizations::unfinishedLoadFailed, 4);
  column_->addWidget(view_);
  column_->addStretch(1);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render has to wait until here: render() uses both view_ and watch_, which are
  // assigned just above.
  watch_->rebuildNow();
}

// nudgedHere_ is kept, so a flat nudged from this screen stays marked after a refresh.
void UnfinishedFlatsScreen::refresh() {
  providers_.invalidate(unfinishedPastFlatsProvider);
  providers_.invalidate(recentNudgesProvider);
}

void UnfinishedFlatsScreen::render() {
  const auto flats = watch_->watch(unfinishedPastFlatsProvider);
  view_->setValue<QList<UnfinishedFlat>>(flats, [this](const QList<UnfinishedFlat>& list) { return build(list); });
}

QWidget* UnfinishedFlatsScreen::build(const QList<UnfinishedFlat>& flats) {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  // Returns before the other providers are watched, as people, today and nudges matter only when
  // there are rows.
  if (flats.isEmpty()) {
    auto* empty = new AppEmptyState(t.unfinishedNothingTitle(), t.unfinishedNothingBody(), LumoGlyph::checkCircle);
    empty->setObjectName(QStringLiteral("unfinished-nothing"));
    return empty;
  }
  const ProfilesById people = orgProfilesNow(w);
  const auto todayValue = w.watch(orgTodayProvider);
  const std::optional<QDate> today = todayValue.hasValue() ? std::optional<QDate>(todayValue.value()) : std::nullopt;
  const auto me = w.watch(profileProvider);
  const Profile* viewer = me.hasValue() && me.value().has_value() ? &*me.value() : nullptr;
  const bool mayNudge = viewer && (viewer->role() == AppRole::admin || viewer->role() == AppRole::manager);
  QSet<QString> recent;
  // The ids of all listed flats go into one key, so one lookup serves every row. Until it has a
  // value, recent stays empty and only nudgedHere_ marks rows.
  if (mayNudge) {
    QStringList ids;
    for (const UnfinishedFlat& f : flats) ids << f.flat.id;
    const auto nudged = w.watch(recentNudgesProvider(nudgeKey(QStringLiteral("flat"), ids)));
    if (nudged.hasValue()) recent = nudged.value();
  }

  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  QList<UnfinishedDay> days = groupUnfinishedByDay(flats);
  std::sort(days.begin(), days.end(), [](const UnfinishedDay& a, const UnfinishedDay& b) { return a.day < b.day; });
  for (const UnfinishedDay& day : days) {
    QStringList parts;
    const QString late = lateLabel(day.day, today, t);
    if (!late.isEmpty()) parts << late;
    // With a late label the heading reads "late label · flat count"; without one, the count stands
    // alone and has no separator.
    parts << t.notifRoundFlats(int(day.flats.size()));
    l->addWidget(new NotDoneDayLabel(day.day, parts.join(QStringLiteral(" · "))));
    auto* card = new ChecklistCard;
    for (const UnfinishedFlat& f : day.flats) {
      const Profile* person = people.find(f.housekeeperId);
      const std::optional<Profile> profile = person ? std::optional<Profile>(*person) : std::nullopt;
      const QString name = personName(profile, t.commonSomeone());
      const bool nudged = recent.contains(f.flat.id) || nudgedHere_.contains(f.flat.id);
      // viewer->id() is reached only when mayNudge is true, which already implies a non-null
      // viewer; keep mayNudge first.
      const bool offer = mayNudge && !nudged && canBeNudged(profile ? &*profile : nullptr, viewer->id());
      const QString id = f.flat.id;
      NotDoneRow::Options o{
          .rowKey = QStringLiteral("not-done-flat-") + id,
          .profile = profile,
          .personName = name,
          .title = f.placeName(t),
          .metaLine = name + QStringLiteral(" · ") +
                      (f.flat.progress == Progress::inProgress ? t.cleaningStartedNotFinished() : t.cleaningNotStarted()),
          .onTap = [this, f] { [[maybe_unused]] auto opening = openUnfinishedChecklist(this, &providers_, f.flat, f.workDay); },
          .nudged = nudged,
          .nudgeKey = QStringLiteral("nudge-flat-") + id,
          .nudgedKey = QStringLiteral("nudged-flat-") + id};
      // onNudge stays unset unless the nudge is offered. The lambda copies f, since the loop
      // variable is gone by the time of a tap.
      if (offer) o.onNudge = [this, f] { [[maybe_unused]] auto sending = nudge(f); };
      card->addRow(new NotDoneRow(o));
    }
    l->addWidget(card);
  }
  return list;
}

// Marks the flat as nudged before sending, then keeps or takes back the mark according to the
// answer. The QPointer is checked after the wait because the screen may have been destroyed
// meanwhile.
QCoro::Task<void> UnfinishedFlatsScreen::nudge(UnfinishedFlat flat) {
  QPointer<UnfinishedFlatsScreen> self(this);
  const QString id = flat.flat.id;
  nudgedHere_.insert(id);
  watch_->rebuildNow();
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto sending = repo.nudgeFlats({id});
    const NudgedFlats answer = co_await std::move(sending);
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(this);
    if (answer.nudged >= 1) {
      AppFeedback::success(this, t.taskNudgedToast(answer.nudged));
    } else if (answer.skipped == 0) {
      // Nothing sent and nothing skipped (nudged 0, skipped 0) takes the mark back, so the row can
      // offer the nudge again. With nudged 0 and skipped 1 the branch below leaves the mark in
      // place.
      nudgedHere_.remove(id);
      watch_->rebuildNow();
      AppFeedback::info(this, t.taskNudgedToast(0), t.nudgeNobodyEligible());
    } else {
      AppFeedback::info(this, t.taskNudgedToast(0), t.nudgeNobodyRecent());
    }
  } catch (...) {
    // Haptics and the report need no widget, so they run even if the screen is gone; everything
    // after the check touches members.
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("nudge flat"), std::current_exception());
    if (!self) co_return;
    nudgedHere_.remove(id);
    watch_->rebuildNow();
    AppFeedback::error(this, uiTexts(this).taskNudgeFailed());
  }
}

}  // namespace app
