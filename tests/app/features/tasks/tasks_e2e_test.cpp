// The demo team's task road through the app against the local backend: Max writes a task with
// steps, a place and a photo for Hannah (a second tap sends nothing more); Hannah's list shows it
// without a refresh, she ticks its steps and marks it done; Max approves it. The task screens are
// shot at both sizes in English and Arabic.
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/orgs/org_members.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/tasks/ui/admin_tasks_screen.h"
#include "app/features/tasks/ui/task_detail_screen.h"
#include "app/features/tasks/ui/worker_tasks_screen.h"
#include "app/root/app_runner.h"
#include "app/root/provider_scope.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/destination_frame.h"
#include "tests/support/event_wait.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"
#include "tests/support/shifted_clock.h"
#include "tests/support/sheet_shots.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

namespace tasks_e2e {

const std::string kDemoOrg = "00000000-0000-4000-8000-00000000de00";

std::string sql(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  return r.empty() || r[0][0].is_null() ? std::string("none") : std::string(r[0][0].c_str());
}

using Device = pobitest::DemoDevice;

// How long a step of the road may take on a starved machine: the waits end at their event.
constexpr int kLoadedMs = 60'000;

QByteArray samplePhoto() {
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(QColor(120, 160, 200));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG");
  return bytes;
}

// Answers yes on the confirmation sheet on top of the device's window, once there is one (it may
// still be sliding in): one under another takes no answer.
bool confirmSheet(Device& d) {
  for (auto* yes : d.root->findChildren<app::GlassSheetButton*>(QStringLiteral("sheet-confirm-yes"))) {
    const pobi::Route* route = pobi::Route::of(yes);
    if (!yes->options().onPressed || !route || !route->isCurrent()) continue;
    yes->options().onPressed();
    return true;
  }
  return false;
}

// A shot is taken once what the screen loads has come in: no skeleton or spinner left, every
// picture drawn.
bool loadedIn(const QWidget* w) {
  for (const QWidget* v : w->findChildren<QWidget*>()) {
    if (!v->isVisible()) continue;
    if (qobject_cast<const app::SkeletonList*>(v) || qobject_cast<const app::SkeletonCard*>(v) ||
        qobject_cast<const app::SkeletonRows*>(v) || qobject_cast<const app::BusySpinner*>(v))
      return false;
    if (auto* bar = qobject_cast<const QProgressBar*>(v); bar && bar->maximum() == 0) return false;
    if (auto* thumb = qobject_cast<const app::MediaThumb*>(v); thumb && !thumb->showsPicture()) return false;
  }
  return true;
}
void untilLoaded(const QWidget* w) { EXPECT_TRUE(pobitest::waitUntil([&] { return loadedIn(w); }, kLoadedMs)); }

TEST(TasksE2e, MaxWritesATaskHannahWorksItMaxApprovesIt) {
  const std::map<QString, pobitest::DemoMember> team = pobitest::seedDemoTeam();
  ASSERT_TRUE(team.count("max") && team.count("hannah"));
  const std::string hannah = sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'hannah'");
  // The demo team is seeded once per test backend: on one kept from earlier in the day, Hannah's task
  // due later today may have fallen due since. She is late on nothing here.
  sql("update public.tasks set due_at = now() + interval '3 hours' where org_id = '" + kDemoOrg +
      "' and title = 'Restock the linen cupboard' and due_at < now() + interval '1 hour'");
  const std::string flat = sql("select id from public.flats where org_id = '" + kDemoOrg + "' order by name limit 1");
  ASSERT_NE(flat, "none");
  const QString title = QStringLiteral("Air the flat ") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);

