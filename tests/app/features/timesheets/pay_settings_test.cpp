// The pay settings form (what it starts from, what it refuses, what it drafts) and its sheet over a
// fake backend (what is sent, and what a refusal or a failure leaves), with their screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/pay_terms_draft.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_settings_form.h"
#include "app/features/timesheets/ui/rate_settings_sheet.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace app;
using Field = PaySettingsForm::Field;

// Tests the pay settings form first as a bare widget, then inside its sheet. Typed text goes
// through setText, validate gives the first message or none, and draft turns the fields into terms
// whose rpcArgs are what the backend receives. The RateSheet fixture opens the real sheet over a
// fake transport, so its tests can read the requests sent and the outcome of the task. Dates in
// the bare form tests are counted from one fixed Wednesday.
const QDate kToday(2026, 6, 10);  // a Wednesday

const AppLocalizations& texts() { return AppLocalizations::of(nullptr); }

// Keys in extra are inserted last and replace the base ones, so a test can change the role or name
// as well as add pay fields.
Profile member(QJsonObject extra = {}) {
  QJsonObject row{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Price"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return Profile::fromJson(row);
}

// Returns a form without a parent, which the caller must own; the tests below wrap it in a
// unique_ptr. The basis is set after construction, so it wins over the one in the profile.
PaySettingsForm* form(PayBasis basis, bool perFlat = false, std::optional<Profile> p = member()) {
  auto* f = new PaySettingsForm({.profile = std::move(p), .allowPerFlat = perFlat, .today = kToday});
  f->setBasis(basis);
  return f;
}

// isVisibleTo asks whether the widget would show if root did, so the answer does not depend on
// root being on screen. A missing key counts as not shown.
bool showsKey(QWidget* root, const QString& key) {
  auto* v = root->findChild<QWidget*>(key);
  return v && v->isVisibleTo(root);
}

TEST(PaySettingsForm, StartsFromTheMembersTermsAndHidesPerFlatWhereItIsNotOffered) {
  const Profile stored = member({{"pay_basis", "per_flat"}, {"hourly_rate", 12.5}, {"day_standard_minutes", 450},
                                 {"pay_cycle_type", "months"}, {"pay_cycle_n", 2}, {"pay_cycle_anchor", "2026-01-15"}});
  // The stored basis is per flat, which this form may not offer, so it falls back to hourly. The
  // other stored terms survive the fallback: 12.5 pounds becomes 1250 pence, and the cycle and its
  // anchor are kept.
  PaySettingsForm plain({.profile = stored, .allowPerFlat = false, .today = kToday});
  EXPECT_EQ(plain.basis(), PayBasis::hourly);
  EXPECT_FALSE(plain.findChild<QWidget*>("pay-basis-per-flat"));
  EXPECT_TRUE(plain.findChild<QWidget*>("pay-hourly"));
  const PayTermsDraft d = plain.draft();
  EXPECT_EQ(d.basis, PayBasis::hourly);
  EXPECT_EQ(d.hourlyRate, 1250);
  EXPECT_EQ(d.dayStandardMinutes, 450);
  EXPECT_EQ(d.cycleType, "months");
  EXPECT_EQ(d.cycleN, 2);
  EXPECT_EQ(d.cycleAnchor, QDate(2026, 1, 15));
  EXPECT_EQ(d.effectiveFrom, kToday);
  PaySettingsForm offered({.profile = stored, .allowPerFlat = true, .today = kToday});
  EXPECT_EQ(offered.basis(), PayBasis::perFlat);
  EXPECT_TRUE(offered.findChild<QWidget*>("pay-basis-per-flat"));
  EXPECT_EQ(offered.draft().basis, PayBasis::perFlat);
}

// A comma works as a decimal point here, so "7,5" is 7.5 × 60 = 450 minutes. The upper bound of 24
// hours is included and zero is not. "0.01" is 0.6 of a minute and rounds up to 1, so it passes.
// "inf" and "nan" are listed because number parsers may accept them as values.
TEST(PaySettingsForm, HoursReadAsMinutesWithinADay) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  } cases[] = {{"7,5", 450}, {"7.5", 450}, {"24", 1440}, {" 8 ", 480}, {"0.01", 1}, {"0", std::nullopt},
               {"-1", std::nullopt}, {"24.5", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt},
               {"nan", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(PaySettingsForm::parseHoursToMinutes(c.text), c.minutes) << c.text;
}

TEST(PaySettingsForm, RefusesTheFirstBadFigureOfTheChosenBasis) {
  struct Case {
    const char* what;
    PayBasis basis;
    std::vector<std::pair<Field, const char*>> typed;
    // No message means the form is accepted. The period length is tried under three bases, since
    // it is checked whatever the basis, while a pay figure counts only under the basis it belongs
    // to.
    std::optional<QString> message;
  } cases[] = {
      {"an empty hourly rate is fine", PayBasis::hourly, {{Field::hourly, " "}}, std::nullopt},
      {"letters as an hourly rate", PayBasis::hourly, {{Field::hourly, "abc"}}, texts().peopleRateInvalid()},
      {"a bad hourly rate under another basis is dropped", PayBasis::salary,
       {{Field::hourly, "abc"}, {Field::salary, "1500"}}, std::nullopt},
      {"no salary", PayBasis::salary, {{Field::salary, ""}}, texts().payInvalidSalary()},
      {"a salary of nothing", PayBasis::salary, {{Field::salary, "0"}}, std::nullopt},
      {"no day rate", PayBasis::perDay, {{Field::dayRate, ""}, {Field::dayHours, "8"}}, texts().payInvalidDayRate()},
      {"hours beyond a day", PayBasis::perDay, {{Field::dayRate, "80"}, {Field::dayHours, "24.5"}}, texts().payInvalidHours()},
      {"a short-hours rate is checked even while ignored", PayBasis::perDay,
       {{Field::dayRate, "80"}, {Field::dayHours, "8"}, {Field::underRate, "-1"}}, texts().payInvalidCustomRate()},
      {"so is an extra-hours rate", PayBasis::perDay,
       {{Field::dayRate, "80"}, {Field::dayHours, "8"}, {Field::overRate, "x"}}, texts().payInvalidCustomRate()},
      {"per flat has no figures", PayBasis::perFlat, {}, std::nullopt},
      {"no period length", PayBasis::hourly, {{Field::every, ""}}, texts().rateCadenceInvalid()},
      {"a period of nothing", PayBasis::salary, {{Field::salary, "1"}, {Field::every, "0"}}, texts().rateCadenceInvalid()},
      {"half a period", PayBasis::perFlat, {{Field::every, "1.5"}}, texts().rateCadenceInvalid()},
  };
  for (const Case& c : cases) {
    // A fresh form for each row keeps text typed for one case out of the next. Per flat is offered
    // throughout, as some rows choose it.
    std::unique_ptr<PaySettingsForm> f(form(c.basis, true));
    for (const auto& [field, text] : c.typed) f->setText(field, QString::fromUtf8(text));
    EXPECT_EQ(f->validate(texts()), c.message) << c.what;
  }
}

TEST(PaySettingsForm, DraftsBlankRatesAsLeftEmptyAndAnUnreadableCountAsOne) {
  std::unique_ptr<PaySettingsForm> f(form(PayBasis::hourly, false, member({{"hourly_rate", 11}})));
  f->setText(Field::hourly, QStringLiteral(""));
  f->setText(Field::every, QStringLiteral("abc"));
  f->setText(Field::reason, QStringLiteral("   "));
  // draft() is read without validate() here, so it has to cope with bad text: a count of "abc"
  // becomes 1, and a reason made of spaces becomes none.
  PayTermsDraft d = f->draft();
  EXPECT_EQ(d.hourlyRate, std::nullopt);
  // The blank flag tells a rate that was emptied from one that does not apply; both leave
  // hourlyRate without a value. The member's stored 11 must not come back.
  EXPECT_TRUE(d.hourlyRateBlank);
  EXPECT_EQ(d.cycleN, 1);
  EXPECT_EQ(d.reason, std::nullopt);
  f->setText(Field::reason, QStringLiteral("  New season  "));
  EXPECT_EQ(f->draft().reason, QStringLiteral("New season"));

  std::unique_ptr<PaySettingsForm> day(form(PayBasis::perDay));
  day->setText(Field::dayRate, QStringLiteral("12.50"));
  day->setText(Field::dayHours, QStringLiteral("7,5"));
  // The deduct rule is chosen before its rate is typed. No rate for extra hours is entered, so
  // that one must come out as blank.
  day->setUnder(UnderPolicy::deduct);
  day->setText(Field::underRate, QStringLiteral("9"));
  d = day->draft();
  EXPECT_FALSE(d.hourlyRateBlank) << "only the per-hour basis leaves the hourly rate empty";
  EXPECT_EQ(d.dayStandardMinutes, 450);
  EXPECT_EQ(d.underRate, 900);
  EXPECT_FALSE(d.underRateBlank);
  EXPECT_TRUE(d.overRateBlank);
  // Money travels as text with two decimals, so 900 pence is "9.00", while minutes stay a number.
  // isNull() is false for a missing key, so these checks also prove that the empty rates are sent
  // as explicit nulls.
  const QJsonObject args = d.rpcArgs(QStringLiteral("w1"));
  EXPECT_EQ(args["p_day_rate"].toString(), "12.50");
  EXPECT_EQ(args["p_day_standard_minutes"].toInt(), 450);
  EXPECT_EQ(args["p_under_policy"].toString(), "deduct");
  EXPECT_EQ(args["p_under_rate"].toString(), "9.00");
  EXPECT_TRUE(args["p_over_rate"].isNull());
  EXPECT_TRUE(args["p_hourly_rate"].isNull()) << "no hourly rate typed";
  EXPECT_EQ(args["p_effective_from"].toString(), "2026-06-10");
  EXPECT_EQ(args["p_basis"].toString(), "per_day");
  // Pins the size of the argument list: adding or dropping an argument in rpcArgs fails here.
  EXPECT_EQ(args.keys().size(), 16);
}

TEST(PaySettingsForm, TheAutomaticRateFollowsTheDayRateAndHours) {
  std::unique_ptr<PaySettingsForm> f(form(PayBasis::perDay));
  // Both rules are switched on first, because the automatic rate hints belong to the deduct and
  // pay rules.
  f->setUnder(UnderPolicy::deduct);
  f->setOver(OverPolicy::pay);
  // The rate is the day rate divided by the hours, to the nearest penny: 8000 / 8 = 1000, and 8000
  // / 7.5 = 1066.67 gives 1067. A day rate of 0 still has an answer, 0, whereas a missing or
  // unreadable figure has none.
  struct Case {
    const char* rate;
    const char* hours;
    std::optional<qint64> pence;
  } cases[] = {{"80", "8", 1000}, {"80", "7.5", 1067}, {"80", "", std::nullopt}, {"80", "abc", std::nullopt},
               {"", "8", std::nullopt}, {"0", "8", 0}};
  for (const Case& c : cases) {
    f->setText(Field::dayRate, QString::fromUtf8(c.rate));
    f->setText(Field::dayHours, QString::fromUtf8(c.hours));
    EXPECT_EQ(f->autoRatePence(), c.pence) << c.rate << " over " << c.hours;
    for (const char* key : {"pay-under-rate-auto", "pay-over-rate-auto"}) {
      auto* hint = f->findChild<StyledText*>(key);
      ASSERT_TRUE(hint) << key;
      // The form is never put on screen here, so isVisible() would be false for every hint.
      // isHidden() reports whether the hint itself was hidden.
      EXPECT_EQ(!hint->isHidden(), c.pence.has_value()) << key << " " << c.rate << " over " << c.hours;
      if (c.pence && *c.pence == 1000) EXPECT_EQ(hint->text(), texts().payAutoRateHint(QStringLiteral("£10.00")));
    }
  }
  f->setUnder(UnderPolicy::ignore);
  // findChild also finds hidden widgets, so the row must be gone from the tree and not just out of
  // sight.
  EXPECT_FALSE(f->findChild<QWidget*>("pay-under-rate")) << "the rate waits for the deduct rule";
}

// The day's hours carry the unit in the language of the form: no Latin "h" beside Arabic words.
TEST(PaySettingsForm, TheDayHoursUnitReadsInTheFormsLanguage) {
  // The current language is global to the program, so it is kept here and put back at the end;
  // otherwise later tests would run in German.
  const auto current = AppLocalizations::current();
  const struct {
    const char* language;
    QString unit;
  } cases[] = {{"en", QStringLiteral("h")}, {"ar", QString::fromUtf8("\u0633")}, {"de", QStringLiteral("Std.")}};
  for (const auto& c : cases) {
    // The language is set before the form is built, as the labels are read from the form just
    // after it is made.
    AppLocalizations::setCurrent(lookupAppLocalizations(L10nLocale(QString::fromLatin1(c.language))));
    std::unique_ptr<PaySettingsForm> f(form(PayBasis::perDay));
    QStringList shown;
    for (auto* t : f->findChildren<StyledText*>()) shown << t->text();
    EXPECT_TRUE(shown.contains(c.unit)) << c.language;
    // contains() on a string list compares whole entries, so a longer label with an "h" in it does
    // not count.
    if (c.unit != QLatin1String("h")) EXPECT_FALSE(shown.contains(QStringLiteral("h"))) << c.language;
  }
  AppLocalizations::setCurrent(current);
}

TEST(PaySettingsForm, WithoutAnAnchorThePeriodStartsWithTheCurrentOneUntilADayIsPicked) {
  std::unique_ptr<PaySettingsForm> f(form(PayBasis::hourly));
  EXPECT_EQ(f->shownAnchor(), QDate(2026, 6, 8)) << "Monday of this week";
  f->setCycleType(QStringLiteral("months"));
  // Changing the cycle type moves an anchor that was not picked: Wednesday 10 June gives Monday 8
  // June for weeks and 1 June for months.
  EXPECT_EQ(f->shownAnchor(), QDate(2026, 6, 1));
  f->setAnchor(QDate(2026, 5, 20));
  f->setCycleType(QStringLiteral("weeks"));
  EXPECT_EQ(f->shownAnchor(), QDate(2026, 5, 20)) << "a picked day stays";
  EXPECT_EQ(f->draft().cycleAnchor, QDate(2026, 5, 20));
  // Weekdays count from Monday as 1, so 7 is Sunday and the week holding 10 June starts on the
  // 7th. This form also has no profile at all.
  PaySettingsForm sunday({.today = kToday, .weekStart = 7});
  EXPECT_EQ(sunday.shownAnchor(), QDate(2026, 6, 7));
}

// Opens the sheet as an admin of the same organisation as the edited member. The order of the
// fields matters: the container holds a pointer to the client, and members are destroyed in
// reverse, so the window goes first, then the container, then the client.
struct RateSheet : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  pobi::ProviderContainer container{pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                        {{"id", "a1"}, {"org_id", "o1"}, {"role", "admin"}, {"full_name", "Ada Admin"}}))),
                    supabaseClientProvider.overrideWithValue(&client)}}};
  sheettest::Window w;
  // Follows the task of the latest open(): done turns true when the sheet's task ends, and value
  // then holds its result.
  std::shared_ptr<pobi::test::Outcome<bool>> outcome;
  RateSettingsSheet* sheet = nullptr;

  // Looks for a visible sheet once the opening motion is over, since a sheet closed earlier in the
  // same test may still be in the tree. sheet stays null if none is showing, so callers assert it
  // first.
  void open(const Profile& p) {
    outcome = pobi::test::watchTask(showRateSettingsSheet(w.base, container, p));
    sheettest::finishMotion(w.nav);
    sheet = nullptr;
    for (auto* s : w.window.findChildren<RateSettingsSheet*>())
      if (s->isVisible()) sheet = s;
  }
  // Other requests, such as the read of the organisation's settings, go through the same
  // transport, so saves are picked out by their path.
  [[nodiscard]] std::vector<pobi::HttpRequest> rpcs() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.url.path().contains("/rpc/")) out.push_back(r);
    return out;
  }
};

