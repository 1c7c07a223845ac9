// The sign-in pages' rules without the backend: the device's sign-in memory, the shared lock on
// wrong passwords, the room a picture gets, and where the frame and the routes change their form.
#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/widgets/auth/room_for_picture.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;

namespace {

// The middle of a masked phone is the same whatever the number, so it doesn't give away how many
// digits were hidden.
const QString kBullets = QStringLiteral("\u2022\u2022 \u2022\u2022\u2022");

// Takes the JSON by value so that it can add an id where the case gives none. An id that is given
// stays, which the tests on stored uids need.
pobi::AuthUser userOf(QJsonObject json) {
  if (!json.contains("id")) json.insert("id", "u-1");
  return pobi::AuthUser(json);
}

QJsonObject identity(const char* provider) { return QJsonObject{{"provider", provider}}; }

// Reading is all or nothing: one field of the wrong type or an unknown way discards the whole
// value rather than filling in a default. Only the uid may be absent. An empty name or identifier
// is still valid, as the last row shows.
TEST(SignInMemory, StoredValuesThatAreNotAMemoryReadAsNone) {
  struct Case {
    const char* what;
    std::optional<QString> raw;
    bool reads;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"not json", QStringLiteral("{name"), false},
      {"a list", QStringLiteral("[]"), false},
      {"an unknown way", QStringLiteral(R"({"name":"Ann","way":"email","identifier":"a@b.c","isPhone":false})"), false},
      {"isPhone as text", QStringLiteral(R"({"name":"Ann","way":"password","identifier":"a@b.c","isPhone":"true"})"), false},
      {"a name that is a number", QStringLiteral(R"({"name":4,"way":"password","identifier":"a@b.c","isPhone":false})"), false},
      {"no uid", QStringLiteral(R"({"name":"Ann","way":"password","identifier":"a@b.c","isPhone":false})"), true},
      {"with uid", QStringLiteral(R"({"name":"","way":"google","identifier":"","isPhone":false,"uid":"u-1"})"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(readLastSignIn(c.raw).has_value(), c.reads) << c.what;
  const auto stored = readLastSignIn(QStringLiteral(R"({"name":"","way":"google","identifier":"","isPhone":false,"uid":"u-1"})"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->sign.way, SignInWay::google);
  EXPECT_EQ(stored->uid, QStringLiteral("u-1"));
}

TEST(SignInMemory, WritesTheFiveKeysAndKeepsNoSecret) {
  // Declared before the prefs, so the directory is removed only after the object that uses it is
  // gone.
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  EXPECT_FALSE(signedInBefore(prefs));
  rememberSignedIn(prefs);
  EXPECT_TRUE(signedInBefore(prefs));
  const LastSignIn sign{"Ann", SignInWay::password, "+447700900123", true};
  rememberLastSignIn(prefs, sign, "u-9");
  EXPECT_EQ(lastSignIn(prefs), sign);
  // Reads the raw stored text instead of going through lastSignIn(), which could not reveal an
  // extra key.
  const QJsonObject stored = QJsonDocument::fromJson(prefs.getString("last_sign_in")->toUtf8()).object();
  // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
  // makes any sixth key fail the test.
  EXPECT_EQ(stored.keys(), (QStringList{"identifier", "isPhone", "name", "uid", "way"}));
  forgetLastSignIn(prefs);
  EXPECT_FALSE(lastSignIn(prefs));

  rememberForcedSignOut(prefs, "removed");
  EXPECT_EQ(forcedSignOutReason(prefs), QStringLiteral("removed"));
  forgetForcedSignOut(prefs);
  EXPECT_FALSE(forcedSignOutReason(prefs));
  forgetForcedSignOut(prefs);  // nothing there: nothing happens
  // The text form carries the masked phone, so printing a memory never shows the full number.
  EXPECT_EQ(sign.toString(), QStringLiteral("LastSignIn(password, +44 ") + kBullets + QStringLiteral(" 0123)"));
}

// Names are cut to their first word, so "Ann Lee" becomes "Ann", and e-mails are trimmed and put
// in lower case. A Google or Apple memory leaves the identifier empty, since there is nothing to
// type into a field for it.
TEST(SignInMemory, WhoIsRememberedAndHow) {
  // Username accounts carry their username as the local part of an e-mail under this domain.
  // Stripping the domain gives back what the member typed.
  const QString dom = QStringLiteral("@users.pobi.local");
  struct Case {
    const char* what;
    QJsonObject user;
    // A way that is given wins over the account's identities. Without one, a Google or Apple
    // identity decides, and an account with neither counts as a password account.
    std::optional<SignInWay> way;
    // A blank profile name counts as none and the metadata is used instead. Inside the metadata a
    // blank "full_name" still blocks "name", because only its absence lets "name" in.
    std::optional<QString> profileName;
    LastSignIn expected;
  } cases[] = {
      {"a confirmed phone wins over the e-mail it signed in with",
       {{"email", "Ann@Example.com"}, {"phone", "447700900123"}, {"phone_confirmed_at", "2024-01-01T00:00:00Z"}},
       SignInWay::password, QString("Ann Lee"), {"Ann", SignInWay::password, "+447700900123", true}},
      {"a username account by its username",
       {{"email", "annie" + dom}}, std::nullopt, std::nullopt, {"", SignInWay::password, "annie", false}},
      {"an e-mail account, the name from the metadata",
       {{"email", " Bo@X.org "}, {"user_metadata", QJsonObject{{"full_name", "  Bo  Diddley "}}}}, std::nullopt,
       QString("  "), {"Bo", SignInWay::password, "bo@x.org", false}},
      {"\"name\" only when \"full_name\" is absent",
       {{"email", "c@x.org"}, {"user_metadata", QJsonObject{{"full_name", " "}, {"name", "Cy"}}}}, std::nullopt,
       std::nullopt, {"", SignInWay::password, "c@x.org", false}},
      {"a Google identity without a way given",
       {{"email", "g@x.org"}, {"identities", QJsonArray{identity("google")}}, {"user_metadata", QJsonObject{{"name", "Gil Bert"}}}},
       std::nullopt, std::nullopt, {"Gil", SignInWay::google, "", false}},
      {"an Apple identity",
       {{"email", "a@x.org"}, {"identities", QJsonArray{identity("apple")}}}, std::nullopt, std::nullopt,
       {"", SignInWay::apple, "", false}},
      {"a Google identity that signed in with a password",
       {{"email", "g@x.org"}, {"identities", QJsonArray{identity("google")}}}, SignInWay::password, std::nullopt,
       {"", SignInWay::password, "g@x.org", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(lastSignInFor(userOf(c.user), c.way, c.profileName), c.expected) << c.what;
}

// A known calling code stays in front and the last four digits stay at the end, with or without a
// plus or spaces in the input. An unknown code is hidden too. Fewer than four digits are shown as
// they are, and an empty phone leaves the bullets with a trailing space.
TEST(SignInMemory, MaskedPhones) {
  struct Case {
    const char* phone;
    QString masked;
  } cases[] = {
      {"+447700900123", "+44 " + kBullets + " 0123"},
      {"447700900123", "+44 " + kBullets + " 0123"},
      {"+20 100 123 4567", "+20 " + kBullets + " 4567"},
      {"+999123456789", kBullets + " 6789"},  // no such calling code
      {"123", kBullets + " 123"},
      {"", kBullets + " "},
  };
  for (const auto& c : cases) EXPECT_EQ(maskedPhone(c.phone), c.masked) << c.phone;
}

TEST(SignInMemory, WhatTheRecorderStoresOverAnEarlierMemory) {
  const QString dom = QStringLiteral("@users.pobi.local");
  // This account has both an e-mail and a confirmed phone, so a stored memory can name it
  // differently from a fresh one and both be right.
  const pobi::AuthUser phoneUser = userOf({{"id", "u-1"}, {"email", "ann@x.org"}, {"phone", "447700900123"},
                                          {"phone_confirmed_at", "2024-01-01T00:00:00Z"}});
  const LastSignIn byEmail{"Ann", SignInWay::password, "ann@x.org", false};
  // Computed fresh, the identifier is the phone, because a confirmed phone comes first. The first
  // check therefore shows both halves of the merge: the name changes to "Annabel" while the stored
  // e-mail stays.
  const LastSignIn fresh = lastSignInFor(phoneUser, std::nullopt, QString("Annabel"));
  // A session the app started with keeps what was recorded at the real sign-in; the name follows.
  EXPECT_EQ(signInToRemember(fresh, StoredSignIn{byEmail, "u-1"}, phoneUser, true),
            (LastSignIn{"Annabel", SignInWay::password, "ann@x.org", false}));
  // Nothing new: nothing is written.
  EXPECT_EQ(signInToRemember(lastSignInFor(phoneUser, std::nullopt, QString("Ann")), StoredSignIn{byEmail, "u-1"},
                             phoneUser, true),
            std::nullopt);
  // A sign-in made now, or a memory of someone else, is replaced.
  EXPECT_EQ(signInToRemember(fresh, StoredSignIn{byEmail, "u-1"}, phoneUser, false), fresh);
  // The session is restored, as in the first check, but the stored uid is another one. The uid
  // alone decides here that the old memory is dropped.
  EXPECT_EQ(signInToRemember(fresh, StoredSignIn{byEmail, "u-2"}, phoneUser, true), fresh);
  // A renamed username is replaced even for a restored session.
  const pobi::AuthUser renamed = userOf({{"id", "u-1"}, {"email", "newname" + dom}});
  // "oldname" no longer matches anything the account carries, while the e-mail in the first check
  // still did. Keeping it would offer a name that can't sign in.
  EXPECT_EQ(signInToRemember(lastSignInFor(renamed, std::nullopt, std::nullopt),
                             StoredSignIn{{"", SignInWay::password, "oldname", false}, "u-1"}, renamed, true),
            (LastSignIn{"", SignInWay::password, "newname", false}));
  // An empty fresh name keeps the stored one.
  EXPECT_EQ(signInToRemember(lastSignInFor(renamed, std::nullopt, std::nullopt),
                             StoredSignIn{{"Ned", SignInWay::password, "newname", false}, "u-1"}, renamed, true),
            std::nullopt);
}

class PasswordTriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lock is shared by the whole process, so tries from one test would count in the next. It
    // is cleared before and after each test.
    PasswordLock::forgetForTests();
    texts_ = lookupAppLocalizations(L10nLocale("en"));
  }
  void TearDown() override { PasswordLock::forgetForTests(); }
  pobi::FakeClock clock_;
  // Holds on to clock_, so it must be declared after it: members are destroyed in reverse order,
  // and the clock outlives its use.
  pobi::ScopedClock scoped_{clock_};
  std::unique_ptr<AppLocalizations> texts_;
  QObject screen_;
};

TEST_F(PasswordTriesTest, TheFifthWrongPasswordLocksForAMinute) {
  int rebuilds = 0;
  PasswordTries tries(&screen_, [&] { ++rebuilds; });
  // Four is the last count that leaves the page open. The message already shows, and the next
  // wrong password locks.
  for (int i = 0; i < 4; ++i) tries.wrongPassword();
  EXPECT_FALSE(tries.locked());
  EXPECT_EQ(tries.triesError(*texts_), texts_->passwordWrong());
  tries.typedAgain();
  EXPECT_EQ(tries.triesError(*texts_), std::nullopt) << "an edit clears the mark";
  // If typing cleared the count as well, editing the field between guesses would put off the lock
  // for ever.
  EXPECT_EQ(PasswordLock::instance().tries(), 4) << "but not the count";

  tries.wrongPassword();
  ASSERT_TRUE(tries.locked());
  EXPECT_EQ(tries.triesError(*texts_), texts_->passwordLocked(60));
  QStringList shown;
  for (int s = 0; s < 60; ++s) {
    // The message is read before the clock moves, so the list runs from 60 down to 1. The last
    // advance then ends the lock.
    shown << tries.triesError(*texts_).value_or(QString());
    clock_.advance(1000);
  }
  EXPECT_EQ(shown.last(), texts_->passwordLocked(1));
  EXPECT_FALSE(tries.locked());
  EXPECT_EQ(tries.triesError(*texts_), std::nullopt) << "the end of the lock leaves no message";
  EXPECT_EQ(PasswordLock::instance().tries(), 0) << "five new tries";
  // One rebuild for each of the 60 seconds and at least one more. It is a lower bound, so extra
  // rebuilds do no harm.
  EXPECT_GE(rebuilds, 61);
}

TEST_F(PasswordTriesTest, ASuccessResetsAndScreensShareTheLock) {
  {
    // An empty callback is allowed: a page that needs no rebuild still counts its tries.
    PasswordTries page(&screen_, {});
    for (int i = 0; i < 4; ++i) page.wrongPassword();
    page.resetTries();
    EXPECT_EQ(PasswordLock::instance().tries(), 0);
    // Had the reset not worked, the first of these would already have been the fifth. The four
    // stay counted after the page is destroyed at the end of this block, and the next screen adds
    // the one that locks.
    for (int i = 0; i < 4; ++i) page.wrongPassword();
  }
  // Four on one screen and one on another lock both; a screen opened during the lock sees it.
  QObject other;
  PasswordTries face(&other, {});
  face.wrongPassword();
  EXPECT_TRUE(face.locked());
  clock_.advance(20'000);
  PasswordTries reopened(&screen_, {});
  // The lock began 20 seconds earlier on another screen, so 60 - 20 = 40 are left. A screen opened
  // late doesn't start a new minute.
  EXPECT_EQ(reopened.triesError(*texts_), texts_->passwordLocked(40));
}

// The code "invalid_credentials" is enough, and so is the service's message in any letter case
// when no code came. A similar text in another exception type doesn't count, nor do a ban or a
// rate limit, so none of these can lock the member out.
TEST(WrongPassword, OnlyTheServicesWrongPasswordCounts) {
  struct Case {
    std::exception_ptr error;
    bool wrong;
  } cases[] = {
      {std::make_exception_ptr(pobi::AuthException("Invalid login credentials", "400", "invalid_credentials")), true},
      {std::make_exception_ptr(pobi::AuthException("Invalid Login Credentials", "400")), true},
      {std::make_exception_ptr(pobi::AuthException("User is banned", "400", "user_banned")), false},
      {std::make_exception_ptr(pobi::AuthException("Request rate limit reached", "429", "over_request_rate_limit")), false},
      {std::make_exception_ptr(std::runtime_error("invalid login")), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isWrongPassword(c.error), c.wrong);
}

// The spare height is viewport - rest - 22. A picture that fits is shown whole, one with at least
// 150 spare is cut to what is there, and below that it goes. A full height under 150 is never
// shortened: with a full height of 100, a spare of 100 shows it and 99 doesn't.
TEST(RoomForPicture, ThePictureGetsWhatThePageCanSpare) {
  struct Case {
    double viewport, full, rest, picture;
  } cases[] = {
      {700, 232, 420, 232},  // fits whole
      {700, 232, 500, 178},  // shortened to the room
      {700, 232, 540, 0},    // 138 is under the fold
      {700, 232, 700 - 232 - 22, 232},  // exactly full + gap
      {700, 232, 700 - 150 - 22, 150},  // exactly fold + gap
      {700, 100, 700 - 122, 100},       // a small picture: all
      {700, 100, 700 - 121, 0},         // or nothing
      {300, 232, 400, 0},               // no room at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureRoom::pictureHeight(c.viewport, c.full, c.rest), c.picture) << c.rest;
    // The gap belongs to the picture: 178 makes a slot of 200, but no picture makes a slot of 0,
    // not 22.
    EXPECT_EQ(PictureRoom::slotHeight(c.viewport, c.full, c.rest), c.picture > 0 ? c.picture + 22 : 0) << c.rest;
  }
}

// Each limit belongs to the wider side: 699 is narrow and 700 wide, 999 is wide and 1000 has two
// panels. The route changes only at 1000, together with the second panel, so the step at 700
// leaves it alone.
TEST(AuthFrame, LayoutsAndRoutesByWidth) {
  struct Case {
    double width;
    AuthScaffold::Layout layout;
    AuthRouteKind route;
  } cases[] = {
      {390, AuthScaffold::Layout::narrow, AuthRouteKind::standard},
      {699, AuthScaffold::Layout::narrow, AuthRouteKind::standard},
      {700, AuthScaffold::Layout::wide, AuthRouteKind::standard},
      {999, AuthScaffold::Layout::wide, AuthRouteKind::standard},
      {1000, AuthScaffold::Layout::twoPanels, AuthRouteKind::fade},
      {1440, AuthScaffold::Layout::twoPanels, AuthRouteKind::fade},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthScaffold::layoutFor(c.width), c.layout) << c.width;
    EXPECT_EQ(authRouteKindFor(c.width), c.route) << c.width;
  }
  // The column is width * 700 / 1440, held between 520 and 700. At 1000 the share would be about
  // 486, so the lower bound applies. At 1280 it is about 622, and at 2560 about 1244, which is cut
  // to 700.
  EXPECT_EQ(AuthScaffold::panelColumnWidth(1000), 520);
  EXPECT_EQ(AuthScaffold::panelColumnWidth(1280), 1280.0 * 700 / 1440);
  EXPECT_EQ(AuthScaffold::panelColumnWidth(1440), 700);
  EXPECT_EQ(AuthScaffold::panelColumnWidth(2560), 700);
}

}  // namespace
