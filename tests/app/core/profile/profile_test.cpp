/*
 * Checks how a member's database row becomes a Profile and what the rest of the program derives
 * from it: names, labels, birthdays, access rights and whether a changed row matters to the
 * screens. Most tests start from a row with just the two required columns and set one more, so a
 * result can be traced to that column. Reading is lenient with optional columns, which fall back
 * to defaults, and strict with the ids and the category lists, which throw ProfileFormatError. The
 * later tests compare two profiles, since an update delivered by realtime lacks the preferences
 * that the full read embeds.
 */
#include "app/core/auth/profile.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

using app::AppRole;
using app::OwnRowChange;
using app::Profile;
using pobi::Instant;

// The two columns without which a row is refused; the rest are optional. Different ids let a test
// set up several members of one organisation.
QJsonObject minimalRow(const QString& id = QStringLiteral("u1"), const QString& org = QStringLiteral("o1")) {
  return QJsonObject{{"id", id}, {"org_id", org}};
}

// Takes the row by value, so the caller's row stays as it was and calls can be nested to set
// several columns. A key already present is replaced.
QJsonObject withField(QJsonObject row, const QString& key, const QJsonValue& value) {
  row.insert(key, value);
  return row;
}

// Sets one column on an otherwise minimal row, so what differs from the defaults comes from that
// column.
Profile profileWith(const QString& key, const QJsonValue& value) {
  return Profile::fromJson(withField(minimalRow(), key, value));
}

// Dereferences the parse result unchecked, so the text must be a valid instant. Use it for
// expected values, not for input under test.
Instant instantOf(const char* text) { return *Instant::parse(QString::fromLatin1(text)); }

// The defaults differ by kind: active and push start as true, other flags as false, counts as 0,
// and values that may truly be unknown, such as a rate or a date, as nullopt. A missing role gives
// worker, the lowest rank.
TEST(ProfileReading, AMinimalRowTakesEveryDefault) {
  const Profile p = Profile::fromJson(minimalRow());
  EXPECT_EQ(p.id(), QStringLiteral("u1"));
  EXPECT_EQ(p.orgId(), QStringLiteral("o1"));
  EXPECT_EQ(p.role(), AppRole::worker);
  EXPECT_TRUE(p.active());
  EXPECT_TRUE(p.pushEnabled());
  EXPECT_FALSE(p.isHousekeeper());
  EXPECT_FALSE(p.isOwner());
  EXPECT_FALSE(p.netOverUnder());
  EXPECT_EQ(p.otherOrgs(), 0);
  EXPECT_EQ(p.sessionCount(), 0);
  EXPECT_EQ(p.payBasis(), app::PayBasis::hourly);
  EXPECT_EQ(p.underPolicy(), app::UnderPolicy::ignore);
  EXPECT_EQ(p.overPolicy(), app::OverPolicy::ignore);
  EXPECT_EQ(p.presenceMode(), app::PresenceMode::auto_);
  EXPECT_TRUE(p.pushMutedCategories().isEmpty());
  EXPECT_EQ(p.notificationPrefs(), std::nullopt);
  EXPECT_EQ(p.hourlyRate(), std::nullopt);
  EXPECT_EQ(p.memberSince(), std::nullopt);
  EXPECT_EQ(p.payCycleN(), std::nullopt);

  // Null reads like missing.
  EXPECT_TRUE(profileWith(QStringLiteral("active"), QJsonValue::Null).active());
  EXPECT_TRUE(profileWith(QStringLiteral("push_enabled"), QJsonValue::Null).pushEnabled());
  EXPECT_FALSE(profileWith(QStringLiteral("is_handyman"), QJsonValue::Null).isHandyman());
  // An explicit false must still get through; otherwise a default of true could hide a deactivated
  // member.
  EXPECT_FALSE(profileWith(QStringLiteral("active"), false).active());
}

