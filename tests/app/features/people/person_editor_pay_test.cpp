// The person editor's pay part, shown to admins only, over a fake backend: the pay terms and the
// member's own per-flat prices, what is refused before anything is sent and what a save sends.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/features/people/ui/person_editor_sheet.h"
#include "app/features/people/ui/person_flat_prices.h"
#include "app/features/timesheets/ui/pay_settings_form.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Starts from a full row and lets `extra` add to it or replace it, since insert overwrites a key
// that is already there. Only "admin" gets the id a1; any other role gets w1, the id the tests use
// for the edited member.
Profile payPerson(const QString& role, QJsonObject extra = {}) {
  QJsonObject row{{"id", role == "admin" ? "a1" : "w1"}, {"org_id", "o1"}, {"role", role},
                  {"full_name", role == "admin" ? "Ada Admin" : "Hannah Price"}, {"username", "hannah"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return Profile::fromJson(row);
}

struct EditorPay : ::testing::Test {
  // Declaration order matters here: `client` is built from `http`, and members are destroyed in
  // reverse, so the window and its sheets go before the container they were given by reference,
  // and the client outlives both.
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> container;
  sheettest::Window w;
  std::shared_ptr<pobi::test::Outcome<std::optional<bool>>> outcome;
  PersonEditorSheet* sheet = nullptr;
  // One stored price of 14 for t1 and none for t2. The handler reads this field when a request
  // arrives, not when it is installed.
  QByteArray ownPrices = R"([{"type_option_id":"t1","price":14}])";

  void SetUp() override {
    // Answers by path, first match first. A read nobody planned for gets an empty list and a table
    // write gets 201 or 200, so a save can run to its end. Tests that need another answer wrap
    // this handler instead of replacing it.
    http->handler = [this](const pobi::HttpRequest& r) {
      const QString path = r.url.path();
      if (r.method == "GET" && path.endsWith("/flat_options"))
        return pobitest::jsonResponse(200, R"([{"id":"t1","org_id":"o1","kind":"type","label":"Studio","clean_price":12},
                                               {"id":"t2","org_id":"o1","kind":"type","label":"Two bed","clean_price":null}])");
      if (r.method == "GET" && path.endsWith("/housekeeper_type_rates")) return pobitest::jsonResponse(200, ownPrices);
      if (path.contains("/rpc/")) return pobitest::jsonResponse(200, "null");
      return pobitest::jsonResponse(r.method == "POST" ? 201 : 200, "[]");
    };
  }
  // Replaces the container, so a sheet from an earlier call must be closed before this runs again.
  // That is why tests that open twice finish the closing motion, and pop the sheet first if it is
  // still up.
  void open(const Profile& viewer, const Profile& member) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(viewer)),
                      supabaseClientProvider.overrideWithValue(&client),
                      // Pride off: the birthday block reads nothing.
                      prideOnProvider.overrideWithValue(false)}});
    outcome = pobi::test::watchTask(showPersonEditorSheet(w.base, *container, member));
    sheettest::finishMotion(w.nav);
    // Cleared first so that a failed open leaves null for the caller's assertion, not the previous
    // sheet. Hidden sheets are passed over below because an earlier one may still be a child of
    // the window.
    sheet = nullptr;
    for (auto* s : w.window.findChildren<PersonEditorSheet*>())
      if (s->isVisible()) sheet = s;
  }
  // Waits for either end of a save: the sheet's task finishes, or the sheet is idle again with an
  // error. `done` is tested first so that a sheet which has closed is not asked for its state. The
  // wait's result is dropped, so callers assert which end they got.
  void pressSave() {
    sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("person-editor-save")));
    sheettest::pumpUntil([&] { return outcome->done || (!sheet->busy() && sheet->error()); }, 4000);
  }
  // What was written, in order: "rpc name" or "METHOD table".
  [[nodiscard]] QStringList writes() const {
    QStringList out;
    for (const auto& r : http->requests) {
      const QString path = r.url.path();
      // Calls are tested before the method, so they appear by bare name: a path ending in
      // /rpc/set_pay_terms_v2 gives "set_pay_terms_v2", while a DELETE on a table gives "DELETE
      // housekeeper_type_rates". Reads of tables are left out.
      if (path.contains("/rpc/")) out << path.section('/', -1);
      else if (r.method != "GET") out << QString::fromLatin1(r.method) + QLatin1Char(' ') + path.section('/', -1);
    }
    return out;
  }
};

