// Stock against the local backend: a manager counts a cupboard from the stock hub, and the supplies
// tab then shows what the cupboard lacks for the planned cleans; every stock screen is shot.
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/range_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/stock_hub_screen.h"
#include "app/features/stock/ui/stock_items_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace app;

namespace stock_e2e {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A manager's team with a linen cupboard holding sheets and towels, a flat that takes two double
// sets (two sheets each) from it, and its cleans tomorrow and the day after.
struct StockTeam {
  // Declared before `mila`, which refers into it: members are initialised in the order they are
  // declared. Copying a StockTeam would leave the copy's `mila` pointing into the first one's org.
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  const pobitest::TestMember& mila = org.byRole("manager");
  std::string cupboard, sheets, towels, flat;
  QTemporaryDir dir;
  // The preferences file lives inside `dir`, so `dir` has to be declared first and outlive it. The
  // directory goes with the fixture, which keeps one test's preferences from reaching the next.
  pobi::Prefs prefs{dir.path() + "/prefs"};
  // Declared before `c` because the container is handed bare pointers to this client and to
  // `prefs`. Members are destroyed in reverse order, so the container goes first and doesn't
  // outlive what it points at.
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // Seeds the database first, then signs the manager in through the real client, then builds the
  // container around that client. A screen built on `c` therefore starts signed in, with its rows
  // already there.
  StockTeam() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    // Runs an insert and returns the new row's id. `exec1` throws unless exactly one row comes
    // back, so a seed that fails stops the test here instead of showing up later as a missing
    // widget.
    auto id = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    cupboard = id("insert into public.stock_locations (org_id, name) values (" + o + ", 'Linen cupboard') returning id");
    sheets = id("insert into public.stock_items (org_id, name, sort_order) values (" + o + ", 'Sheets', 1) returning id");
    towels = id("insert into public.stock_items (org_id, name, sort_order) values (" + o + ", 'Towels', 2) returning id");
    // Both items are linked to the cupboard but no count is stored. That gives "Never counted" on
    // the hub and leaves nothing to add from the list.
    for (const std::string& item : {sheets, towels})
      tx.exec("insert into public.stock_location_items (org_id, location_id, item_id) values (" + o + ", " +
              tx.quote(cupboard) + ", " + tx.quote(item) + ")");
    // The numbers the plan is checked against start here: a set holds 2 sheets and the flat takes
    // 2 sets, so one clean needs 4 sheets and the two cleans below need 8.
    const std::string set = id("insert into public.linen_sets (org_id, name) values (" + o + ", 'Double') returning id");
    tx.exec("insert into public.linen_set_items (org_id, set_id, item_id, quantity) values (" + o + ", " +
            tx.quote(set) + ", " + tx.quote(sheets) + ", 2)");
    flat = id("insert into public.flats (org_id, name, linen_location_id, linen_overridden) values (" + o +
              ", 'Rose 1', " + tx.quote(cupboard) + ", true) returning id");
    tx.exec("insert into public.flat_linen_lines (org_id, flat_id, set_id, quantity) values (" + o + ", " +
            tx.quote(flat) + ", " + tx.quote(set) + ", 2)");
    // The dates are reckoned from the database's `current_date`, so the cleans stay in the future
    // whenever the test runs. Neither falls in the week that ends today, which the stock use tab
    // relies on.
    for (int day : {1, 2}) {
      const std::string round =
          id("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o +
             ", current_date + " + std::to_string(day) + ", " + tx.quote(org.byRole("worker").id) + ") returning id");
      tx.exec("insert into public.assignment_flats (org_id, assignment_id, flat_id, occupancy) values (" + o + ", " +
              tx.quote(round) + ", " + tx.quote(flat) + ", 'turnover')");
    }
    // The client talks to the backend over connections of its own, which can't see these rows
    // until they are committed. This has to come before any screen reads.
    tx.commit();

