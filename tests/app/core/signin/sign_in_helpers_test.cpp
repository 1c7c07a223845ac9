// Typed identifiers, usernames, the one-time-code back-off, authentication error texts and the order
// of a username claim.
#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/login_id.h"
#include "app/core/auth/otp_backoff.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/auth/username_claim_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"

using namespace app;

namespace {

// Drives the sign-in helpers from tables of literal input, each row naming the text, state or
// failure it stands for. Messages are compared with the English localisation object, so rewording
// a sentence needs no change here. The back-off tests share a fixture with preferences in a
// temporary directory and a clock that moves only when told to. The claim test passes in coroutine
// steps that log their names, so the order of calls can be compared as a list. kDomain is the
// suffix that turns a bare username into an email-shaped identifier.
const QString kDomain = QStringLiteral("@users.pobi.local");

TEST(LoginIds, EmailPhoneOrUsername) {
  // The country decides how a national number is read: for GB the leading 0 gives way to +44, so
  // "(07400) 123-456" becomes +447400123456.
  const PhoneCountry gb{"GB"};
  struct Case {
    const char* text;
    LoginIdKind kind;
    QString identifier;
  } cases[] = {
      {"  Ann.Smith@Example.COM ", LoginIdKind::email, "ann.smith@example.com"},
      {"(07400) 123-456", LoginIdKind::phone, "+447400123456"},
      {"+44 7400 123456", LoginIdKind::phone, "+447400123456"},
      {"0044 7400 123456", LoginIdKind::phone, "+447400123456"},
      {"annsmith", LoginIdKind::username, "annsmith" + kDomain},
      {" AnnSmith ", LoginIdKind::username, "annsmith" + kDomain},
      {"123456", LoginIdKind::username, "123456" + kDomain},          // six digits: not a phone
      {"12345678", LoginIdKind::username, "12345678" + kDomain},      // digits that are no number here
      {"1234567890123456", LoginIdKind::username, "1234567890123456" + kDomain},
  };
  // Kind and identifier are compared together. Digits that are no valid number fall back to a
  // username, so 12345678 gets the domain suffix rather than an error.
  for (const auto& c : cases) EXPECT_EQ(parseLoginId(c.text, gb), (LoginId{c.kind, c.identifier})) << c.text;
  // An address that already has a domain is only trimmed and lower-cased; no suffix is added.
  EXPECT_EQ(authEmailFor(" Bob@X.org "), "bob@x.org");
}

TEST(LoginIds, UsernameMessages) {
  const auto en = lookupAppLocalizations(L10nLocale("en"));
  // A null message means the name is accepted. Outer spaces are trimmed before the length is
  // checked, so " abc " passes with three characters, while "ab" is too short and the 33
  // characters of the third row are too long. An inner space counts as a forbidden character.
  struct Case {
    const char* text;
    std::optional<QString> message;
  } cases[] = {
      {"  ", en->usernameEmpty()},
      {"ab", en->usernameTooShort()},
      {"abcdefghijklmnopqrstuvwxyz0123456", en->usernameTooLong()},
      {"Annie", en->usernameLowerOnly()},
      {"ann!e", en->usernameCharset()},
      {"ann ie", en->usernameCharset()},
      {"ann.e_x-9", std::nullopt},
      {" abc ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(usernameError(c.text, *en), c.message) << c.text;
  // Unlike usernameError, isValidUsername does not trim, so a line break at either end must fail.
  // The "abc\n" row matters because a pattern ending in $ also matches just before a final line
  // break.
  const struct {
    const char* name;
    bool valid;
  } names[] = {{"a.b", true}, {"A.b", false}, {"abc\n", false}, {"\nabc", false}, {"abc\r\n", false}};
  for (const auto& n : names) EXPECT_EQ(isValidUsername(n.name), n.valid) << n.name;
  EXPECT_EQ(normaliseUsername(" AbC "), "abc");
}

TEST(SignInWays, FromTheAuthenticationUser) {
  const pobi::AuthUser user(QJsonObject{
      {"email", "Joe" + kDomain.toUpper()},
      {"phone", "447400123456"},
      {"phone_confirmed_at", "2025-01-01T00:00:00Z"},
      {"identities", QJsonArray{QJsonObject{{"provider", "google"}}, QJsonObject{{"provider", "email"}}}},
  });
  EXPECT_EQ(signInWaysOf(user), (SignInWays{true, true, true, false}));
  // A phone number without phone_confirmed_at, next to an ordinary address and no identities,
  // leaves the result equal to a default SignInWays.
  const pobi::AuthUser unconfirmed(QJsonObject{{"email", "joe@x.org"}, {"phone", "447400123456"}});
  EXPECT_EQ(signInWaysOf(unconfirmed), SignInWays{});
}

class OtpBackoffTest : public ::testing::Test {
 protected:
  // Declaration order matters: members are built top down and destroyed in reverse, so the
  // directory outlives prefs, and backoff is given the address of a prefs that already exists.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::FakeClock clock{QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::UTC)};
  OtpBackoff backoff{&prefs, clock};
};

TEST_F(OtpBackoffTest, WaitsGrowPerSendAndADayForgets) {
  const QString id = "ann@example.com";
  EXPECT_EQ(backoff.waitFor(id), 0);
  // Waits after the first to the fifth send: one minute, five minutes, one hour, one day, and one
  // day again because the last step repeats.
  const qint64 waits[] = {60'000, 300'000, 3'600'000, 86'400'000, 86'400'000};
  for (qint64 wait : waits) {
    // Each send comes 10 seconds after the one before, while its wait is still running, and still
    // raises the count. The wait runs from the latest send, so after the second one 290'000 ms
    // remain.
    backoff.recordSend(id);
    clock.advance(10'000);
    EXPECT_EQ(backoff.waitFor(id), wait - 10'000);
  }
  EXPECT_EQ(backoff.waitFor("other@example.com"), 0);
  EXPECT_TRUE(OtpBackoff::keyFor(id).startsWith("otp."));
  // The prefix takes 4 of the 20 characters, which leaves 16 for the part made from the
  // identifier.
  EXPECT_EQ(OtpBackoff::keyFor(id).size(), 20);
  // The stored value is the number of sends, a bar and a time in milliseconds; five sends were
  // recorded above.
  EXPECT_TRUE(prefs.getString(OtpBackoff::keyFor(id))->startsWith("5|"));

  // Stored 25 hours ago: ignored, and the count starts again.
  prefs.setString(OtpBackoff::keyFor(id), QStringLiteral("3|%1").arg(clock.nowMs() - 25 * 3'600'000LL));
  EXPECT_EQ(backoff.waitFor(id), 0);
  backoff.recordSend(id);
  // Had the old count of three survived, this would be the fourth send and the wait 86'400'000.
  EXPECT_EQ(backoff.waitFor(id), 60'000);

  // The time is current, so age cannot be what rejects these entries. Read leniently, "2|now|9"
  // would give a wait of 300'000; a malformed entry has to count as no entry at all.
  const QString now = QString::number(clock.nowMs());
  for (const QString& bad : {QString("2|%1|9").arg(now), QString("x|%1").arg(now), QString("2"), QString("")}) {
    prefs.setString(OtpBackoff::keyFor(id), bad);
    EXPECT_EQ(backoff.waitFor(id), 0) << bad.toStdString();
  }
}

TEST(FormatWait, MinutesOrHours) {
  // Part seconds are cut, not rounded: 245'999 ms is 245 whole seconds, hence 4:05. Hours appear
  // from 3'600'000 ms and do not roll over into days, and a negative wait shows as zero.
  const std::pair<qint64, const char*> cases[] = {
      {59'000, "0:59"}, {3'599'000, "59:59"}, {3'600'000, "1:00:00"}, {-5'000, "0:00"}, {245'999, "4:05"},
      {90'061'000, "25:01:01"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(formatWait(ms), QString(text)) << ms;
}

TEST(AuthErrorText, SentencesAndRateLimits) {
  const auto en = lookupAppLocalizations(L10nLocale("en"));
  using E = pobi::AuthException;
  // Errors travel as exception pointers so that one table can hold both authentication and
  // transport exceptions.
  auto err = [](QString msg, std::optional<QString> status, std::optional<QString> code) {
    return std::make_exception_ptr(E(std::move(msg), std::move(status), std::move(code)));
  };
  // Rows with the message "x" show that the code decides by itself; rows without a code rely on
  // the message or the status. An error that matches nothing, such as 418, gets the general
  // sentence.
  struct Case {
    std::exception_ptr error;
    QString text;
  } cases[] = {
      {err("Invalid login credentials", "400", std::nullopt), en->authWrongPassword()},
      {err("x", "400", QString("invalid_credentials")), en->authWrongPassword()},
      {err("Signups not allowed for otp", "422", std::nullopt), en->authNoAccount()},
      {err("slow down", "429", std::nullopt), en->authTooManyTries()},
      {err("For security purposes...", "429", QString("over_email_send_rate_limit")), en->authTooManyTries()},
      {err("x", "422", QString("phone_exists")), en->authAlreadyUsed()},
      {err("Error sending SMS: 60200 invalid", "500", std::nullopt), en->authSmsFailed()},
      {err("x", "400", QString("phone_provider_disabled")), en->authProviderDown()},
      {err("Token has expired or is invalid", "403", QString("otp_expired")), en->authCodeWrong()},
      {err("teapot", "418", std::nullopt), en->authSomethingWrong()},
      {std::make_exception_ptr(pobi::TransportException("SocketException: Connection refused")), en->loginOffline()},
  };
  for (const auto& c : cases) EXPECT_EQ(authErrorText(c.error, *en, std::nullopt, "test"), c.text) << c.text.toStdString();

  EXPECT_TRUE(isAuthRateLimited(err("x", "429", std::nullopt)));
  // Either sign is enough: status 429 without a code, or a rate-limit code under another status.
  EXPECT_TRUE(isAuthRateLimited(err("x", "400", QString("over_request_rate_limit"))));
  EXPECT_FALSE(isAuthRateLimited(err("x", "400", QString("invalid_credentials"))));
  // The digits in the text of some other exception type do not count.
  EXPECT_FALSE(isAuthRateLimited(std::make_exception_ptr(std::runtime_error("429"))));
  EXPECT_TRUE(isSamePassword(err("x", "422", QString("same_password"))));
  EXPECT_FALSE(isSamePassword(err("x", "422", QString("weak_password"))));
}

TEST(UsernameClaim, FailuresFromTheFunctionsBody) {
  const std::pair<const char*, std::optional<ClaimFailure>> cases[] = {
      {"has_email", ClaimFailure::hasEmail},   {"has_username", ClaimFailure::hasUsername},
      {"taken", ClaimFailure::taken},          {"invalid", ClaimFailure::invalid},
      {"weak_password", ClaimFailure::weakPassword}, {"no_username", ClaimFailure::noUsername},
      {"invalid_name", ClaimFailure::invalidName},   {"other", std::nullopt},
  };
  for (auto [wire, failure] : cases) EXPECT_EQ(claimFailureOf(QJsonObject{{"error", wire}}), failure) << wire;
  // The body has to be an object with an "error" key; a bare string is not read as a failure, even
  // when it spells a known one.
  EXPECT_EQ(claimFailureOf(QJsonValue("taken")), std::nullopt);
  EXPECT_STREQ(ClaimUsernameException(ClaimFailure::taken).what(), "ClaimUsernameException(taken)");
}

TEST(UsernameClaim, PasswordFirstThenTheClaim) {
  // Only same_password lets the claim go on after a refusal, with the confirm step in between. A
  // weak password surfaces as a claim failure, other refusals keep their own type, and in both
  // cases the claim step must not run.
  struct Case {
    const char* what;
    std::optional<QString> password;
    std::optional<QString> refusal;  // the set-password step's code
    QStringList steps;
    const char* failure;  // empty: none
  } cases[] = {
      {"no password", std::nullopt, std::nullopt, {"claim"}, ""},
      {"new password", QString("pw"), std::nullopt, {"set:pw", "claim"}, ""},
      {"same password", QString("pw"), QString("same_password"), {"set:pw", "confirm", "claim"}, ""},
      {"weak password", QString("pw"), QString("weak_password"), {"set:pw"}, "ClaimUsernameException(weakPassword)"},
      {"other refusal", QString("pw"), QString("reauthentication_needed"), {"set:pw"}, "AuthException"},
  };
  for (const auto& c : cases) {
    QStringList steps;
    // The name is captured by value because the returned function outlives this call; steps is
    // shared by reference so that all steps write to one list.
    auto step = [&](QString name) -> ClaimStep {
      return [&steps, name]() -> QCoro::Task<void> {
        steps << name;
        co_return;
      };
    };
    SetPasswordStep set = [&steps, refusal = c.refusal](QString pw) -> QCoro::Task<void> {
      // Logged before the throw, so a refused attempt still shows up in the order.
      steps << "set:" + pw;
      if (refusal) throw pobi::AuthException("refused", QString("422"), refusal);
      co_return;
    };
    QString failure;
    try {
      waitTask(claimInOrder(step("claim"), step("confirm"), c.password, set));
    } catch (const ClaimUsernameException& e) {
      failure = e.what();
    } catch (const pobi::AuthException&) {
      failure = "AuthException";
    }
    EXPECT_EQ(steps, c.steps) << c.what;
    EXPECT_EQ(failure, QString(c.failure)) << c.what;
  }
}

}  // namespace
