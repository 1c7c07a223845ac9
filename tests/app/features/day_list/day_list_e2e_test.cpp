// The day list screen against the local backend: a manager's day of flats with statuses, times,
// reminders, rounds and a building round; a change of one flat on the server reaches the list and
// repaints that flat alone; the controls filter and group. Screenshots at both sizes.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/behaviour/pointer_tip.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/day_list/ui/day_list_edits.h"
#include "app/features/day_list/ui/day_list_screen.h"
#include "app/features/day_list/ui/day_list_view.h"
#include "app/features/day_list/ui/flat_groups_sheet.h"
#include "app/features/day_list/ui/status_sheet.h"
#include "app/features/day_list/ui/widgets/assign_sheet.h"
#include "app/features/day_list/ui/widgets/day_totals_bar.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace app;

namespace day_list_e2e {

// Joins the two string types met here: ids and names come from the database as std::string, while
// keys, filters and texts in the app are QString.
QString q(const std::string& s) { return QString::fromStdString(s); }
// Returns the first column of a query's single row. exec1 throws when the query gives no row or
// more than one, so a seeding insert that ends in "returning id" either yields its id or stops the
// test there.
std::string one(pqxx::work& tx, const std::string& sql) { return tx.exec1(sql)[0].c_str(); }

// A manager, two housekeepers, five flats (two in one building, one area) and a planned day.
struct Team {
  // Declared first because the three references below are initialised from it, and members are
  // initialised in the order they are declared.
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker"});
  const pobitest::TestMember& mila = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker", 0);
  const pobitest::TestMember& ivo = org.byRole("worker", 1);
  // Read once and kept: the seeded rows, the app's idea of today and the queries in the tests all
  // use this same date, even when a run passes midnight.
  QDate day = QDate::currentDate();
  // Flat ids in the order of seeding, which the tests use as fixed numbers: 0 Mill Court 1, 1 Mill
  // Court 2, 2 Rose Cottage, 3 Quay Loft, 4 Elm Studio. These are not row numbers in the list,
  // whose order differs.
  std::vector<std::string> flats;
  // A fresh folder for each team, so a filter or grouping saved by one test is not found by the
  // next. It has to come before prefs, which builds its path from it.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // The language in force before this team, taken while the members are initialised and so before
  // the constructor body changes it. The destructor puts it back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  std::unique_ptr<pobi::BackendClient> client;
  // Holds plain pointers to client and prefs through its overrides. Being declared after both, it
  // is destroyed before them; moving it up would leave those pointers dangling during teardown.
  std::unique_ptr<pobi::ProviderContainer> c;

  // Seeds the whole day in one transaction, commits, and then signs in through open(). A failing
  // insert throws before the commit, so no half-filled day is left for the app to read.
  Team() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    const std::string d = tx.quote(day.toString(Qt::ISODate).toStdString());
    tx.exec("update public.profiles set is_housekeeper = true where id in (" + tx.quote(hana.id) + ", " +
            tx.quote(ivo.id) + ")");
    // The option's id serves twice: it ties flats 0 and 1 to their building, and it is the place
    // of Ivo's building round further down.
    const std::string mill = one(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                                         ", 'building', 'Mill Court') returning id");
    const std::string north = one(tx, "insert into public.flat_options (org_id, kind, label) values (" + o +
                                          ", 'area', 'Harbour') returning id");
    // Gives the flats sort_order 0 to 4, equal to their index in flats. The list falls back on it
    // for flats without time or status, and the dragging test compares these numbers.
    int sort = 0;
    for (const auto& [name, building] : std::vector<std::pair<std::string, std::string>>{
             {"Mill Court 1", "Mill Court"}, {"Mill Court 2", "Mill Court"}, {"Rose Cottage", ""},
             {"Quay Loft", ""}, {"Elm Studio", ""}})
      flats.push_back(one(tx, "insert into public.flats (org_id, name, building, building_option_id, area_option_id, "
                              "sort_order) values (" + o + ", " + tx.quote(name) + ", " +
                              (building.empty() ? "null, null" : tx.quote(building) + ", " + tx.quote(mill)) + ", " +
                              (name == "Quay Loft" ? tx.quote(north) : "null") + ", " + std::to_string(sort++) +
                              ") returning id"));
    // Flats 0, 1 and 3 get a row for the day; Rose Cottage and Elm Studio get none. Tests rely on
    // that gap: it makes those two the flats without work, and leaves room for a later insert for
    // Elm Studio.
    tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, status, eta, early_checkin) values (" + o +
            ", " + tx.quote(flats[0]) + ", " + d + ", 'turnover', '14:30', true), (" + o + ", " + tx.quote(flats[1]) +
            ", " + d + ", 'checkout', null, null), (" + o + ", " + tx.quote(flats[3]) + ", " + d +
            ", 'checkin', '16:00', null)");
    // Hana's round holds one finished and one running cleaning. The finished one can be checked
    // and survives a bulk removal; the running one cannot be checked, and taking her off it is
    // refused.
    const std::string round = one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                          o + ", " + d + ", " + tx.quote(hana.id) + ") returning id");
    tx.exec("insert into public.assignment_flats (org_id, assignment_id, flat_id, progress) values (" + o + ", " +
            tx.quote(round) + ", " + tx.quote(flats[0]) + ", 'finished'), (" + o + ", " + tx.quote(round) + ", " +
            tx.quote(flats[1]) + ", 'in_progress')");
    // Ivo's round points at the building and leaves flat_id null. Queries that count his flats
    // therefore have to leave this place out, or they come out one too high.
    const std::string other = one(tx, "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                          o + ", " + d + ", " + tx.quote(ivo.id) + ") returning id");
    tx.exec("insert into public.assignment_flats (org_id, assignment_id, building_option_id, progress) values (" + o +
            ", " + tx.quote(other) + ", " + tx.quote(mill) + ", 'not_started')");
    // The app reads over its own connection, which sees these rows once they are committed, so
    // this must come before open().
    tx.commit();
    open();
  }
  // The body of a destructor runs before the members go, so the feedback is removed while the
  // container and client still exist.
  ~Team() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }

  // Signs in to the real backend as the manager and builds the container the screens read from.
  // The session is kept in memory and is not refreshed, so nothing of the sign-in outlives the
  // test.
  void open() {
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(mila.email), .password = q(mila.password)}));
    // The profile is put together from the seeded member and handed to the container as a ready
    // value, so the manager's role is known from the first frame without a request.
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(mila.id)}, {"org_id", q(org.id)}, {"role", "manager"}, {"full_name", q(mila.fullName)}});
    // Copied into a local so that the provider's callbacks capture the date by value and do not
    // depend on this object through its this pointer.
    const QDate d0 = day;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(mila.id)),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      orgTodayProvider.overrideWith([d0](pobi::Ref&) {
                        // Gives the day once, as soon as it is listened to, and sends nothing
                        // afterwards: today stays fixed for the whole test.
                        return pobi::Stream<QDate>([d0](pobi::StreamHandlers<QDate> h) {
                          h.onData(d0);
                          return pobi::StreamSubscription();
                        });
                      })}});
  }
  // Waits for a condition while keeping the app running. Before every check it flushes the
  // container and handles Qt events four times, since an answer handled in one turn may change a
  // provider whose listeners run in the next. The result is false when the time runs out, so
  // callers wrap it in an assertion.
  bool until(const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      for (int i = 0; i < 4; ++i) {
        c->flush();
        QCoreApplication::processEvents();
      }
      return done();
    }, ms);
  }
  // Puts a widget under a holder that carries the container as its scope, for screens and sheets
  // shown without an Edits window. The layout makes the holder the widget's parent, so deleting
  // the holder deletes both.
  QWidget* scoped(QWidget* screen) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    return holder;
  }
  // Finds the row by the card's key. Rows move whenever times, statuses or grouping change, so
  // look it up again after such a change. The result is negative when the flat is not shown.
  static int rowOf(DayListScreen* s, const std::string& flat) {
    return s->list()->dayModel()->rowOfKey(q("flat-card-" + flat));
  }
};

