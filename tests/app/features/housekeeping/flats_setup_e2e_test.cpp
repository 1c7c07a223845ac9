// The flats setup against the local backend: a manager makes three flats at once through the flat
// form (after its checks), renames one and removes another, and every screen of the setup is shot.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace app;

namespace flats_setup_e2e {

// Drives the flats setup as a signed-in manager against a running backend and compares what the
// screens did with the rows in the database. SetupTeam seeds the rows over a direct SQL
// connection, signs a client in and builds the provider container that the widgets and the tests
// read from. Its until method keeps the container and the Qt events moving, and the helpers that
// find, tap, type and read are built on it. The first test works through one chain of edits whose
// later steps rely on the earlier ones. The second opens the screens for screenshots on seed rows
// of its own.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A manager's team with a building (its address and storage place), a type and setup with a rule,
// a linen set, a checklist set and two flats.
struct SetupTeam {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker"});
  // Bound from org, so org has to be declared before it.
  const pobitest::TestMember& mila = org.byRole("manager");
  std::string building, studio, two, rose, oak, deep, store;
  QTemporaryDir dir;
  // The path comes from dir, so dir is declared first; it is also destroyed later, which keeps the
  // folder there for as long as the preferences exist.
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::unique_ptr<pobi::BackendClient> client;
  // The container is given plain pointers to the client and the preferences. Members are destroyed
  // in reverse order, so it has to stay declared after both.
  std::unique_ptr<pobi::ProviderContainer> c;
  // Taken before the constructor body switches to English, so the destructor can put back what was
  // set earlier.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // The order matters: the rows are committed first, then the member signs in, and the container
  // is built last, around a client that already has a session.
  SetupTeam() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    // exec1 throws unless exactly one row comes back, so a statement passed here has to end in
    // "returning id", even where the id is dropped.
    auto id = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    // Comes first because the building's row refers to it.
    store = id("insert into public.stock_locations (org_id, name) values (" + o + ", 'Basement') returning id");
    building = id("insert into public.flat_options (org_id, kind, label, address, linen_location_id) values (" + o +
                  ", 'building', 'Mill Court', '1 Mill Lane', " + tx.quote(store) + ") returning id");
    studio = id("insert into public.flat_options (org_id, kind, label, max_minutes, clean_price) values (" + o +
                ", 'type', 'Studio', 45, 12.50) returning id");
    two = id("insert into public.flat_options (org_id, kind, label) values (" + o + ", 'number', 'Two beds') returning id");
    // An option that is switched off, so the setup holds an inactive one beside the active ones.
    id("insert into public.flat_options (org_id, kind, label, active) values (" + o + ", 'area', 'Old Town', false) returning id");
    const std::string dbl = id("insert into public.linen_sets (org_id, name) values (" + o + ", 'Double') returning id");
    // The rule is for Studio with Two beds, the very pair Rose 1 gets below, and asks for two of
    // the Double set.
    tx.exec("insert into public.linen_rule_lines (org_id, type_option_id, number_option_id, set_id, quantity) values (" +
            o + ", " + tx.quote(studio) + ", " + tx.quote(two) + ", " + tx.quote(dbl) + ", 2)");
    deep = id("insert into public.checklist_sets (org_id, name) values (" + o + ", 'Deep clean') returning id");
    for (const char* line : {"Oven", "Windows"})
      tx.exec("insert into public.checklist_items (org_id, set_id, label) values (" + o + ", " + tx.quote(deep) + ", '" +
              line + "')");
    rose = id("insert into public.flats (org_id, name, sort_order, building_option_id, type_option_id, "
              "number_option_id, address) values (" + o + ", 'Rose 1', 10, " + tx.quote(building) + ", " +
              tx.quote(studio) + ", " + tx.quote(two) + ", '1 Mill Lane') returning id");
    // Has no building, type, number or address. Its sort order of 40 is the highest seeded, and
    // the numbers expected for new flats count on from it.
    oak = id("insert into public.flats (org_id, name, sort_order) values (" + o + ", 'Oak 2', 40) returning id");
    // Without the commit the transaction rolls back when it goes out of scope, and neither the
    // client nor flatsOnServer would see the rows.
    tx.commit();

