// The week board's reads and actions against the local backend: last week copied onto this one (a
// retry with the same key doubles nothing, a clash with a shift already planned is left out), the
// week published, and a worker who sees the copied shift only once it is published; a day's note kept
// as one row per day that only the office reads and writes.
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/time/work_clock.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using pobi::Instant;

std::unique_ptr<pobi::BackendClient> signedIn(const pobitest::TestMember& m) {
  auto client = std::make_unique<pobi::BackendClient>(
      QString::fromStdString(pobitest::backendEnv().url), QString::fromStdString(pobitest::backendEnv().anonKey),
      nullptr,
      pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
  pobitest::run(client->initialize());
  pobitest::run(client->auth().signInWithPassword(
      {.email = QString::fromStdString(m.email), .password = QString::fromStdString(m.password)}));
  return client;
}

std::string iso(const char* utc) { return utc; }

// Plans one shift as the manager, a draft unless `publish`.
void plan(const pobitest::TestMember& manager, const std::string& worker, const char* from, const char* to,
          bool publish) {
  const std::string id = pobitest::superuserValue("select gen_random_uuid()");
  const json row{{"id", id}, {"worker_id", worker}, {"starts_at", iso(from)}, {"ends_at", iso(to)},
                 {"assign_kind", "cleaning"}};
  const auto r = manager.client().rpc("save_planned_shifts_v1", {{"p_rows", json::array({row})},
                                                                 {"p_group", nullptr},
                                                                 {"p_note", nullptr},
                                                                 {"p_title", "Morning"},
                                                                 {"p_address", nullptr},
                                                                 {"p_address_lat", nullptr},
                                                                 {"p_address_lng", nullptr},
                                                                 {"p_break", 0},
                                                                 {"p_colour", nullptr},
                                                                 {"p_areas", json::array()},
                                                                 {"p_buildings", json::array()},
                                                                 {"p_tasks", json::array()},
                                                                 {"p_publish", publish}});
  ASSERT_EQ(r.status, 200) << r.body;
}

TEST(WeekBoardLive, AWeekCopiedOnceAndPublishedIsSeenByItsWorkerOnlyThen) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& harry = org.byRole("worker", 1);
  const QString london = QStringLiteral("Europe/London");
  const QDate lastWeek(2030, 3, 4);
  const QDate thisWeek = lastWeek.addDays(7);
  // Last week: Hana on Monday, Harry on Tuesday; this week Harry already works that Tuesday.
  plan(manager, hana.id, "2030-03-04T09:00:00Z", "2030-03-04T17:00:00Z", true);
  plan(manager, harry.id, "2030-03-05T09:00:00Z", "2030-03-05T17:00:00Z", false);
  plan(manager, harry.id, "2030-03-12T12:00:00Z", "2030-03-12T14:00:00Z", false);

  auto office = signedIn(manager);
  auto worker = signedIn(hana);
  const app::SchedulingRepository asOffice(office.get());
  const app::SchedulingRepository asWorker(worker.get());
  const auto [from, to] = app::weekWindowUtc(thisWeek, london);
  const Instant source = app::weekWindowUtc(lastWeek, london).first;

  const QString key = QStringLiteral("6f1c1a8e-2b7a-4c1e-9d55-0c1c4a1b7e21");
  const app::CopyCounts first = pobitest::run(asOffice.copyWeek(source, key, from, london));
  EXPECT_EQ(first, (app::CopyCounts{1, 1}));
  // The answer was lost and the board retries with the same key: nothing is doubled.
  const app::CopyCounts again = pobitest::run(asOffice.copyWeek(source, key, from, london));
  EXPECT_EQ(again, (app::CopyCounts{1, 1}));
  QList<app::PlannedShift> week = pobitest::run(asOffice.between(from, to));
  ASSERT_EQ(week.size(), 2);
  EXPECT_EQ(week[0].workerId, QString::fromStdString(hana.id));
  EXPECT_EQ(week[0].groupId, key);
  EXPECT_TRUE(week[0].isDraft());
  EXPECT_EQ(week[0].startsAt, *Instant::parse("2030-03-11T09:00:00Z"));
  // A fresh copy with a new key finds Hana's Monday taken.
  const app::CopyCounts fresh = pobitest::run(
      asOffice.copyWeek(source, QStringLiteral("0d8f3c2e-61a4-4f7b-8e0a-5a3b9c7d2e10"), from, london));
  EXPECT_EQ(fresh, (app::CopyCounts{0, 2}));

  // Drafts stay with the office until the week is published.
  EXPECT_TRUE(pobitest::run(asWorker.between(from, to)).isEmpty());
  EXPECT_EQ(pobitest::run(asOffice.publishBetween(from, to)), 2);
  const QList<app::PlannedShift> seen = pobitest::run(asWorker.between(from, to));
  EXPECT_EQ(seen.size(), 2);  // the row rules show every published shift of the organisation
  EXPECT_EQ(pobitest::run(asOffice.publishBetween(from, to)), 0);
}

TEST(WeekBoardLive, ADaysNoteIsTheOfficesOneRowAndASecondSaveReplacesIt) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker");
  auto office = signedIn(manager);
  auto worker = signedIn(hana);
  const app::SchedulingRepository asOffice(office.get());
  const app::SchedulingRepository asWorker(worker.get());
  const QDate day(2030, 3, 12);
  const QString orgId = QString::fromStdString(org.id);
  const auto rows = [&] {
    return pobitest::superuserValue("select count(*) from public.daily_notes where org_id = '" + org.id + "'");
  };

  pobitest::run(asOffice.upsertDailyNote(std::nullopt, day, orgId, QStringLiteral("Window cleaners")));
  // A sheet opened before the first save sends no id: the day's one row takes the new words.
  pobitest::run(asOffice.upsertDailyNote(QStringLiteral("Back door"), day, orgId, QStringLiteral("Keys")));
  EXPECT_EQ(rows(), "1");
  const std::optional<app::DailyNote> note = pobitest::run(asOffice.dailyNote(day));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title, "Keys");
  EXPECT_EQ(note->body, QStringLiteral("Back door"));

  // A worker neither reads nor writes the office's notes.
  EXPECT_EQ(pobitest::run(asWorker.dailyNote(day)), std::nullopt);
  EXPECT_ANY_THROW(pobitest::run(asWorker.upsertDailyNote(std::nullopt, day, orgId, QStringLiteral("Mine"))));
  EXPECT_EQ(pobitest::run(asOffice.dailyNote(day))->title, "Keys");

  pobitest::run(asOffice.deleteDailyNote(note->id));
  EXPECT_EQ(rows(), "0");
}

}  // namespace