// Database words are matched exactly, including case. Anything else falls back to the default
// without an error, so a misspelt role can never grant more than worker.
TEST(ProfileReading, EnumerationsAcceptOnlyTheExactLowerCaseWords) {
  struct RoleCase { QJsonValue v; AppRole want; };
  // Covers the three valid words, wrong case, null, a missing column and a number; the last five
  // must all come out as worker.
  const RoleCase roles[] = {
      {"admin", AppRole::admin}, {"manager", AppRole::manager}, {"worker", AppRole::worker},
      {"Admin", AppRole::worker}, {"MANAGER", AppRole::worker}, {QJsonValue::Null, AppRole::worker},
      {QJsonValue::Undefined, AppRole::worker}, {3, AppRole::worker},
  };
  for (const RoleCase& c : roles) {
    // Undefined stands for a column that is absent, so the row is used without the key instead of
    // inserting a value.
    const QJsonObject row = c.v.isUndefined() ? minimalRow() : withField(minimalRow(), "role", c.v);
    EXPECT_EQ(Profile::fromJson(row).role(), c.want) << qPrintable(c.v.toString());
  }

  struct BasisCase { const char* v; app::PayBasis want; };
  // "perFlat" is the enumerator's spelling and not the database's "per_flat", so it is unknown and
  // reads as hourly.
  const BasisCase bases[] = {
      {"per_flat", app::PayBasis::perFlat}, {"per_day", app::PayBasis::perDay}, {"salary", app::PayBasis::salary},
      {"hourly", app::PayBasis::hourly},    {"PER_FLAT", app::PayBasis::hourly}, {"perFlat", app::PayBasis::hourly},
  };
  for (const BasisCase& c : bases) {
    EXPECT_EQ(profileWith("pay_basis", c.v).payBasis(), c.want) << c.v;
    // Writing the value and reading it again must give the same one, which ties the words of the
    // two functions together.
    EXPECT_EQ(app::payBasisFromDb(app::payBasisToDb(c.want)), c.want);
  }

  EXPECT_EQ(profileWith("under_policy", "deduct").underPolicy(), app::UnderPolicy::deduct);
  // The policies and the presence mode follow the same rule: a near miss such as "Deduct" or
  // "paid" gives the default, not the closest word.
  EXPECT_EQ(profileWith("under_policy", "Deduct").underPolicy(), app::UnderPolicy::ignore);
  EXPECT_EQ(profileWith("over_policy", "pay").overPolicy(), app::OverPolicy::pay);
  EXPECT_EQ(profileWith("over_policy", "paid").overPolicy(), app::OverPolicy::ignore);
  EXPECT_EQ(profileWith("presence_mode", "away").presenceMode(), app::PresenceMode::away);
  EXPECT_EQ(profileWith("presence_mode", "Away").presenceMode(), app::PresenceMode::auto_);
  EXPECT_EQ(app::presenceModeFromDb(QJsonValue::Null), app::PresenceMode::auto_);
}

// Whole-number columns are cut toward zero, while money is turned into an integer number of pence.
// The two differ on texts: "5" is no count, but "95.00" is a valid amount.
TEST(ProfileReading, NumbersAreTruncatedAndMoneyGoesThroughPence) {
  QJsonObject row = minimalRow();
  row.insert("other_orgs", 2.9);
  // The negative value tells cutting from rounding down: -1.5 becomes -1, where a floor would give
  // -2.
  row.insert("pay_cycle_n", -1.5);
  row.insert("session_count", "5");  // not a number: default
  row.insert("app_build", 1234);
  row.insert("hourly_rate", 12.5);
  row.insert("day_rate", "95.00");
  row.insert("salary", 2000);
  // A boolean is no amount. It must read as nullopt and not as 1, which would become 100 pence.
  row.insert("under_rate", true);
  const Profile p = Profile::fromJson(row);
  EXPECT_EQ(p.otherOrgs(), 2);
  EXPECT_EQ(p.payCycleN(), -1);
  EXPECT_EQ(p.sessionCount(), 0);
  EXPECT_EQ(p.appBuild(), 1234);
  EXPECT_EQ(p.appPatch(), std::nullopt);
  // 12.5 * 100 = 1250 pence. Keeping whole pence lets two rates be compared exactly, without the
  // rounding of floating-point amounts.
  EXPECT_EQ(p.hourlyRate(), 1250);
  EXPECT_EQ(p.dayRate(), 9500);
  EXPECT_EQ(p.salary(), 200000);
  EXPECT_EQ(p.underRate(), std::nullopt);
}