// The day list in a window of its own, and its edits through the screen against the server.
struct Edits {
  // Kept as a reference, so the Team must outlive this object. The tests declare the team first,
  // which destroys it last.
  Team& team;
  sheettest::Window w;
  DayListScreen* screen;
  explicit Edits(Team& t, QSize size = {390, 844}) : team(t), w(size.width(), size.height()) {
    // The scope goes on the window before the screen is built and added, so widgets below can find
    // the container from the start.
    ProvidersOf::setScope(&w.window, team.c.get());
    auto* layout = new QVBoxLayout(w.base);
    screen = new DayListScreen(*team.c);
    layout->addWidget(screen);
    // Without grouping there are no section rows, and the list has exactly six: one building round
    // and five flats. The tests wait for that number as the sign that the day has loaded.
    screen->setGroupBy(DayListGroupBy::none);
  }
  // Returns a copy of the row as it is now, or an empty row when the flat is not listed, instead
  // of reading the model at a negative index. A copy held across a change keeps the old status and
  // people.
  DayListRow rowOf(const std::string& flat) const {
    const int i = Team::rowOf(screen, flat);
    return i < 0 ? DayListRow{} : screen->list()->dayModel()->entry(i).row;
  }
  // The numbers are indexes into team.flats, not rows of the list.
  QList<DayListRow> rowsOf(std::initializer_list<int> flats) const {
    QList<DayListRow> out;
    for (int f : flats) out << rowOf(team.flats[std::size_t(f)]);
    return out;
  }
  // Waits up to five seconds for a sheet of the given type and ends its opening motion, so the
  // test works on a settled sheet. It returns null when none appears; callers assert on that
  // before using it.
  template <typename T>
  T* sheet() {
    T* found = nullptr;
    team.until([&] { return (found = w.window.findChild<T*>()) != nullptr; }, 5000);
    sheettest::finishMotion(w.nav);
    return found;
  }
  // Answers the open question with its confirm button (Enter).
  void confirm() {
    // The assertion inside is why confirm() returns void: gtest's ASSERT macros leave the function
    // with a plain return.
    EnterConfirms* ask = nullptr;
    ASSERT_TRUE(team.until([&] { return (ask = w.window.findChild<EnterConfirms*>()) != nullptr; }, 5000));
    sheettest::finishMotion(w.nav);
    QTest::keyClick(ask, Qt::Key_Return);
  }
  // Opens a new connection and transaction for each call, so repeated calls inside until() see
  // what has been committed since the last one. It reads any query that gives one row with one
  // number, such as a sort_order.
  int count(const std::string& sql) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    return tx.exec1(sql)[0].as<int>();
  }
};

