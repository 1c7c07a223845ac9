// The day list screen against the local backend: a manager's day of flats with statuses, times,
// reminders, rounds and a building round; a change of one flat on the server reaches the list and
// repaints that flat alone; the controls filter and group. Screenshots at both sizes.
#include <gtest/gtest.h>

#include "app/core/app/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/features/day_list/data/day_list_providers.h"
#include "app/features/day_list/ui/day_list_screen.h"
#include "app/features/day_list/ui/day_list_view.h"
#include "app/features/day_list/ui/flat_groups_sheet.h"
#include "app/features/day_list/ui/widgets/day_totals_bar.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace app;

namespace day_list_e2e {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string one(pqxx::work& tx, const std::string& sql) { return tx.exec1(sql)[0].c_str(); }

// A manager, two housekeepers, five flats (two in one building, one area) and a planned day.
struct Team {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker"});
  const pobitest::TestMember& mila = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker", 0);
  const pobitest::TestMember& ivo = org.byRole("worker", 1);
  QDate day = QDate::currentDate();
  std::vector<std::string> flats;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;

  Team() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    const std::string d = tx.quote(day.toString(Qt::ISODate).toStdString());
    tx.exec("update public.profiles set is_housekeeper = true where id in (" + tx.quote(hana.id) + ", " +
            tx.quote(ivo.id) + ")");
    const std::string mill = one(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                                         ", 'building', 'Mill Court') returning id");
    const std::string north = one(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                                          ", 'area', 'Harbour') returning id");
    int sort = 0;
    for (const auto& [name, building] : std::vector<std::pair<std::string, std::string>>{
             {"Mill Court 1", "Mill Court"}, {"Mill Court 2", "Mill Court"}, {"Rose Cottage", ""},
             {"Quay Loft", ""}, {"Elm Studio", ""}})
      flats.push_back(one(tx, "insert into public.flats (org_id, name, building, building_option_id, area_option_id, "
                              "sort_order) values (" + o + ", " + tx.quote(name) + ", " +
                              (building.empty() ? "null, null" : tx.quote(building) + ", " + tx.quote(mill)) + ", " +
                              (name == "Quay Loft" ? tx.quote(north) : "null") + ", " + std::to_string(sort++) +
                              ") returning id"));
    tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, status, eta, early_checkin) values (" + o +
            ", " + tx.quote(flats[0]) + ", " + d + ", 'turnover', '14:30', true), (" + o + ", " + tx.quote(flats[1]) +
            ", " + d + ", 'checkout', null, null), (" + o + ", " + tx.quote(flats[3]) + ", " + d +
            ", 'checkin', '16:00', null)");
    const std::string round = one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                          o + ", " + d + ", " + tx.quote(hana.id) + ") returning id");
    tx.exec("insert into public.assignment_flats (org_id, assignment_id, flat_id, progress) values (" + o + ", " +
            tx.quote(round) + ", " + tx.quote(flats[0]) + ", 'finished'), (" + o + ", " + tx.quote(round) + ", " +
            tx.quote(flats[1]) + ", 'in_progress')");
    const std::string other = one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                          o + ", " + d + ", " + tx.quote(ivo.id) + ") returning id");
    tx.exec("insert into public.assignment_flats (org_id, assignment_id, building_option_id, progress) values (" + o +
            ", " + tx.quote(other) + ", " + tx.quote(mill) + ", 'not_started')");
    tx.commit();
    open();
  }
  ~Team() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }

  void open() {
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(mila.email), .password = q(mila.password)}));
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(mila.id)}, {"org_id", q(org.id)}, {"role", "manager"}, {"full_name", q(mila.fullName)}});
    const QDate d0 = day;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(mila.id)),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      orgTodayProvider.overrideWith([d0](pobi::Ref&) {
                        return pobi::Stream<QDate>([d0](pobi::StreamHandlers<QDate> h) {
                          h.onData(d0);
                          return pobi::StreamSubscription();
                        });
                      })}});
  }
  bool until(const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      for (int i = 0; i < 4; ++i) {
        c->flush();
        QCoreApplication::processEvents();
      }
      return done();
    }, ms);
  }
  QWidget* scoped(QWidget* screen) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    return holder;
  }
  static int rowOf(DayListScreen* s, const std::string& flat) {
    return s->list()->dayModel()->rowOfKey(q("flat-card-" + flat));
  }
};

