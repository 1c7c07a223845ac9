// Tasks against the local backend: what each role and organisation may see and change, a create
// repeated with one id, a worker's parts and the status that follows, a mandatory task due today
// that keeps a worker from clocking out (in the app's guard and in the backend), bulk writes that
// skip what is refused, nudges once an hour, repeating rules made into tasks once per run, and a
// task's PDF opened inside the app.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/tasks/data/task_repository.h"
#include "app/core/domain/tasks/logic/mandatory_block.h"
#include "app/core/widgets/tasks/widgets/task_attachments_section.h"
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/core/media/media_cache.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/file_viewer.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_kinds.h"
#include "app/core/util/uuid.h"
#include "app/features/tasks/ui/widgets/task_bulk_actions.h"
#include "app/features/timeclock/ui/widgets/clock_out_guard.h"
#include "platform/backend/errors.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace app;
using pobi::Instant;
using pobitest::superuserValue;

// Ids, emails and settings come from the backend helpers as std::string while the app takes
// QString; fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One signed-in member with a client and a repository of their own, so a test can hold several
// people at once and let each act under their own token. The repository works through a raw
// pointer to the client. The client is therefore declared first: members are destroyed in reverse
// order, and the repository goes before what it points to.
struct Session {
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<TaskRepository> repo;

  explicit Session(const pobitest::TestMember& m) {
    // The session is kept in memory, so two Sessions in one test never share a sign-in and nothing
    // is left on disk. With refreshing off, the token stays the one got at sign-in.
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    repo = std::make_unique<TaskRepository>(client.get(), std::nullopt);
  }
};

// The id is chosen here, before any call. Sending the same NewTask twice therefore sends one id
// twice, while calling newTask twice gives two tasks. The title is read as Latin-1, so plain ASCII
// is what fits here. Fields not set here keep NewTask's defaults.
NewTask newTask(const char* title, QStringList assignees, QStringList watchers = {}) {
  NewTask t;
  t.id = newUuid();
  t.title = QString::fromLatin1(title);
  t.assigneeIds = std::move(assignees);
  t.watcherIds = std::move(watchers);
  return t;
}

// Sorted, so a check does not lean on the order in which the repository lists tasks. Duplicates
// stay in, so a task listed twice makes the comparison fail.
QStringList titles(const QList<Task>& tasks) {
  QStringList out;
  for (const Task& t : tasks) out << t.title;
  out.sort();
  return out;
}

// Whatever is thrown counts as a refusal, whatever its type. Where the kind of refusal matters the
// tests use EXPECT_THROW or look at the code, and where it matters that nothing changed they read
// the row afterwards.
template <typename F>
bool refused(F&& f) {
  try {
    f();
  } catch (...) {
    return true;
  }
  return false;
}