// A missing, null or non-text id or organisation makes the row unusable, and so does a category
// list that is no list or holds something other than texts.
TEST(ProfileReading, RefusesRowsThatCannotBeAProfile) {
  const QJsonObject bad[] = {
      QJsonObject{{"org_id", "o1"}},
      QJsonObject{{"id", 7}, {"org_id", "o1"}},
      QJsonObject{{"id", "u1"}, {"org_id", QJsonValue::Null}},
      withField(minimalRow(), "push_muted_categories", QJsonArray{"chat", 3}),
      withField(minimalRow(), "push_muted_categories", "chat"),
      withField(minimalRow(), "notification_prefs", QJsonObject{{"push_muted_categories", QJsonArray{false}}}),
  };
  // The last row shows that the embedded preferences are held to the same rule: one bad category
  // there rejects the profile as a whole.
  for (const QJsonObject& row : bad) EXPECT_THROW((void)Profile::fromJson(row), app::ProfileFormatError);
  // The same column with a proper list reads normally and keeps its order, so it is the content
  // that was refused above, not the column.
  EXPECT_EQ(profileWith("push_muted_categories", QJsonArray{"chat", "tasks"}).pushMutedCategories(),
            (QStringList{"chat", "tasks"}));
}

// A preference is looked up in the embedded row first, then on the profile row, and then takes its
// default. The steps are taken column by column.
TEST(ProfileReading, PreferencesComeFromTheEmbeddedRowThenFromTheProfileRow) {
  // The row's own values differ from both the defaults and the embedded ones below, so the result
  // shows which source was used.
  QJsonObject row = minimalRow();
  row.insert("push_enabled", false);
  row.insert("push_muted_categories", QJsonArray{"chat"});
  row.insert("notifications_paused_until", "2025-01-01T08:00:00+00:00");

  // Empty list: the profile row's own columns.
  Profile p = Profile::fromJson(withField(row, "notification_prefs", QJsonArray{}));
  // False can only have come from the row itself here, since the default is true.
  EXPECT_FALSE(p.pushEnabled());
  EXPECT_EQ(p.pushMutedCategories(), QStringList{"chat"});
  EXPECT_EQ(p.notificationsPausedUntil(), instantOf("2025-01-01T08:00:00Z"));
  EXPECT_EQ(p.notificationPrefs(), std::nullopt);

  // Empty list and nothing on the profile row: the defaults.
  p = Profile::fromJson(withField(minimalRow(), "notification_prefs", QJsonArray{}));
  EXPECT_TRUE(p.pushEnabled());
  EXPECT_TRUE(p.pushMutedCategories().isEmpty());
  EXPECT_EQ(p.notificationsPausedUntil(), std::nullopt);

  // A list holding a map: the map wins and is kept whole.
  const QJsonObject prefs{{"push_enabled", true},
                          {"push_muted_categories", QJsonArray{"tasks", "pay"}},
                          {"notifications_paused_until", "2025-02-01T10:00:00Z"}};
  // The embedded true beats the row's false, and the embedded list replaces the row's instead of
  // being merged with it: "chat" is gone.
  p = Profile::fromJson(withField(row, "notification_prefs", QJsonArray{prefs}));
  EXPECT_TRUE(p.pushEnabled());
  EXPECT_EQ(p.pushMutedCategories(), (QStringList{"tasks", "pay"}));
  EXPECT_EQ(p.notificationsPausedUntil(), instantOf("2025-02-01T10:00:00Z"));
  EXPECT_EQ(p.notificationPrefs(), prefs);

  // A map whose columns are null or missing falls back column by column.
  const QJsonObject partial{{"push_enabled", QJsonValue::Null}, {"push_muted_categories", QJsonArray{"x"}}};
  // The map is given directly this time, not inside a list; both shapes are accepted. Its null
  // push setting counts as absent, so the row's false applies, and the missing pause time also
  // comes from the row.
  p = Profile::fromJson(withField(row, "notification_prefs", partial));
  EXPECT_FALSE(p.pushEnabled());
  EXPECT_EQ(p.pushMutedCategories(), QStringList{"x"});
  EXPECT_EQ(p.notificationsPausedUntil(), instantOf("2025-01-01T08:00:00Z"));
  // The map is kept as it arrived, null included, not filled in with the values that were taken
  // from the row.
  EXPECT_EQ(p.notificationPrefs(), partial);

  // A list of something else is no preferences row.
  p = Profile::fromJson(withField(row, "notification_prefs", QJsonArray{1}));
  // The number is ignored instead of refused, and the row's columns are used as if the list were
  // empty.
  EXPECT_FALSE(p.pushEnabled());
  EXPECT_EQ(p.notificationPrefs(), std::nullopt);
}