TEST(DayListE2e, TheManagersDayShowsAndOneFlatChangesAlone) {
  Team team;
  sheettest::Window w(390, 844);
  ProvidersOf::setScope(&w.window, team.c.get());
  auto* layout = new QVBoxLayout(w.base);
  auto* screen = new DayListScreen(*team.c);
  layout->addWidget(screen);
  screen->setGroupBy(DayListGroupBy::none);
  ASSERT_TRUE(team.until([&] { return screen->list()->dayModel()->rowCount() == 6; })) << screen->stateShown().toStdString();

  // The building round at the top, then timed flats by time, then the rest by status and order.
  QStringList keys;
  for (const DayListEntry& e : screen->list()->dayModel()->entries()) keys << e.key;
  EXPECT_EQ(keys, QStringList({"building-round-Mill Court", q("flat-card-" + team.flats[0]), q("flat-card-" + team.flats[3]),
                               q("flat-card-" + team.flats[1]), q("flat-card-" + team.flats[2]),
                               q("flat-card-" + team.flats[4])}));
  const DayListRow& first = screen->list()->dayModel()->entry(1).row;
  EXPECT_EQ(first.eta, QTime(14, 30));
  EXPECT_TRUE(first.flags.earlyCheckin);
  EXPECT_TRUE(first.isReady());
  ASSERT_TRUE(team.until([&] { return screen->totalsBar()->assigned().has_value(); }));
  EXPECT_EQ(*screen->totalsBar()->assigned(), 2);
  EXPECT_EQ(screen->totalsBar()->contextText(), uiTexts().listOfTotal(5) + " · " + uiTexts().dayBuildingCount(1));

  // A reminder set elsewhere arrives through the live feed and repaints that flat only.
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, deep_cleaning) values (" + tx.quote(team.org.id) +
            ", " + tx.quote(team.flats[4]) + ", " + tx.quote(team.day.toString(Qt::ISODate).toStdString()) + ", true)");
    tx.commit();
  }
  LiveInvalidations::instance().run(QStringLiteral("flatDayFlagsProvider"), *team.c);
  const int row = Team::rowOf(screen, team.flats[4]);
  ASSERT_TRUE(team.until([&] { return screen->list()->dayModel()->entry(row).row.flags.deepCleaning; }));
  EXPECT_EQ(screen->list()->dayModel()->lastChanged(), 1);

  // Work only leaves the flats with a status, a time or people; unassigned leaves the uncovered ones.
  screen->setWorkOnly(true);
  EXPECT_EQ(screen->body().shownRows.size(), 3);
  EXPECT_EQ(team.prefs.getBool("day_list_work_only"), true);
  screen->setWorkOnly(false);
  screen->setGroupBy(DayListGroupBy::unassigned);
  EXPECT_EQ(reorderedFlatIds(screen->body().shownRows), QStringList({q(team.flats[3])}));
  EXPECT_EQ(team.prefs.getString("day_list_group_by"), QString("unassigned"));
  screen->setGroupBy(DayListGroupBy::building);
  ASSERT_GE(screen->list()->dayModel()->rowOfKey("section-Mill Court"), 0);
  screen->setQuery("rose cotage");
  EXPECT_EQ(screen->stateShown(), QString("no-match:rose cotage"));
  EXPECT_TRUE(screen->findChild<QWidget*>("search-did-you-mean"));

  // The flat's parts answer taps through the screen's actions.
  screen->setQuery(QString());
  QString asked;
  screen->setActions({.openStatusSheet = [&](const DayListRow& r, QDate) { asked = r.flat.name(); }});
  const QModelIndex index = screen->list()->dayModel()->index(Team::rowOf(screen, team.flats[2]));
  screen->list()->scrollTo(index);
  QCoreApplication::processEvents();
  const QRect status = screen->list()->dayDelegate()->partRect(index, DayListDelegate::Part::status);
  ASSERT_FALSE(status.isEmpty());
  QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, status.center());
  EXPECT_EQ(asked, QString("Rose Cottage"));

  team.prefs.setString("day_list_group_by", "building");
  pobitest::shootVariants("day-list", [&](const pobitest::ShotVariant&) { return team.scoped(new DayListScreen(*team.c)); });
}

TEST(DayListE2e, BuildingsAreNamedFromTheirFlatsAndReuseTheirOption) {
  Team team;
  ASSERT_TRUE(team.until([&] { return team.c->read(flatsProvider).hasValue(); }));
  const auto onServer = [&](const std::string& flat) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const auto r = tx.exec1("select coalesce(o.label, ''), (select count(*) from public.flat_options b where b.org_id = " +
                            tx.quote(team.org.id) + " and b.kind = 'building') from public.flats f left join "
                            "public.flat_options o on o.id = f.building_option_id where f.id = " + tx.quote(flat));
    return QString::fromStdString(r[0].c_str()) + "/" + QString::number(r[1].as<int>());
  };

  // The same building in other capitals: its option is reused and the unticked flat leaves it.
  {
    FlatGroupEditor editor(*team.c, QStringLiteral("Mill Court"), team.c->read(flatsProvider).value());
    editor.setName(QStringLiteral("  mill court "));
    editor.toggle(q(team.flats[1]));
    editor.toggle(q(team.flats[2]));
    [[maybe_unused]] auto saving = editor.save();
    ASSERT_TRUE(team.until([&] { return onServer(team.flats[2]) == "Mill Court/1"; })) << onServer(team.flats[2]).toStdString();
    ASSERT_TRUE(team.until([&] { return onServer(team.flats[1]) == "/1"; }));
    EXPECT_EQ(onServer(team.flats[0]), "Mill Court/1");
  }
  // A new building without a name writes nothing; with one it makes its option.
  ASSERT_TRUE(team.until([&] { return team.c->read(flatsProvider).hasValue(); }));
  {
    FlatGroupEditor editor(*team.c, std::nullopt, team.c->read(flatsProvider).value());
    editor.toggle(q(team.flats[4]));
    [[maybe_unused]] auto refused = editor.save();
    EXPECT_EQ(onServer(team.flats[4]), "/1");
    editor.setName(QStringLiteral("Dock House"));
    [[maybe_unused]] auto saving = editor.save();
    ASSERT_TRUE(team.until([&] { return onServer(team.flats[4]) == "Dock House/2"; }));
  }
  ASSERT_TRUE(team.until([&] {
    const auto flats = team.c->read(flatsProvider);
    return flats.hasValue() && knownBuildings(flats.value()) == QStringList({"Mill Court", "Dock House"});
  }));
  pobitest::shootVariants("day-list-buildings", [&](const pobitest::ShotVariant&) {
    return team.scoped(new FlatGroupsSheet(*team.c));
  });
}

}  // namespace day_list_e2e
