// Order requests against the local backend: a manager writes a request of two catalogue lines for
// the admin to approve, the admin approves it from its page, and the manager's list shows it
// approved; the catalogue gets a category and an item.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/orders/ui/draft_detail_screen.h"
#include "app/features/orders/ui/draft_inventory_screen.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace app;

namespace orders_e2e {

// The test support speaks std::string and the app QString; this is the step between them.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One signed-in member's app: a client, a provider container and a window with a navigator.
struct Member {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;

  // Signs in for real, so what the screens read and write passes through the backend as this
  // member. The profile is put together from the test member's data and not read back.
  Member(const pobitest::TestOrg& org, const pobitest::TestMember& m) {
    // The session is kept in memory and belongs to this client alone, so two members can be signed
    // in side by side in one process.
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    // The client is initialised before the sign-in, and each call is run to its end, so the
    // container is built on a finished session.
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    const Profile me = Profile::fromJson(
        QJsonObject{{"id", q(m.id)}, {"org_id", q(org.id)}, {"role", q(m.role)}, {"full_name", q(m.fullName)}});
    // Only the client, the preferences and the identity are replaced; the order providers run as
    // they are, against the backend.
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(q(m.id)),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
  }
};

// `org` has to stay above the two references, which point into it.
struct OrdersTeam {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager"});
  const pobitest::TestMember& ada = org.byRole("admin");
  const pobitest::TestMember& max = org.byRole("manager");
  std::string cleaning, bags, bleach;
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // Writes the catalogue over a superuser connection, apart from any member's session, so a test
  // starts with known ids for the widget names it looks up.
  OrdersTeam() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    // Runs an insert that returns its id. exec1 throws unless there is exactly one row, so a
    // failed setup stops here and not later on a screen.
    auto id = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    cleaning = id("insert into public.draft_categories (org_id, label, sort_order) values (" + o +
                  ", 'Cleaning', 10) returning id");
    // Items refer to their category, so its id must exist first. The sort numbers 10 and 20 put
    // Bin bags before Bleach.
    bags = id("insert into public.draft_items (org_id, category_id, label, sort_order) values (" + o + ", " +
              tx.quote(cleaning) + ", 'Bin bags', 10) returning id");
    bleach = id("insert into public.draft_items (org_id, category_id, label, sort_order) values (" + o + ", " +
                tx.quote(cleaning) + ", 'Bleach', 20) returning id");
    // Without the commit the transaction is rolled back when it goes out of scope, and the
    // members' own connections would see no catalogue.
    tx.commit();
  }
  ~OrdersTeam() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
};