TEST(TasksLive, EachRoleAndOrganisationSeesItsOwn) {
  const auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto other = pobitest::makeOrg({"admin"});
  const QString w1 = q(org.byRole("worker", 0).id);
  const QString w2 = q(org.byRole("worker", 1).id);
  Session admin(org.admin());
  Session one(org.byRole("worker", 0));
  Session two(org.byRole("worker", 1));
  Session stranger(other.admin());

  // The three tasks are spread so that each worker should see exactly two: the first is assigned
  // Beds and only watches Boiler, the second is assigned Boiler and Keys. Keys is the one the
  // first worker has no tie to.
  NewTask first = newTask("Beds", {w1});
  first.stepTitles = {"Strip", "Make"};
  pobitest::run(admin.repo->create(first));
  const Task watched = pobitest::run(admin.repo->create(newTask("Boiler", {w2}, {w1})));
  const Task hidden = pobitest::run(admin.repo->create(newTask("Keys", {w2})));

  EXPECT_EQ(titles(pobitest::run(admin.repo->tasks())), QStringList({"Beds", "Boiler", "Keys"}));
  // Boiler is in the first worker's list through the watcher row alone, so dropping watchers from
  // the list would leave just Beds here.
  EXPECT_EQ(titles(pobitest::run(one.repo->tasks(true))), QStringList({"Beds", "Boiler"}));
  EXPECT_EQ(titles(pobitest::run(two.repo->tasks(true))), QStringList({"Boiler", "Keys"}));
  EXPECT_TRUE(pobitest::run(stranger.repo->tasks()).isEmpty());
  // A task the caller may not see reads as an empty optional, the same as one that does not exist,
  // and not as an exception.
  EXPECT_FALSE(pobitest::run(one.repo->byId(hidden.id)).has_value());
  EXPECT_FALSE(pobitest::run(stranger.repo->byId(hidden.id)).has_value());

  // The steps came in their order, and the watcher row reads back.
  const QList<Task> mine = pobitest::run(one.repo->tasks(true));
  const auto beds = *std::find_if(mine.begin(), mine.end(), [](const Task& t) { return t.title == "Beds"; });
  ASSERT_EQ(beds.subtasks.size(), 2);
  EXPECT_EQ(beds.subtasks[0].title, "Strip");
  EXPECT_EQ(pobitest::run(one.repo->byId(watched.id))->watcherIds, QStringList({w1}));

  // Workers neither create nor rewrite tasks; another organisation's manager changes nothing here.
  EXPECT_TRUE(refused([&] { pobitest::run(one.repo->create(newTask("Mine", {w1}))); }));
  // The edit is aimed at Boiler on purpose: the first worker watches it and can read it, so the
  // refusal shows that seeing a task does not allow rewriting it. The stranger cannot even read
  // it.
  TaskEdit edit{.assigneeIds = {w1}, .id = watched.id, .title = QStringLiteral("Renamed")};
  EXPECT_TRUE(refused([&] { pobitest::run(one.repo->update(edit)); }));
  EXPECT_TRUE(refused([&] { pobitest::run(stranger.repo->update(edit)); }));
  // The exact type is asked for here: a status change that reaches no row has to come back as
  // TaskNotMoved, or the app would take it for done.
  EXPECT_THROW(pobitest::run(stranger.repo->markDone(hidden.id)), TaskNotMoved);
  EXPECT_THROW(pobitest::run(one.repo->approve(hidden.id)), TaskNotMoved);
  // Read as superuser, past the rules on who sees which row, so the check holds whatever the
  // members are allowed to read. Had either edit gone through, the title would be "Renamed".
  EXPECT_EQ(superuserValue("select title || ' ' || status from public.tasks where id = $1", {watched.id.toStdString()}),
            "Boiler open");
}

TEST(TasksLive, ACreateRepeatedWithItsIdMakesOneTask) {
  const auto org = pobitest::makeOrg({"manager", "worker"});
  Session manager(org.byRole("manager"));
  // Kept in one constant so that both calls below carry the same id, as a retry after a lost
  // answer would.
  const NewTask t = newTask("Windows", {q(org.byRole("worker").id)});
  const Task made = pobitest::run(manager.repo->create(t));
  const Task again = pobitest::run(manager.repo->create(t));
  EXPECT_EQ(made.id, again.id);
  // The count runs over the whole organisation, which was made for this test. A second row would
  // show here even if it had got another id.
  EXPECT_EQ(superuserValue("select count(*) from public.tasks where org_id = $1", {org.id}), "1");
}

