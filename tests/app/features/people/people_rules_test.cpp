// The people feature's rules without a backend: the forms of an invite code, its days and state,
// the share message, the search and role filter, the tags and pay lines, and the admin's menu.
#include "app/core/auth/sign_in_ways.h"
#include "app/core/domain/people/data/invites.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/features/people/ui/admin_people_screen.h"
#include "app/features/people/ui/invites_screen.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonObject>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace app;

// The assertions mix these looked-up texts with English literals such as "Manager · Handyman", so
// they hold only while the localizations returned here are the English ones.
const AppLocalizations& en() { return AppLocalizations::of(); }

// The extra fields go in after the base ones, and insert replaces the value of a key that is
// already there, so a case can add fields or override id and org_id. With no extras the profile
// has no name, role or pay, which several tests rely on.
Profile person(const QString& id, QJsonObject extra = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return Profile::fromJson(row);
}

// A fixed instant in UTC, so no result depends on the clock or time zone of the machine. It lies
// exactly 48 hours before the expiry in inviteRow, hence the two days expected for a plain invite.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Leaves out uses, max_uses and revoked_at, so a plain row also exercises the defaults of
// fromJson. Extras replace base values, as when a case turns the worker role into manager.
Invite inviteRow(QJsonObject extra = {}) {
  QJsonObject row{{"id", "i1"}, {"code", "AB12CD34"}, {"role", "worker"}, {"expires_at", "2026-03-12T12:00:00Z"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return Invite::fromJson(row);
}

// Only a code of exactly eight characters gets the hyphen: seven or nine stay as they are, and so
// does one already stored with its hyphen. The shown form keeps the stored case, while the link
// form drops the hyphen and uses capitals, so "ab12-cd34" becomes "AB12CD34".
TEST(InviteCodes, ShownInTwoGroupsOfFourAndCarriedBareInCapitalsInTheLink) {
  struct Case {
    const char* stored;
    const char* shown;
    const char* link;
  } cases[] = {{"ab12CD34", "ab12-CD34", "AB12CD34"}, {"AB1234C", "AB1234C", "AB1234C"},
               {"AB12CD345", "AB12CD345", "AB12CD345"}, {"ab12-cd34", "ab12-cd34", "AB12CD34"}};
  for (const auto& c : cases) {
    EXPECT_EQ(prettyCode(QString::fromLatin1(c.stored)), QString::fromLatin1(c.shown)) << c.stored;
    EXPECT_EQ(linkCode(QString::fromLatin1(c.stored)), QString::fromLatin1(c.link)) << c.stored;
  }
  const QString message = inviteShareText(en(), QStringLiteral("Sunny Flats"), inviteRow(), kNow);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Join Sunny Flats on Pobi:\n"))) << message.toStdString();
  // The link carries the code after the #, a part of an address that browsers do not send to the
  // server. It is the bare form, while the text to type by hand has the hyphen.
  EXPECT_TRUE(message.contains(QStringLiteral("/get#AB12CD34"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("enter: AB12-CD34\nValid for 2 days."))) << message.toStdString();
}

// 36 hours are 1.5 days and must give 2, where plain integer division would give 1. Five hours,
// and an expiry already an hour past, are both lifted to 1, and 1000 days are cut to 365.
TEST(InviteCodes, DaysOfValidityAreRoundedAndKeptBetweenOneAnd365) {
  struct Case {
    qint64 secondsLeft;
    int days;
  } cases[] = {{5 * 3600, 1}, {-3600, 1}, {11 * 3600, 1}, {36 * 3600, 2}, {7 * 86400 - 3600, 7}, {1000LL * 86400, 365}};
  for (const auto& c : cases) EXPECT_EQ(inviteDaysLeft(kNow.addSecs(c.secondsLeft), kNow), c.days) << c.secondsLeft;
}

TEST(InviteCodes, ARowReadsWithItsDefaultsAndItsStateFollowsFromItsFields) {
  const Invite plain = inviteRow();
  EXPECT_EQ(plain.maxUses, 1);
  EXPECT_EQ(plain.uses, 0);
  EXPECT_FALSE(plain.isHousekeeper);
  EXPECT_TRUE(plain.liveAt(kNow));
  // The same row as the plain one but without its code: a missing code is refused with an
  // exception instead of being read as an empty text.
  EXPECT_THROW(Invite::fromJson(QJsonObject{{"id", "i1"}, {"role", "worker"}, {"expires_at", "2026-03-12T12:00:00Z"}}),
               std::invalid_argument);

  // The cases pin which state wins and where the limits lie. Being used up goes before being
  // expired: five days on, the invite is past its date too but still reads as used. The expiry
  // instant itself no longer counts as live. With one hour left the state text takes 0 days,
  // unlike the share message, whose day count never falls below 1.
  struct Case {
    const char* what;
    QJsonObject extra;
    QDateTime at;
    bool live;
    QString state;
  } cases[] = {
      {"used up", {{"uses", 1}}, kNow, false, en().inviteUsed()},
      {"used up and past its date", {{"uses", 2}, {"max_uses", 2}}, kNow.addDays(5), false, en().inviteUsed()},
      {"ends exactly now", {}, QDateTime(QDate(2026, 3, 12), QTime(12, 0), Qt::UTC), false, en().inviteExpired()},
      {"less than a day left", {}, kNow.addSecs(2 * 86400 - 3600), true, en().inviteDaysLeft(0)},
      {"cancelled", {{"revoked_at", "2026-03-10T08:00:00Z"}}, kNow, false, en().inviteCancelled()},
      {"two days left", {{"max_uses", 3}, {"uses", 2}}, kNow, true, en().inviteDaysLeft(2)},
  };
  for (const auto& c : cases) {
    const Invite i = inviteRow(c.extra);
    EXPECT_EQ(i.liveAt(c.at), c.live) << c.what;
    EXPECT_EQ(inviteStateText(en(), i, c.at, false), c.state) << c.what;
  }
  // The last argument alone makes a live invite read as cancelled, before its row has any
  // revoked_at.
  EXPECT_EQ(inviteStateText(en(), plain, kNow, true), en().inviteCancelled()) << "while its cancel runs";
  EXPECT_EQ(inviteRolesText(en(), inviteRow({{"role", "manager"}, {"is_handyman", true}})),
            QStringLiteral("Manager · Handyman"));
  // A worker invite without extra roles has no role word to join, so it falls back to the general
  // member text.
  EXPECT_EQ(inviteRolesText(en(), plain), en().inviteRoleMember());
}

// A note of blanks is trimmed to an empty text and still sent as text, whereas no note at all is
// sent as null. The null check also proves that the key is there, because a missing key would read
// as undefined, and isNull is false for that.
TEST(InviteCodes, TheCreateSendsTheTrimmedNoteAndNullWithoutOne) {
  const QJsonObject spaces = createInviteArgs(QStringLiteral("worker"), true, false, 5, QStringLiteral("   "));
  EXPECT_EQ(spaces.value("p_note"), QJsonValue(QString()));
  EXPECT_EQ(spaces.value("p_max_uses").toInt(), 5);
  EXPECT_TRUE(createInviteArgs(QStringLiteral("admin"), false, false, 1, std::nullopt).value("p_note").isNull());
  EXPECT_EQ(createInviteArgs(QStringLiteral("worker"), false, true, 1, QStringLiteral(" Jo ")).value("p_note"),
            QJsonValue(QStringLiteral("Jo")));
}

TEST(PeopleList, SearchAndRoleFilterAndTheOrderOfNames) {
  // Removed people are dropped and the rest sorted by name without regard to case, otherwise
  // "anna" would come after "Bob". A username stands in for a missing full name. The member with
  // neither comes first, so the sort does not use the "Unnamed" placeholder, which would come
  // after "joanna".
  const QList<Profile> people = currentPeople({
      person("bob", {{"full_name", "Bob"}, {"role", "manager"}}),
      person("gone", {{"full_name", "Gone Gina"}, {"removed_at", "2026-01-01T00:00:00Z"}}),
      person("jo", {{"username", "joanna"}}),
      person("anna", {{"full_name", "anna"}, {"role", "admin"}, {"is_owner", true}}),
      person("adam", {{"full_name", "Adam Admin"}, {"role", "admin"}}),
      person("nobody"),
  });
  QStringList order;
  for (const Profile& p : people) order << p.id();
  EXPECT_EQ(order, (QStringList{"nobody", "adam", "anna", "bob", "jo"}));

  auto ids = [](const QList<Profile>& list) {
    QStringList out;
    for (const Profile& p : list) out << p.id();
    return out;
  };
  // The query is trimmed, ignores case and matches inside a name, so "  ANN " also finds "joanna".
  // Several roles add up, and an empty role list filters nothing. An owner is not found under
  // admins although the row's role is admin, and a row without a role counts as a worker. The last
  // case finds the nameless member through the "a" in "Unnamed".
  struct Case {
    QString query;
    QList<RoleFilter> roles;
    QStringList found;
  } cases[] = {
      {QStringLiteral("  ANN "), {}, {"anna", "jo"}},
      {QStringLiteral("unnamed"), {}, {"nobody"}},
      {{}, {RoleFilter::admins}, {"adam"}},
      {{}, {RoleFilter::owners, RoleFilter::admins}, {"adam", "anna"}},
      {QStringLiteral("a"), {RoleFilter::workers}, {"nobody", "jo"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ids(filterByRoles(filterPeople(people, c.query), c.roles)), c.found) << c.query.toStdString();
}

// A member without a name reads as "Unnamed" in the interface's own language, in the list, in the
// search and wherever a screen asks for a name without giving its own word.
TEST(PeopleList, AMemberWithoutANameIsUnnamedInTheLanguageShown) {
  const Profile nobody = person("nobody");
  const QList<Profile> people{nobody, person("bob", {{"full_name", "Bob"}})};
  // The current texts are shared by the whole process, so they are kept here and put back after
  // the loop; otherwise later checks would run in Arabic, the last language tried.
  const auto current = AppLocalizations::current();
  for (const char* language : {"de", "fr", "ar"}) {
    AppLocalizations::setCurrent(lookupAppLocalizations(L10nLocale(QString::fromLatin1(language))));
    const QString word = AppLocalizations::current()->peopleUnnamed();
    // Guards against a language that merely falls back to the English word, which would let the
    // checks below pass without proving a translation.
    EXPECT_NE(word, QStringLiteral("Unnamed")) << language;
    // The profile was built before the language changed, so the word has to be looked up at each
    // call and not stored when the row is read.
    EXPECT_EQ(nobody.displayName(), word) << language;
    // The cast selects the pointer form of personName. A person who is not there at all reads the
    // same as one without a name.
    EXPECT_EQ(personName(static_cast<const Profile*>(nullptr)), word) << language;
    EXPECT_EQ(personName(std::optional<Profile>(nobody)), word) << language;
    // An ASSERT, because the next line calls first(), which must not be called on an empty list.
    // Four letters of the word are enough to find the member, and the named one must not match.
    ASSERT_EQ(filterPeople(people, word.left(4)).size(), 1) << language;
    EXPECT_EQ(filterPeople(people, word.left(4)).first().id(), "nobody") << language;
  }
  AppLocalizations::setCurrent(current);
  EXPECT_EQ(nobody.displayName(QStringLiteral("Someone")), QStringLiteral("Someone")) << "a screen's own word wins";
}

// The invite says how people sign in with the ways this app's sign-in screens offer, in every language.
TEST(InviteCodes, TheInviteNamesOnlyTheSignInWaysOffered) {
  // Each language is looked up directly, without touching the current one. A name is checked only
  // while its way of signing in is switched off; once it is on, the text may name it or not.
  for (const char* language : {"en", "ar", "de", "es", "fr", "it", "pt"}) {
    const auto t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(language)));
    if (!socialDoors().google) EXPECT_FALSE(t->addInviteBody().contains(QStringLiteral("Google"))) << language;
    if (!socialDoors().apple) EXPECT_FALSE(t->addInviteBody().contains(QStringLiteral("Apple"))) << language;
  }
}

TEST(PeopleList, TagsAndPayLinesOfAMember) {
  // The blank title must give no tag. The flag in each expected tag is set for inactive and
  // username-only, but not for a role or a title.
  const Profile quiet = person("q", {{"active", false}, {"is_housekeeper", true}, {"title", "  "}});
  const std::vector<PersonTag> tags = personTags(en(), quiet, quiet.title(), true);
  EXPECT_EQ(tags, (std::vector<PersonTag>{{en().roleHousekeeper(), false},
                                          {en().peopleInactive(), true},
                                          {en().peopleUsernameOnly(), true}}));
  // An owner's row also has the admin role, yet only the owner tag appears, followed by the
  // trimmed title.
  const Profile owner = person("o", {{"role", "admin"}, {"is_owner", true}, {"title", " Boss "}});
  EXPECT_EQ(personTags(en(), owner, owner.title(), false),
            (std::vector<PersonTag>{{en().roleOwner(), false}, {QStringLiteral("Boss"), false}}));
  EXPECT_EQ(roleAndTitle(en().roleManager(), QStringLiteral(" Ops lead ")), QStringLiteral("Manager · Ops lead"));
  EXPECT_EQ(roleAndTitle(en().roleManager(), QStringLiteral("  ")), QStringLiteral("Manager"));

  // An hourly rate of 0 counts as no rate, just like a missing one. Pay per flat needs no rate on
  // the profile, so its line is not flagged as lacking something.
  struct Case {
    QJsonObject pay;
    PayLine line;
  } cases[] = {
      {{{"pay_basis", "hourly"}, {"hourly_rate", 0}}, {en().workersNoRate(), true}},
      {{{"pay_basis", "per_day"}}, {en().workersNoDayRate(), true}},
      {{{"pay_basis", "salary"}}, {en().workersNoSalary(), true}},
      {{{"pay_basis", "per_flat"}}, {en().profilePayBasisPerFlat(), false}},
  };
  for (const auto& c : cases) EXPECT_EQ(payLineOf(en(), person("p", c.pay)), c.line) << c.line.text.toStdString();
  EXPECT_FALSE(payLineOf(en(), person("p", {{"hourly_rate", 12.5}})).muted);
}

// With the first argument true and the second false, the number picks the last choice: 1 offers
// remove-org and 0 offers delete. Either of the first two arguments can empty the menu by itself.
TEST(PersonProfile, MenuChoicesPayCycleAndAppVersion) {
  EXPECT_EQ(personMenuChoices(true, false, 1), (QStringList{"active", "remove-org"}));
  EXPECT_EQ(personMenuChoices(true, false, 0), (QStringList{"active", "delete"}));
  EXPECT_TRUE(personMenuChoices(true, true, 0).isEmpty());
  EXPECT_TRUE(personMenuChoices(false, false, 0).isEmpty());

  // A count of 1 drops the number from the text. An unknown cycle type, or a known one without its
  // count, gives no text at all instead of a guess.
  struct Cycle {
    QJsonObject row;
    std::optional<QString> text;
  } cycles[] = {{{{"pay_cycle_type", "weeks"}, {"pay_cycle_n", 2}}, QStringLiteral("Every 2 weeks")},
                {{{"pay_cycle_type", "weeks"}, {"pay_cycle_n", 1}}, QStringLiteral("Every week")},
                {{{"pay_cycle_type", "fortnights"}, {"pay_cycle_n", 1}}, std::nullopt},
                {{{"pay_cycle_type", "months"}}, std::nullopt}};
  for (const auto& c : cycles) EXPECT_EQ(payCycleText(en(), person("p", c.row)), c.text);
  EXPECT_EQ(appVersionText(en(), person("p", {{"app_build", 412}, {"app_platform", "macos"}})),
            QStringLiteral("Build 412 · Mac"));
  // A platform without a display name is left out while the build stays. Without a build, the text
  // says that the app has not been opened yet.
  EXPECT_EQ(appVersionText(en(), person("p", {{"app_build", 412}, {"app_platform", "linux"}})),
            QStringLiteral("Build 412"));
  EXPECT_EQ(appVersionText(en(), person("p")), en().profileNotOpenedYet());
}

TEST(PeopleRepository, RoleUpdateSendsAZoneOnlyWhenGivenAndRefusalsKeepTheServersText) {
  const QJsonObject plain = PeopleRepository::updateProfileArgs(QStringLiteral("m"), AppRole::manager, true, false, {});
  // Without a zone the key is absent, not null or empty, so the request says nothing about the
  // time zone.
  EXPECT_FALSE(plain.contains("p_timezone"));
  EXPECT_EQ(plain.value("p_role").toString(), QStringLiteral("manager"));
  EXPECT_EQ(PeopleRepository::updateProfileArgs(QStringLiteral("m"), AppRole::worker, false, false,
                                                QStringLiteral("Europe/London"))
                .value("p_timezone")
                .toString(),
            QStringLiteral("Europe/London"));
  EXPECT_EQ(PeopleRepository::messageFrom(QJsonObject{{"error", "not_your_account"}}), QStringLiteral("not_your_account"));
  // An answer that is not a JSON object, such as an HTML error page, yields no message, so its
  // markup is not passed on as the server's text.
  EXPECT_EQ(PeopleRepository::messageFrom(QJsonValue(QStringLiteral("<html>"))), std::nullopt);
}

TEST(PeopleRepository, AnAttachableListReadsInTheServersOrderWithEmptyTextsForWhatIsMissing) {
  // p2 stands before p1 on purpose: sorting by id or by username would swap them, so the check
  // fails if the reader reorders the answer.
  const QJsonArray both{QJsonObject{{"id", "p2"}, {"username", "bo"}},
                        QJsonObject{{"id", "p1"}, {"full_name", "Ann Smith"}, {"username", "ann.smith"}}};
  struct Case {
    const char* what;
    QJsonValue answer;
    QList<AttachablePerson> people;
  } cases[] = {
      {"no people", QJsonObject{{"ok", true}}, {}},
      {"not an object", QJsonValue(QStringLiteral("ok")), {}},
      {"two, as sent", QJsonObject{{"people", both}},
       {{.fullName = {}, .id = "p2", .username = "bo"}, {.fullName = "Ann Smith", .id = "p1", .username = "ann.smith"}}},
  };
  // An answer without the people key and one that is not an object both read as an empty list
  // instead of throwing. The expected people name their fields in the order the struct declares
  // them, as C++20 demands, so reordering that struct means changing the cases too.
  for (const auto& c : cases) EXPECT_EQ(PeopleRepository::attachableFrom(c.answer), c.people) << c.what;
}

}  // namespace