// Points in time are compared as UTC instants. The pay anchor is a calendar day, so converting it
// to UTC could move it to another date.
TEST(ProfileReading, InstantsBecomeUtcButThePayAnchorKeepsItsCalendarDate) {
  // 23:30 at two hours behind UTC is 01:30 on the next day in UTC, so the conversion crosses
  // midnight.
  const Profile since = profileWith("member_since", "2024-05-01T23:30:00-02:00");
  EXPECT_EQ(since.memberSince(), instantOf("2024-05-02T01:30:00Z"));
  // This form has a space in place of the T, six decimals and a two-digit offset. The remainder of
  // the division by 1'000'000 leaves the part below one second, which must keep all six digits.
  EXPECT_EQ(profileWith("last_seen_at", "2024-05-01 10:00:00.123456+00").lastSeenAt()->epochMicros() % 1000000,
            123456);
  // A number is not taken as seconds since 1970; instants are read from texts alone. This and the
  // unreadable text below give nullopt and do not reject the row.
  EXPECT_EQ(profileWith("member_since", 1714600000).memberSince(), std::nullopt);
  EXPECT_EQ(profileWith("removed_at", "yesterday").removedAt(), std::nullopt);
  EXPECT_EQ(profileWith("status_clear_at", "2024-05-01T10:00:00Z").statusClearAt(), instantOf("2024-05-01T10:00:00Z"));
  EXPECT_EQ(profileWith("app_opened_at", "2024-05-01T10:00:00Z").appOpenedAt(), instantOf("2024-05-01T10:00:00Z"));

  const auto plain = profileWith("pay_cycle_anchor", "2025-03-01").payCycleAnchor();
  ASSERT_TRUE(plain.has_value());
  // A plain date becomes midnight of that day, so date() returns it unchanged.
  EXPECT_EQ(plain->date(), QDate(2025, 3, 1));
  EXPECT_EQ(plain->time(), QTime(0, 0));
  // Midnight east of UTC is still the 1st, not the last day of February.
  const auto zoned = profileWith("pay_cycle_anchor", "2025-03-01T00:00:00+05:00").payCycleAnchor();
  ASSERT_TRUE(zoned.has_value());
  EXPECT_EQ(zoned->date(), QDate(2025, 3, 1));
  // Midnight at +05:00 is 19:00 UTC on 28 February. Taking the date after a conversion to UTC
  // would start the pay cycle a day early, so callers should use date() as stored.
  EXPECT_EQ(zoned->toUTC().date(), QDate(2025, 2, 28));
  EXPECT_EQ(profileWith("pay_cycle_anchor", 20250301).payCycleAnchor(), std::nullopt);
  // 30 February matches the pattern but is no calendar day; it is dropped, not moved into March.
  EXPECT_EQ(profileWith("pay_cycle_anchor", "2025-02-30").payCycleAnchor(), std::nullopt);
}