// Steps saved in a new order keep their rows (ids and ticks) and are read back in that order.
TEST(TasksLive, ReorderedStepsKeepTheirRows) {
  const auto org = pobitest::makeOrg({"manager", "worker"});
  Session manager(org.byRole("manager"));
  NewTask t = newTask("Boiler", {q(org.byRole("worker").id)});
  t.stepTitles = {"Bleed", "Refill", "Test"};
  const Task made = pobitest::run(manager.repo->create(t));
  const Task before = *pobitest::run(manager.repo->byId(made.id));
  ASSERT_EQ(before.subtasks.size(), 3);
  // Bleed is ticked before the reordering. The tick belongs to the step's row, so it shows later
  // whether that row was kept or deleted and written again.
  pobitest::run(manager.repo->setStatus(before.subtasks[0].id, true));
  TaskEdit edit{.assigneeIds = t.assigneeIds, .id = made.id, .title = made.title};
  // Each step is sent with the id it already has, which is what ties it to its row. The loop puts
  // them as Test, Bleed, Refill.
  for (int i : {2, 0, 1}) edit.steps << TaskStep{before.subtasks[i].id, before.subtasks[i].title};
  pobitest::run(manager.repo->update(edit));
  const Task after = *pobitest::run(manager.repo->byId(made.id));
  ASSERT_EQ(after.subtasks.size(), 3);
  const QList<int> order{2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(after.subtasks[i].id, before.subtasks[order[i]].id);
    EXPECT_EQ(after.subtasks[i].title, before.subtasks[order[i]].title);
  }
  // Bleed was at index 0 and is now at index 1, since order[1] is 0, and its tick has come along.
  EXPECT_EQ(after.subtasks[1].status, TaskStatus::done);
}

TEST(TasksLive, PartsLeadToApprovalAndBack) {
  const auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const QString w1 = q(org.byRole("worker", 0).id);
  const QString w2 = q(org.byRole("worker", 1).id);
  Session admin(org.admin());
  Session one(org.byRole("worker", 0));
  Session two(org.byRole("worker", 1));
  // Two assignees, so that one finished part is not yet the whole task.
  const Task t = pobitest::run(admin.repo->create(newTask("Terrace", {w1, w2})));
  // Reads the task afresh through the admin at each call, so the checks see what the backend
  // stored and not what a worker's call handed back.
  auto status = [&] { return pobitest::run(admin.repo->byId(t.id))->status; };

  pobitest::run(one.repo->start(t.id));
  EXPECT_EQ(status(), TaskStatus::inProgress);
  pobitest::run(one.repo->markMyPartDone(t.id));
  EXPECT_EQ(status(), TaskStatus::inProgress);
  pobitest::run(two.repo->markMyPartDone(t.id));
  EXPECT_EQ(status(), TaskStatus::awaitingApproval);
  // Taking one part back while the task waits for approval puts it back to in progress. That is
  // why the part has to be marked once more before the admin approves.
  pobitest::run(two.repo->unmarkMyPart(t.id));
  EXPECT_EQ(status(), TaskStatus::inProgress);
  pobitest::run(two.repo->markMyPartDone(t.id));
  pobitest::run(admin.repo->approve(t.id));
  const Task approved = *pobitest::run(admin.repo->byId(t.id));
  EXPECT_EQ(approved.status, TaskStatus::done);
  EXPECT_EQ(approved.approvedBy, q(org.admin().id));
  // A worker cannot approve their own work.
  const Task other = pobitest::run(admin.repo->create(newTask("Hall", {w1})));
  // The only assignee's part is finished first, so no open part stands in the way of the approval
  // and what is left to refuse is who asks for it.
  pobitest::run(one.repo->markMyPartDone(other.id));
  EXPECT_TRUE(refused([&] { pobitest::run(one.repo->approve(other.id)); }));
}