    // The session is kept in memory and not refreshed on its own, so a run leaves no session
    // behind for the next one.
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(mila.email), .password = q(mila.password)}));
    // Made by hand from the seeded ids, so the screens know the member's role without loading a
    // profile.
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(mila.id)}, {"org_id", q(org.id)}, {"role", "manager"}, {"full_name", q(mila.fullName)}});
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(mila.id)),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
  }
  // The body runs while the members still exist; the earlier texts go back so that later tests in
  // the same process are not left in English.
  ~SetupTeam() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }

  // Polls done until it holds or the time is up. A flush can post events and an event can change a
  // provider, so four rounds run before each question. Deferred deletes are sent by hand because
  // processEvents leaves them waiting when no event loop runs.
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
  // Looks the widget up again on each round, since a rebuild may have replaced the one found
  // before. Ending the motion first keeps a page that is still sliding in from holding the test
  // up.
  QWidget* shown(sheettest::Window& w, const QString& key) {
    QWidget* found = nullptr;
    until([&] {
      sheettest::finishMotion(w.nav);
      found = w.window.findChild<QWidget*>(key);
      return found && found->isVisible();
    });
    return found;
  }
  // Waits for the widget, taps it and ends the motion the tap began, so the next step meets a
  // settled page. False means the key was not found in time.
  bool press(sheettest::Window& w, const QString& key) {
    QWidget* found = shown(w, key);
    if (!found) return false;
    // Rows and cards take their taps on their pressed look.
    if (!qobject_cast<PressFeedback*>(found) && !qobject_cast<GlassSheetButton*>(found))
      if (auto* inner = found->findChild<PressFeedback*>()) found = inner;
    sheettest::tap(found);
    sheettest::finishMotion(w.nav);
    return true;
  }
  // The key may sit on the line edit itself or on a field around it. setText replaces the whole
  // text and emits textChanged but not textEdited, so a form has to listen to the former to
  // notice.
  bool type(sheettest::Window& w, const QString& key, const QString& text) {
    QWidget* field = shown(w, key);
    auto* line = field ? (qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field) : field->findChild<QLineEdit*>())
                       : nullptr;
    if (!line) return false;
    line->setText(text);
    return true;
  }
  // The whole text has to match, not a part of it, and hidden texts do not count.
  bool says(sheettest::Window& w, const QString& text) {
    return until([&] {
      for (StyledText* s : w.window.findChildren<StyledText*>())
        if (s->isVisible() && s->text() == text) return true;
      return false;
    });
  }
  // Until nothing on the view is still loading.
  void settle(QWidget* view) {
    // Holds at once when there is no skeleton. The result is dropped, so after ten seconds the
    // shot is taken as the view stands.
    until([&] {
      for (SkeletonList* skeleton : view->findChildren<SkeletonList*>())
        if (skeleton->isVisible()) return false;
      return true;
    }, 10'000);
  }
  // Gives one text per flat of the team, inactive ones included, as name@order, then "off" if
  // inactive, then the address or a dash. Oak 2 reads "Oak 2@40 -", and "Oak Two@40 off -" once
  // renamed and removed. It reads the table directly, so it shows what was stored and not what the
  // app believes.
  QStringList flatsOnServer() {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    QStringList out;
    for (const auto& row : tx.exec("select name, sort_order, active, coalesce(address, '-') from public.flats "
                                   "where org_id = " + tx.quote(org.id) + " order by sort_order, name"))
      out << QString::fromUtf8(row[0].c_str()) + "@" + row[1].c_str() + (row[2].as<bool>() ? "" : " off") + " " +
                 QString::fromUtf8(row[3].c_str());
    return out;
  }
  // The layout makes the holder the screen's parent, so deleting the holder deletes the screen
  // too.
  QWidget* scoped(QWidget* screen) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    return holder;
  }
};

