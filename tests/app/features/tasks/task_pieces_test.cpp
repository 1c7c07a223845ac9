// The task lists' pieces offscreen: what a card says about time and people, how the sections list
// folds, selects and counts, the select band and panel, the announcements row, and their screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/profile.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/widgets/tasks/widgets/task_attachments_section.h"
#include "app/core/widgets/tasks/widgets/task_card.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/features/tasks/logic/task_list_grouping.h"
#include "app/features/tasks/ui/widgets/announcements_row.h"
#include "app/features/tasks/ui/widgets/task_bulk_actions.h"
#include "app/features/tasks/ui/widgets/task_sections_list.h"
#include "app/features/tasks/ui/widgets/task_selection.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QJsonObject>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using pobi::Instant;

namespace {

// Builds real widgets from hand-made tasks, then reads their texts, object names and child widgets
// back, or presses them by key. Small builders make the people, tasks, cards and sections; a rig
// supplies the sections list with callbacks that record ids. List changes reach the widget tree
// through the event loop, so presses are followed by a few rounds of event handling before
// anything is looked up again. Times and zone are fixed, which keeps labels such as "1 day late"
// stable.
Instant at(const char* iso) { return *Instant::parse(QString::fromLatin1(iso)); }

// Worker is the default role, so a test that needs a manager or an admin has to say so.
Profile member(const char* id, const char* name, const char* role = "worker") {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name}});
}

// The id "gone", used as an assignee in the footer tests, is left out of this map on purpose: it
// stands for a person who can't be looked up.
ProfilesById team() {
  return ProfilesById({member("ana", "Ana Lima"), member("ben", "Ben Ode"), member("cy", "Cy Park"),
                       member("boss", "Dana Boss", "manager")});
}

Task task(const char* id, const char* title, TaskStatus status = TaskStatus::open) {
  Task t;
  t.id = QString::fromLatin1(id);
  t.orgId = QStringLiteral("o1");
  t.title = QString::fromLatin1(title);
  t.createdBy = QStringLiteral("boss");
  t.status = status;
  return t;
}

// The task comes in by value, so the caller's own copy keeps its assignees. The people added have
// no instant for a finished part.
Task with(Task t, std::initializer_list<const char*> who) {
  for (const char* w : who) t.assignees << TaskAssignee{QString::fromLatin1(w), std::nullopt};
  return t;
}

// The caller owns the returned card, and the tests put it straight into a unique_ptr. With
// tappable false, onTap is an empty std::function rather than one that does nothing, and the card
// reads that as not tappable.
TaskCard* card(const Task& t, const char* now, std::optional<QString> me = std::nullopt,
               TaskCardSelection selection = TaskCardSelection::none, bool tappable = true) {
  return new TaskCard({.task = t,
                       .now = at(now),
                       .members = team(),
                       .myId = me,
                       .zone = QStringLiteral("UTC"),
                       .onTap = tappable ? std::function<void()>([] {}) : std::function<void()>{},
                       .selection = selection});
}