// Names are trimmed first, and one that is blank after that counts as missing. The full name of
// two spaces is therefore passed over for " ana ", which gives "ana".
TEST(ProfileNames, FallBackFromFullNameToUsernameToTheFallback) {
  QJsonObject row = minimalRow();
  row.insert("full_name", "  ");
  row.insert("username", " ana ");
  EXPECT_EQ(Profile::fromJson(row).name(), QStringLiteral("ana"));
  row.insert("full_name", " Ana Bell ");
  EXPECT_EQ(Profile::fromJson(row).name(), QStringLiteral("Ana Bell"));

  const Profile nameless = profileWith("username", "");
  // name() reports the absence as nullopt, while displayName() always has something to show: the
  // caller's text or "Unnamed".
  EXPECT_EQ(nameless.name(), std::nullopt);
  EXPECT_EQ(nameless.displayName(), QStringLiteral("Unnamed"));
  EXPECT_EQ(nameless.displayName(QStringLiteral("Someone")), QStringLiteral("Someone"));
  EXPECT_EQ(app::personName(&nameless), QStringLiteral("Unnamed"));
  // With no profile at all, personName uses the fallback just as for a profile without a name, so
  // callers need no null check.
  EXPECT_EQ(app::personName(nullptr, QStringLiteral("Nobody")), QStringLiteral("Nobody"));
  // The overload for an optional follows the same rules. By now the row holds the full name set
  // above, which wins over the username.
  EXPECT_EQ(app::personName(std::optional<Profile>(Profile::fromJson(row))), QStringLiteral("Ana Bell"));
  EXPECT_EQ(app::personName(std::optional<Profile>()), QStringLiteral("Unnamed"));
}

// toString gives the type and the value joined by a dot, and is separate from the labels meant for
// people and the words stored in the database.
TEST(ProfileTexts, EnumerationsAndRoleLabels) {
  EXPECT_EQ(app::toString(AppRole::admin), QStringLiteral("AppRole.admin"));
  EXPECT_EQ(app::toString(app::PayBasis::perFlat), QStringLiteral("PayBasis.perFlat"));
  EXPECT_EQ(app::toString(app::UnderPolicy::deduct), QStringLiteral("UnderPolicy.deduct"));
  EXPECT_EQ(app::toString(app::OverPolicy::ignore), QStringLiteral("OverPolicy.ignore"));
  // The enumerator needs its underscore because auto is a C++ keyword, but the text leaves it out.
  EXPECT_EQ(app::toString(app::PresenceMode::auto_), QStringLiteral("PresenceMode.auto"));
  EXPECT_EQ(app::toString(OwnRowChange::orgChanged), QStringLiteral("OwnRowChange.orgChanged"));
  EXPECT_EQ(app::appRoleLabel(AppRole::admin), QStringLiteral("Admin"));
  EXPECT_EQ(app::appRoleLabel(AppRole::manager), QStringLiteral("Manager"));
  EXPECT_EQ(app::appRoleLabel(AppRole::worker), QStringLiteral("Worker"));
  // Ranks grow with authority, so roles can be compared as numbers.
  EXPECT_EQ(app::appRoleRank(AppRole::admin), 3);
  EXPECT_EQ(app::appRoleRank(AppRole::manager), 2);
  EXPECT_EQ(app::appRoleRank(AppRole::worker), 1);
}