TEST(FlatsSetupE2e, AManagerMakesRenamesAndRemovesFlats) {
  SetupTeam s;
  // Declared after the team, so the window and its widgets are gone before the container they read
  // from.
  sheettest::Window w(1280, 800);
  ProvidersOf::setScope(&w.window, s.c.get());
  auto* layout = new QVBoxLayout(w.base);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* screen = new AdminFlatsScreen(*s.c);
  layout->addWidget(screen);
  // The list has to be loaded before a form opens, because the check for a taken name compares
  // with the listed flats.
  ASSERT_TRUE(s.shown(w, q("flat-row-" + s.rose)));

  // Three at once, after the form's checks: the name first, then the count.
  [[maybe_unused]] auto adding = editFlat(screen, *s.c, std::nullopt);
  // A new flat's form puts the typing in its name.
  QApplication::setActiveWindow(&w.window);
  QWidget* name = s.shown(w, "flat-name");
  ASSERT_NE(name, nullptr);
  // The focus may rest on a widget inside the field, so a descendant counts as well.
  EXPECT_TRUE(s.until([&] {
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == name || name->isAncestorOf(focused));
  })) << "the name has the focus";
  // Name and count are both wrong now, and the form asks for the name. Once the name is given, the
  // same zero brings up the count's message.
  ASSERT_TRUE(s.type(w, "flats-how-many", "0"));
  ASSERT_TRUE(s.press(w, "flat-save"));
  EXPECT_TRUE(s.says(w, "Give the flat a name."));
  // The spaces around the name must not reach the server: the rows below read "Sea View 1", not "
  // Sea View 1".
  ASSERT_TRUE(s.type(w, "flat-name", "  Sea View "));
  ASSERT_TRUE(s.press(w, "flat-save"));
  EXPECT_TRUE(s.says(w, "Between 1 and 200"));
  ASSERT_TRUE(s.type(w, "flats-how-many", " 3 "));
  // The building brings its address.
  ASSERT_TRUE(s.press(w, "flat-option-building"));
  ASSERT_TRUE(s.press(w, q("flat-option-" + s.building)));
  ASSERT_TRUE(s.shown(w, "flat-address-help"));
  ASSERT_TRUE(s.press(w, "flat-save"));
  // Two seeded flats and three new ones make five. Saving goes over the network, so the rows are
  // waited for.
  ASSERT_TRUE(s.until([&] { return s.flatsOnServer().size() == 5; })) << s.flatsOnServer().join(", ").toStdString();
  // New flats go on from the highest order in steps of ten, 40 giving 50, 60 and 70, and take the
  // numbers 1 to 3 after the name. No address was typed, so theirs comes from the building.
  EXPECT_EQ(s.flatsOnServer(), QStringList({"Rose 1@10 1 Mill Lane", "Oak 2@40 -", "Sea View 1@50 1 Mill Lane",
                                            "Sea View 2@60 1 Mill Lane", "Sea View 3@70 1 Mill Lane"}));

  // A name a listed flat has: the form says so and stays open with what was typed.
  [[maybe_unused]] auto repeating = editFlat(screen, *s.c, std::nullopt);
  // Differs from "Rose 1" in case and outer spaces, yet the message quotes the listed spelling.
  ASSERT_TRUE(s.type(w, "flat-name", " rose 1 "));
  ASSERT_TRUE(s.press(w, "flat-save"));
  EXPECT_TRUE(s.says(w, "There is already a flat called “Rose 1”."));
  ASSERT_TRUE(s.shown(w, "flat-editor"));
  // The refused form is still open and has to go before the next one is opened.
  ASSERT_TRUE(s.press(w, "flat-cancel"));
  // One the list has not heard of yet: the backend refuses it, and the toast names it.
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // Written past the app, so the list on the screen does not hold Elm and the form's own check
    // lets the name through.
    tx.exec0("insert into public.flats (org_id, name, sort_order) values (" + tx.quote(s.org.id) + ", 'Elm', 90)");
    tx.commit();
  }
  [[maybe_unused]] auto crossing = editFlat(screen, *s.c, std::nullopt);
  ASSERT_TRUE(s.type(w, "flat-name", " elm "));
  ASSERT_TRUE(s.press(w, "flat-save"));
  // Quotes the name as typed, trimmed, where the form's own check quoted the listed flat.
  EXPECT_TRUE(s.says(w, "There is already a flat called “elm”."));
  // The filter minds case, and leaving out the first letter lets it match both "Elm@" and "elm@";
  // a single hit means no second row was stored.
  EXPECT_EQ(s.flatsOnServer().filter("lm@").size(), 1);

  // Renamed through the form opened from its row.
  ASSERT_TRUE(s.press(w, q("flat-row-" + s.oak)));
  ASSERT_TRUE(s.type(w, "flat-name", "Oak Two"));
  ASSERT_TRUE(s.press(w, "flat-save"));
  ASSERT_TRUE(s.until([&] { return s.flatsOnServer().contains("Oak Two@40 -"); }));

  // Its records open from its menu: no visits yet.
  ASSERT_TRUE(s.press(w, q("flat-menu-" + s.oak)));
  ASSERT_TRUE(s.press(w, "menu-history"));
  ASSERT_TRUE(s.shown(w, "place-history-empty"));
  // Back to the list, where the row's menu is pressed again.
  w.nav->pop();
  sheettest::finishMotion(w.nav);

  // Its guide opens from its menu too; a manager reads it and adds nothing.
  ASSERT_TRUE(s.press(w, q("flat-menu-" + s.oak)));
  ASSERT_TRUE(s.press(w, "menu-guide"));
  ASSERT_TRUE(s.shown(w, "guide-files-glyph"));
  // Asked after the guide's glyph has shown, so the button is not missing merely because the page
  // had yet to open.
  EXPECT_FALSE(w.nav->findChild<QWidget*>(QStringLiteral("guide-add-file")));
  w.nav->pop();
  sheettest::finishMotion(w.nav);

  // Removed from its menu: the row stays, inactive, and leaves the list.
  ASSERT_TRUE(s.press(w, q("flat-menu-" + s.oak)));
  ASSERT_TRUE(s.press(w, "menu-remove"));
  ASSERT_TRUE(s.press(w, "sheet-confirm-yes"));
  ASSERT_TRUE(s.until([&] { return s.flatsOnServer().contains("Oak Two@40 off -"); }));
  // findChild also finds hidden widgets, so the row has to be deleted and not just hidden. That
  // needs the deferred deletes until sends.
  ASSERT_TRUE(s.until([&] { return !screen->findChild<QWidget*>(q("flat-row-" + s.oak)); }));

  // A search that finds nothing suggests the closest name.
  auto* tab = screen->findChild<FlatsTab*>();
  ASSERT_TRUE(tab);
  // Two letters swapped; the flat it comes closest to was made in the first step.
  tab->setQuery("Sea Veiw 2");
  ASSERT_TRUE(s.press(w, "search-did-you-mean"));
  EXPECT_EQ(tab->query(), "Sea View 2");
}