// The steps share one screen and build on each other: the deep cleaning written in the live part
// is still there when the filters are tried, and the mouse part needs the search cleared again.
TEST(DayListE2e, TheManagersDayShowsAndOneFlatChangesAlone) {
  Team team;
  Edits e(team);
  DayListScreen* screen = e.screen;
  ASSERT_TRUE(team.until([&] { return screen->list()->dayModel()->rowCount() == 6; })) << screen->stateShown().toStdString();

  // The building round at the top, then timed flats by time, then the rest by status and order. The
  // day's statuses, times and reminders may land a moment after its rounds: wait for all of them.
  const QStringList order{"building-round-Mill Court", q("flat-card-" + team.flats[0]), q("flat-card-" + team.flats[3]),
                          q("flat-card-" + team.flats[1]), q("flat-card-" + team.flats[2]), q("flat-card-" + team.flats[4])};
  // With the seeded day the order works out as: the round, flat 0 at 14:30, flat 3 at 16:00, flat
  // 1 with a status but no time, then flats 2 and 4 by sort_order.
  const auto keysShown = [&] {
    QStringList keys;
    for (const DayListEntry& e : screen->list()->dayModel()->entries()) keys << e.key;
    return keys;
  };
  // Row 0 is the building round, so the first flat is at row 1. Reading it relies on the wait for
  // six rows above.
  const auto firstShown = [&] { return screen->list()->dayModel()->entry(1).row; };
  // One condition checks order and details together, so they have to hold at the same moment and
  // not one after the other during loading.
  ASSERT_TRUE(team.until([&] {
    const DayListRow first = firstShown();
    return keysShown() == order && first.eta == QTime(14, 30) && first.flags.earlyCheckin && first.isReady();
  })) << keysShown().join(" | ").toStdString() << " / first at "
       << firstShown().eta.value_or(QTime()).toString().toStdString();
  // The count is empty until the totals are known; the wait keeps the dereference below from
  // reading an empty optional.
  ASSERT_TRUE(team.until([&] { return screen->totalsBar()->assigned().has_value(); }));
  EXPECT_EQ(*screen->totalsBar()->assigned(), 2);
  EXPECT_EQ(screen->totalsBar()->contextText(), uiTexts().listOfTotal(5) + " · " + uiTexts().dayBuildingCount(1));

  // A reminder set elsewhere arrives through the live feed and repaints that flat only. Late answers
  // of the first load settle first; a reload that finds nothing new repaints nothing.
  auto* model = screen->list()->dayModel();
  // Collects every row of each changed range. A single signal spanning the whole list would put
  // all rows in the set and fail the comparison with one row below.
  QSet<int> repainted;
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                   [&](const QModelIndex& a, const QModelIndex& b) {
                     for (int r = a.row(); r <= b.row(); ++r) repainted.insert(r);
                   });
  // A reset redraws everything without sending dataChanged, so it has to be counted apart or it
  // would pass unseen.
  QObject::connect(model, &QAbstractItemModel::modelReset, model, [&] { ++resets; });
  // Quiet means three turns in a row without a repaint or a reset; one that never comes fails here.
  int quiet = 0;
  // One repaint sets the count back: quiet, quiet, repaint gives 0, and three more quiet turns are
  // needed. At 300 ms a turn, the limit of 40 turns is about twelve seconds.
  for (int turns = 0; quiet < 3 && turns < 40; ++turns) {
    repainted.clear();
    resets = 0;
    // A condition that is never true turns until() into a plain wait that keeps handling events.
    team.until([] { return false; }, 300);
    quiet = repainted.isEmpty() && resets == 0 ? quiet + 1 : 0;
  }
  ASSERT_EQ(quiet, 3) << "the first load never settled";
  repainted.clear();
  resets = 0;
  {
    // Written straight to the database, past the app, as a change from another device would be.
    // Elm Studio has no row for the day yet, so a plain insert is enough.
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec("insert into public.flat_day_status (org_id, flat_id, work_date, deep_cleaning) values (" + tx.quote(team.org.id) +
            ", " + tx.quote(team.flats[4]) + ", " + tx.quote(team.day.toString(Qt::ISODate).toStdString()) + ", true)");
    tx.commit();
  }
  // Runs the invalidation by the provider's name at once, so the test does not depend on when a
  // message from the server comes in.
  LiveInvalidations::instance().run(QStringLiteral("flatDayFlagsProvider"), *team.c);
  // Looked up once and used to the end of this step: deep cleaning gives the flat neither a time
  // nor a status, so it keeps its place.
  const int row = Team::rowOf(screen, team.flats[4]);
  ASSERT_TRUE(team.until([&] { return screen->list()->dayModel()->entry(row).row.flags.deepCleaning; }));
  // Goes on handling events a little longer, so a late repaint of another row would still land in
  // the set before it is compared.
  team.until([] { return false; }, 300);
  EXPECT_EQ(repainted, QSet<int>({row}));
  EXPECT_EQ(resets, 0);

  // Work only leaves the flats with a status, a time or people; unassigned leaves the uncovered ones.
  screen->setWorkOnly(true);
  // Flats 0, 1 and 3 remain. Elm Studio is hidden although it has just been marked for deep
  // cleaning: that flag alone does not count as work.
  EXPECT_EQ(screen->body().shownRows.size(), 3);
  EXPECT_EQ(team.prefs.getBool("day_list_work_only"), true);
  screen->setWorkOnly(false);
  screen->setGroupBy(DayListGroupBy::unassigned);
  // Flats 2, 3 and 4 have nobody, yet Quay Loft alone is listed, because the other two have no
  // status or time that would need someone.
  EXPECT_EQ(reorderedFlatIds(screen->body().shownRows), QStringList({q(team.flats[3])}));
  EXPECT_EQ(team.prefs.getString("day_list_group_by"), QString("unassigned"));
  screen->setGroupBy(DayListGroupBy::building);
  ASSERT_GE(screen->list()->dayModel()->rowOfKey("section-Mill Court"), 0);
  // One letter short of "rose cottage": the search finds no match, but the name is close enough
  // for a suggestion to be offered.
  screen->setQuery("rose cotage");
  EXPECT_EQ(screen->stateShown(), QString("no-match:rose cotage"));
  EXPECT_TRUE(screen->findChild<QWidget*>("search-did-you-mean"));

  // The flat's parts answer taps through the screen's actions.
  screen->setQuery(QString());
  QString asked;
  // Puts a recorder in place of the action that opens the status sheet, so a tap leaves the flat's
  // name in asked and no sheet covers the list.
  screen->setActions({.openStatusSheet = [&](const DayListRow& r, QDate) { asked = r.flat.name(); }});
  const QModelIndex index = screen->list()->dayModel()->index(Team::rowOf(screen, team.flats[2]));
  // Scrolls first and lets the events run, since the part's rectangle is used as a position in the
  // viewport and the click has to fall inside the visible area.
  screen->list()->scrollTo(index);
  QCoreApplication::processEvents();
  const QRect status = screen->list()->dayDelegate()->partRect(index, DayListDelegate::Part::status);
  // The flat has no status, but the place for it must still exist to be tapped. An empty rectangle
  // would also send the click below to a meaningless point.
  ASSERT_FALSE(status.isEmpty());
  QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, status.center());
  EXPECT_EQ(asked, QString("Rose Cottage"));
  // A mouse drag that begins on the status moves the list (scrolled, or pulled past an end and back)
  // and asks for nothing.
  DragScroll::install();
  asked.clear();
  DayListView* list = screen->list();
  // The drag is sent to the native window, so its events travel the way real mouse input does and
  // its points must be in window coordinates, hence the mapping below.
  QWindow* window = e.w.window.windowHandle();
  const QPoint from = list->viewport()->mapTo(&e.w.window, status.center());
  // Drags 80 pixels towards the side with room: upwards when the start is lower than 200,
  // otherwise downwards.
  const QPoint to = from + QPoint(0, from.y() > 200 ? -80 : 80);
  const QPoint rest = list->viewport()->pos();
  const int value = list->verticalScrollBar()->value();
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  // Eight moves of 10 pixels, 30 ms apart, so the list sees a gradual drag and not one jump.
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(window, from + (to - from) * i / 8, 30);
  EXPECT_TRUE(list->viewport()->pos() != rest || list->verticalScrollBar()->value() != value) << "the list follows";
  QTest::mouseRelease(window, Qt::LeftButton, {}, to, 30);
  // After the release the list may still be moving; its resting position can be compared once that
  // has ended.
  ASSERT_TRUE(team.until([] { return !DragScroll::flinging(); }));
  EXPECT_EQ(list->viewport()->pos(), rest);
  EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();

  // Each shot builds a new screen, so the grouping is passed on through the saved preference and
  // not through a call on the old screen.
  team.prefs.setString("day_list_group_by", "building");
  pobitest::shootVariants("day-list", [&](const pobitest::ShotVariant&) { return team.scoped(new DayListScreen(*team.c)); });
}