  auto* hd = new Device({390, 844}, team.at("hannah"));
  ASSERT_TRUE(hd->pastTheGate());
  ASSERT_TRUE(hd->openTab(QStringLiteral("tasks")));
  // The shell may build its tabs again while a new member's first session settles (the gate, the
  // profile, the clock), so the list is the one shown now, not the first one found.
  app::WorkerTasksScreen* list = nullptr;
  auto shownList = [&] {
    list = nullptr;
    for (auto* w : hd->root->findChildren<app::WorkerTasksScreen*>())
      if (w->isVisible()) list = w;
    return list;
  };
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownList() && !list->list()->inputs().sections.isEmpty(); }, kLoadedMs))
      << "Hannah's open tasks: "
      << sql("select string_agg(t.title || ' ' || t.status, ', ') from public.tasks t join public.task_assignees a "
             "on a.task_id = t.id where a.profile_id = '" + hannah + "' and t.status <> 'done'");

  // Max writes the task on his own device.
  auto* md = new Device({1280, 800}, team.at("max"));
  ASSERT_TRUE(md->pastTheGate());
  pobi::ProviderContainer& mc = md->container();
  ASSERT_TRUE(pobitest::waitUntil([&] { return mc.read(app::profileProvider).hasValue(); }, kLoadedMs));
  auto* editor = new app::TaskEditorSheet(mc, {});
  editor->setTitle(title);
  editor->setAssignees({QString::fromStdString(hannah)});
  editor->setPlaces({app::PlaceRef(app::FlatPlace{QString::fromStdString(flat)})});
  editor->addStep(QStringLiteral("Open the windows"));
  editor->addStep(QStringLiteral("Close them after an hour"));
  editor->addPendingPhotos({app::PickedPhoto{.name = QStringLiteral("window.jpg"), .bytes = samplePhoto(),
                                             .mimeType = QStringLiteral("image/jpeg")}});
  // A double tap: the second press finds the sheet busy and sends nothing.
  [[maybe_unused]] auto first = editor->save();
  [[maybe_unused]] auto second = editor->save();
  const std::string id = editor->newId().toStdString();
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return sql("select count(*) from public.task_attachments where task_id = '" + id + "'") == "1";
  }, kLoadedMs));
  EXPECT_EQ(sql("select count(*) from public.tasks where org_id = '" + kDemoOrg + "' and title = '" + title.toStdString() + "'"), "1");
  EXPECT_EQ(sql("select count(*) from public.tasks where parent_task_id = '" + id + "'"), "2");
  EXPECT_EQ(sql("select count(*) from public.task_places where task_id = '" + id + "'"), "1");

  // Hannah's list shows it without a refresh of hers.
  const QString tid = QString::fromStdString(id);
  ASSERT_TRUE(pobitest::waitUntil([&] {
    if (!shownList()) return false;
    for (const app::Task& t : list->list()->visibleCards())
      if (t.id == tid) return true;
    for (const app::TaskListSection& s : list->list()->inputs().sections)
      for (const app::Task& t : s.tasks)
        if (t.id == tid) return true;
    return false;
  }, kLoadedMs));

  list->openTask(tid);
  auto* detail = hd->find<app::TaskDetailScreen>();
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return detail->task() && detail->task()->subtasks.size() == 2; }, kLoadedMs));
  EXPECT_EQ(detail->bar().primary, QStringLiteral("task-mark-my-part"));
  const QString s1 = detail->task()->subtasks[0].id, s2 = detail->task()->subtasks[1].id;
  // One step after the other, each tick settled before the next: a tick's fresh read of the task
  // coming after the next tick's write would find every step done and offer the close twice.
  // What her screen says, toasts included, when a step goes amiss.
  const auto herScreen = [&] { return pobitest::shownTexts(hd->root.get()).join(QStringLiteral(" | ")).toStdString(); };
  // And what the backend holds then: a write that no row took fails nothing, so whether she is still
  // in the team and on the task tells it from a write that was lost.
  const auto stored = [&] {
    return " | stored: steps " +
           sql("select string_agg(status, ', ' order by sort_order, created_at) from public.tasks where parent_task_id = '" + id + "'") +
           "; she is in " +
           sql("select o.name from public.profiles p join public.organizations o on o.id = p.org_id where p.id = '" + hannah + "'") +
           ", on the task " +
           sql("select count(*) from public.task_assignees where task_id = '" + id + "' and profile_id = '" + hannah + "'");
  };
  auto tick1 = detail->toggleSubtask(s1, true);
  ASSERT_TRUE(pobitest::waitUntil([&] { return tick1.isReady(); }, kLoadedMs)) << herScreen() << stored();
  EXPECT_EQ(sql("select status from public.tasks where id = '" + s1.toStdString() + "'"), "done") << herScreen() << stored();
  EXPECT_EQ(hd->root->findChild<app::GlassSheetButton*>(QStringLiteral("sheet-confirm-yes")), nullptr)
      << "a step is left: no offer to close";
  auto tick2 = detail->toggleSubtask(s2, true);
  ASSERT_TRUE(pobitest::waitUntil([&] { return sql("select status from public.tasks where id = '" + s2.toStdString() + "'") == "done"; }, kLoadedMs))
      << herScreen() << stored();
  // The last step offers to close the task; she says yes.
  bool confirmed = false;
  ASSERT_TRUE(pobitest::waitUntil([&] { return confirmed || (confirmed = confirmSheet(*hd)); }, kLoadedMs)) << herScreen() << stored();
  ASSERT_TRUE(pobitest::waitUntil([&] { return tick2.isReady(); }, kLoadedMs)) << herScreen();
  EXPECT_EQ(sql("select status from public.tasks where id = '" + id + "'"), "awaiting_approval") << herScreen();
  pobitest::settleView();
  pobitest::saveScreenshot(hd->root.get(), QStringLiteral("tasks-e2e-detail-390x844-en"), QSize(390, 844));

  // Max approves it.
  mc.invalidate(app::taskByIdProvider(tid));
  auto* approving = new app::TaskDetailScreen(mc, tid);
  approving->resize(1280, 800);
  approving->show();
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return approving->task() && approving->task()->status == app::TaskStatus::awaitingApproval;
  }, kLoadedMs));
  EXPECT_EQ(approving->bar().primary, QStringLiteral("task-approve"));
  // The bar stands on a band across the page: the rows scrolled to the end stop above it, and
  // nothing under it shows beside the bar.
  auto* foot = approving->findChild<QWidget*>(QStringLiteral("task-actions-foot"));
  ASSERT_TRUE(foot && foot->isVisible() && foot->layout()->count() == 1);
  auto* scroll = approving->findChild<QScrollArea*>(QStringLiteral("task-detail-scroll"));
  pobitest::settleView();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  const QWidget* bar = foot->layout()->itemAt(0)->widget();
  const QRect barRect(bar->mapTo(approving, QPoint(0, 0)), bar->size());
  for (const QPoint& beside : {QPoint(barRect.left() - 8, barRect.center().y()), QPoint(barRect.right() + 8, barRect.center().y()),
                               QPoint(barRect.center().x(), barRect.top() - 4)}) {
    const QWidget* hit = approving->childAt(beside);
    EXPECT_TRUE(hit == foot || foot->isAncestorOf(hit)) << beside.x() << "," << beside.y();
  }
  int lastRow = 0;  // the column's filled blocks (its foot reserve holds nothing)
  for (const QWidget* column : scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    for (const QWidget* block : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (block->isVisible() && !block->findChildren<QWidget*>().isEmpty())
        lastRow = std::max(lastRow, block->mapTo(approving, QPoint(0, block->height())).y());
  EXPECT_GT(lastRow, 0);
  EXPECT_LE(lastRow, foot->y()) << "scrolled to " << scroll->verticalScrollBar()->value() << " of "
                                << scroll->verticalScrollBar()->maximum();
  [[maybe_unused]] auto approve = approving->approve();
  ASSERT_TRUE(pobitest::waitUntil([&] { return sql("select status from public.tasks where id = '" + id + "'") == "done"; }, kLoadedMs));
  EXPECT_EQ(sql("select approved_by from public.tasks where id = '" + id + "'"),
            sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'max'"));

  // The screens, with the demo team's tasks.
  pobi::ProviderContainer& hc = hd->container();
  // Hannah is late on nothing; Max has the tasks waiting for him (cards whose lines fit).
  pobitest::shootVariants(QStringLiteral("tasks-worker-list"), [&](const pobitest::ShotVariant&) {
    return new app::WorkerTasksScreen(hc);
  }, [](QWidget* w) {
    static_cast<app::WorkerTasksScreen*>(w)->setBucket(app::TaskBucket::overdue);
    untilLoaded(w);
  });
  pobitest::shootVariants(QStringLiteral("tasks-manager-list"), [&](const pobitest::ShotVariant&) {
    return new app::AdminTasksScreen(mc);
  }, [](QWidget* w) {
    static_cast<app::AdminTasksScreen*>(w)->setTab(app::AdminTasksTab::toApprove);
    untilLoaded(w);
  });
  pobitest::shootVariants(QStringLiteral("tasks-repeating"), [&](const pobitest::ShotVariant&) {
    return new app::AdminTasksScreen(mc);
  }, [](QWidget* w) {
    static_cast<app::AdminTasksScreen*>(w)->setTab(app::AdminTasksTab::repeating);
    untilLoaded(w);
  });
  // As the shell shows her tasks, the task open beside the list on the desktop: nothing cut.
  pobitest::shootVariants(QStringLiteral("tasks-worker-open"), [&](const pobitest::ShotVariant& v) {
    return pobitest::destinationFrame(hc, v.size, app::uiTexts().workerTitleMyTasks(), new app::WorkerTasksScreen(hc));
  }, [&](QWidget* frame) {
    frame->findChild<app::WorkerTasksScreen*>()->openTask(tid);
    auto* detail = frame->findChild<app::TaskDetailScreen*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(pobitest::waitUntil([&] { return detail->task().has_value(); }, kLoadedMs));
    untilLoaded(frame);
  });
  // Her flats of the demo day the same way, the first flat's checklist open (without starting it), on
  // a pinned day: the day line names the date, and on some dates it is cut, as it may be. Her round
  // moves to that day for the shots and back, with the times its flats were put on it.
  const std::string pinnedDay = "2026-11-06";
  const std::string realDay = sql("select (now() at time zone 'Europe/London')::date::text");
  const auto moveHannahsRound = [&](const std::string& from, const std::string& to) {
    const std::string by = "('" + to + "'::date - '" + from + "'::date) * interval '1 day'";
    sql("with moved as (update public.daily_assignments set work_date = '" + to + "', created_at = created_at + " + by +
        " where org_id = '" + kDemoOrg + "' and housekeeper_id = '" + hannah + "' and work_date = '" + from +
        "' returning id) update public.assignment_flats af set created_at = af.created_at + " + by +
        " from moved where af.assignment_id = moved.id");
  };
  moveHannahsRound(realDay, pinnedDay);
  {
    pobitest::ShiftedClock pinned(QDateTime(QDate::fromString(QString::fromStdString(pinnedDay), Qt::ISODate),
                                            QTime(10, 0), QTimeZone("Europe/London")));
    hc.invalidate(app::orgTodayProvider);
    pobitest::shootVariants(QStringLiteral("hk-today-demo-open"), [&](const pobitest::ShotVariant& v) {
      return pobitest::destinationFrame(hc, v.size, app::uiTexts().workerTitleMyFlats(), new app::HousekeeperTodayScreen(hc));
    }, [&](QWidget* frame) {
      auto* today = frame->findChild<app::HousekeeperTodayScreen*>();
      ASSERT_TRUE(pobitest::waitUntil([&] { return !today->cards().isEmpty(); }, kLoadedMs));
      ASSERT_EQ(today->shownDay(), QDate::fromString(QString::fromStdString(pinnedDay), Qt::ISODate));
      app::TodayFlatCard* first = today->cards().first();
      [[maybe_unused]] auto open = app::pushDetail(
          first, new app::FlatChecklistScreen(hc, first->flat(), *today->shownDay()), first->flat().id);
      auto* checklist = frame->findChild<app::FlatChecklistScreen*>();
      ASSERT_NE(checklist, nullptr);
      untilLoaded(frame);
    });
  }
  hc.invalidate(app::orgTodayProvider);
  moveHannahsRound(pinnedDay, realDay);
  pobitest::shootVariants(QStringLiteral("tasks-manager-open"), [&](const pobitest::ShotVariant& v) {
    return pobitest::destinationFrame(mc, v.size, app::uiTexts().adminTabTasks(), new app::AdminTasksScreen(mc));
  }, [&](QWidget* frame) {
    auto* tasks = frame->findChild<app::AdminTasksScreen*>();
    tasks->setTab(app::AdminTasksTab::toApprove);
    tasks->openTask(tid);
    auto* detail = frame->findChild<app::TaskDetailScreen*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(pobitest::waitUntil([&] { return detail->task().has_value(); }, kLoadedMs));
    untilLoaded(frame);
  });
  pobitest::shootVariants(QStringLiteral("tasks-detail"), [&](const pobitest::ShotVariant&) {
    return new app::TaskDetailScreen(mc, tid);
  }, [](QWidget* w) {
    auto* detail = static_cast<app::TaskDetailScreen*>(w);
    EXPECT_TRUE(pobitest::waitUntil([&] { return detail->task().has_value(); }, kLoadedMs));
    untilLoaded(w);
  });
  pobitest::shootSheetVariants(QStringLiteral("tasks-editor"), [&](const pobitest::ShotVariant&) {
    auto* e = new app::TaskEditorSheet(mc, {});
    e->setTitle(QStringLiteral("Check the smoke alarms"));
    e->setAssignees({QString::fromStdString(hannah)});
    e->addStep(QStringLiteral("Test each alarm"));
    return e;
  }, [&](QWidget*) {
    // The people and places it offers.
    EXPECT_TRUE(pobitest::waitUntil([&] {
      return mc.read(app::orgMembersProvider).hasValue() && mc.read(app::flatsProvider).hasValue() &&
             mc.read(app::flatOptionsProvider(app::FlatOptionKind::building)).hasValue();
    }, kLoadedMs));
  });
  pobitest::shootSheetVariants(QStringLiteral("tasks-photo-sheet"), [&](const pobitest::ShotVariant&) {
    return new app::AddPhotoSheet({.multi = true, .allowVideo = true});
  });

  delete approving;
  delete editor;
  delete md;
  delete hd;
}

}  // namespace tasks_e2e