TEST_F(RateSheet, ARefusedFormSendsNothingAndASaveSendsTheDraftThenCloses) {
  // The member is on a salary but has no figure for it, so the form as opened is already invalid.
  open(member({{"pay_basis", "salary"}}));
  ASSERT_TRUE(sheet);
  (void)sheet->save();
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet->error(), texts().payInvalidSalary());
  EXPECT_TRUE(showsKey(sheet, "rate-error"));
  EXPECT_TRUE(rpcs().empty());
  // In a money field the comma groups thousands, so "1,800" is sent as 1800.00, unlike the hours
  // field where it is a decimal point.
  sheet->form()->setText(Field::salary, QStringLiteral("1,800"));
  sheettest::tap(sheet->findChild<GlassSheetButton*>("rate-save"));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return !rpcs().empty(); }));
  EXPECT_FALSE(sheet->error()) << "cleared as the save starts";
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }, 4000));
  EXPECT_EQ(outcome->value, true);
  const auto sent = rpcs();
  // One request in all: the refused attempt sent nothing, and the tap sent the draft once.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].url.path().endsWith("/rpc/set_pay_terms_v2"));
  const QJsonObject args = QJsonDocument::fromJson(sent[0].body).object();
  EXPECT_EQ(args["p_user_id"].toString(), "w1");
  EXPECT_EQ(args["p_basis"].toString(), "salary");
  EXPECT_EQ(args["p_salary"].toString(), "1800.00");
}