TEST(DayListE2e, BuildingsAreNamedFromTheirFlatsAndReuseTheirOption) {
  Team team;
  // The editor is given the list of flats as a value, so it has to be loaded before an editor is
  // made.
  ASSERT_TRUE(team.until([&] { return team.c->read(flatsProvider).hasValue(); }));
  // Sums up the server's state as the flat's building, a slash and the number of building options
  // in the organisation: "Mill Court/1", or "/1" for a flat without a building. The left join
  // keeps a row for such a flat, which exec1 needs.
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
    // The editor opens with the building's own flats ticked, so toggling flat 1 takes it out while
    // toggling flat 2 puts it in. Flat 0 is not touched and must stay.
    FlatGroupEditor editor(*team.c, QStringLiteral("Mill Court"), team.c->read(flatsProvider).value());
    editor.setName(QStringLiteral("  mill court "));
    editor.toggle(q(team.flats[1]));
    editor.toggle(q(team.flats[2]));
    // The save is not awaited here; the waits below drive it. They stay inside this block so that
    // the editor lives until the write has reached the server.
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
    // The count of options is still 1 as well, so the refused save has not left a nameless
    // building behind.
    EXPECT_EQ(onServer(team.flats[4]), "/1");
    // The same editor goes on after the refusal with its tick kept: a name is all it still needs.
    editor.setName(QStringLiteral("Dock House"));
    [[maybe_unused]] auto saving = editor.save();
    ASSERT_TRUE(team.until([&] { return onServer(team.flats[4]) == "Dock House/2"; }));
  }
  // The server has the change already; this waits for the app's own list, which the sheet in the
  // shots reads. Dock House comes second, so the names are not in alphabetical order.
  ASSERT_TRUE(team.until([&] {
    const auto flats = team.c->read(flatsProvider);
    return flats.hasValue() && knownBuildings(flats.value()) == QStringList({"Mill Court", "Dock House"});
  }));
  pobitest::shootVariants("day-list-buildings", [&](const pobitest::ShotVariant&) {
    return team.scoped(new FlatGroupsSheet(*team.c));
  });
}