TEST(TasksLive, AMandatoryTaskDueTodayBlocksClockingOut) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  Session admin(org.admin());
  Session me(worker);
  NewTask chore = newTask("Lock the bike shed", {q(worker.id)});
  chore.mandatory = true;
  chore.due = Instant::now().addSecs(-60);  // earlier today, or yesterday just after midnight
  const Task made = pobitest::run(admin.repo->create(chore));

  ShiftRepository shifts(me.client.get(), nullptr);
  // The shift is begun in the same time zone the guard is asked about below, so both sides mean
  // the same day by "today".
  const Shift in = pobitest::run(shifts.clockIn(std::nullopt, true, q(org.id), QStringLiteral("Europe/London"), q(worker.id)));

  // The app's guard reads the worker's tasks afresh through the hook the tasks install.
  QTemporaryDir dir;
  // Preferences live in a folder of this test's own. The folder is declared first and so outlives
  // the Prefs that use it.
  pobi::Prefs prefs(dir.path());
  const Profile profile = Profile::fromJson(
      QJsonObject{{"id", q(worker.id)}, {"org_id", q(org.id)}, {"role", "worker"}, {"full_name", "Wes"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(me.client.get()),
                    sharedPreferencesProvider.overrideWithValue(&prefs),
                    profileProvider.overrideWithValue(ProfileValue(profile))}});
  // No widget is passed, so the result is read from the returned bool alone. The titles are asked
  // for separately below, to show that this task is the reason.
  const bool mayGo = pobitest::run(ensureMayClockOut(nullptr, c, {}), 20'000);
  EXPECT_FALSE(mayGo);
  const QStringList blocking = pobitest::run(blockingTaskTitles(c, OrgClock::today(), QStringLiteral("Europe/London"),
                                                                q(worker.id)));
  EXPECT_EQ(blocking, QStringList({"Lock the bike shed"}));

  // The backend refuses on its own as well.
  try {
    // If the clock-out succeeds, the next line records the failure; without it the test would pass
    // in silence. Only the backend's own exception is caught, so a different one still fails the
    // test, and the code tells this refusal apart from others the backend may give.
    pobitest::run(shifts.clockOut(q(org.id), in.id()));
    ADD_FAILURE() << "clock-out went through";
  } catch (const pobi::PostgrestException& e) {
    EXPECT_EQ(e.code, std::optional<QString>(QStringLiteral("TK007")));
  }

  // Nothing else changes between the refusals above and the two successes below: the worker's own
  // part is enough, and no manager's approval is waited for. The guard is asked again in the same
  // container, so an answer remembered from the first time would still be false and fail here.
  pobitest::run(me.repo->markMyPartDone(made.id));
  EXPECT_TRUE(pobitest::run(ensureMayClockOut(nullptr, c, {}), 20'000));
  EXPECT_FALSE(pobitest::run(shifts.clockOut(q(org.id), in.id())).isActive());
}

TEST(TasksLive, BulkWritesSkipWhatIsRefusedAndFinishTheRest) {
  const auto org = pobitest::makeOrg({"manager", "worker"});
  const auto other = pobitest::makeOrg({"admin", "worker"});
  Session manager(org.byRole("manager"));
  Session stranger(other.admin());
  const QString w = q(org.byRole("worker").id);
  const Task a = pobitest::run(manager.repo->create(newTask("A", {w})));
  const Task b = pobitest::run(manager.repo->create(newTask("B", {w})));
  const Task foreign = pobitest::run(stranger.repo->create(newTask("Theirs", {q(other.byRole("worker").id)})));

  const TaskRepository& repo = *manager.repo;
  // The refused id stands in the middle. A run that stopped at the first refusal would leave B
  // open, and one that undid its work would leave A open too. The id is taken by value so that the
  // coroutine has its own copy across the await, and the lambda lives until run returns because
  // both are in one expression.
  const BulkOutcome done = pobitest::run(writeEach({a.id, foreign.id, b.id}, [&repo](QString id) -> QCoro::Task<void> {
    co_await repo.markDone(id);
  }));
  // Two written, for A and B, and one refused, for the other organisation's task.
  EXPECT_EQ(done, (BulkOutcome{2, 1}));
  // The titles are put in order inside the aggregate, as SQL promises no row order without it. The
  // third entry shows that the refused task was left as it was.
  EXPECT_EQ(superuserValue("select string_agg(title || ':' || status, ',' order by title) from public.tasks "
                           "where id in ($1, $2, $3)",
                           {a.id.toStdString(), b.id.toStdString(), foreign.id.toStdString()}),
            "A:done,B:done,Theirs:open");

  // Nudges: once an hour per person and task; finished tasks reach nobody.
  const Task c = pobitest::run(manager.repo->create(newTask("C", {w})));
  // C is new and open, so it is sent. A was finished by the bulk write above and counts in neither
  // number: not as sent, and not as already nudged.
  EXPECT_EQ(pobitest::run(manager.repo->nudge({c.id, a.id})), (NudgeResult{1, 0}));
  // The same task to the same person again, well inside the hour: nothing is sent and the one is
  // counted as already nudged.
  EXPECT_EQ(pobitest::run(manager.repo->nudge({c.id})), (NudgeResult{0, 1}));
}

// More tasks than the gateway takes in one list: selected all and nudged, every one is reached, in
// calls the gateway takes, and the counts of all of them are told.
TEST(TasksLive, ANudgeOfEveryTaskOfALongListReachesEachOne) {
  const auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& manager = org.byRole("manager");
  Session s(manager);
  // Has to stay above what one list call takes, or the splitting goes untested. The toast text
  // checked below spells the number out, so the two change together.
  constexpr int kTasks = 1205;
  // One statement instead of 1205 create calls. The inner insert hands its new ids to the outer
  // one, which gives each task the worker as its one assignee. One person per task means one nudge
  // per task, so the counts below can be compared with kTasks directly.
  pobitest::asSuperuser("with made as (insert into public.tasks (org_id, title, created_by) "
                        "select $1::uuid, 'Check smoke alarm ' || n, $2::uuid from generate_series(1, " +
                            std::to_string(kTasks) + ") n returning id, org_id) "
                        "insert into public.task_assignees (task_id, profile_id, org_id) "
                        "select id, $3::uuid, org_id from made",
                        {org.id, manager.id, org.byRole("worker").id});
  const QList<Task> listed = pobitest::run(s.repo->tasks(), 60'000);
  // Checked first, because a list cut short here would leave the nudge with fewer tasks and make
  // the later counts fail for the wrong reason.
  ASSERT_EQ(listed.size(), kTasks);
  QSet<QString> all;
  for (const Task& t : listed) all.insert(t.id);

  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  pobi::ProviderContainer container(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(s.client.get()),
                    sharedPreferencesProvider.overrideWithValue(&prefs)}});
  // Never shown; it only gives the toast a window to belong to, and the toast is looked up through
  // it below.
  QWidget screen;
  pobitest::run(bulkNudge(&screen, container, bulkTargets(listed, all), {}), 60'000);
  // Counted in the table itself, so the number does not rest on what the app says it sent.
  EXPECT_EQ(superuserValue("select count(*) from public.task_nudges where org_id = $1", {org.id}),
            std::to_string(kTasks));
  ToastBar* told = ToastHost::of(&screen)->current();
  ASSERT_TRUE(told);
  // The toast gives the sum over the calls. If it told only the last call's result, the number
  // would be smaller than 1205.
  EXPECT_EQ(told->findChild<StyledText*>(QStringLiteral("toast-title"))->text(), "Nudged 1205 people");
  // Within the hour every one of them is counted as already nudged.
  EXPECT_EQ(pobitest::run(s.repo->nudge(QStringList(all.values())), 60'000), (NudgeResult{0, kTasks}));
}

TEST(TasksLive, RepeatingRulesMakeOneTaskPerRun) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const QString w = q(org.byRole("worker").id);
  Session admin(org.admin());
  Session worker(org.byRole("worker"));
  // What the rule copies into each task it makes. The priority and the single subtask are looked
  // for on the finished task below.
  QJsonObject templ{{"title", "Check the boiler"}, {"assignee_id", w}, {"subtasks", QJsonArray{"Pressure"}},
                    {"priority", "high"}, {"mandatory", false}, {"categories", QJsonArray{"maintenance"}},
                    {"due_after_minutes", 120}};
  const TaskRecurrence rule = pobitest::run(admin.repo->createRecurrence(
      QStringLiteral("09:00"), {}, q(org.admin().id), RecurrenceFreq::weekly, q(org.id), templ, "Europe/London"));
  // A new rule is planned ahead and is not due yet, which is why its next run has to be moved into
  // the past before anything can be made from it.
  EXPECT_GT(rule.nextRunAt, Instant::now());
  // The call above names neither weekdays nor an interval: the row then holds null for the first
  // and 1 for the second. The coalesce is needed because joining text with null gives null in SQL,
  // which would blank the interval as well.
  EXPECT_EQ(superuserValue("select coalesce(byweekday::text, 'null') || ' ' || interval_n from public.task_recurrences "
                           "where id = $1",
                           {rule.id.toStdString()}),
            "null 1");

  // Its run comes: the first caller makes the task, later ones make nothing more.
  pobitest::asSuperuser("update public.task_recurrences set next_run_at = now() - interval '1 minute' where id = $1",
                        {rule.id.toStdString()});
  // Run by the worker, who may set off due rules though not write them. The answer is the number
  // of tasks made. The admin's call right after gets 0 because the first run moved next_run_at on,
  // as the last query confirms.
  EXPECT_EQ(pobitest::run(worker.repo->runDueRecurrences()), 1);
  EXPECT_EQ(pobitest::run(admin.repo->runDueRecurrences()), 0);
  const QList<Task> mine = pobitest::run(worker.repo->tasks(true));
  // Stops here unless exactly one task came, as the lines below read mine[0].
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].recurrenceId, rule.id);
  EXPECT_EQ(mine[0].priority, TaskPriority::high);
  ASSERT_EQ(mine[0].subtasks.size(), 1);
  EXPECT_EQ(superuserValue("select next_run_at > now() from public.task_recurrences where id = $1",
                           {rule.id.toStdString()}),
            "t");

  // Workers do not write rules.
  EXPECT_TRUE(refused([&] {
    pobitest::run(worker.repo->createRecurrence("09:00", {}, w, RecurrenceFreq::daily, q(org.id), templ, "UTC"));
  }));
}

// Counts the calls that run the repeating rules on their way to the local backend.
class RuleRunCounter : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // The path is looked at before the request is moved into the inner transport. The count goes
    // up before the call is sent, so a run the backend refuses is counted just like one that
    // succeeds.
    if (request.url.path().endsWith(QStringLiteral("/rpc/run_task_recurrences"))) ++runs;
    auto sending = inner_.send(std::move(request));
    co_return co_await std::move(sending);
  }
  int runs = 0;

 private:
  pobi::QNetworkTransport inner_;
};