TEST_F(RateSheet, AMemberWithoutAnAnchorStartsOnTheOrganisationsWeekStart) {
  http->handler = [](const pobi::HttpRequest& r) {
    if (r.method == "GET" && r.url.path().endsWith("/org_settings")) return pobitest::jsonResponse(200, R"([{"org_id":"o1","week_start":7}])");
    return pobitest::jsonResponse(200, "[]");
  };
  open(member());
  ASSERT_TRUE(sheet);
  // The settings arrive after the sheet has opened, so the anchor is polled until it moves. The
  // weekday is compared rather than a date, because open() does not pass a fixed today.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->form()->shownAnchor().dayOfWeek() == 7; }, 4000))
      << "shown " << sheet->form()->shownAnchor().toString(Qt::ISODate).toStdString();
}

TEST_F(RateSheet, AHousekeeperKeepsPerFlatWithTheNoteAndOthersAreNotOfferedIt) {
  open(member({{"pay_basis", "per_flat"}, {"is_housekeeper", true}}));
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(showsKey(sheet, "pay-basis-per-flat"));
  EXPECT_TRUE(showsKey(sheet, "rate-per-flat-note"));
  sheettest::tap(sheet->findChild<GlassSheetButton*>("rate-save"));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }, 4000));
  ASSERT_EQ(rpcs().size(), 1u);
  const QJsonObject args = QJsonDocument::fromJson(rpcs()[0].body).object();
  EXPECT_EQ(args["p_basis"].toString(), "per_flat");
  // The member has no stored cycle, so the form's own default of weeks is what gets sent.
  EXPECT_EQ(args["p_cycle_type"].toString(), "weeks");
  // Lets the first sheet finish closing, so that open() finds the second one.
  sheettest::finishMotion(w.nav);
  open(member({{"pay_basis", "per_flat"}}));
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->findChild<QWidget*>("pay-basis-per-flat"));
}