TEST(DayListE2e, BulkStatusAssignManyAndClear) {
  Team team;
  Edits e(team);
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->rowCount() == 6; }));
  const std::string d = team.day.toString(Qt::ISODate).toStdString();

  // A status for two flats shows at once, and is written for both in one call.
  auto statusing = e.screen->edits()->setStatusMany(e.rowsOf({2, 4}), team.day);
  auto* status = e.sheet<StatusSheet>();
  ASSERT_TRUE(status);
  // Switches on the maintenance flag that the query below looks for. It comes before choose(),
  // which gives the answer the bulk change is waiting for.
  status->toggle(1);
  status->choose(DayStatus::service);
  ASSERT_TRUE(team.until([&] { return e.rowOf(team.flats[2]).status == DayStatus::service; }));
  ASSERT_TRUE(team.until([&] {
    return e.count("select count(*) from public.flat_day_status where work_date = '" + d +
                   "' and status = 'service' and maintenance_flag and flat_id in ('" + team.flats[2] + "', '" +
                   team.flats[4] + "')") == 2;
  }));
  // While an override exists, the row may show the assumed value. Once the overrides are gone, the
  // check below reads what came back from the server.
  ASSERT_TRUE(team.until([&] { return e.screen->overlays().statusOverrides.isEmpty(); }));
  EXPECT_TRUE(e.rowOf(team.flats[4]).flags.maintenance);

  // Ivo on three flats at once: shown planned, then written as places of his round.
  auto assigning = e.screen->edits()->openAssignManySheet(e.rowsOf({2, 3, 4}), "Selected", team.day);
  auto* assign = e.sheet<AssignSheet>();
  ASSERT_TRUE(assign);
  assign->toggle(AssigneeKind::cleaning, q(team.ivo.id), true);
  // Closes the sheet with the choice made in it, handing the result to the waiting assignment.
  popSheet(assign, QVariant::fromValue(assign->result()));
  ASSERT_TRUE(team.until([&] {
    // Three flats give three places. His building round has a null flat_id and would make it four
    // without the last condition.
    return e.count("select count(*) from public.assignment_flats af join public.daily_assignments da on "
                   "da.id = af.assignment_id where da.housekeeper_id = " + std::string("'") + team.ivo.id +
                   "' and da.work_date = '" + d + "' and af.flat_id is not null") == 3;
  }));
  // An assignee shown ahead of the write carries the record id "pending". Waiting for another id
  // and for an empty overlay proves that the saved one has taken its place.
  ASSERT_TRUE(team.until([&] {
    const DayListRow r = e.rowOf(team.flats[3]);
    return r.assignees.size() == 1 && r.assignees[0].recordId != "pending" && e.screen->overlays().addedAssignees.isEmpty();
  }));

  // Taking flats off: the finished one is kept, the others go with their people and status.
  auto clearing = e.screen->edits()->removeSelected(e.rowsOf({0, 2, 4}), team.day);
  e.confirm();
  ASSERT_TRUE(team.until([&] {
    // The rows for the day are deleted, not just emptied, so the count falls to zero.
    return e.count("select count(*) from public.flat_day_status where work_date = '" + d + "' and flat_id in ('" +
                   team.flats[2] + "', '" + team.flats[4] + "')") == 0;
  }));
  ASSERT_TRUE(team.until([&] { return !e.rowOf(team.flats[2]).status && !e.rowOf(team.flats[2]).hasAssignees(); }));
  EXPECT_EQ(e.rowOf(team.flats[0]).status, DayStatus::turnover);
  EXPECT_EQ(e.rowOf(team.flats[3]).assignees.size(), 1);
  ASSERT_TRUE(team.until([&] { return e.screen->overlays().clearedFlats.isEmpty(); }));
}