// The lists run the due rules only under the token of the member whose lists they are: mid-switch the
// container may still hold that member's profile while the client is signed out or someone else.
TEST(TasksLive, ListsRunTheRulesOnlyUnderTheirOwnMembersSession) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const QString w = q(org.byRole("worker").id);
  Session admin(org.admin());
  const TaskRecurrence rule = pobitest::run(admin.repo->createRecurrence(
      QStringLiteral("09:00"), {}, q(org.admin().id), RecurrenceFreq::daily, q(org.id),
      QJsonObject{{"title", "Air the linen room"}, {"assignee_id", w}}, "Europe/London"));
  // Makes the rule due, and it stays due through the first two cases as long as neither runs it.
  // The third case relies on that.
  pobitest::asSuperuser("update public.task_recurrences set next_run_at = now() - interval '1 minute' where id = $1",
                        {rule.id.toStdString()});
  // The same worker's profile goes into the container in each of the three cases; only the person
  // behind the client's token differs.
  const Profile worker = Profile::fromJson(
      QJsonObject{{"id", w}, {"org_id", q(org.id)}, {"role", "worker"}, {"full_name", "Wes"}});

  enum class Client { signedOut, someoneElse, theMember };
  struct Case {
    const char* name;
    Client client;
    int runs;  // calls per list read
  };
  // The member's own case last: its run makes the task, which the others must not have made.
  for (const Case& k : {Case{"signed out", Client::signedOut, 0}, Case{"another member", Client::someoneElse, 0},
                        Case{"the member", Client::theMember, 1}}) {
    SCOPED_TRACE(k.name);
    // A new counter and a new client for each case, so the counts start at 0 and no token is
    // carried over.
    auto counter = std::make_shared<RuleRunCounter>();
    pobi::BackendClient client(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), counter,
                               pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(),
                                                 .autoRefreshToken = false});
    pobitest::run(client.initialize());
    const pobitest::TestMember& as = k.client == Client::someoneElse ? org.admin() : org.byRole("worker");
    pobitest::run(client.auth().signInWithPassword({.email = q(as.email), .password = q(as.password)}));
    // The signed-out case signs in as the worker first and then out again, so this client has held
    // the member's session and lost it, as in the middle of a switch.
    if (k.client == Client::signedOut) pobitest::run(client.auth().signOut());
    QTemporaryDir dir;
    pobi::Prefs prefs(dir.path());
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(worker))}});
    // Signed out, the lists themselves are refused; only the member's own read comes back.
    const auto read = [&c](const auto& provider) -> std::optional<QList<Task>> {
      // Only the backend's refusal turns into an empty result; another kind of exception leaves
      // the lambda and fails the test. An empty optional therefore means refused, while an empty
      // list means read but without tasks.
      try {
        return pobitest::run(c.future(provider));
      } catch (const pobi::PostgrestException&) {
        return std::nullopt;
      }
    };
    // The member's own list comes first. In the last case it must already hold the task its run
    // makes, so the run has to be finished before the list is read.
    const std::optional<QList<Task>> mine = read(myTasksProvider);
    (void)read(orgTasksProvider);
    // Two lists are read, and each should set off the rules once or not at all: 2 calls for the
    // member, 0 for the other two cases.
    EXPECT_EQ(counter->runs, 2 * k.runs);
    if (k.client == Client::theMember) {
      // ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(mine);
      EXPECT_EQ(titles(*mine), QStringList({"Air the linen room"}));
    }
  }
}

