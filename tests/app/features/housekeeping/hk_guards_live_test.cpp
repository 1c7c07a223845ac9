// The work guards against the local backend: another running flat of the member stops a start,
// unless it is paused or is the flat being started; a check that cannot be answered lets the member
// go on; and the clock-in question is asked only of starts, never of admins and managers.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/time/day_key.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/backend_client.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QWidget>

using namespace app;
using pobitest::run;

namespace hk_guards_live {

// Runs the checks made before a member starts a flat and looks at both the answer and the notice
// shown. The first test seeds a round by SQL, signs its worker in and asks the guard again after
// changing rows behind the client's back. The second needs no backend: it replaces the clock-in
// notice with a recorder and counts how often the shift is read.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Uses its own connection and commits at once, so the signed-in client finds the change on its
// next query.
void sql(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  tx.exec(query);
  tx.commit();
}

// exec1 throws unless exactly one row comes back, so the statement has to end in "returning id".
std::string id(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const std::string out = tx.exec1(query)[0].c_str();
  tx.commit();
  return out;
}

QCoro::Task<std::optional<Shift>> noShift() { co_return std::nullopt; }

// The English texts for the length of a test.
struct English {
  // Read before the constructor body sets the English texts, so it holds whatever was current
  // until then.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  English() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
  }
  ~English() { AppLocalizations::setCurrent(before); }
};

struct GuardRig {
  // Declared first and so destroyed last: the texts stay English for as long as the page and the
  // client exist.
  English english;
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  std::string hannah = org.byRole("worker").id;
  std::string round, running, next, building;
  std::unique_ptr<pobi::BackendClient> client;
  QWidget page;

  GuardRig() {
    const std::string o = "'" + org.id + "'";
    round = id("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o + ", '2031-06-10', '" +
               hannah + "') returning id");
    // Adds a flat and its place in the round, and returns the id of the place, not of the flat.
    // The guards are asked about places.
    auto place = [&](const std::string& flatName, int sort) {
      const std::string flat = id("insert into public.flats (org_id, name) values (" + o + ", '" + flatName + "') returning id");
      return id("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) values (" + o + ", '" +
                round + "', '" + flat + "', " + std::to_string(sort) + ") returning id");
    };
    running = place("Flat 1", 0);
    next = place("Flat 2", 1);
    // The label is left empty on purpose, so this place has no name a message could use.
    const std::string b = id("insert into public.flat_options (org_id, kind, label) values (" + o +
                             ", 'building', '') returning id");
    building = id("insert into public.assignment_flats (org_id, assignment_id, building_option_id, sort_order) values (" +
                  o + ", '" + round + "', '" + b + "', 2) returning id");
    // Set by SQL, so the flat is running without having passed through the guards.
    sql("update public.assignment_flats set progress = 'in_progress', started_at = now() where id = '" + running + "'");
    const auto& env = pobitest::backendEnv();
    pobi::AuthOptions options;
    options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
    client = std::make_unique<pobi::BackendClient>(q(env.url), q(env.anonKey), nullptr, options);
    const auto& member = org.byRole("worker");
    // The guard's queries go out under the worker's own session, not with the rights used for
    // seeding.
    run(client->auth().signInWithPassword({.email = q(member.email), .password = q(member.password)}));
    page.resize(600, 500);
    page.show();
  }
  // Clears the toasts while the page still exists, as the members go after this body.
  ~GuardRig() { AppFeedback::removeOver(); }

  // The container only borrows the client, so the rig has to outlive it. No member stands for
  // nobody being signed in.
  pobi::ProviderContainer::Options providers(std::optional<QString> member) {
    return {.overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                          housekeepingRepositoryProvider.overrideWithValue(HousekeepingRepository(client.get(), std::nullopt)),
                          currentUserIdProvider.overrideWithValue(member)}};
  }
  // Gives an empty text when no toast is up, so a missing toast fails the comparison instead of
  // crashing it.
  QString toast() {
    ToastBar* bar = ToastHost::of(&page)->current();
    if (!bar) return {};
    auto* title = bar->findChild<StyledText*>(QStringLiteral("toast-title"));
    return title ? title->text() : QString();
  }
};