TEST(FlatsSetupE2e, EveryScreenOfTheSetupIsShot) {
  SetupTeam s;
  // The values are taken further down without waiting, so the lists have to be loaded by now.
  ASSERT_TRUE(s.until([&] {
    return s.c->read(flatsProvider).hasValue() && s.c->read(linenRulesProvider).hasValue() &&
           s.c->read(flatOptionsProvider(FlatOptionKind::building)).hasValue();
  }));
  const auto tabShot = [&](const QString& name, int tab) {
    pobitest::shootVariants(
        name, [&](const pobitest::ShotVariant&) { return s.scoped(new AdminFlatsScreen(*s.c)); },
        [&](QWidget* view) {
          if (auto* screen = view->findChild<AdminFlatsScreen*>()) screen->selectTab(tab);
          s.settle(view);
        });
  };
  // The flat form refusing a name a listed flat has.
  pobitest::shootVariants(
      "flat-editor-name-taken",
      [&](const pobitest::ShotVariant&) {
        // The form opens on a navigator, which scoped does not provide, so this holder wraps the
        // screen in one.
        auto* holder = new QWidget;
        ProvidersOf::setScope(holder, s.c.get());
        auto* nav = new pobi::Navigator(new AdminFlatsScreen(*s.c), holder);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(nav);
        return holder;
      },
      [&](QWidget* view) {
        auto* nav = view->findChild<pobi::Navigator*>();
        [[maybe_unused]] auto editing = editFlat(view->findChild<AdminFlatsScreen*>(), *s.c, std::nullopt);
        QLineEdit* name = nullptr;
        s.until([&] {
          sheettest::finishMotion(nav);
          name = view->findChild<QLineEdit*>("flat-name");
          return name && name->isVisible();
        });
        // A failed assertion here leaves this lambda and not the whole test; it keeps the null
        // name from being used below.
        ASSERT_TRUE(name);
        // The name is taken, so the save is refused and adds no flat that would show up in the
        // later shots.
        name->setText("Rose 1");
        sheettest::tap(view->findChild<QWidget*>("flat-save"));
        sheettest::finishMotion(nav);
        EXPECT_TRUE(s.until([&] {
          auto* error = view->findChild<QWidget*>("flat-name-error");
          return error && error->isVisible();
        }));
      });
  tabShot("flats-setup", 0);
  tabShot("flats-setup-checklist", 1);
  tabShot("flats-setup-options", 2);
  tabShot("flats-setup-supplies", 3);
  tabShot("flats-setup-buildings", 5);
  const FlatOption building = [&] {
    for (const FlatOption& o : s.c->read(flatOptionsProvider(FlatOptionKind::building)).value())
      if (o.id == q(s.building)) return o;
    return FlatOption{};
  }();
  // Taking the first flat as a fallback needs a list that is not empty, which the two seeded flats
  // provide.
  const Flat rose = [&] {
    for (const Flat& f : s.c->read(flatsProvider).value())
      if (f.id() == q(s.rose)) return f;
    return s.c->read(flatsProvider).value().first();
  }();
  const auto settle = [&](QWidget* view) { s.settle(view); };
  pobitest::shootVariants("building-supplies", [&](const pobitest::ShotVariant&) {
    return s.scoped(new BuildingLinenScreen(*s.c, building));
  }, settle);
  pobitest::shootVariants("flat-supplies", [&](const pobitest::ShotVariant&) {
    return s.scoped(new FlatLinenScreen(*s.c, rose));
  }, settle);
  pobitest::shootVariants("checklist-set", [&](const pobitest::ShotVariant&) {
    return s.scoped(new ChecklistSetScreen(*s.c, "flat", q(s.deep), "Deep clean"));
  }, settle);
}

}  // namespace flats_setup_e2e