TEST(TaskCard, TimeLineTellsWhereTheTaskStands) {
  struct Case {
    const char* name;
    Task t;
    const char* now;
    const char* line;
    bool late;
  };
  // Due at 23:00 and seen at 00:30, it is 90 minutes late, yet the line says "1 day late": the
  // calendar day has changed. Lateness within the same day shows the due date and time instead.
  Task lateYesterday = task("a", "Mop");
  lateYesterday.dueAt = at("2026-03-09T23:00:00Z");
  Task earlierToday = task("b", "Mop");
  earlierToday.dueAt = at("2026-03-10T08:00:00Z");
  // Done but without any finishing or approval stamp, so there is nothing to say and the line
  // stays empty.
  Task doneBare = task("c", "Mop", TaskStatus::done);
  Task waiting = task("d", "Mop", TaskStatus::awaitingApproval);
  waiting.dueAt = at("2026-03-10T18:00:00Z");
  // The copy differs from its source in two stamps. Finishing at 05:00, before the 06:00 due time,
  // doesn't stop a task that still awaits approval from showing as overdue at 09:00.
  Task waitingLate = waiting;
  waitingLate.dueAt = at("2026-03-10T06:00:00Z");
  waitingLate.finishedAt = at("2026-03-10T05:00:00Z");
  // A due time on another day is written with date and zone, while one later today is shortened to
  // "Due 18:00".
  Task dueTomorrow = task("e", "Mop");
  dueTomorrow.dueAt = at("2026-03-11T10:00:00Z");
  const Case cases[] = {
      {"due yesterday, seen after midnight", lateYesterday, "2026-03-10T00:30:00Z", "1 day late", true},
      {"due earlier today", earlierToday, "2026-03-10T09:00:00Z", "Overdue — Tue 10 Mar, 08:00 UTC", true},
      {"done without stamps", doneBare, "2026-03-10T09:00:00Z", "", false},
      {"waiting, not finished stamp", waiting, "2026-03-10T09:00:00Z", "Due 18:00", false},
      {"waiting and late", waitingLate, "2026-03-10T09:00:00Z", "Overdue — Tue 10 Mar, 06:00 UTC", true},
      {"due tomorrow", dueTomorrow, "2026-03-10T09:00:00Z", "Due Wed 11 Mar, 10:00 UTC", false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TaskCard> w(card(c.t, c.now));
    EXPECT_EQ(w->timeLine(), c.line) << c.name;
    EXPECT_EQ(w->late(), c.late) << c.name;
    // The object name changes with lateness, so it has to agree with late() in all six cases.
    EXPECT_EQ(w->objectName(), c.late ? "task-card-late-edge" : "task-card") << c.name;
  }
}

TEST(TaskCard, FooterNamesPeopleAndProgress) {
  // Four assignees, of whom three are known. The unknown one keeps a place in the text as "?" but
  // gets no avatar, so the two lists differ in length.
  Task four = with(task("f", "Windows"), {"ana", "ben", "cy", "gone"});
  // One step of two is done, which the right side states as "1 of 2 subtasks".
  four.subtasks = {task("s1", "a", TaskStatus::done), task("s2", "b")};
  std::unique_ptr<TaskCard> w(card(four, "2026-03-10T09:00:00Z"));
  EXPECT_EQ(w->leftText(), "Ana Lima, Ben Ode, Cy Park, ?");
  EXPECT_EQ(w->avatarNames(), QStringList({"Ana Lima", "Ben Ode", "Cy Park"}));
  EXPECT_EQ(w->rightText(), "1 of 2 subtasks");

  // Named through assigneeId alone, with no assignee rows; the footer reads the rows, so it shows
  // neither names nor avatars.
  Task legacy = task("g", "Bins");
  legacy.assigneeId = QStringLiteral("ana");
  w.reset(card(legacy, "2026-03-10T09:00:00Z"));
  EXPECT_TRUE(w->leftText().isEmpty());
  EXPECT_TRUE(w->avatarNames().isEmpty());

  // The task also has a subtask, so the expectations show that the approver's name takes the place
  // of the step count.
  Task approved = task("h", "Bins", TaskStatus::done);
  approved.approvedBy = QStringLiteral("boss");
  approved.subtasks = {task("s", "a")};
  // The viewer is the approver here, hence "you"; with ana as the viewer the same task names Dana
  // Boss.
  w.reset(card(approved, "2026-03-10T09:00:00Z", QStringLiteral("boss")));
  EXPECT_EQ(w->rightText(), "Approved by you");
  w.reset(card(approved, "2026-03-10T09:00:00Z", QStringLiteral("ana")));
  EXPECT_EQ(w->rightText(), "Approved by Dana Boss");
  // A done task with no approver shows nothing on the right, although it still has a subtask to
  // count.
  approved.approvedBy.reset();
  w.reset(card(approved, "2026-03-10T09:00:00Z"));
  EXPECT_TRUE(w->rightText().isEmpty());

  // Selecting: the card takes no taps of its own and shows the tick mark.
  w.reset(card(four, "2026-03-10T09:00:00Z", std::nullopt, TaskCardSelection::selected, false));
  EXPECT_FALSE(w->hasChevron());
  EXPECT_FALSE(w->press()->isEnabled());
  EXPECT_NE(w->findChild<QWidget*>("task-card-check-on"), nullptr);
}

// Names and steps that do not share a row: the steps go under the names, and neither is cut.
TEST(TaskCard, AFooterTooWideForOneRowTakesTwo) {
  Task four = with(task("f", "Windows"), {"ana", "ben", "cy", "gone"});
  four.subtasks = {task("s1", "a", TaskStatus::done), task("s2", "b")};
  std::unique_ptr<TaskCard> w(card(four, "2026-03-10T09:00:00Z"));
  QWidget* face = w->findChild<QWidget*>("task-card-frame");
  ASSERT_TRUE(face);
  // The narrow face must be taller because the steps move to a row of their own; equal heights
  // would mean that the footer stayed on one row.
  EXPECT_GT(face->heightForWidth(340), face->heightForWidth(700));
  for (const int width : {340, 700}) {
    // The height follows from the width, so it is asked for first; a fixed height could itself cut
    // the second row.
    w->resize(width, w->heightForWidth(width));
    w->show();
    // Cut text is found while painting, so the widget is rendered inside the callback, to a pixmap
    // of its own size.
    const QStringList cuts = pobitest::cutsIn(w.get(), [&] {
      QPixmap pm(w->size());
      w->render(&pm);
    });
    EXPECT_TRUE(cuts.isEmpty()) << width << ": " << cuts.join("; ").toStdString();
  }
}

// The done flag is derived from the kind, so a test can't build a section in which the two
// disagree. A day is needed just for sections of the day kind.
TaskListSection section(TaskSectionKind kind, QList<Task> tasks, std::optional<QDate> day = std::nullopt) {
  return TaskListSection{.day = day, .done = kind == TaskSectionKind::done, .kind = kind, .tasks = std::move(tasks)};
}

// Ids run d0, d1, d2 and so on in list order; the selection test relies on them to tell which
// cards were taken.
QList<Task> doneTasks(int n) {
  QList<Task> out;
  for (int i = 0; i < n; ++i) out << with(task(QByteArray("d" + QByteArray::number(i)).constData(), "Done work",
                                               TaskStatus::done),
                                          {"ana"});
  return out;
}

// Holds what the list's callbacks write to. They capture this, so the rig must stay where it is
// while a list lives. The list is the last member and therefore destroyed first, before the fields
// its callbacks use.
struct ListRig {
  // No value means normal browsing; a set, even an empty one, means that selecting is on.
  std::optional<QSet<QString>> selection;
  // Ids reported by the single toggle and by both bulk callbacks end up here in order. Nothing
  // feeds them back into the selection, so the list keeps the one it was built with.
  QStringList added;
  std::unique_ptr<TaskSectionsList> list;

  // The selection is copied into the inputs at this call, so a test must set it before building
  // the list.
  TaskSectionsList::Inputs inputs(QList<TaskListSection> sections, bool urgency) {
    return {.sections = std::move(sections),
            .now = at("2026-03-10T09:00:00Z"),
            .members = team(),
            .zone = QStringLiteral("UTC"),
            .selection = selection,
            .toggleOne = [this](QString id) { added << id; },
            .open = [](const Task&) {},
            .urgencyLayout = urgency,
            .sortLabel = QStringLiteral("Due date"),
            .pickSort = [] {},
            .offerSelect = true,
            .selectMode = [] {},
            .selectAll = [this](QList<Task> ts) { for (const Task& t : ts) added << t.id; },
            .selectMore = [this](QList<Task> ts) { for (const Task& t : ts) added << t.id; },
            .empty = [] { return new QWidget; },
            .refresh = []() -> QCoro::Task<void> { co_return; }};
  }
};

// Qt doesn't deliver deferred deletes from a plain processEvents call outside a running loop, so
// they are sent by hand. Without that, replaced widgets would still be found by name. Several
// rounds let events posted by one round run in the next.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

template <typename T = QWidget>
T* named(QWidget* root, const QString& name) {
  // The search goes through all descendants and gives null when nothing matches, which the tests
  // use to prove that a control is absent.
  return root->findChild<T*>(name);
}

void tap(QWidget* root, const QString& key) {
  auto* press = named<PressFeedback>(root, key);
  // A failed ASSERT leaves this helper but not the calling test, so the test's later expectations
  // still run.
  ASSERT_NE(press, nullptr) << key.toStdString();
  // The activation is invoked by name, without mouse events, so a button needn't be shown or under
  // a cursor. The press may be gone after settling, and callers look widgets up afresh.
  QMetaObject::invokeMethod(press, "activate");
  settle();
}

TEST(TaskSectionsList, FoldsOfTheUrgencyLayout) {
  ListRig rig;
  // One task for today, two undated and five done: enough done tasks to fold, while the undated
  // section folds with just two.
  const QList<TaskListSection> sections{section(TaskSectionKind::today, {with(task("t1", "Beds"), {"ana"})}),
                                        section(TaskSectionKind::noDue, {task("u1", "Plants"), task("u2", "Keys")}),
                                        section(TaskSectionKind::done, doneTasks(5))};
  rig.list = std::make_unique<TaskSectionsList>(new QWidget, rig.inputs(sections, true));
  rig.list->resize(390, 800);
  settle();
  EXPECT_EQ(rig.list->visibleCards().size(), 3);  // today's card and two done ones; undated folded
  EXPECT_NE(named(rig.list.get(), "task-fold-noDue"), nullptr);
  EXPECT_NE(named(rig.list.get(), "task-fold-done"), nullptr);

  tap(rig.list.get(), "task-fold-done");
  // Today's card and all five done ones make 6; the undated section is still folded, and the done
  // section's fold row has gone.
  EXPECT_EQ(rig.list->visibleCards().size(), 6);
  EXPECT_EQ(named(rig.list.get(), "task-fold-done"), nullptr);
  tap(rig.list.get(), "task-done-toggle");
  EXPECT_TRUE(rig.list->doneHidden());
  EXPECT_EQ(rig.list->visibleCards().size(), 1);
  // Hiding the done cards doesn't change the header's number, which counts the section's five
  // tasks and not the cards in view.
  EXPECT_EQ(named<TaskSectionHeader>(rig.list.get(), "task-section-done")->count(), 5);

  // One card for today plus the two undated ones makes 3, which also shows that opening this fold
  // leaves the done section hidden.
  tap(rig.list.get(), "task-fold-noDue");
  EXPECT_EQ(rig.list->visibleCards().size(), 3);

  // Outside the urgency layout undated and done tasks are plain cards; two done ones need no fold.
  rig.list = std::make_unique<TaskSectionsList>(
      new QWidget, rig.inputs({section(TaskSectionKind::noDue, {task("u1", "Plants")}),
                               section(TaskSectionKind::done, doneTasks(2))},
                              false));
  settle();
  EXPECT_EQ(rig.list->visibleCards().size(), 3);
  EXPECT_EQ(named(rig.list.get(), "task-fold-done"), nullptr);
}

TEST(TaskSectionsList, SelectingTakesOnlyVisibleCards) {
  ListRig rig;
  // An empty set is enough to turn selecting on before anything is picked.
  rig.selection = QSet<QString>{};
  const QList<TaskListSection> sections{section(TaskSectionKind::overdue, {with(task("o1", "Boiler"), {"ben"})}),
                                        section(TaskSectionKind::done, doneTasks(5))};
  rig.list = std::make_unique<TaskSectionsList>(new QWidget, rig.inputs(sections, true));
  rig.list->resize(390, 800);
  settle();
  auto* band = named<TaskSelectHeader>(rig.list.get(), "task-select-band");
  ASSERT_NE(band, nullptr);
  // One overdue card and the two done cards above the fold make 3; the other three done tasks
  // aren't counted while they are folded.
  EXPECT_EQ(band->line(), "of 3 tasks");
  EXPECT_EQ(named(rig.list.get(), "task-sort"), nullptr);  // no controls while selecting

  tap(rig.list.get(), "task-select-section-done");
  // Selecting the whole section reports the two cards in view. Folded d2 to d4 stay out, so a bulk
  // action can't reach tasks the user hasn't seen.
  EXPECT_EQ(rig.added, QStringList({"d0", "d1"}));
  // Earlier ids would otherwise stand in front of the next result, since the rig only appends.
  rig.added.clear();
  tap(rig.list.get(), "task-select-tap");
  EXPECT_EQ(rig.added, QStringList({"o1"}));
}

TEST(TaskSectionHeader, TitlesAndCapitals) {
  const AppLocalizations& t = AppLocalizations::of();
  EXPECT_EQ(TaskSectionHeader::labelOf(t, section(TaskSectionKind::day, {}, QDate(2026, 3, 3))), "Tue 3 Mar");
  TaskSectionHeader day(section(TaskSectionKind::day, {task("a", "x")}, QDate(2026, 3, 3)));
  // A day's title keeps its own case, while a named section such as overdue is shown in capitals.
  // The label itself, as labelOf returns it, isn't capitalised.
  EXPECT_EQ(day.shownTitle(), "Tue 3 Mar");
  TaskSectionHeader overdue(section(TaskSectionKind::overdue, {task("a", "x"), task("b", "y")}));
  EXPECT_EQ(overdue.shownTitle(), "OVERDUE");
  EXPECT_EQ(overdue.count(), 2);
  TaskListSection high{.priority = TaskPriority::high, .kind = TaskSectionKind::priority};
  EXPECT_EQ(TaskSectionHeader::labelOf(t, high), "High");
}

TEST(TaskSelection, PanelFollowsTheSelection) {
  auto done = task("x", "Done", TaskStatus::done);
  auto archived = with(task("y", "Shelved"), {"ana"});
  archived.archivedAt = at("2026-03-01T00:00:00Z");
  auto legacyOnly = task("z", "Old style");
  legacyOnly.assigneeId = QStringLiteral("ana");
  const QList<Task> listed{done, archived, legacyOnly, with(task("w", "Nudge me"), {"ben"})};
  // Three separate reasons rule a nudge out: the task is done, it is archived, or it has no
  // assignee rows. The fourth task, open and with a row for ben, has none of them.
  EXPECT_FALSE(isNudgeable(done) || isNudgeable(archived) || isNudgeable(legacyOnly));
  // Targets are the listed tasks whose ids are selected; "ghost" matches no task and drops out, so
  // three ids give two.
  EXPECT_EQ(bulkTargets(listed, {"w", "x", "ghost"}).size(), 2);

  pobi::ProviderContainer providers;
  // Declared before the panel and so destroyed after it, which lets the panel go while its screen
  // still exists.
  QWidget screen;
  // None of the three selected tasks can be nudged, so that button is off, while marking done
  // stays available for the same selection.
  std::unique_ptr<TaskSelectPanel> panel(managerSelectPanel(&screen, providers, listed, {"x", "y", "z"}, false, {}));
  EXPECT_FALSE(named(panel.get(), "tasks-bulk-nudge")->isEnabled());
  EXPECT_TRUE(named(panel.get(), "tasks-bulk-done")->isEnabled());
  // With the archived flag set, the archive button offers the way back and is named "Restore". The
  // selection is empty, so it is disabled.
  panel.reset(managerSelectPanel(&screen, providers, listed, {}, true, {}));
  EXPECT_FALSE(named(panel.get(), "tasks-bulk-archive")->isEnabled());
  EXPECT_EQ(named(panel.get(), "tasks-bulk-archive")->accessibleName(), "Restore");

  const AppLocalizations& t = AppLocalizations::of();
  // The second half of the pair is true while nothing failed; one failure among three deletions
  // turns it false and adds a second sentence part.
  EXPECT_EQ(bulkReport(t, BulkKind::markDone, {1, 0}), std::make_pair(QString("1 tasks marked done"), true));
  EXPECT_EQ(bulkReport(t, BulkKind::remove, {2, 1}),
            std::make_pair(QString("2 tasks deleted · 1 couldn't be marked — open them to see why"), false));
}

TEST(AnnouncementsRow, CountsTheOrganisationsOwn) {
  const AppLocalizations& t = AppLocalizations::of();
  const Profile admin = member("boss", "Dana", "admin");
  const Instant now = at("2026-03-10T15:00:00Z");  // a Tuesday
  const AnnouncementStamp today{QStringLiteral("o1"), at("2026-03-10T08:00:00Z")};
  // A stamp without an organisation counts as visible to this one, unlike a stamp that names
  // another organisation.
  const AnnouncementStamp monday{std::nullopt, at("2026-03-09T08:00:00Z")};
  const AnnouncementStamp elsewhere{QStringLiteral("o2"), at("2026-03-10T14:00:00Z")};
  // The active list decides whether anything was posted: two unread stamps alone still give
  // "Nothing posted yet".
  EXPECT_EQ(announcementsSummary(admin, {}, {today, today}, now, t).subtitle, "Nothing posted yet");
  // All three unread stamps count, and the latest active one, today at 08:00, supplies the day.
  EXPECT_EQ(announcementsSummary(admin, {today, monday}, {today, monday, today}, now, t).subtitle,
            "3 unread · last posted Today");
  // The o2 stamp at 14:00 is the most recent but belongs elsewhere, so it neither counts as unread
  // nor sets the date; Monday's is used.
  EXPECT_EQ(announcementsSummary(admin, {monday, elsewhere}, {elsewhere}, now, t).subtitle,
            "0 unread · last posted Monday");
  EXPECT_TRUE(announcementsSummary(admin, {}, {}, now, t).offerPost);
  // Posting is offered to the admin, but not to a worker and not when no profile is known.
  EXPECT_FALSE(announcementsSummary(member("w", "W"), {}, {}, now, t).offerPost);
  EXPECT_FALSE(announcementsSummary(std::nullopt, {}, {}, now, t).offerPost);

  int posts = 0;
  int opens = 0;
  AnnouncementsRow row({.profile = admin, .active = {today}, .unread = {today}, .now = now}, [&] { ++posts; },
                       [&] { ++opens; });
  row.resize(600, row.heightForWidth(600));
  EXPECT_FALSE(row.pillUnder());
  tap(&row, "announce-post");
  // Checking both counters shows that the post button doesn't also open the row around it.
  EXPECT_EQ(std::make_pair(posts, opens), std::make_pair(1, 0));
  tap(&row, "announce-open");
  EXPECT_EQ(std::make_pair(posts, opens), std::make_pair(1, 1));
  // At 600 the pill fits beside the text; at 150 it has to go under it. The row is resized to its
  // own height for the new width.
  row.resize(150, row.heightForWidth(150));
  EXPECT_TRUE(row.pillUnder());
}

// The five tasks fall into five different sections, so one picture shows overdue, today, a later
// day, undated and done. The caller takes over the returned page.
QWidget* sampleList() {
  const Instant now = at("2026-03-10T09:00:00Z");
  Task late = with(task("l1", "Fix the leaking boiler valve"), {"ana", "ben"});
  late.dueAt = at("2026-03-09T17:00:00Z");
  late.priority = TaskPriority::high;
  late.mandatory = true;
  Task today = with(task("t1", "Restock the linen cupboard"), {"cy"});
  today.dueAt = at("2026-03-10T16:00:00Z");
  today.status = TaskStatus::inProgress;
  today.subtasks = {task("s1", "a", TaskStatus::done), task("s2", "b"), task("s3", "c")};
  Task waiting = with(task("w1", "Check the keys at reception"), {"ana"});
  waiting.status = TaskStatus::awaitingApproval;
  waiting.dueAt = at("2026-03-11T10:00:00Z");
  waiting.priority = TaskPriority::low;
  Task done = with(task("d1", "Water the plants"), {"ben"});
  // The approver is also the viewer set in the inputs, so the card takes the "Approved by you"
  // wording.
  done.status = TaskStatus::done;
  done.completedAt = at("2026-03-09T12:00:00Z");
  done.approvedBy = QStringLiteral("boss");
  Task undated = with(task("u1", "Order new mops"), {"cy"});

  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QWidget;
  auto* hb = new QVBoxLayout(header);
  hb->setContentsMargins(0, 8, 0, 0);
  const AppLocalizations& t = AppLocalizations::of();
  // The chip counts are written by hand and not derived from the sample tasks.
  hb->addWidget(new TaskFilterChips({{"tasks-filter-all", t.taskStatusOpen(), 4, true, [] {}},
                                     {"tasks-filter-approve", t.taskStatusAwaiting(), 1, false, [] {}},
                                     {"tasks-filter-done", t.taskStatusDone(), 0, false, [] {}}}));
  auto* row = new QWidget;
  auto* rb = new QVBoxLayout(row);
  rb->setContentsMargins(20, 8, 20, 8);
  rb->addWidget(new AnnouncementsRow({.profile = member("boss", "Dana", "admin"),
                                      .active = {{QStringLiteral("o1"), at("2026-03-10T08:00:00Z")}},
                                      .unread = {{QStringLiteral("o1"), at("2026-03-10T08:00:00Z")}},
                                      .now = now},
                                     [] {}, [] {}));
  hb->addWidget(row);
  // Sections come from the real grouping function, so the picture follows its rules. No selection
  // is set, which leaves the list in normal browsing.
  TaskSectionsList::Inputs in{.sections = groupTasksByUrgency({late, today, waiting, done, undated}, now, "UTC"),
                              .now = now,
                              .members = team(),
                              .myId = QStringLiteral("boss"),
                              .zone = QStringLiteral("UTC"),
                              .open = [](const Task&) {},
                              .urgencyLayout = true,
                              .sortLabel = t.taskSectionPriority(),
                              .pickSort = [] {},
                              .offerSelect = true,
                              .selectMode = [] {},
                              .empty = [] { return new QWidget; }};
  column->addWidget(new TaskSectionsList(header, in));
  return page;
}

// A photo-required task says what it needs while nothing is attached and stops saying it once
// something is, as finishing counts it; a finished one says it was asked for, whatever is attached.
TEST(TaskAttachments, TheRequiredBandGoesOnceSomethingIsAttached) {
  const TaskAttachment photo = TaskAttachment::fromJson(QJsonObject{
      {"id", "p1"}, {"org_id", "o1"}, {"task_id", "t1"}, {"storage_path", "o1/t1/p1.jpg"}, {"file_name", "p1.jpg"},
      {"mime_type", "image/jpeg"}, {"uploaded_by", "ana"}, {"created_at", "2026-03-10T09:00:00Z"}});
  struct Case {
    const char* what;
    QList<TaskAttachment> files;
    bool finished;
    const char* band;  // none: no band
  } cases[] = {
      {"open, nothing attached", {}, false, "A photo or video is needed to finish this task"},
      {"open, a photo attached", {photo}, false, nullptr},
      {"finished", {photo}, true, "A photo was required to finish this task"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A lambda can capture a local variable but not the member c.files by name, so the list gets
    // one here. Capturing it by value gives the override a copy of its own.
    const QList<TaskAttachment> files = c.files;
    // A new container for each case keeps one case's loaded attachments out of the next. The
    // overrides supply the profile, the people and the files directly, so nothing is fetched.
    pobi::ProviderContainer providers(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(member("ana", "Ana Lima"))),
                      orgProfilesProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return team(); }),
                      taskAttachmentsProvider.overrideWith(
                          [files](pobi::Ref&, const QString&) -> QCoro::Task<QList<TaskAttachment>> { co_return files; })}});
    // Built after the container and so destroyed before it, since the section keeps reading from
    // it.
    AttachmentsSection section(providers, {.taskId = "t1", .orgId = "o1", .photoRequired = true, .finished = c.finished});
    // Provider results arrive asynchronously, and one may trigger more work, so flushing and event
    // handling alternate a few times.
    for (int i = 0; i < 5; ++i) {
      providers.flush();
      QCoreApplication::processEvents();
    }
    // Without this check, the case that expects no band could pass simply because the attachments
    // hadn't loaded yet.
    ASSERT_TRUE(providers.read(taskAttachmentsProvider(QStringLiteral("t1"))).hasValue());
    auto* band = section.findChild<QWidget*>("attach-required-band");
    if (!c.band) {
      EXPECT_EQ(band, nullptr);
      continue;
    }
    // An assertion rather than an expectation, because the next line goes through the pointer.
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->findChild<StyledText*>()->text(), QString::fromLatin1(c.band));
  }
}