TEST_F(EditorPay, AManagerSeesNoPayAndAnAdminSavesTermsAfterTheRole) {
  open(payPerson("manager"), payPerson("worker"));
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->payForm());
  EXPECT_FALSE(sheet->findChild<QWidget*>("pay-basis-hourly"));
  sheettest::finishMotion(w.nav);
  // The manager's sheet was never saved, so it is still open and has to go before `open` swaps the
  // container under it.
  w.nav->pop();
  sheettest::finishMotion(w.nav);

  open(payPerson("admin"), payPerson("worker", {{"hourly_rate", 12}}));
  ASSERT_TRUE(sheet && sheet->payForm());
  sheet->payForm()->setText(PaySettingsForm::Field::hourly, QStringLiteral("13.50"));
  pressSave();
  ASSERT_TRUE(outcome->done);
  // The list is compared in order, so this also proves that the member update goes first, then the
  // terms, then the prices.
  EXPECT_EQ(writes(), (QStringList{"admin_update_member", "set_pay_terms_v2", "DELETE housekeeper_type_rates"}))
      << "a member not paid per flat keeps no own prices";
  // toString() gives an empty string for a JSON number, so this passes only if the rate travels as
  // text, with the trailing zero of "13.50" kept.
  for (const auto& r : http->requests)
    if (r.url.path().endsWith("/rpc/set_pay_terms_v2"))
      EXPECT_EQ(QJsonDocument::fromJson(r.body).object()["p_hourly_rate"].toString(), "13.50");
}

// Without an anchor of their own, a member's first period starts on the organisation's week start.
TEST_F(EditorPay, AMemberWithoutAnAnchorStartsOnTheOrganisationsWeekStart) {
  // The capture copies the fixture's handler before the assignment replaces it. Calling
  // `http->handler` from inside the lambda would call the lambda itself without end.
  http->handler = [inner = http->handler](const pobi::HttpRequest& r) {
    if (r.method == "GET" && r.url.path().endsWith("/org_settings")) return pobitest::jsonResponse(200, R"([{"org_id":"o1","week_start":7}])");
    return inner(r);
  };
  open(payPerson("admin"), payPerson("worker"));
  ASSERT_TRUE(sheet && sheet->payForm());
  // The settings arrive after the form is shown, so the anchor is polled, not read once. In Qt day
  // 7 is Sunday, matching the week_start of 7 answered above.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->payForm()->shownAnchor().dayOfWeek() == 7; }, 4000))
      << "shown " << sheet->payForm()->shownAnchor().toString(Qt::ISODate).toStdString();
}

TEST_F(EditorPay, RefusalsOfTheFormOrAPriceSendNothing) {
  // Each case spoils one input of an otherwise valid per-flat housekeeper and names the message
  // the sheet must show. The first fails in the pay form, the second in the price list, so both
  // checks are shown to run before the first request of a save.
  struct Case {
    const char* what;
    std::function<void(PersonEditorSheet*)> enter;
    QString error;
  } cases[] = {
      {"a bad period length",
       [](PersonEditorSheet* s) { s->payForm()->setText(PaySettingsForm::Field::every, QStringLiteral("0")); },
       AppLocalizations::of(nullptr).rateCadenceInvalid()},
      {"letters as an own price",
       [](PersonEditorSheet* s) { s->flatPrices()->setPrice(QStringLiteral("t1"), QStringLiteral("abc")); },
       AppLocalizations::of(nullptr).peopleRateInvalid()},
  };
  for (const Case& c : cases) {
    // `writes` reads the whole log, so requests of the previous case would otherwise count against
    // this one.
    http->requests.clear();
    open(payPerson("admin"), payPerson("worker", {{"is_housekeeper", true}, {"pay_basis", "per_flat"}}));
    ASSERT_TRUE(sheet) << c.what;
    // The prices must be in before the case types over one of them. The stored row for t1 is also
    // what turns the own-prices switch on, as checked next.
    ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->flatPrices()->pricesLoaded(); })) << c.what;
    EXPECT_TRUE(sheet->flatPrices()->ownPrices()) << "the member has a price of their own";
    c.enter(sheet);
    pressSave();
    EXPECT_EQ(sheet->error(), c.error) << c.what;
    EXPECT_TRUE(writes().isEmpty()) << c.what;
    // A refused save leaves the sheet open, so it is closed here before the next round opens
    // another.
    w.nav->pop();
    sheettest::finishMotion(w.nav);
  }
}