// Builds a one-page A4 document in memory, so the test needs no file beside it. The writer paints
// into the buffer, and the buffer writes straight into out.
QByteArray deliveryNotePdf() {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  QPdfWriter writer(&b);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter p(&writer);
  QFont f(QStringLiteral("Inter"));
  f.setPointSize(18);
  p.setFont(f);
  // QPdfWriter measures in 1200 dots to the inch unless told otherwise, so 600 is half an inch
  // from the painting origin and the bar of 300 below is a quarter of an inch high.
  p.drawText(QRect(600, 600, 8000, 1000), Qt::AlignLeft, QStringLiteral("Flat 4 linen delivery note"));
  p.fillRect(QRect(600, 2000, 7000, 300), QColor(180, 140, 80));
  // Ending the painter is what completes the PDF. The bytes must not be returned before it, or the
  // document would lack its closing part.
  p.end();
  return out;
}

// A task's document opens in the file viewer inside the app, its pages drawn from the stored PDF.
TEST(TasksLive, ATasksPdfOpensInsideTheApp) {
  const auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& manager = org.byRole("manager");
  Session s(manager);
  const Task task = pobitest::run(s.repo->create(newTask("Linen delivery", {q(org.byRole("worker").id)})));
  // The stored attachment that comes back is kept, as it is what the section is later asked to
  // open.
  const TaskAttachment pdf = pobitest::run(s.repo->addAttachment(deliveryNotePdf(), QStringLiteral("delivery-note.pdf"),
                                                                 QStringLiteral("application/pdf"), q(org.id),
                                                                 TaskAttachmentSource::upload, task.id, std::nullopt,
                                                                 q(manager.id)),
                                           20'000);
  QTemporaryDir dir;
  // Files the app writes while opening the document go into this test's folder. Device is one
  // object for the whole process, so the change reaches beyond this test until it is undone at the
  // end.
  pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
  pobi::Prefs prefs(dir.path());
  pobi::ProviderContainer container(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(s.client.get()),
                    sharedPreferencesProvider.overrideWithValue(&prefs)}});

  // The section on a page, as the task's detail shows it; the shots open it at each size.
  auto build = [&](const pobitest::ShotVariant&) {
    auto* window = new QWidget;
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(new AttachmentsSection(container, {.taskId = task.id, .orgId = q(org.id)}));
    l->addStretch(1);
    // The section sits inside a Navigator within the window. The viewer it opens is searched for
    // under that same window, so both have to be in one widget tree.
    auto* nav = new pobi::Navigator(page, window);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(nav);
    return window;
  };
  // The calls are held here and not waited for: openPdf has to return while the viewer is still on
  // screen, or there would be nothing to photograph. Declared outside the lambda, they last until
  // the shots are taken.
  std::vector<std::unique_ptr<QCoro::Task<void>>> opened;
  auto openPdf = [&](QWidget* window) {
    auto* section = window->findChild<AttachmentsSection*>();
    ASSERT_NE(section, nullptr);
    opened.emplace_back(new QCoro::Task<void>(section->open(pdf)));
    // Waits until the viewer has left its loading state, whichever way. A document that fails to
    // open therefore ends the wait too and is reported by the state check below, not as a wait
    // that ran out.
    ASSERT_TRUE(pobi::test::pumpUntil(
        [&] {
          auto* viewer = window->findChild<FileViewerScreen*>();
          return viewer && viewer->state() != FileViewerScreen::State::loading;
        },
        20'000));
    auto* viewer = window->findChild<FileViewerScreen*>();
    EXPECT_EQ(viewer->state(), FileViewerScreen::State::shown) << "the PDF's pages, not the failed words";
    // The document must go to the viewer and not to the sheet with this name.
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("attachment-file-sheet")), nullptr);
    pobitest::settleView();
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("task-pdf-viewer"), build, openPdf).size(), 5);
  // The temporary folder is deleted when the test ends while Device lives on, so it must not keep
  // pointing there.
  pobi::Device::instance().setFolders(nullptr);
}