// The column holds month and day without a year. A 29 February birthday moves to the 28th when the
// year has no 29th, so it is kept exactly once a year.
TEST(ProfileBirthday, LeapDayBirthdaysFallOnThe28thInOtherYears) {
  struct Case { const char* md; QDate date; bool want; };
  // 2100 is divisible by 100 but not by 400, so it is no leap year and the 28th counts; 2000 is
  // divisible by 400, so the 28th does not. "07-04" on 7 April guards against swapping month and
  // day, and a true 28 February birthday does not move to the 29th in a leap year.
  const Case cases[] = {
      {"02-29", {2025, 2, 28}, true},  {"02-29", {2024, 2, 29}, true},  {"02-29", {2024, 2, 28}, false},
      {"02-29", {2025, 3, 1}, false},  {"02-29", {2100, 2, 28}, true},  {"02-29", {2000, 2, 28}, false},
      {"07-04", {2024, 7, 4}, true},   {"07-04", {2024, 4, 7}, false},  {"02-28", {2024, 2, 28}, true},
      {"02-28", {2024, 2, 29}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profileWith("birthday_md", c.md).isBirthdayOn(c.date), c.want) << c.md << " on "
                                                                            << qPrintable(c.date.toString());
  }
  // Without a birthday the answer is false, even on the leap day that the special rule deals with.
  EXPECT_FALSE(Profile::fromJson(minimalRow()).isBirthdayOn(QDate(2024, 2, 29)));
}

// Details and pay follow different rules. Details open to members of equal or higher role, while
// pay is open to admins and the member concerned.
TEST(ProfileAccess, RolesDecideWhoSeesDetailsAndPay) {
  // The members share the default organisation, so just the id and the role can make a difference.
  const auto member = [](const char* id, const char* role) {
    return Profile::fromJson(withField(minimalRow(QString::fromLatin1(id)), "role", role));
  };
  const Profile admin = member("a", "admin");
  const Profile manager = member("m", "manager");
  const Profile manager2 = member("m2", "manager");
  const Profile worker = member("w", "worker");
  const Profile worker2 = member("w2", "worker");

  EXPECT_TRUE(admin.hasAdminAccess());
  EXPECT_TRUE(manager.hasAdminAccess());
  EXPECT_FALSE(worker.hasAdminAccess());

  struct Case { const Profile* viewer; const Profile* member; bool want; };
  // Equal rank is enough, as the pairs of managers and workers show; a higher rank is hidden, so a
  // manager cannot open an admin. Without a viewer nothing is visible.
  const Case details[] = {
      {&admin, &admin, true},       {&admin, &worker, true},     {&manager, &admin, false},
      {&manager, &manager2, true},  {&manager, &worker, true},   {&worker, &manager, false},
      {&worker, &worker2, true},    {&worker, &worker, true},    {nullptr, &worker, false},
  };
  for (const Case& c : details) {
    // The viewer may be null in the table, so its id is read only after a check.
    EXPECT_EQ(app::canSeeDetailsOf(c.viewer, *c.member), c.want)
        << (c.viewer ? qPrintable(c.viewer->id()) : "none") << " -> " << qPrintable(c.member->id());
  }
  // Oneself is decided by id, whatever the two rows say about the role.
  EXPECT_TRUE(app::canSeeDetailsOf(&worker, member("w", "admin")));

  EXPECT_TRUE(admin.canSeeMoneyOf("w"));
  // A manager sees a worker's details but not the pay; admin access alone therefore does not open
  // the money.
  EXPECT_FALSE(manager.canSeeMoneyOf("w"));
  EXPECT_TRUE(manager.canSeeMoneyOf("m"));
  EXPECT_TRUE(worker.canSeeMoneyOf("w"));
  EXPECT_FALSE(worker.canSeeMoneyOf("w2"));
}

// Both the member and the organisation must match. The same member's work in another organisation
// is not own work, and an empty member id or a missing profile gives false.
TEST(ProfileAccess, OwnWorkIsTheMembersInTheCurrentOrganisation) {
  const Profile me = Profile::fromJson(minimalRow("u1", "o1"));
  EXPECT_TRUE(app::isOwnWork(&me, "u1", "o1"));
  EXPECT_FALSE(app::isOwnWork(&me, "u1", "o2"));
  EXPECT_FALSE(app::isOwnWork(&me, "u2", "o1"));
  EXPECT_FALSE(app::isOwnWork(&me, QString(), "o1"));
  EXPECT_FALSE(app::isOwnWork(nullptr, "u1", "o1"));
}