    // The session is kept in memory and isn't refreshed in the background, so no sign-in is left
    // behind for another test and no refresh timer runs while the test pumps events.
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(mila.email), .password = q(mila.password)}));
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(mila.id)}, {"org_id", q(org.id)}, {"role", "manager"}, {"full_name", q(mila.fullName)}});
    // The user id and profile are given as fixed values, so the screens know the manager's role
    // from their first frame. The stock data itself is not overridden and comes from the backend.
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(mila.id)),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
  }
  // The current language is shared by the whole process, so the one found at the start is put back
  // for the tests that follow.
  ~StockTeam() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }

  // Pumps until `done` holds or the time is up, and returns which. Each try makes four rounds, as
  // a reply handled in one round can change a provider that needs another flush to reach the
  // widgets. Deferred deletes are sent by hand because `processEvents` does not deliver them here,
  // and replaced widgets would otherwise still be found.
  bool until(const std::function<bool()>& done, int ms = 20'000) {
    return sheettest::pumpUntil([&] {
      for (int i = 0; i < 4; ++i) {
        c->flush();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
      return done();
    }, ms);
  }
  // Waits for a visible widget with this object name and returns null if none comes in time. The
  // search starts afresh on each try, since a rebuild may have deleted the last match; if several
  // are visible the last one wins. Pass `nav` when a page or sheet may be moving, so that its
  // motion is finished first.
  QWidget* shown(QWidget* top, const QString& key, pobi::Navigator* nav = nullptr) {
    QWidget* found = nullptr;
    until([&] {
      if (nav) sheettest::finishMotion(nav);
      found = nullptr;
      for (QWidget* w : top->findChildren<QWidget*>(key))
        if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  }
  // Waits for the widget, then taps it. When the key sits on a plain wrapper, the tap goes to the
  // first PressFeedback inside, or to the wrapper itself if it has none. Returns false only when
  // the widget never showed; a true result does not say that the tap had an effect.
  bool press(QWidget* top, const QString& key, pobi::Navigator* nav = nullptr) {
    QWidget* found = shown(top, key, nav);
    if (!found) return false;
    if (!qobject_cast<PressFeedback*>(found) && !qobject_cast<GlassSheetButton*>(found))
      if (auto* inner = found->findChild<PressFeedback*>()) found = inner;
    sheettest::tap(found);
    if (nav) sheettest::finishMotion(nav);
    return true;
  }
  // The whole text has to match, not a part of it: "1 left" would not find "1 left · 8 needed".
  bool says(QWidget* top, const QString& text) {
    return until([&] {
      for (StyledText* s : top->findChildren<StyledText*>())
        if (s->isVisible() && s->text() == text) return true;
      return false;
    });
  }
  // Waits for visible loading skeletons to go, so a shot shows data. It gives up after ten seconds
  // without failing the test.
  void settle(QWidget* view) {
    until([&] {
      for (SkeletonList* skeleton : view->findChildren<SkeletonList*>())
        if (skeleton->isVisible()) return false;
      return true;
    }, 10'000);
  }
  // Reads the stored counts past the app, sorted by item name, each as name=quantity followed by
  // whether this manager counted it. One sheet and no towels give "Sheets=1true, Towels=0true"; a
  // cupboard without counts gives an empty string.
  std::string counts() const {
    return pobitest::superuserValue(
        "select coalesce(string_agg(i.name || '=' || c.quantity || (c.counted_by = $2)::text, ', ' order by i.name), '') "
        "from public.stock_counts c join public.stock_items i on i.id = c.item_id where c.location_id = $1",
        {cupboard, mila.id});
  }
  // Wraps a screen in a holder with its own navigator, for shots taken outside a test window. The
  // scope is set on the holder, above the navigator, so it also covers pages pushed later. The
  // holder has no parent; the caller takes it over.
  QWidget* scoped(QWidget* screen) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* nav = new pobi::Navigator(screen, holder);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    return holder;
  }
};

TEST(StockE2e, AManagerCountsACupboardAndTheSuppliesPlanShowsTheShortage) {
  // Declared before the window so that it is destroyed after it: the screens use the container
  // until they are gone.
  StockTeam s;
  sheettest::Window w(390, 844);
  ProvidersOf::setScope(&w.window, s.c.get());
  auto* layout = new QVBoxLayout(w.base);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* hub = new StockHubScreen(*s.c);
  layout->addWidget(hub);

  // The places: never counted yet; the cupboard opens its count.
  ASSERT_TRUE(s.shown(&w.window, q("stock-location-" + s.cupboard)));
  EXPECT_TRUE(s.says(&w.window, "Never counted"));
  ASSERT_TRUE(s.press(&w.window, q("stock-location-" + s.cupboard), w.nav));
  ASSERT_TRUE(s.shown(&w.window, q("stock-count-" + s.sheets), w.nav));

  // Every general item is already here: adding from the list only says so.
  ASSERT_TRUE(s.press(&w.window, "stock-add-item", w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-add-from-list", w.nav));
  EXPECT_TRUE(s.says(&w.window, "Every item is already here."));

  // Edit: one sheet (a step up from nothing counted), towels typed as 0, which is a first count too.
  ASSERT_TRUE(s.press(&w.window, "stock-edit", w.nav));
  // Sheets go from nothing to 1. The row for towels is stepped up and down again below and ends at
  // 0.
  ASSERT_TRUE(s.press(&w.window, q("stock-plus-" + s.sheets), w.nav));
  EXPECT_TRUE(s.says(&w.window, "was 0")) << "a stepped row shows its last count";
  ASSERT_TRUE(s.press(&w.window, q("stock-plus-" + s.towels), w.nav));
  ASSERT_TRUE(s.press(&w.window, q("stock-minus-" + s.towels), w.nav));
  // Towels count as changed although they are back at 0, because no count was stored before; 0 is
  // a finding here, not the lack of one.
  EXPECT_TRUE(s.says(&w.window, "2 counts changed"));
  // Going back now asks first; staying keeps every typed count.
  [[maybe_unused]] auto leaving = w.nav->maybePop();
  EXPECT_TRUE(s.says(&w.window, "Discard changes?"));
  // Pops the question, not the count screen beneath it, which is why the typed counts can still be
  // read and saved afterwards.
  w.nav->pop();
  sheettest::finishMotion(w.nav);
  EXPECT_TRUE(s.says(&w.window, "2 counts changed"));
  ASSERT_TRUE(s.press(&w.window, "stock-save", w.nav));
  // The save is answered later, so the database is asked again on each try. This has to hold
  // before leaving the screen, as the supplies plan below is worked out from the stored count.
  ASSERT_TRUE(s.until([&] { return s.counts() == "Sheets=1true, Towels=0true"; })) << s.counts();
  EXPECT_TRUE(s.shown(&w.window, "stock-edit", w.nav)) << "a saved count leaves edit mode";

  // Back on the hub, the supplies tab: two cleans need four sheets, one is there.
  ASSERT_TRUE(w.nav->canPop());
  w.nav->pop();
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(s.press(&w.window, "stock-tab-linen", w.nav));
  EXPECT_TRUE(s.shown(&w.window, "day-linen-short", w.nav)) << "the shortage card sits at the top";
  EXPECT_TRUE(s.shown(&w.window, q("linen-plan-place-" + s.cupboard), w.nav));
  // 2 cleans × 2 sets × 2 sheets = 8 needed, against the 1 sheet just saved.
  EXPECT_TRUE(s.says(&w.window, "1 left · 8 needed")) << "two cleans of two double sets need eight sheets";
  EXPECT_TRUE(s.shown(&w.window, q("linen-plan-flat-" + s.flat), w.nav));

  // Stock use: the week ending today has no cleans; the next one has both, with their sets and sheets.
  ASSERT_TRUE(s.press(&w.window, "stock-tab-use", w.nav));
  EXPECT_TRUE(s.shown(&w.window, "stock-use-empty", w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-use-period-next", w.nav));
  // The cast gives null both when the widget never showed and when it is not a StyledText, so the
  // assert below guards the read of its text.
  auto* cleans = qobject_cast<StyledText*>(s.shown(&w.window, "stock-use-cleans", w.nav));
  ASSERT_TRUE(cleans);
  EXPECT_EQ(cleans->text(), "2");
  // Both figures are totals for the week: 2 cleans × 2 sets = 4 sets, and 4 sets × 2 sheets = 8
  // sheets.
  EXPECT_TRUE(s.says(&w.window, "× 4")) << "two double sets a clean";
  EXPECT_TRUE(s.says(&w.window, "× 8")) << "two sheets a set";
  // The dates open the range picker; closing it keeps the range.
  ASSERT_TRUE(s.press(&w.window, "stock-use-period-pick", w.nav));
  ASSERT_TRUE(s.until([&] { return w.window.findChild<GlassRangePicker*>() != nullptr; }));
  // The key goes to whatever holds the focus, as a real key press would, and to the window when
  // nothing does.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.window, Qt::Key_Escape);
  sheettest::finishMotion(w.nav);
  EXPECT_TRUE(s.says(&w.window, "× 8")) << "a dismissed picker changes nothing";

  // Switching tabs keeps each one.
  ASSERT_TRUE(s.press(&w.window, "stock-tab-linen", w.nav));
  EXPECT_EQ(hub->tab(), StockTab::linen);
  EXPECT_TRUE(s.shown(&w.window, q("linen-plan-place-" + s.cupboard), w.nav));
}

TEST(StockE2e, AManagerAddsAnItemToTheListAndCountsItInTheCupboard) {
  StockTeam s;
  sheettest::Window w(390, 844);
  ProvidersOf::setScope(&w.window, s.c.get());
  auto* layout = new QVBoxLayout(w.base);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StockHubScreen(*s.c));

  // The items list, from the places' pill: the cupboard's two items.
  ASSERT_TRUE(s.press(&w.window, "stock-items", w.nav));
  ASSERT_TRUE(s.shown(&w.window, q("stock-item-menu-" + s.towels), w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-new-item", w.nav));
  QWidget* field = s.shown(&w.window, "stock-name", w.nav);
  ASSERT_TRUE(field);
  GlassEntry* entry = nullptr;
  // The key may sit on a part inside the entry, so this climbs the parents until it meets the
  // GlassEntry that takes the text.
  for (QWidget* v = field; v && !entry; v = v->parentWidget()) entry = qobject_cast<GlassEntry*>(v);
  ASSERT_TRUE(entry);
  entry->setText(QStringLiteral("  Pillow cases "));
  ASSERT_TRUE(s.press(&w.window, "sheet-prompt-save", w.nav));
  std::string pillows;
  // An empty string means that no such row exists yet. The query asks for the exact name, so it
  // also proves that the spaces typed around it were dropped before storing.
  ASSERT_TRUE(s.until([&] {
    pillows = pobitest::superuserValue(
        "select coalesce((select id::text from public.stock_items where org_id = $1 and name = 'Pillow cases' and general), '')",
        {s.org.id});
    return !pillows.empty();
  }));
  EXPECT_TRUE(s.shown(&w.window, q("stock-item-menu-" + pillows), w.nav)) << "the row takes its real id and its menu";
  EXPECT_TRUE(s.says(&w.window, "3 ITEMS"));

  // The cupboard takes it from the list and counts two.
  w.nav->pop();
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(s.press(&w.window, q("stock-location-" + s.cupboard), w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-add-item", w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-add-from-list", w.nav));
  // Picked by the id the database gave, which ties this step to the row just added and not merely
  // to its name.
  ASSERT_TRUE(s.press(&w.window, q("search-picker-item-" + pillows), w.nav));
  ASSERT_TRUE(s.press(&w.window, "search-picker-done", w.nav));
  ASSERT_TRUE(s.shown(&w.window, q("stock-count-" + pillows), w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-edit", w.nav));
  ASSERT_TRUE(s.press(&w.window, q("stock-plus-" + pillows), w.nav));
  ASSERT_TRUE(s.press(&w.window, q("stock-plus-" + pillows), w.nav));
  ASSERT_TRUE(s.press(&w.window, "stock-save", w.nav));
  // Sheets and towels were not stepped, so they get no count: saving writes the changed row alone,
  // and the string holds one entry.
  EXPECT_TRUE(s.until([&] { return s.counts() == "Pillow cases=2true"; })) << s.counts();
}

TEST(StockE2e, EveryStockScreenIsShot) {
  StockTeam s;
  // Stored before any screen has read the counts, so the shots show a counted cupboard without
  // going through edit mode.
  pobitest::asSuperuser("insert into public.stock_counts (org_id, location_id, item_id, quantity, counted_by) "
                        "values ($1, $2, $3, 1, $4)",
                        {s.org.id, s.cupboard, s.sheets, s.mila.id});
  ASSERT_TRUE(s.until([&] { return s.c->read(stockLocationsProvider).hasValue(); }));
  // Builds a new hub for each variant and holds the shot until the tab's own data is there.
  // `ready` should name something that exists only once the data has come, since `settle` alone
  // also passes before a skeleton has appeared.
  const auto hubShot = [&](const QString& name, StockTab tab, const QString& ready) {
    pobitest::shootVariants(
        name, [&](const pobitest::ShotVariant&) { return s.scoped(new StockHubScreen(*s.c, tab)); },
        [&](QWidget* view) {
          s.shown(view, ready);
          s.settle(view);
        });
  };
  hubShot("stock-hub-count", StockTab::count, q("stock-location-" + s.cupboard));
  hubShot("stock-hub-linen", StockTab::linen, q("linen-plan-place-" + s.cupboard));
  // Not done through `hubShot`, because this tab opens on the week without cleans and has to be
  // moved on a week before there is anything to show.
  pobitest::shootVariants(
      "stock-hub-use", [&](const pobitest::ShotVariant&) { return s.scoped(new StockHubScreen(*s.c, StockTab::use)); },
      [&](QWidget* view) {
        s.press(view, "stock-use-period-next");
        s.shown(view, "stock-use-cleans");
        s.settle(view);
      });
  // Built by hand from the seeded values, as the count screen is opened here directly and not from
  // a row of the hub.
  StockLocation place;
  place.id = q(s.cupboard);
  place.orgId = q(s.org.id);
  place.name = QStringLiteral("Linen cupboard");
  pobitest::shootVariants(
      "stock-count", [&](const pobitest::ShotVariant&) { return s.scoped(new StockCountScreen(*s.c, place)); },
      [&](QWidget* view) {
        s.shown(view, q("stock-count-" + s.sheets));
        s.settle(view);
      });
  // The name differs from the "stock-items" shot in stock_items_test.cpp, so the two sets stay
  // apart.
  pobitest::shootVariants(
      "stock-items-backend", [&](const pobitest::ShotVariant&) { return s.scoped(new StockItemsScreen(*s.c)); },
      [&](QWidget* view) {
        s.shown(view, q("stock-item-menu-" + s.towels));
        s.settle(view);
      });
  // The step is not saved, so the stored count stays 1 and each variant starts from the same
  // state.
  pobitest::shootVariants(
      "stock-count-editing", [&](const pobitest::ShotVariant&) { return s.scoped(new StockCountScreen(*s.c, place)); },
      [&](QWidget* view) {
        s.press(view, "stock-edit");
        s.press(view, q("stock-plus-" + s.sheets));
        s.settle(view);
      });
}

}  // namespace stock_e2e