TEST(TasksLive, APhotoAWorkerAttachedShowsOnTheManagersTaskAtOnce) {
  const auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& worker = org.byRole("worker");
  Session manager(org.byRole("manager"));
  Session hannah(worker);
  const Task task = pobitest::run(manager.repo->create(newTask("Lamp in the hall", {q(worker.id)})));
  QImage image(240, 180, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 90));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Uploaded through the worker's client. The manager's container below is built afterwards and
  // never sees this call, so it can learn of the photo only from the backend.
  pobitest::run(hannah.repo->addAttachment(png, QStringLiteral("lamp.png"), QStringLiteral("image/png"), q(org.id),
                                           TaskAttachmentSource::camera, task.id, std::nullopt, q(worker.id)),
                20'000);
  // The manager's app has no copy of it: the tile has its signed link and then the bytes to wait for.
  QTemporaryDir dir;
  pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
  // The cache is emptied so that the tile cannot be filled from bytes kept earlier in this
  // process; the picture has to be fetched.
  pobitest::run(MediaCache::clear());
  pobi::Prefs prefs(dir.path());
  pobi::ProviderContainer container(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(manager.client.get()),
                    sharedPreferencesProvider.overrideWithValue(&prefs)}});
  // Declared after the container, so it is destroyed first, together with the section in it that
  // was built on the container.
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  auto* section = new AttachmentsSection(container, {.taskId = task.id, .orgId = q(org.id)});
  l->addWidget(section);
  window.resize(390, 400);
  window.show();
  // Nothing else changes on the page: the tile fills by itself.
  ASSERT_TRUE(pobi::test::pumpUntil(
      [&] {
        // Flushing on each turn passes the providers' changes on to the widgets. The thumb is
        // looked up again each time because it need not exist until the list of attachments has
        // arrived.
        container.flush();
        auto* thumb = section->findChild<MediaThumb*>();
        return thumb && thumb->showsPicture();
      },
      20'000));
  pobitest::saveScreenshot(&window, QStringLiteral("task-attachments-photo-390x400-en"));
  pobi::Device::instance().setFolders(nullptr);
}

}  // namespace
