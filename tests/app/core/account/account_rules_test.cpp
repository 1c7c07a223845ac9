// The account pages' rules: what the buttons wait for, what the rows show, and the retry rhythm
// that keeps the password gate away after a number is added.
#include "app/core/widgets/auth/add_number_pages.h"
#include "app/core/widgets/auth/change_password_sheet.h"
#include "app/core/widgets/auth/claim_username_sheet.h"
#include "app/core/widgets/auth/manage_account_screen.h"
#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/widgets/auth/username_nudge_banner.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Eight characters is the shortest new password these cases accept: seven are refused even when
// both new fields agree and the current one is filled.
const QString k8 = QStringLiteral("abcdefgh");

// Both functions run on the same inputs because they answer different questions. The button needs
// all three fields to pass, while the reason line needs only an empty current password and
// something in either new field. No row expects both.
TEST(AccountRules, ChangePasswordButtonAndReasonLine) {
  struct Case {
    QString current, next, repeat;
    bool ready, needsCurrent;
  };
  const Case cases[] = {
      {"", "", "", false, false},                   // nothing typed: no reason line yet
      {"", k8, k8, false, true},                    // rules met but no current password
      {"", "a", "", false, true},                   // anything typed in the new fields asks for it
      {"", "", "a", false, true},
      {"old", "abcdefg", "abcdefg", false, false},  // seven characters
      {"old", k8, "abcdefgH", false, false},        // the repeat differs
      {"old", k8, k8, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changePasswordReady(c.current, c.next, c.repeat), c.ready) << qPrintable(c.next + "/" + c.repeat);
    EXPECT_EQ(changePasswordNeedsCurrent(c.current, c.next, c.repeat), c.needsCurrent)
        << qPrintable(c.current + "/" + c.next + "/" + c.repeat);
  }
}

// Typing alone leads to empty, invalid, same or checking in these rows. The name is normalised
// before it is compared, so "ANA.LIMA" becomes "ana.lima" and matches the current name instead of
// going on to checking.
TEST(AccountRules, TypedUsernameState) {
  struct Case {
    QString typed;
    std::optional<QString> current;
    NameState want;
  };
  // The blanks-only row shows that trimming comes before the length rule, or three blanks would be
  // invalid instead of empty. The last two rows fix the upper limit: 32 letters pass, 33 do not.
  const Case cases[] = {
      {"", std::nullopt, NameState::empty},
      {"   ", std::nullopt, NameState::empty},
      {"ab", std::nullopt, NameState::invalid},             // too short: never checked
      {"ana lima", std::nullopt, NameState::invalid},       // inner blank
      {"ana.lima", std::nullopt, NameState::checking},
      {" Ana.Lima ", std::nullopt, NameState::checking},    // trimmed and lower-cased first
      {"ana.lima", QStringLiteral("ana.lima"), NameState::same},
      {"ANA.LIMA", QStringLiteral("ana.lima"), NameState::same},
      {QString(33, QLatin1Char('a')), std::nullopt, NameState::invalid},
      {QString(32, QLatin1Char('a')), std::nullopt, NameState::checking},
  };
  for (const Case& c : cases) EXPECT_EQ(nameStateFor(c.typed, c.current), c.want) << qPrintable(c.typed);
  // Saving waits for a free name, or for an unknown answer (the server decides then).
  for (NameState s : {NameState::empty, NameState::same, NameState::invalid, NameState::checking, NameState::taken})
    EXPECT_FALSE(claimNameReady(s));
  // The states above are listed by hand, so a new NameState value needs its own check here.
  EXPECT_TRUE(claimNameReady(NameState::available));
  EXPECT_TRUE(claimNameReady(NameState::unknown));
}