TEST(DayListE2e, ASetStatusHandsTheFlatToTheWorkerPlannedThere) {
  Team team;
  // Ivo is planned today in the Harbour area (Quay Loft's); Hana in Mill Court, but as a draft.
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(team.org.id);
    const std::string noon = tx.quote(team.day.toString(Qt::ISODate).toStdString() + " 12:00Z");
    // A published shift from 12:00 to 16:00 UTC. The column takes an array, and array_agg makes
    // one from the id of the Harbour option.
    tx.exec("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, published_at, area_option_ids) "
            "select " + o + ", " + tx.quote(team.ivo.id) + ", " + noon + ", " + noon + "::timestamptz + interval '4 hours', "
            "now(), array_agg(id) from public.flat_options where org_id = " + o + " and label = 'Harbour'");
    tx.commit();
  }
  // The screen is built after the shift is committed, so its first load already finds it.
  Edits e(team);
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->rowCount() == 6; }));
  const std::string d = team.day.toString(Qt::ISODate).toStdString();
  // Counts a person's places on one flat for the day. A place for a whole building has no flat_id
  // and is not counted.
  const auto placesOf = [&](const pobitest::TestMember& who, const std::string& flat) {
    return e.count("select count(*) from public.assignment_flats af join public.daily_assignments da on da.id = "
                   "af.assignment_id where da.housekeeper_id = '" + who.id + "' and da.work_date = '" + d +
                   "' and af.flat_id = '" + flat + "'");
  };

  // A new status on a flat of nobody's area assigns nobody.
  DayListRow rose = e.rowOf(team.flats[2]);
  // Passes the row's own flags back, so the status changes and the flags stay. run() returns once
  // the edit is finished, so the count can be read directly afterwards.
  pobitest::run(e.screen->edits()->setStatus(rose, team.day, DayStatus::turnover, rose.flags), 20'000);
  EXPECT_EQ(e.count("select count(*) from public.daily_assignments where work_date = '" + d + "' and housekeeper_id = '" +
                    team.ivo.id + "'"), 1);  // his building round only

  DayListRow quay = e.rowOf(team.flats[3]);
  // The handover is tested on a flat with nobody on it; someone already there would make the
  // single assignee below prove nothing.
  ASSERT_TRUE(quay.assignees.isEmpty());
  pobitest::run(e.screen->edits()->setStatus(quay, team.day, DayStatus::turnover, quay.flags), 20'000);
  ASSERT_TRUE(team.until([&] { return placesOf(team.ivo, team.flats[3]) == 1; }));
  ASSERT_TRUE(team.until([&] {
    const DayListRow r = e.rowOf(team.flats[3]);
    return r.status == DayStatus::turnover && r.assignees.size() == 1 && r.assignees[0].personId == q(team.ivo.id);
  }));
  // Several messages may be up at once, so the texts of all toast bars are gathered and searched
  // together.
  QStringList toasts;
  for (ToastBar* bar : e.w.window.findChildren<ToastBar*>())
    for (StyledText* t : bar->findChildren<StyledText*>()) toasts << t->text();
  EXPECT_TRUE(toasts.join(' ').contains(uiTexts().listAutoAssigned(q(team.ivo.fullName)))) << toasts.join('|').toStdString();

  // Set again, the status finds him already there and adds nobody.
  quay = e.rowOf(team.flats[3]);
  pobitest::run(e.screen->edits()->setStatus(quay, team.day, DayStatus::checkout, quay.flags), 20'000);
  EXPECT_EQ(placesOf(team.ivo, team.flats[3]), 1);
  EXPECT_EQ(placesOf(team.hana, team.flats[3]), 0);
}

TEST(DayListE2e, TheDesktopFormBringsItsBarAndTheTipPointsAtTheFirstOpenFlat) {
  Team team;
  // The wide size is what brings the app bar; the other tests use the phone size that Edits takes
  // by default.
  Edits e(team, {1280, 800});
  DayListScreen* screen = e.screen;
  sheettest::Window& w = e.w;
  ASSERT_TRUE(team.until([&] { return screen->list()->dayModel()->rowCount() == 6; }));
  ASSERT_TRUE(screen->appBar());
  EXPECT_TRUE(screen->appBar()->isAncestorOf(screen->findChild<QWidget*>("list-select")));
  EXPECT_TRUE(screen->appBar()->isAncestorOf(screen->findChild<QWidget*>("list-add-building")));
  // Quay Loft is the first flat in the list's order with nobody on it.
  EXPECT_EQ(screen->tipFlatId(), q(team.flats[3]));
  ASSERT_TRUE(team.until([&] { return screen->assignTip()->showing(); }));
  const QModelIndex index = screen->list()->dayModel()->index(Team::rowOf(screen, team.flats[3]));
  // The tip covers the assign button exactly, so its geometry is compared with the rectangle the
  // delegate gives for that part.
  EXPECT_EQ(screen->assignTip()->geometry(),
            screen->list()->dayDelegate()->partRect(index, DayListDelegate::Part::assign));
  // Not while the buttons are disabled, nor while selecting.
  screen->setBusy(true);
  ASSERT_TRUE(team.until([&] { return !screen->assignTip()->showing(); }));
  screen->setBusy(false);
  // Toggled on for the check and off again below, so that the past day is tested without selecting
  // being a second reason for the missing tip.
  screen->toggleSelecting();
  EXPECT_TRUE(screen->tipFlatId().isEmpty());
  screen->toggleSelecting();
  // No tip on a past day.
  screen->setDay(team.day.addDays(-1));
  EXPECT_TRUE(screen->tipFlatId().isEmpty());

  // A phone-size window puts the controls back on the date row.
  w.window.resize(390, 844);
  // The bar goes away altogether in the narrow form, and the same controls are then found under
  // the date row.
  ASSERT_TRUE(team.until([&] { return !screen->appBar(); }));
  EXPECT_TRUE(screen->findChild<QWidget*>("list-date-row")->isAncestorOf(screen->findChild<QWidget*>("list-select")));
  // Deleting a child widget takes it out of its parent, so the window does not delete it twice.
  // From here on neither screen nor e.screen may be used.
  delete screen;

  // The tip on the one flat a search leaves.
  pobitest::shootVariants("day-list-tip", [&](const pobitest::ShotVariant&) {
    auto* shown = new DayListScreen(*team.c);
    shown->setQuery("Quay");
    return team.scoped(shown);
  });
}

TEST(DayListE2e, RefusedWritesLeaveTheListAsItWas) {
  Team team;
  Edits e(team);
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->rowCount() == 6; }));

  // A flat of no team of ours refuses the whole bulk status: the shown change goes back.
  QList<DayListRow> rows = e.rowsOf({1, 2});
  // A copy of a good row with an id that belongs to no flat. The server refuses the batch because
  // of it, and the two real flats must then stay unchanged too.
  DayListRow stranger = rows[1];
  stranger.flat = Flat::fromJson(QJsonObject{{"id", "00000000-0000-4000-8000-000000000001"}, {"org_id", q(team.org.id)},
                                             {"name", "Nowhere"}});
  rows << stranger;
  auto saving = e.screen->edits()->savePlacesStatus(rows, team.day, DayStatus::empty, {});
  // Checked straight after the call, before any events are handled, so this is the change shown
  // ahead of the server's answer.
  EXPECT_EQ(e.rowOf(team.flats[1]).status, DayStatus::empty);  // shown at once
  ASSERT_TRUE(team.until([&] { return e.screen->overlays().statusOverrides.isEmpty(); }));
  // Back to the seeded checkout, while flat 2 returns to having no status. DayStatus::empty is a
  // status of its own and differs from an unset one.
  EXPECT_EQ(e.rowOf(team.flats[1]).status, DayStatus::checkout);
  EXPECT_FALSE(e.rowOf(team.flats[2]).status);

  // Taking Hana off a flat she is working on is refused; she stays on it.
  const DayListRow working = e.rowOf(team.flats[1]);
  ASSERT_EQ(working.assignees.size(), 1);
  // Asks for the removal of everybody on the flat, which is Hana alone, as asserted above.
  auto removing = e.screen->edits()->applyAssignments(working, team.day, AssignResult{.removed = working.assignees});
  e.confirm();
  ASSERT_TRUE(team.until([&] { return !e.screen->busy(); }));
  ASSERT_TRUE(team.until([&] { return e.rowOf(team.flats[1]).assignees.size() == 1; }));
  EXPECT_EQ(e.count("select count(*) from public.assignment_flats where flat_id = '" + team.flats[1] + "'"), 1);
}