// Allows 20 seconds because real requests are on the way. Each poll makes four rounds, as an
// answer can start a rebuild whose result needs a further round. False means the time ran out.
bool until(Member& m, const std::function<bool()>& done, int ms = 20'000) {
  return sheettest::pumpUntil([&] {
    for (int i = 0; i < 4; ++i) {
      m.c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
  }, ms);
}

// Finishes a running transition before each look, so a page still sliding in is not mistaken for a
// missing one. `nav` may be null when there is no motion to finish.
QWidget* shown(Member& m, QWidget* top, const QString& key, pobi::Navigator* nav) {
  QWidget* found = nullptr;
  until(m, [&] {
    if (nav) sheettest::finishMotion(nav);
    found = nullptr;
    for (QWidget* w : top->findChildren<QWidget*>(key))
      if (w->isVisible()) found = w;
    return found != nullptr;
  });
  return found;
}

// Waits for the widget, taps the part of it that takes the press, and finishes the motion this
// sets off, so the next call finds the new page in place. False means the widget never appeared.
bool press(Member& m, QWidget* top, const QString& key, pobi::Navigator* nav) {
  QWidget* found = shown(m, top, key, nav);
  if (!found) return false;
  if (!qobject_cast<PressFeedback*>(found) && !qobject_cast<GlassSheetButton*>(found))
    if (auto* inner = found->findChild<PressFeedback*>()) found = inner;
  sheettest::tap(found);
  if (nav) sheettest::finishMotion(nav);
  return true;
}

void show(sheettest::Window& w, Member& m, QWidget* screen) {
  ProvidersOf::setScope(&w.window, m.c.get());
  auto* l = new QVBoxLayout(w.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(screen);
}

// The backend is asked after each write, the screen after that: a text on the page alone would not
// prove that anything was stored.
TEST(OrdersE2e, AManagerAsksTheAdminWhoApprovesAndTheListShowsItApproved) {
  OrdersTeam team;
  Member max(team.org, team.max);

  // The manager writes the request: two catalogue lines, the admin to approve.
  sheettest::Window w(390, 844);
  show(w, max, new DraftsScreen(*max.c));
  ASSERT_TRUE(shown(max, &w.window, "drafts-empty", w.nav));
  ASSERT_TRUE(press(max, &w.window, "draft-new", w.nav));
  ASSERT_TRUE(press(max, &w.window, "draft-add-items", w.nav));
  ASSERT_TRUE(press(max, &w.window, q("draft-add-category-" + team.cleaning), w.nav));
  auto* bagsField = qobject_cast<QLineEdit*>(shown(max, &w.window, q("draft-qty-" + team.bags), w.nav));
  auto* bleachField = qobject_cast<QLineEdit*>(shown(max, &w.window, q("draft-qty-" + team.bleach), w.nav));
  ASSERT_TRUE(bagsField && bleachField);
  QTest::keyClicks(bagsField, "4");
  // The field takes the 2 and refuses the x.
  QTest::keyClicks(bleachField, "2x");
  EXPECT_EQ(bleachField->text(), "2") << "digits only";
  ASSERT_TRUE(press(max, &w.window, "draft-qty-save", w.nav));
  // Line indexes start at 0, so index 1 is there only when both quantities have come back from the
  // sheet.
  ASSERT_TRUE(shown(max, &w.window, "draft-line-qty-1", w.nav));
  ASSERT_TRUE(press(max, &w.window, "draft-pick-approvers", w.nav));
  ASSERT_TRUE(shown(max, &w.window, q("people-person-" + team.ada.id), w.nav));
  // Checked after the admin's row has appeared, so the list is loaded and the missing row means
  // something. Hidden rows count too here.
  EXPECT_TRUE(w.window.findChildren<QWidget*>(q("people-person-" + team.max.id)).isEmpty())
      << "the writer is never offered";
  ASSERT_TRUE(press(max, &w.window, q("people-person-" + team.ada.id), w.nav));
  ASSERT_TRUE(press(max, &w.window, "people-done", w.nav));
  ASSERT_TRUE(press(max, &w.window, "draft-create", w.nav));

  std::string id;
  // coalesce gives an empty string while the request does not exist yet, so the query returns a
  // value at each poll.
  ASSERT_TRUE(until(max, [&] {
    id = pobitest::superuserValue("select coalesce((select id::text from public.draft_requests where org_id = $1), '')",
                                  {team.org.id});
    return !id.empty();
  }));
  EXPECT_EQ(pobitest::superuserValue("select string_agg(label || '=' || quantity, ', ' order by position) "
                                     "from public.draft_request_lines where request_id = $1",
                                     {id}),
            "Bin bags=4, Bleach=2");
  // One row is expected: the admin as approver, and none for the writer.
  EXPECT_EQ(pobitest::superuserValue("select string_agg(user_id::text || ':' || role, ', ') "
                                     "from public.draft_request_people where request_id = $1",
                                     {id}),
            team.ada.id + ":approver");
  auto* card = shown(max, &w.window, q("draft-card-" + id), w.nav);
  ASSERT_TRUE(card) << "the editor closed onto the list, which shows the new request";
  EXPECT_EQ(card->findChild<DraftStatusPill*>()->text(), "0 of 1 approved");

  // The admin comments (spaces only are no comment), then approves it from its page.
  Member ada(team.org, team.ada);
  sheettest::Window aw(390, 844);
  show(aw, ada, new DraftDetailScreen(*ada.c, q(id)));
  auto* field = qobject_cast<QPlainTextEdit*>(shown(ada, &aw.window, "draft-update-field", aw.nav));
  ASSERT_TRUE(field);
  field->setPlainText(QStringLiteral("   "));
  ASSERT_TRUE(press(ada, &aw.window, "draft-update-send", aw.nav));
  // Looked up again because the page may have rebuilt its field after the first send.
  field = qobject_cast<QPlainTextEdit*>(shown(ada, &aw.window, "draft-update-field", aw.nav));
  field->setPlainText(QStringLiteral(" Order from the usual place "));
  ASSERT_TRUE(press(ada, &aw.window, "draft-update-send", aw.nav));
  // Bodies are joined with '|', so the exact match also proves that the blank comment was not
  // stored and that the spaces around this one were cut off.
  ASSERT_TRUE(until(ada, [&] {
    return pobitest::superuserValue("select coalesce(string_agg(body, '|'), '') from public.draft_request_updates "
                                    "where request_id = $1",
                                    {id}) == "Order from the usual place";
  }));
  ASSERT_TRUE(press(ada, &aw.window, "draft-approve", aw.nav));
  // The admin is the only person on the request, so the query yields a single value.
  ASSERT_TRUE(until(ada, [&] {
    return pobitest::superuserValue("select (approved_at is not null)::text from public.draft_request_people "
                                    "where request_id = $1",
                                    {id}) == "true";
  }));
  // The row is written before the page has read it again, so the pill is polled separately.
  ASSERT_TRUE(until(ada, [&] {
    auto* status = qobject_cast<DraftStatusPill*>(shown(ada, &aw.window, "draft-status", aw.nav));
    return status && status->text() == "Approved";
  }));
  // A button may still be in the tree though hidden, so visibility is what counts.
  for (QWidget* button : aw.window.findChildren<QWidget*>("draft-approve"))
    EXPECT_FALSE(button->isVisible()) << "an answered approver is not asked again";

  // The manager's list, read again (as the live feed would), shows it approved.
  max.c->invalidate(draftRequestsProvider);
  EXPECT_TRUE(until(max, [&] {
    QWidget* row = shown(max, &w.window, q("draft-card-" + id), w.nav);
    // The card can be absent for a moment while the list is rebuilt; that counts as not yet and
    // the poll goes on.
    auto* pill = row ? row->findChild<DraftStatusPill*>() : nullptr;
    return pill && pill->text() == "Approved";
  }));

  // The manager opens it and edits it: one more bag, saved over the same request.
  ASSERT_TRUE(press(max, &w.window, q("draft-card-" + id), w.nav));
  ASSERT_TRUE(press(max, &w.window, "draft-edit", w.nav));
  // Index 0 is Bin bags, which go from 4 to 5 while Bleach stays at 2. Saving an edit uses the
  // same button name as creating.
  ASSERT_TRUE(press(max, &w.window, "draft-line-plus-0", w.nav));
  ASSERT_TRUE(press(max, &w.window, "draft-create", w.nav));
  ASSERT_TRUE(until(max, [&] {
    // The number after the lines counts the organisation's requests: "1" shows that saving changed
    // the request and did not add a second one.
    return pobitest::superuserValue("select string_agg(label || '=' || quantity, ', ' order by position) || ' ' || "
                                    "(select count(*) from public.draft_requests where org_id = $2) "
                                    "from public.draft_request_lines where request_id = $1",
                                    {id, team.org.id}) == "Bin bags=5, Bleach=2 1";
  }));
  EXPECT_TRUE(shown(max, &w.window, "draft-header-card", w.nav)) << "the editor closed onto the request";
}

TEST(OrdersE2e, TheCatalogueGetsACategoryAfterTheOthersRemovedOnesIncluded) {
  OrdersTeam team;
  Member ada(team.org, team.ada);
  sheettest::Window w(390, 844);
  auto* screen = new DraftInventoryScreen(*ada.c);
  show(w, ada, screen);
  ASSERT_TRUE(shown(ada, &w.window, q("draft-category-" + team.cleaning), w.nav));
  (void)screen->add();
  // The field belongs to the question add() has just opened, which stays open until Return is
  // pressed.
  auto* field = qobject_cast<QLineEdit*>(shown(ada, &w.window, "draft-inventory-field", w.nav));
  ASSERT_TRUE(field);
  QTest::keyClicks(field, "  Linen ");
  QTest::keyClick(field, Qt::Key_Return);
  // The new category gets 20, ten more than the highest number so far, and its label loses the
  // spaces typed around it.
  ASSERT_TRUE(until(ada, [&] {
    return pobitest::superuserValue("select coalesce(string_agg(label || '@' || sort_order, ', ' order by sort_order), '') "
                                    "from public.draft_categories where org_id = $1",
                                    {team.org.id}) == "Cleaning@10, Linen@20";
  }));
  EXPECT_TRUE(until(ada, [&] {
    for (StyledText* s : w.window.findChildren<StyledText*>())
      if (s->isVisible() && s->text() == "Linen") return true;
    return false;
  }));

  // A removed category leaves the list and still counts for the next sort number.
  const DraftsRepository repo(ada.client.get());
  const std::string linen = pobitest::superuserValue(
      "select id::text from public.draft_categories where org_id = $1 and label = 'Linen'", {team.org.id});
  pobitest::run(repo.removeCategory(q(linen)));
  // Linen keeps its row with active set to false, and its 20 still counts, so Towels gets 30; a
  // count over active rows alone would give 20 a second time.
  pobitest::run(repo.addCategory(QStringLiteral("Towels"), q(team.org.id)));
  EXPECT_EQ(pobitest::superuserValue("select string_agg(label || '@' || sort_order || ':' || active, ', ' order by sort_order) "
                                     "from public.draft_categories where org_id = $1",
                                     {team.org.id}),
            "Cleaning@10:true, Linen@20:false, Towels@30:true");
  ada.c->invalidate(draftCategoriesProvider);
  EXPECT_TRUE(shown(ada, &w.window, q("draft-category-" + pobitest::superuserValue(
                                          "select id::text from public.draft_categories where label = 'Towels' and org_id = $1",
                                          {team.org.id})),
                    w.nav));
  // Runs after Towels is visible, so the page has read the list again and Linen's absence is not
  // just an old state.
  for (QWidget* row : w.window.findChildren<QWidget*>(q("draft-category-" + linen)))
    EXPECT_FALSE(row->isVisible()) << "a removed category leaves the page";
}

}  // namespace orders_e2e