TEST(AccountRules, GateHoldRetriesBackOffToAMinute) {
  std::vector<qint64> delays;
  // Attempts count from zero and the wait doubles from 5 seconds. Attempt 3 waits 40 seconds;
  // attempt 4 would wait 80 and is capped at 60, and attempts 5 and 6 show that the cap holds.
  for (int attempt = 0; attempt < 7; ++attempt) delays.push_back(gateHoldRetryMs(attempt));
  EXPECT_EQ(delays, (std::vector<qint64>{5'000, 10'000, 20'000, 40'000, 60'000, 60'000, 60'000}));
}

TEST(AccountRules, ResendLabelChangesWordingAboveTwoMinutes) {
  // The locale is fixed to English because the checks compare wording. Only the start of each
  // label is compared, which leaves the format of the time open.
  const auto t = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  EXPECT_TRUE(resendLabelFor(42, *t).startsWith(QStringLiteral("Resend code in ")));
  EXPECT_TRUE(resendLabelFor(120, *t).startsWith(QStringLiteral("Resend code in ")));
  EXPECT_TRUE(resendLabelFor(121, *t).startsWith(QStringLiteral("Too many codes. Try again in ")));
}

TEST(AccountRules, NudgeOnlyForUsernameOnlyAccountsWithoutAnotherWay) {
  struct Case {
    std::optional<SignInWays> ways;
    bool want;
  };
  // Unknown ways and a default SignInWays both give no nudge, so usernameOnly has to be set
  // explicitly. Each of the other three flags is enough alone to stop it.
  const Case cases[] = {
      {std::nullopt, false},
      {SignInWays{}, false},
      {SignInWays{.usernameOnly = true}, true},
      {SignInWays{.usernameOnly = true, .confirmedPhone = true}, false},
      {SignInWays{.usernameOnly = true, .google = true}, false},
      {SignInWays{.usernameOnly = true, .apple = true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(nudgeWanted(c.ways), c.want);
  // The id is part of the key, so accounts sharing a device keep separate entries. Changing the
  // prefix would leave stored entries unread.
  EXPECT_EQ(UsernameNudgeBanner::prefKey(QStringLiteral("u1")), QStringLiteral("username_nudge_until_u1"));
}

TEST(AccountRules, ServerRefusalText) {
  struct Case {
    const char* answer;
    std::optional<QString> want;
  };
  const Case cases[] = {
      {R"({"error":"  Last admin  "})", QStringLiteral("  Last admin  ")},  // trimmed where it is shown
      {R"({"error":3})", std::nullopt},
      {R"({"message":"x"})", std::nullopt},
      {R"(["error"])", std::nullopt},
  };
  for (const Case& c : cases) {
    const QJsonDocument doc = QJsonDocument::fromJson(c.answer);
    // An array has to be wrapped as an array: object() on such a document returns an empty object,
    // and the row would then test a missing key instead of a wrong type.
    const QJsonValue v = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    EXPECT_EQ(accountMessageFrom(v), c.want) << c.answer;
  }
  EXPECT_EQ(accountMessageFrom(QJsonValue(QStringLiteral("oops"))), std::nullopt);
}

TEST(AccountRules, ProfileRowTexts) {
  struct Sizes {
    qint64 bytes;
    const char* want;
  };
  // KB values are cut, not rounded: 1048575 bytes is just under 1024 KB and shows 1023. The unit
  // is picked from the byte count before rounding, so one byte below a GB still shows as 1024.0
  // MB.
  const Sizes sizes[] = {
      {0, "0 B"},           {1023, "1023 B"},         {1024, "1 KB"},
      {1048575, "1023 KB"}, {1048576, "1.0 MB"},      {5 * 1048576 + 524288, "5.5 MB"},
      {1073741823, "1024.0 MB"}, {1073741824, "1.0 GB"},
  };
  for (const Sizes& s : sizes) EXPECT_EQ(readableBytes(s.bytes), QString::fromLatin1(s.want)) << s.bytes;

  // Codes never break at their hyphens on screen; what is copied keeps the plain ones.
  const QString copied = QStringLiteral("Your ID: AB-12\nOrganisation ID: ORG-7-X");
  const QString shown = supportIdShown(copied);
  EXPECT_EQ(shown, QStringLiteral("Your ID: AB\u201112\u2028Organisation ID: ORG\u20117\u2011X"));
  EXPECT_FALSE(shown.contains(QLatin1Char('-')));
}

}  // namespace