TEST(TaskPiecesLook, Screenshots) {
  pobitest::shootVariants("task-list-pieces", [](const pobitest::ShotVariant&) { return sampleList(); });
  pobitest::shootVariants("task-list-selecting", [](const pobitest::ShotVariant&) -> QWidget* {
    const Instant now = at("2026-03-10T09:00:00Z");
    Task a = with(task("a", "Deep clean flat 4B"), {"ana"});
    // Task a is due today and b two days later, so the selecting view shows more than one section;
    // b has two assignees.
    a.dueAt = at("2026-03-10T15:00:00Z");
    Task b = with(task("b", "Replace the hallway bulbs"), {"ben", "cy"});
    b.dueAt = at("2026-03-12T11:00:00Z");
    static auto* providers = new pobi::ProviderContainer;  // outlives every shot
    auto* holder = new QWidget;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    const QList<Task> listed{a, b};
    const QSet<QString> selection{"a"};
    TaskSectionsList::Inputs in{.sections = groupTasksByUrgency(listed, now, "UTC"),
                                .now = now,
                                .members = team(),
                                .zone = QStringLiteral("UTC"),
                                .selection = selection,
                                .toggleOne = [](QString) {},
                                .urgencyLayout = true,
                                .selectMode = [] {},
                                .selectAll = [](QList<Task>) {},
                                .selectMore = [](QList<Task>) {},
                                .selectPanel = [holder, listed, selection] {
                                  // The callback runs after this lambda has returned, so it holds
                                  // its own copies of the list and the selection. The container is
                                  // static and needs no capture.
                                  return managerSelectPanel(holder, *providers, listed, selection, false, {});
                                },
                                .empty = [] { return new QWidget; },
                                .bottomGap = 170,
                                .topInset = 56};
    // There is no header widget here; the list is given null in its place.
    box->addWidget(new TaskSectionsList(nullptr, in));
    return holder;
  });
}

}  // namespace