TEST(DayListE2e, AManagerChecksAFinishedCleaning) {
  Team team;
  Edits e(team);
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->rowCount() == 6; }));
  // Kept through the whole check: signing off changes neither time nor status, so the flat stays
  // on its row.
  const int at = Team::rowOf(e.screen, team.flats[0]);
  ASSERT_TRUE(e.screen->list()->dayModel()->entry(at).canCheck);
  EXPECT_FALSE(e.screen->list()->dayModel()->entry(Team::rowOf(e.screen, team.flats[1])).canCheck);

  auto checking = e.screen->edits()->check(e.rowOf(team.flats[0]), team.day);
  auto* sheet = e.sheet<CheckCleanSheet>();
  ASSERT_TRUE(sheet);
  // Signing off without a remark is stored as the verdict "ok" with the manager as the one who
  // checked.
  sheet->signOff();
  ASSERT_TRUE(team.until([&] {
    return e.count("select count(*) from public.assignment_flats where flat_id = '" + team.flats[0] +
                   "' and check_verdict = 'ok' and checked_by = '" + team.mila.id + "'") == 1;
  }));
  // With no check pending any more, the one on the row is the one read back from the server.
  ASSERT_TRUE(team.until([&] {
    const auto check = e.rowOf(team.flats[0]).latestCheck();
    return check && e.screen->overlays().pendingChecks.isEmpty();
  }));
  // The offer changes from checking the flat to opening the check already made; the two do not
  // apply together.
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->entry(at).canOpenCheck; }));
  EXPECT_FALSE(e.screen->list()->dayModel()->entry(at).canCheck);
}

TEST(DayListE2e, ShiftClickSelectsARun) {
  Team team;
  Edits e(team);
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->rowCount() == 6; }));
  e.screen->toggleSelecting();
  auto* view = e.screen->list();
  // Clicks six pixels inside the card's top left corner, after scrolling the card into view. Flats
  // are named by their index in team.flats and turned into a row at each click.
  const auto click = [&](int flat, Qt::KeyboardModifiers mods) {
    const QModelIndex index = view->dayModel()->index(Team::rowOf(e.screen, team.flats[std::size_t(flat)]));
    view->scrollTo(index);
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods,
                      view->dayDelegate()->partRect(index, DayListDelegate::Part::card).topLeft() + QPoint(6, 6));
  };
  // Shown order: 0, 3, 1, 2, 4.
  click(0, {});
  // The run follows the shown order, not the indexes: from 0 to 2 it passes 3 and 1, and Elm
  // Studio after it stays out.
  click(2, Qt::ShiftModifier);
  EXPECT_EQ(e.screen->selected(), QSet<QString>({q(team.flats[0]), q(team.flats[3]), q(team.flats[1]), q(team.flats[2])}));
  // Flat 3 was selected by the run, so this click turns it off and makes off the state for the
  // next run.
  click(3, {});
  click(1, Qt::ShiftModifier);  // the run takes the state of the flat toggled last: off
  EXPECT_EQ(e.screen->selected(), QSet<QString>({q(team.flats[0]), q(team.flats[2])}));
  // From the keyboard: Enter toggles the current flat, Enter with Shift takes the run up to it.
  view->setCurrentIndex(view->dayModel()->index(Team::rowOf(e.screen, team.flats[3])));
  // Turns flat 3 on again. The run to flat 4 then takes 3, 1, 2 and 4, and with flat 0 still
  // selected that makes five.
  QTest::keyClick(view, Qt::Key_Return);
  view->setCurrentIndex(view->dayModel()->index(Team::rowOf(e.screen, team.flats[4])));
  QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(e.screen->selected().size(), 5);
}