// The member's row as the profile read returns it: preferences embedded as a one-element list.
class OwnRowEcho : public ::testing::Test {
 protected:
  // The full read is rebuilt from the realtime row plus the preferences, so apart from those the
  // two agree in each column, and a test can blame a difference on the one it changed.
  OwnRowEcho() : current(Profile::fromJson(withField(echoRow(), "notification_prefs", QJsonArray{prefs}))) {}

  // What realtime delivers: the same row without the embedded preferences.
  static QJsonObject echoRow() {
    // Static, so it needs no fixture state and can be called while the constructor is still
    // initialising members. Each call returns a new row for a case to alter.
    return QJsonObject{{"id", "u1"},           {"org_id", "o1"},         {"full_name", "Ana Bell"},
                       {"role", "manager"},    {"title", "Lead"},        {"status_text", "On site"},
                       {"last_seen_at", "2025-01-01T08:00:00Z"},        {"session_count", 4},
                       {"member_since", "2024-01-01T00:00:00Z"},        {"hourly_rate", 12.5}};
  }

  // Must stay declared ahead of current: members are initialised in the order of declaration, and
  // the constructor reads prefs to build current.
  const QJsonObject prefs{{"push_enabled", false}, {"notifications_paused_until", "2025-03-01T00:00:00Z"}};
  const Profile current;
};

// An echo without embedded preferences has to be compared using the ones already kept. Otherwise
// the unchanged row would lose its pause time, which is a visible column, and would count as a
// change.
TEST_F(OwnRowEcho, ClassifiesWhatChangedForTheScreens) {
  struct Case { const char* what; QJsonObject row; OwnRowChange want; };
  // The rate "12.51" is 1251 pence against 1250, so one penny is a change. A row that cannot be
  // read counts as changed, yet its organisation is still compared, so an unreadable row from o2
  // gives orgChanged. The empty list in the last case takes away the pause time.
  const Case cases[] = {
      {"unchanged", echoRow(), OwnRowChange::bookkeeping},
      {"last seen and sessions",
       withField(withField(echoRow(), "last_seen_at", "2025-02-02T09:00:00Z"), "session_count", 5),
       OwnRowChange::bookkeeping},
      {"title only", withField(echoRow(), "title", "Supervisor"), OwnRowChange::bookkeeping},
      {"app build", withField(echoRow(), "app_build", 99), OwnRowChange::bookkeeping},
      {"status text", withField(echoRow(), "status_text", "Off"), OwnRowChange::changed},
      {"member since", withField(echoRow(), "member_since", "2024-01-02T00:00:00Z"), OwnRowChange::changed},
      {"hourly rate", withField(echoRow(), "hourly_rate", "12.51"), OwnRowChange::changed},
      {"role", withField(echoRow(), "role", "admin"), OwnRowChange::changed},
      {"other organisation", withField(echoRow(), "org_id", "o2"), OwnRowChange::orgChanged},
      {"unparsable", withField(echoRow(), "id", QJsonValue::Null), OwnRowChange::changed},
      {"unparsable in another organisation", withField(withField(echoRow(), "id", 5), "org_id", "o2"),
       OwnRowChange::orgChanged},
      // The echo's own preferences replace the kept ones, and these differ.
      {"embedded preferences", withField(echoRow(), "notification_prefs", QJsonArray{}), OwnRowChange::changed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::classifyOwnRowChange(&current, c.row), c.want) << c.what;
    // The yes-or-no function must agree with the classification: true for bookkeeping, false for
    // both kinds of change.
    EXPECT_EQ(app::profileEchoIsBookkeeping(&current, c.row), c.want == OwnRowChange::bookkeeping) << c.what;
  }
}

