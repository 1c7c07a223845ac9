// The office's pay overview over a fixed summary: who each viewer sees, the search, the rows' figures
// and the week it opens on, with its screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/admin_workers_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

WorkerPeriodTotal total(const char* id, const char* role, const char* name, qint64 minutes,
                        std::optional<qint64> pay) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"role", role}};
  if (name) row.insert("full_name", name);
  return WorkerPeriodTotal{.profile = Profile::fromJson(row), .minutes = minutes, .payPence = pay};
}

QList<WorkerPeriodTotal> team() {
  return {total("w1", "worker", "Hannah Price", 2280, 28500), total("m1", "manager", "Mara Lind", 1200, 24000),
          total("w2", "worker", "Harry Cole", 900, std::nullopt), total("w3", "worker", nullptr, 0, 0)};
}

QStringList idsOf(const QList<WorkerPeriodTotal>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.profile.id();
  return out;
}

TEST(AdminWorkers, EachViewerSeesTheirPeopleAndTheSearchIgnoresCaseAndSpaces) {
  struct Case {
    const char* what;
    std::optional<bool> admin;
    const char* query;
    QStringList ids;
  } cases[] = {
      {"an admin sees everyone", true, "", {"w1", "m1", "w2", "w3"}},
      {"a manager sees workers only", false, "", {"w1", "w2", "w3"}},
      {"while the viewer loads no one is dropped", std::nullopt, "", {"w1", "m1", "w2", "w3"}},
      {"the search is a part of the name", true, "ha", {"w1", "w2"}},
      {"a member without a name is Unnamed", true, "name", {"w3"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(idsOf(AdminWorkersScreen::rowsFor(team(), c.admin, QString::fromLatin1(c.query))), c.ids) << c.what;
}

struct Workers : ::testing::Test {
  std::unique_ptr<pobi::ProviderContainer> container;
  void make(const char* role) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(
                          Profile::fromJson({{"id", "v1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Viewer"}}))),
                      orgPeriodSummaryProvider.overrideWith(
                          [](pobi::Ref&, const DateRange&) -> QCoro::Task<OrgPeriodSummary> {
                            OrgPeriodSummary s;
                            s.rows = team();
                            co_return s;
                          })}});
  }
  AdminWorkersScreen* screen() {
    auto* s = new AdminWorkersScreen(*container);
    ProvidersOf::setScope(s, container.get());
    return s;
  }
};

TEST_F(Workers, OpensOnThisMondayToSundayAndShowsMoneyToAdminsOnly) {
  make("admin");
  std::unique_ptr<AdminWorkersScreen> s(screen());
  s->resize(390, 844);
  s->show();
  for (int i = 0; i < 6 && s->shownRows().isEmpty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(s->start().dayOfWeek(), 1);
  EXPECT_EQ(s->end(), s->start().addDays(6));
  EXPECT_LE(s->start(), OrgClock::today());
  EXPECT_GE(s->end(), OrgClock::today());
  auto lineOf = [&](AdminWorkersScreen* screen, const char* id) {
    auto* row = screen->findChild<QWidget*>(QStringLiteral("worker-row-") + id);
    auto* line = row ? row->findChild<StyledText*>(QStringLiteral("frame-row-line")) : nullptr;
    return line ? line->text() : QStringLiteral("<none>");
  };
  EXPECT_EQ(lineOf(s.get(), "w1"), "38:00 · £285.00");
  EXPECT_EQ(lineOf(s.get(), "w2"), QStringLiteral("15:00 · —")) << "pay that can't be worked out";
  make("manager");
  std::unique_ptr<AdminWorkersScreen> m(screen());
  m->resize(390, 844);
  m->show();
  for (int i = 0; i < 6 && m->shownRows().isEmpty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(lineOf(m.get(), "w1"), "38:00") << "a manager sees hours only";
  EXPECT_FALSE(m->findChild<QWidget*>(QStringLiteral("worker-row-m1")));
}

TEST_F(Workers, Looks) {
  make("admin");
  pobitest::shootVariants(QStringLiteral("admin-workers"), [&](const pobitest::ShotVariant&) { return screen(); });
}

}  // namespace