TEST(DayListE2e, DraggingAFlatSavesTheNewOrder) {
  Team team;
  Edits e(team);
  ASSERT_TRUE(team.until([&] { return e.screen->list()->dayModel()->rowCount() == 6; }));
  auto* view = e.screen->list();
  ASSERT_TRUE(view->reorderEnabled());
  // Reads the order from the server, so the test sees what was saved and not just what the list
  // shows.
  const auto sortOf = [&](int flat) {
    return e.count("select sort_order from public.flats where id = '" + team.flats[std::size_t(flat)] + "'");
  };
  // The point sits near the card's top left corner. It is worked out anew on each call because
  // scrolling to one card may move the others.
  const auto centre = [&](int flat) {
    const QModelIndex index = view->dayModel()->index(Team::rowOf(e.screen, team.flats[std::size_t(flat)]));
    view->scrollTo(index);
    QCoreApplication::processEvents();
    return view->dayDelegate()->partRect(index, DayListDelegate::Part::card).topLeft() + QPoint(6, 6);
  };
  // A timed flat stays where its time puts it: nothing is saved.
  e.screen->reorder(0, 4);
  EXPECT_FALSE(e.screen->busy());
  // Elm Studio held and dropped on Rose Cottage (both untimed, without a status) goes before it.
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre(4));
  // Starts the drag directly, so the test need not hold the button down for a while.
  view->pickUp();
  ASSERT_TRUE(view->draggedRow());
  // Built by hand so that it carries the left button as held: a move has no button of its own, and
  // the held ones are given separately.
  QMouseEvent move(QEvent::MouseMove, QPointF(centre(2)), view->viewport()->mapToGlobal(QPointF(centre(2))), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(view->viewport(), &move);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(2));
  ASSERT_TRUE(team.until([&] { return sortOf(4) < sortOf(2); }));
  // The list has to follow the saved order too. The building round is skipped, as it is no flat
  // and has no id to compare.
  ASSERT_TRUE(team.until([&] {
    QStringList order;
    for (const DayListEntry& x : view->dayModel()->entries())
      if (x.kind == DayListEntry::Kind::flat) order << x.row.flat.id();
    return order.indexOf(q(team.flats[4])) < order.indexOf(q(team.flats[2]));
  }));
  // Searching turns dragging off.
  e.screen->setQuery("Elm");
  EXPECT_FALSE(view->reorderEnabled());
}

// A sheet's content with the room the sheet gives it.
QWidget* padded(QWidget* content) {
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(20, 24, 20, 20);
  l->addWidget(content);
  // Takes up the spare height, so the content stays at the top at its own size.
  l->addStretch(1);
  return box;
}

// Shows the sheets on their own, outside any edit, with people and rows made up here. Each shot
// builds a new sheet, so what is toggled or tapped in one does not carry over into the next.
TEST(DayListE2e, EditSheetsAtBothSizes) {
  Team team;
  ASSERT_TRUE(team.until([&] { return team.c->read(flatsProvider).hasValue(); }));
  const QList<Flat> flats = team.c->read(flatsProvider).value();
  const DayListRow one{.flat = flats[0], .flags = {.earlyCheckin = true}, .status = DayStatus::turnover,
                       .eta = QTime(14, 30)};
  pobitest::shootVariants("day-list-status", [&](const pobitest::ShotVariant&) {
    return team.scoped(padded(new StatusSheet(one, std::nullopt, team.day, team.day)));
  });
  pobitest::shootVariants("day-list-status-many", [&](const pobitest::ShotVariant&) {
    // The same row twice is enough to bring up the form for several flats.
    auto* sheet = new StatusSheet(std::nullopt, QList<DayListRow>{one, one}, team.day, team.day);
    sheet->toggle(0);
    return team.scoped(padded(sheet));
  });
  const QList<Profile> keepers{Profile::fromJson(QJsonObject{{"id", "h1"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Hana Novak"}}),
                               Profile::fromJson(QJsonObject{{"id", "h2"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Ivo Horvat"}})};
  const QList<Profile> handy{Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o"}, {"role", "worker"}, {"full_name", "Max Kovac"}})};
  // The person id matches the first of the keepers, so the sheet shows her as already on the flat
  // and at work.
  DayListAssignee started{.personId = "h1", .recordId = "af-1", .started = true};
  pobitest::shootVariants("day-list-assign", [&](const pobitest::ShotVariant&) {
    DayListRow r = one;
    r.assignees = {started};
    auto* sheet = new AssignSheet({r}, uiTexts().listAssignWhoseRound(), keepers, handy);
    sheet->toggle(AssigneeKind::maintenance, "m1", true);
    return team.scoped(padded(sheet));
  });
  pobitest::shootVariants("day-list-eta", [&](const pobitest::ShotVariant&) {
    auto* sheet = new EtaTimeSheet(QTime(15, 0));
    sheet->pick(9, true);
    return team.scoped(padded(sheet));
  });
  pobitest::shootVariants("day-list-eta-typing", [&](const pobitest::ShotVariant&) {
    auto* sheet = new EtaTimeSheet(QTime(9, 30));
    sheet->tapBox(false);
    return team.scoped(padded(sheet));
  });
}

}  // namespace day_list_e2e