// With nothing to compare against, even an identical row must be passed on. The other organisation
// gives changed and not orgChanged, as there is no earlier one it could differ from.
TEST_F(OwnRowEcho, WithoutACurrentProfileEveryEchoIsAChange) {
  EXPECT_FALSE(app::profileEchoIsBookkeeping(nullptr, echoRow()));
  EXPECT_EQ(app::classifyOwnRowChange(nullptr, echoRow()), OwnRowChange::changed);
  EXPECT_EQ(app::classifyOwnRowChange(nullptr, withField(echoRow(), "org_id", "o2")), OwnRowChange::changed);
}

// Decides which columns are worth redrawing a screen for. A new column belongs in this table on
// one side or the other.
TEST(ProfileSameVisible, IgnoresOnlyTheBookkeepingColumns) {
  // The base has the defaults throughout, and each case sets a single column to something else, so
  // a result of "same" means that the column was ignored, not that the values happened to agree.
  const Profile base = Profile::fromJson(minimalRow());
  struct Case { const char* key; QJsonValue value; bool same; };
  // Related columns can fall on different sides: push_enabled and the muted categories are
  // ignored, while notifications_paused_until counts; is_owner is ignored, while is_housekeeper
  // counts.
  const Case cases[] = {
      {"is_owner", true, true},          {"title", "x", true},             {"removed_at", "2025-01-01T00:00:00Z", true},
      {"other_orgs", 2, true},           {"app_patch", 3, true},           {"app_platform", "linux", true},
      {"app_opened_at", "2025-01-01T00:00:00Z", true}, {"push_enabled", false, true},
      {"push_muted_categories", QJsonArray{"chat"}, true},               {"notification_prefs", QJsonObject{}, true},
      {"username", "ana", false},        {"contact_email", "a@b.c", false}, {"is_housekeeper", true, false},
      {"timezone", "Europe/Paris", false}, {"language", "fr", false},     {"active", false, false},
      {"pay_basis", "salary", false},    {"pay_cycle_type", "weekly", false}, {"pay_cycle_n", 2, false},
      {"pay_cycle_anchor", "2025-01-06", false}, {"day_standard_minutes", 480, false},
      {"under_policy", "deduct", false}, {"over_rate", 3, false},         {"net_over_under", true, false},
      {"salary", 100, false},            {"avatar_url", "u1/a.jpg", false}, {"presence_mode", "away", false},
      {"status_emoji", "x", false},      {"status_clear_at", "2025-01-01T00:00:00Z", false},
      {"notifications_paused_until", "2025-01-01T00:00:00Z", false},      {"birthday_md", "01-31", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profileWith(c.key, c.value).sameVisible(base), c.same) << c.key;
  }
}

}  // namespace

// The overload that takes the texts returns the label in that language, unlike the one without
// them, which is tested above with English words.
TEST(ProfileTexts, RoleLabelsOnScreenReadInTheInterfaceLanguage) {
  struct Case {
    const char* lang;
    AppRole role;
    QString label;
  } cases[] = {{"en", AppRole::worker, "Worker"},
               {"ar", AppRole::worker, QString::fromUtf8("\u0639\u0627\u0645\u0644")},
               {"ar", AppRole::manager, QString::fromUtf8("\u0645\u062f\u064a\u0631")},
               {"ar", AppRole::admin, QString::fromUtf8("\u0645\u0633\u0624\u0648\u0644")},
               {"de", AppRole::worker, "Mitarbeiter"}};
  for (const Case& c : cases) {
    // The texts are looked up again for each case, so the languages can alternate without one case
    // affecting the next.
    const auto t = app::lookupAppLocalizations(app::L10nLocale(QString::fromLatin1(c.lang)));
    EXPECT_EQ(app::appRoleLabel(c.role, *t), c.label) << c.lang;
  }
}