// A save replaces the stored set as a whole: it deletes the member's rows, then posts those with a
// price. Here t1 goes from 14 to 15.25 and t2 stays empty, so one row is posted. With the switch
// off, only the delete remains.
TEST_F(EditorPay, OwnPricesAreReplacedSkippingEmptyFieldsOrRemovedWhenSwitchedOff) {
  open(payPerson("admin"), payPerson("worker", {{"is_housekeeper", true}, {"pay_basis", "per_flat"}}));
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->flatPrices()->pricesLoaded(); }));
  sheet->flatPrices()->setPrice(QStringLiteral("t1"), QStringLiteral("15.25"));
  pressSave();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(writes(), (QStringList{"admin_update_member", "set_pay_terms_v2", "DELETE housekeeper_type_rates",
                                   "POST housekeeper_type_rates"}));
  // Takes the very last request of any kind, so it holds only while nothing, not even a read,
  // follows the insert.
  const QJsonArray rows = QJsonDocument::fromJson(http->requests.back().body).array();
  ASSERT_EQ(rows.size(), 1) << "the empty field of the second type uses the organisation price";
  EXPECT_EQ(rows[0].toObject()["price"].toString(), "15.25");
  EXPECT_EQ(rows[0].toObject()["type_option_id"].toString(), "t1");
  EXPECT_EQ(rows[0].toObject()["org_id"].toString(), "o1");

  http->requests.clear();
  sheettest::finishMotion(w.nav);
  open(payPerson("admin"), payPerson("worker", {{"is_housekeeper", true}, {"pay_basis", "per_flat"}}));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->flatPrices()->pricesLoaded(); }));
  sheet->flatPrices()->setOwnPrices(false);
  pressSave();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(writes(), (QStringList{"admin_update_member", "set_pay_terms_v2", "DELETE housekeeper_type_rates"}));
}

TEST_F(EditorPay, PricesThatNeverLoadedAreLeftAsStored) {
  // Only the read of the own prices fails; the rest is passed on, so the sheet opens and saves as
  // usual.
  http->handler = [base = http->handler](const pobi::HttpRequest& r) {
    if (r.method == "GET" && r.url.path().endsWith("/housekeeper_type_rates"))
      return pobitest::jsonResponse(500, R"({"message":"down"})");
    return base(r);
  };
  open(payPerson("admin"), payPerson("worker", {{"is_housekeeper", true}, {"pay_basis", "per_flat"}}));
  ASSERT_TRUE(sheet);
  // Waits until the loading mark is gone, so that `pricesLoaded` being false means the read failed
  // and not that it is still on its way.
  sheettest::pumpUntil([&] { return !sheet->findChild<QWidget*>("sheet-loading"); });
  EXPECT_FALSE(sheet->flatPrices()->pricesLoaded());
  pressSave();
  ASSERT_TRUE(outcome->done);
  // Neither DELETE nor POST for the prices: the sheet never learned what is stored, and replacing
  // the set from its empty fields would wipe the member's prices.
  EXPECT_EQ(writes(), (QStringList{"admin_update_member", "set_pay_terms_v2"}));
}

TEST_F(EditorPay, Looks) {
  open(payPerson("admin"), payPerson("worker"));  // a container for the shots' sheets
  sheettest::finishMotion(w.nav);
  pobitest::shootSheetVariants(QStringLiteral("person-editor-pay"), [&](const pobitest::ShotVariant&) {
    // Each variant gets a new sheet built directly on the fixture's container. The second callback
    // then waits for its prices, so the picture does not catch the loading state.
    return new PersonEditorSheet(*container, payPerson("worker", {{"is_housekeeper", true}, {"pay_basis", "per_flat"}}));
  }, [](QWidget* content) {
    auto* s = static_cast<PersonEditorSheet*>(content);
    sheettest::pumpUntil([s] { return s->flatPrices()->pricesLoaded(); });
    pobitest::settleView();
  });
}

}  // namespace
