// Hannah finishes her tenth flat rated five stars in a row; the timer's pride round gives her "10 in a
// row", and her home celebrates it: the toast, then the badge sheet, and the badge marked seen.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/ui/badge_watch.h"
#include "app/features/timeclock/ui/worker_home_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/location/fake_location.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"
#include "tests/support/screenshots.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pride_live {

using pobitest::asSuperuser;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The timer's pride round for one organisation: the whole round of every organisation on a shared
// backend would tell all of theirs too, and flood every other test's live feed.
void timersRound(const std::string& org) {
  asSuperuser("select pobi_meta.run_pride($1, now()) + pobi_meta.run_pride_clean_days($1, now()) + "
              "pobi_meta.run_pride_office($1, now())",
              {org});
}

// A flat of Hannah's round `daysAgo` days back, finished and rated by the admin.
void ratedFlat(const pobitest::TestOrg& org, const std::string& hannah, int daysAgo, int stars = 5) {
  const std::string round = superuserValue("select gen_random_uuid()");
  asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
              "current_date - $4::int, $3)",
              {round, org.id, hannah, std::to_string(daysAgo)});
  const std::string flat = superuserValue("select gen_random_uuid()");
  asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose ' || $3)",
              {flat, org.id, std::to_string(daysAgo)});
  const std::string af = superuserValue("select gen_random_uuid()");
  asSuperuser("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, progress, started_at, "
              "finished_at) values ($1, $2, $3, $4, 'finished', now() - make_interval(days => $5::int, mins => 50), "
              "now() - make_interval(days => $5::int))",
              {af, org.id, round, flat, std::to_string(daysAgo)});
  asSuperuser("insert into public.work_ratings (org_id, worker_id, rated_by, stars, assignment_flat_id, created_at) "
              "values ($1, $2, $3, $6::int, $4, now() - make_interval(days => $5::int))",
              {org.id, hannah, org.admin().id, af, std::to_string(daysAgo), std::to_string(stars)});
}

TEST(PrideLive, HannahsTenthFiveStarFlatEarnsTenInARowAndHerHomeCelebratesIt) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& hannah = org.byRole("worker");
  asSuperuser("update public.profiles set full_name = 'Hannah Reed', is_housekeeper = true where id = $1", {hannah.id});
  asSuperuser("update public.org_memberships set is_housekeeper = true where user_id = $1 and org_id = $2",
              {hannah.id, org.id});
  // Four stars before the run: early in a month the run reaches into the month before, which then is
  // not all fives (so no month badge comes with it, whatever the day).
  ratedFlat(org, hannah.id, 10, 4);
  for (int i = 9; i >= 1; --i) ratedFlat(org, hannah.id, i);
  timersRound(org.id);
  ASSERT_EQ(superuserValue("select count(*)::text from public.pride_badges where user_id = $1", {hannah.id}), "0")
      << "nine in a row is not ten";
  // The tenth, today; then the timer's five-minute round.
  ratedFlat(org, hannah.id, 0);
  timersRound(org.id);
  const std::string badge =
      superuserValue("select id::text from public.pride_badges where user_id = $1 and badge = 'ten_in_row'", {hannah.id});
  ASSERT_FALSE(badge.empty());

  auto client = pobitest::signedIn(hannah);
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  pobi::FakeLocationServices position;
  pobi::FakeLocationServices* services = &position;
  const app::Profile me = app::Profile::fromJson(QJsonObject{{"id", q(hannah.id)}, {"org_id", q(org.id)},
                                                             {"role", "worker"}, {"full_name", "Hannah Reed"},
                                                             {"is_housekeeper", true}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::supabaseClientProvider.overrideWithValue(client.get()),
                    app::locationServiceProvider.overrideWith(
                        [services](pobi::Ref&) { return std::make_shared<app::LocationService>(services); }),
                    app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::currentUserIdProvider.overrideWithValue(q(hannah.id)),
                    app::profileProvider.overrideWithValue(app::ProfileValue(me))}});

  sheettest::Window w(390, 844);
  app::ProvidersOf::setScope(&w.window, &c);
  auto* layout = new QVBoxLayout(w.base);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* home = new app::WorkerHomeScreen(c);
  layout->addWidget(home);
  ASSERT_NE(home->findChild<app::BadgeWatch*>(), nullptr);

  const app::AppLocalizations& t = app::uiTexts();
  const QString toast = t.prideBadgeEarnedToast(app::badgeName(t, app::BadgeKind::tenInRow));
  const auto toastShown = [&] {
    for (auto* s : w.window.findChildren<app::StyledText*>())
      if (s->isVisible() && s->text().contains(app::badgeName(t, app::BadgeKind::tenInRow))) return true;
    return false;
  };
  ASSERT_TRUE(pobitest::waitUntil(toastShown, 10000)) << toast.toStdString();
  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return superuserValue("select (seen_at is not null)::text from public.pride_badges where id = $1", {badge}) == "true"; },
      10000));
  // Three seconds on, the badge's sheet.
  ASSERT_TRUE(pobitest::waitUntil([&] { return w.window.findChild<QWidget*>(QStringLiteral("badge-sheet")) != nullptr; },
                                  8000));
  sheettest::finishMotion(w.nav);
  auto* sheet = w.window.findChild<QWidget*>(QStringLiteral("badge-sheet"));
  auto* when = sheet->findChild<app::StyledText*>(QStringLiteral("badge-sheet-when"));
  ASSERT_NE(when, nullptr);
  EXPECT_TRUE(when->text().startsWith(t.prideBadgeEarnedOn(QString()).trimmed()));
  pobitest::saveScreenshot(&w.window, QStringLiteral("pride-live-celebration"));
}

}  // namespace pride_live
