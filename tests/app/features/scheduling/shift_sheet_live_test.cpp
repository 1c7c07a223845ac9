// What the shift sheet sends, against the local backend: a shift for two people lands once, under one
// group, however often the same save is sent; a save the server refuses writes none of its shifts.
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/features/scheduling/data/shift_plan.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

namespace {

using pobitest::refusalCode;
using pobitest::run;
using pobitest::superuserValue;

QString asText(const std::string& s) { return QString::fromStdString(s); }

QStringList plannedRowsOf(const std::string& orgId) {
  return asText(superuserValue("select coalesce(string_agg(worker_id || '@' || starts_at || '#' || coalesce(group_id::text, '-'), "
                          "'|' order by worker_id, starts_at), '') from public.planned_shifts where org_id = $1",
                          {orgId}))
      .split('|', Qt::SkipEmptyParts);
}

TEST(ShiftSheetLive, TwoPeopleLandOnceUnderOneGroupAndARefusedSaveWritesNothing) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto stranger = pobitest::makeOrg({"admin", "worker"});
  auto office = pobitest::signedIn(org.byRole("manager"));
  const app::SchedulingRepository repo(office.get());
  const QString london = QStringLiteral("Europe/London");
  const QString ann = asText(org.byRole("worker", 0).id);
  const QString ben = asText(org.byRole("worker", 1).id);

  // The sheet's save for Ann and Ben, Thursday 09:00 to 17:00, sent twice: its answer was lost.
  const auto dates = app::shiftDates(app::WallTime(2030, 3, 7, 9, 0), app::WallTime(2030, 3, 7, 17, 0), std::nullopt);
  const QList<app::ShiftSlot> two = app::shiftSlots(dates, {ann, ben}, london);
  const app::ShiftContent content{.note = QStringLiteral("Keys at the desk"), .tasks = {"Bins"}};
  app::ShiftSaveIds ids;
  const auto send = [&] {
    const QStringList made = ids.idsFor(app::shiftContentKey(two, content, std::nullopt), int(two.size()));
    run(repo.createMany(content, ids.groupId(), made, two, {}));
  };
  send();
  send();
  const QStringList rows = plannedRowsOf(org.id);
  ASSERT_EQ(rows.size(), 2) << rows.join('|').toStdString();
  const QString group = rows[0].section('#', 1);
  EXPECT_EQ(group, ids.groupId());
  EXPECT_EQ(rows[1].section('#', 1), group);
  EXPECT_EQ(superuserValue("select string_agg(label, ',') from public.planned_shift_tasks where org_id = $1", {org.id}), "Bins,Bins");

  // Ann and someone of another team: refused as a whole, Ann's shift is not written either.
  const auto friday = app::shiftDates(app::WallTime(2030, 3, 8, 9, 0), app::WallTime(2030, 3, 8, 17, 0), std::nullopt);
  const QList<app::ShiftSlot> mixed = app::shiftSlots(friday, {ann, asText(stranger.byRole("worker").id)}, london);
  app::ShiftSaveIds other;
  const QStringList made = other.idsFor(app::shiftContentKey(mixed, content, std::nullopt), 2);
  EXPECT_EQ(refusalCode([&] { run(repo.createMany(content, other.groupId(), made, mixed, {})); }), QString("PS002"));
  EXPECT_EQ(plannedRowsOf(org.id), rows);
}

}  // namespace
