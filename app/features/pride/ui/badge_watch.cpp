/*
 * Turns changes in the watched providers into a badge celebration. The watch scope and showEvent()
 * both lead to render(), which passes the list on to celebrate() once its gates are open.
 * celebrate() claims the fresh ids in a set shared by all instances, then works in two deferred
 * steps: toast and seen marks on a later turn of the event loop, the sheet after kSheetDelayMs.
 */
#include "app/features/pride/ui/badge_watch.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/shell/shown_tab.h"
#include "app/features/pride/logic/earned_badges.h"
#include "app/features/pride/ui/badge_cards.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QTimer>

namespace app {

namespace {

// Held in memory for the life of the process and not locked, so it may only be used from the UI
// thread.
QSet<QString>& handledIds() {
  static QSet<QString> ids;
  return ids;
}

// Not awaited by the celebration: a failure only goes to the report.
QCoro::Task<void> markSeenQuietly(PrideRepository repo, QStringList ids) {
  // Both the call and the await sit inside the try, so a failure while starting is reported as
  // well. The parameters are taken by value because the coroutine can outlive its caller.
  try {
    QCoro::Task<void> marking = repo.markSeen(std::move(ids));
    co_await std::move(marking);
  } catch (...) {
    CrashReporting::report(QStringLiteral("pride badges seen"), std::current_exception());
  }
}

}  // namespace

const QSet<QString>& BadgeWatch::handled() { return handledIds(); }

BadgeWatch::BadgeWatch(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("badge-watch"));
  setFixedSize(0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

bool BadgeWatch::onScreen() const { return isVisible() && ShownTab::of(this); }

void BadgeWatch::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // What waited for the home to show is celebrated now.
  if (watch_) watch_->rebuildNow();
}

void BadgeWatch::render() {
  if (!prideIsOn(*watch_)) return;
  // The company is chosen first: a celebration over the question would have it answered twice.
  if (watch_->watch(companyQuestionPendingProvider)) return;
  const auto profile = watch_->watch(profileProvider);
  // Two separate checks: the pointer is null when no value is at hand, and the optional is empty
  // when there is no profile.
  if (!profile.valueOrNull() || !*profile.valueOrNull()) return;
  const auto badges = watch_->watch(badgesProvider((*profile.valueOrNull())->id()));
  if (const QList<EarnedBadge>* list = badges.valueOrNull()) celebrate(*list);
}

void BadgeWatch::celebrate(const QList<EarnedBadge>& badges) {
  // Leaves before any id is claimed, so the same badges are found again when showEvent() triggers
  // the next run.
  if (!onScreen()) return;
  QList<EarnedBadge> fresh;
  for (const EarnedBadge& b : EarnedBadges(badges).unseen())
    if (!handledIds().contains(b.id)) fresh << b;
  if (fresh.isEmpty()) return;
  QStringList ids;
  for (const EarnedBadge& b : fresh) {
    // Claimed before the timer fires, so another render in between cannot queue the same badge
    // twice.
    handledIds().insert(b.id);
    ids << b.id;
  }
  // Relies on unseen() listing the newest first. With A and B fresh in that order, the toast and
  // the sheet show A, but both ids are marked seen.
  const EarnedBadge newest = fresh.first();
  const auto profileValue = container_.read(profileProvider);
  const std::optional<Profile> profile =
      profileValue.valueOrNull() && *profileValue.valueOrNull() ? *profileValue.valueOrNull() : std::optional<Profile>{};
  const PrideRepository repo = container_.read(prideRepositoryProvider);
  QPointer<BadgeWatch> self(this);
  QTimer::singleShot(0, this, [self, newest, profile, repo, ids] {
    if (!self) return;
    // The page can be covered between scheduling and this call, so the check is repeated here.
    if (!self->onScreen()) {
      // Covered before the toast: the badges stay unseen for the next showing.
      for (const QString& id : ids) handledIds().remove(id);
      return;
    }
    const AppLocalizations& t = uiTexts(self);
    AppFeedback::success(self, t.prideBadgeEarnedToast(badgeName(t, newest.badge)), std::nullopt, LumoGlyph::badgeMedal);
    (void)markSeenQuietly(repo, ids);
    auto* timer = new QTimer(self);
    timer->setSingleShot(true);
    timer->setInterval(kSheetDelayMs);
    // The sheet opens from captured copies of the badge and profile, so provider changes during
    // the delay do not alter it.
    QObject::connect(timer, &QTimer::timeout, self, [self, timer, newest, profile] {
      timer->deleteLater();
      if (!self) return;
      const PrideName who = prideNameOf(profile ? profile->fullName().value_or(QString()) : QString());
      (void)showBadgeSheet(self, self->container_, {.badge = newest, .firstName = who.first, .initials = who.initials,
                                  .kind = newest.badge, .canShare = true, .profile = profile});
    });
    self->pending_ = timer;
    timer->start();
  });
}

}  // namespace app