TEST(HousekeepingGuardsLive, AnotherRunningFlatStopsAStartUnlessItIsPausedOrTheSameFlat) {
  GuardRig rig;
  // What counts is whether the change sets a start, not the progress it leads to: of the two
  // finishing changes below, the one that also sets a start is stopped.
  const ProgressChange start{.to = Progress::inProgress, .setsStart = true};
  const ProgressChange finishUnstarted{.to = Progress::finished, .setsStart = true, .setsFinish = true};
  const ProgressChange finishStarted{.to = Progress::finished, .setsFinish = true};
  struct Case {
    const char* what;
    std::string place;
    std::optional<ProgressChange> change;
    bool may;
  } cases[] = {
      {"starting another flat", rig.next, start, false},
      {"finishing a flat never started starts it", rig.next, finishUnstarted, false},
      {"finishing a started flat starts nothing", rig.next, finishStarted, true},
      {"no change", rig.next, std::nullopt, true},
      {"the running flat itself", rig.running, start, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A container for each case, so no value read for one can answer the next.
    pobi::ProviderContainer providers(rig.providers(q(rig.hannah)));
    EXPECT_EQ(run(ensureOnlyFlatInProgress(&rig.page, providers, q(c.place), c.change)), c.may);
  }
  pobi::ProviderContainer providers(rig.providers(q(rig.hannah)));
  (void)run(ensureOnlyFlatInProgress(&rig.page, providers, q(rig.next), start));
  EXPECT_EQ(rig.toast(), "Finish or pause Flat 1 first.");

  // Without a member nothing can be asked, so nothing stops.
  pobi::ProviderContainer nobody(rig.providers(std::nullopt));
  EXPECT_TRUE(run(ensureOnlyFlatInProgress(&rig.page, nobody, q(rig.next), start)));

  // A paused flat does not count.
  sql("update public.assignment_flats set paused_at = now() where id = '" + rig.running + "'");
  // The same container gave the other answer before the pause, so the guard has to look at the
  // rows again and not at a kept result.
  EXPECT_TRUE(run(ensureOnlyFlatInProgress(&rig.page, providers, q(rig.next), start)));

  // A running place without a name is named by a dash.
  sql("update public.assignment_flats set progress = 'in_progress', started_at = now() where id = '" + rig.building + "'");
  // Flat 1 is still paused, which leaves the building as the one running place and its empty label
  // as the name to show.
  EXPECT_FALSE(run(ensureNothingOngoing(&rig.page, providers, true, {.assignmentFlatId = q(rig.next)})));
  EXPECT_EQ(rig.toast(), QStringLiteral("Finish or pause \u2014 first."));
}

TEST(HousekeepingGuards, OnlyStartsOfWorkersOffTheClockAskThemToClockIn) {
  English english;
  QStringList notices;
  // The hooks are shared by the whole process, so the recorder has to be taken out again at the
  // end of the test.
  ClockDoorHooks::instance().notice = [&notices](QObject*, QString title, QString) -> QCoro::Task<void> {
    notices << title;
    co_return;
  };
  // Shows whether the shift was asked for at all, which the guard's answer alone cannot tell.
  int shiftReads = 0;
  auto as = [&shiftReads](const char* role) {
    return pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(
                          ProfileValue(Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", role}}))),
                      activeShiftProvider.overrideWith([&shiftReads](pobi::Ref&) {
                        ++shiftReads;
                        return noShift();
                      }),
                      activeShiftSourceProvider.overrideWithValue(
                          std::make_shared<ActiveShiftSource>(ActiveShiftSource{false}))}};
  };
  QWidget page;
  const ProgressChange start{.to = Progress::inProgress, .setsStart = true};
  const ProgressChange finishStarted{.to = Progress::finished, .setsFinish = true};
  struct Case {
    const char* what;
    const char* role;
    std::optional<ProgressChange> change;
    bool may;
    // Zero means the role or the change settled the matter before the shift was read.
    int reads;
  } cases[] = {
      {"a worker off the clock starting", "worker", start, false, 1},
      {"an admin off the clock starting", "admin", start, true, 0},
      {"a manager off the clock starting", "manager", start, true, 0},
      {"finishing a started flat", "worker", finishStarted, true, 0},
      {"no change", "worker", std::nullopt, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shiftReads = 0;
    notices.clear();
    // Built anew so that a shift kept from an earlier case cannot hide a read.
    pobi::ProviderContainer providers(as(c.role));
    EXPECT_EQ(run(canBeginFlat(&page, providers, c.change)), c.may);
    EXPECT_EQ(shiftReads, c.reads);
    // A stop brings exactly one notice, and letting the member go on brings none.
    EXPECT_EQ(notices.size(), c.may ? 0 : 1);
  }
  pobi::ProviderContainer worker(as("worker"));
  // Ticking takes no change to judge, so a worker off the clock is stopped here too. The last case
  // above left the notices empty, so the title read next comes from this call.
  EXPECT_FALSE(run(canTickFlat(&page, worker)));
  EXPECT_EQ(notices.value(0), "Clock in first");
  ClockDoorHooks::reset();
}

}  // namespace hk_guards_live