TEST_F(RateSheet, AFailedSaveKeepsTheFormAndSaysSo) {
  // Every request fails, not just the save, so this also shows that the sheet opens when its other
  // reads are refused.
  http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(500, R"({"message":"boom"})"); };
  open(member({{"hourly_rate", 12}}));
  ASSERT_TRUE(sheet);
  sheet->form()->setText(Field::hourly, QStringLiteral("13.40"));
  (void)sheet->save();
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->error().has_value(); }));
  EXPECT_EQ(sheet->error(), texts().rateSaveFailed());
  EXPECT_FALSE(sheet->saving());
  EXPECT_EQ(sheet->form()->draft().hourlyRate, 1340) << "what was typed stays";
  // The task is still pending, which means the sheet stays open for another try.
  EXPECT_FALSE(outcome->done);
}

// The sheets are built directly with kToday, so the dates in the images do not change from one day
// to the next.
TEST(PaySettingsShots, BothSizesInEnglishAndArabic) {
  pobi::ProviderContainer container;
  pobitest::shootSheetVariants(QStringLiteral("rate-settings-sheet-hourly"), [&](const pobitest::ShotVariant&) {
    return new RateSettingsSheet(container, member({{"hourly_rate", 12.5}}), kToday);
  });
  pobitest::shootSheetVariants(QStringLiteral("rate-settings-sheet-per-day"), [&](const pobitest::ShotVariant&) {
    // Sets both rules without a custom rate, so the sheet has automatic rates to work out: 8000
    // pence over 480 minutes is 1000 an hour.
    auto* s = new RateSettingsSheet(container, member({{"pay_basis", "per_day"}, {"day_rate", 80},
                                                       {"day_standard_minutes", 480}, {"under_policy", "deduct"},
                                                       {"over_policy", "pay"}, {"is_housekeeper", true}}),
                                    kToday);
    return s;
  });
  pobitest::shootSheetVariants(QStringLiteral("rate-settings-sheet-per-flat"), [&](const pobitest::ShotVariant&) {
    // The member must be a housekeeper here, or the sheet would not offer per flat and would fall
    // back to another basis.
    return new RateSettingsSheet(container, member({{"pay_basis", "per_flat"}, {"is_housekeeper", true}}), kToday);
  });
}

}  // namespace
