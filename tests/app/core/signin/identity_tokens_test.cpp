// Google and Apple identity tokens: "not available" on this desktop, the sheets' failures sorted,
// and linking failures.
#include "app/core/auth/social_tokens.h"
#include "platform/backend/errors.h"

#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"

using namespace app;

namespace {

// A phone's sheets, answering as told.
class FakeSheets : public pobi::IdentitySheets {
 public:
  bool isAvailable() const override { return true; }
  // Counts the calls, so that a test can tell a single setup from one repeated at each sign-in.
  void initializeGoogle() override { ++inits; }
  QCoro::Task<std::optional<QString>> googleIdToken() override {
    // Thrown inside a coroutine, so the failure reaches whoever awaits the token, as a sheet's
    // failure would.
    if (googleFailure) throw *googleFailure;
    // A copy: the compiler would move a member named in co_return.
    co_return std::optional<QString>(googleToken);
  }
  QCoro::Task<pobi::AppleCredential> appleCredential(QStringList scopes, std::optional<QString> nonce) override {
    // Stored before the possible throw, so the arguments of a failed request can be inspected as
    // well.
    lastScopes = scopes;
    lastNonce = nonce;
    if (appleFailure) throw *appleFailure;
    co_return pobi::AppleCredential(apple);
  }
  int inits = 0;
  // Without further setup both sheets succeed with these values. A test sets a failure to make a
  // sheet throw, or resets this token to let Google succeed without one.
  std::optional<QString> googleToken = QString("g-token");
  std::optional<pobi::GoogleSignInFailure> googleFailure;
  pobi::AppleCredential apple{QString("a-token"), QString("a-code"), QString("Ann"), QString("Lee")};
  std::optional<pobi::AppleAuthorizationFailure> appleFailure;
  QStringList lastScopes;
  std::optional<QString> lastNonce;
};

// Runs the task to its end, drops its value and returns what it threw, or null if it succeeded.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
  try {
    waitTask(std::move(task));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Uses the sheets of the real device object instead of the fake: each of the three requests must
// fail as unavailable.
TEST(IdentityTokens, TheDesktopHasNoSheets) {
  SocialTokens tokens(pobi::Device::instance().identitySheets());
  EXPECT_EQ(linkFailureOf(failureOf(tokens.google())), LinkFailure::unavailable);
  EXPECT_EQ(linkFailureOf(failureOf(tokens.apple())), LinkFailure::unavailable);
  EXPECT_EQ(linkFailureOf(failureOf(tokens.appleAuthorizationCode())), LinkFailure::unavailable);
}

TEST(IdentityTokens, SheetsFailuresSortedAndGoogleSetUpOnce) {
  FakeSheets sheets;
  SocialTokens tokens(sheets);
  EXPECT_EQ(waitTask(tokens.google()).idToken, "g-token");
  EXPECT_EQ(waitTask(tokens.google()).rawNonce, std::nullopt);
  // Two sign-ins have run by now, yet the sheet was set up once.
  EXPECT_EQ(sheets.inits, 1);
  // This count is static and so shared by all SocialTokens of the process. It is 1 even though the
  // desktop test calls google() too.
  EXPECT_EQ(SocialTokens::googleInitialisations(), 1);

  // The last two rows carry the same code, failed, so the description has to decide between
  // unavailable and other.
  struct GoogleCase {
    pobi::GoogleSignInFailure failure;
    LinkFailure sorted;
  } google[] = {
      {{"canceled", "The user canceled"}, LinkFailure::cancelled},
      {{"failed", "Unable to open Safari view"}, LinkFailure::unavailable},
      {{"failed", "network"}, LinkFailure::other},
  };
  for (const auto& c : google) {
    sheets.googleFailure = c.failure;
    EXPECT_EQ(linkFailureOf(failureOf(tokens.google())), c.sorted) << c.failure.description.toStdString();
  }
  // From here the sheet succeeds but brings no token, which must surface as an AuthException and
  // not as an empty token.
  sheets.googleFailure.reset();
  sheets.googleToken.reset();
  try {
    waitTask(tokens.google());
    // Reached only if nothing was thrown; it fails the test and leaves it.
    FAIL();
  } catch (const pobi::AuthException& e) {
    EXPECT_EQ(e.message, "Google returned no identity token.");
  }

  const AppleSignIn apple = waitTask(tokens.apple());
  // Guards the dereference of rawNonce below.
  ASSERT_TRUE(apple.token.rawNonce);
  // Apple gets the nonce's SHA-256; the service later checks the token against the raw one.
  EXPECT_EQ(sheets.lastNonce->size(), 64);
  EXPECT_NE(*sheets.lastNonce, *apple.token.rawNonce);
  EXPECT_EQ(sheets.lastScopes, (QStringList{"email", "fullName"}));
  sheets.appleFailure = pobi::AppleAuthorizationFailure("unknown", "The operation couldn't be completed. (error 1000.)");
  EXPECT_EQ(linkFailureOf(failureOf(tokens.apple())), LinkFailure::unavailable);
  sheets.appleFailure = pobi::AppleAuthorizationFailure("canceled", "");
  EXPECT_EQ(linkFailureOf(failureOf(tokens.appleAuthorizationCode())), LinkFailure::cancelled);
}

TEST(IdentityTokens, LinkingFailures) {
  using E = pobi::AuthException;
  // Each AuthException reason comes twice: once by its code with a message that says nothing, and
  // once by the message with no code. The last row has similar wording in a runtime_error and is
  // sorted as other, since the text counts only in an AuthException.
  struct Case {
    std::exception_ptr error;
    LinkFailure sorted;
  } cases[] = {
      {std::make_exception_ptr(E("x", QString("422"), QString("identity_already_exists"))), LinkFailure::alreadyUsed},
      {std::make_exception_ptr(E("Identity is already linked to another user")), LinkFailure::alreadyUsed},
      {std::make_exception_ptr(E("x", QString("404"), QString("manual_linking_disabled"))), LinkFailure::notEnabled},
      {std::make_exception_ptr(E("Manual linking is disabled")), LinkFailure::notEnabled},
      {std::make_exception_ptr(E("other")), LinkFailure::other},
      {std::make_exception_ptr(std::runtime_error("already linked")), LinkFailure::other},
  };
  for (const auto& c : cases) EXPECT_EQ(linkFailureOf(c.error), c.sorted);

  FakeSheets sheets;
  QStringList linked;
  // The callback stands for the service that links the identity. It notes just whether a nonce
  // came along, because the raw nonce is not known to the test beforehand.
  AccountLinking linking(SocialTokens(sheets), [&](QString provider, QString token, std::optional<QString> nonce)
                                                   -> QCoro::Task<void> {
    linked << provider + ":" + token + ":" + (nonce ? "nonce" : "none");
    co_return;
  });
  waitTask(linking.connectGoogle());
  waitTask(linking.connectApple());
  // Google is linked without a nonce, as its token carries none; Apple's raw nonce has to reach
  // the service with the token.
  EXPECT_EQ(linked, (QStringList{"google:g-token:none", "apple:a-token:nonce"}));
}

}  // namespace
