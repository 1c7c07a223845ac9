// The redirect table, the snapshot it reads, and the password gate behind its password flag.
#include "app/core/auth/auth_snapshot.h"
#include "app/core/auth/password_gate.h"
#include "app/root/compute_redirect.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

using app::AppRole;
using app::AuthSnapshot;

namespace {

const AuthSnapshot kWaiting{.waiting = true};
// No role is set, as the profile that would supply it did not load. Redirects for this state can
// rest only on the location.
const AuthSnapshot kFailed{.signedIn = true, .profileFailed = true};
const AuthSnapshot kSignedOut{};
// Carries a role on purpose: the rows that use it show that the password gate is decided before
// the role's home page.
const AuthSnapshot kGated{.signedIn = true, .role = AppRole::manager, .needsPassword = true};
const AuthSnapshot kAdmin{.signedIn = true, .role = AppRole::admin};
const AuthSnapshot kManager{.signedIn = true, .role = AppRole::manager};
const AuthSnapshot kWorker{.signedIn = true, .role = AppRole::worker};
const AuthSnapshot kNoProfile{.signedIn = true, .noProfile = true};

// Waiting and failed snapshots leave a page inside a shell alone and send sign-in to the splash,
// so a reload does not throw the user out of the page they are on. Admin and manager share the
// /admin shell, and a role found in the other shell is sent to its own.
TEST(ComputeRedirect, EveryRowOfTheTable) {
  struct Case {
    const char* name;
    AuthSnapshot snapshot;
    QString location;
    // An empty optional means no redirect, which is a different answer from a redirect to the
    // current location.
    std::optional<QString> want;
  };
  const std::optional<QString> stay;
  const Case cases[] = {
      {"waiting inside a shell", kWaiting, "/admin", stay},
      {"waiting deep in a shell", kWaiting, "/worker/jobs", stay},
      {"waiting on the splash", kWaiting, "/splash", stay},
      {"waiting on the root", kWaiting, "/", "/splash"},
      {"waiting on sign-in", kWaiting, "/login", "/splash"},
      {"failed reload inside the shell", kFailed, "/admin", stay},
      {"failed profile on sign-in", kFailed, "/login", "/splash"},
      {"signed out on sign-in", kSignedOut, "/login", stay},
      {"signed out on welcome", kSignedOut, "/welcome", "/login"},
      {"signed out in a shell", kSignedOut, "/admin", "/login"},
      {"gated on new password", kGated, "/new-password", stay},
      {"gated from a shell", kGated, "/admin", "/new-password"},
      {"gated from the splash", kGated, "/splash", "/new-password"},
      {"admin from sign-in", kAdmin, "/login", "/admin"},
      {"manager from the splash", kManager, "/splash", "/admin"},
      {"manager from welcome", kManager, "/welcome", "/admin"},
      {"manager from new password", kManager, "/new-password", "/admin"},
      {"manager in the worker shell", kManager, "/worker", "/admin"},
      {"manager below the worker shell", kManager, "/worker/flats", "/admin"},
      {"manager in the admin shell", kManager, "/admin/people", stay},
      {"worker from sign-in", kWorker, "/login", "/worker"},
      {"worker in the admin shell", kWorker, "/admin", "/worker"},
      {"worker in the worker shell", kWorker, "/worker", stay},
      {"worker on the root", kWorker, "/", stay},
      {"no profile inside a shell", kNoProfile, "/worker", stay},
      {"no profile on welcome", kNoProfile, "/welcome", stay},
      {"no profile on sign-in", kNoProfile, "/login", "/welcome"},
      {"no profile on the splash", kNoProfile, "/splash", "/welcome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::computeRedirect(c.snapshot, c.location), c.want);
  }
}

// Builds a session whose token has the three dot-separated parts of a JWT. The claims go into the
// token and the user object beside it, because the password gate depends on both: the sign-in
// method and session id from the claims, the metadata and email from the user. The last part is a
// fixed text and not a real signature, so the token suits only code that reads claims without
// verifying them.
pobi::Session sessionWith(const QJsonObject& claims, const QJsonObject& user) {
  // JWT parts use the URL-safe base64 alphabet without trailing padding, hence both options.
  auto part = [](const QJsonObject& o) {
    return QString::fromLatin1(QJsonDocument(o).toJson(QJsonDocument::Compact).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  };
  pobi::Session s;
  s.accessToken = part({{"alg", "HS256"}}) + "." + part(claims) + ".sig";
  s.user = pobi::AuthUser(user);
  return s;
}

// The arguments after the profile state are whether the intro is done and whether a password is
// needed. The checks go in order of precedence: an unfinished intro, then a missing session, then
// the state of the profile.
TEST(AuthSnapshotFrom, IntroThenSessionThenProfileState) {
  using PV = pobi::AsyncValue<std::optional<app::Profile>>;
  const auto worker = app::Profile::fromJson({{"id", "u1"}, {"org_id", "o1"}, {"role", "worker"}});
  const auto session = sessionWith({{"sub", "u1"}}, {{"id", "u1"}});

  // With the intro unfinished, even a session and a loaded profile give nothing but waiting;
  // signedIn stays false as well.
  EXPECT_EQ(app::authSnapshotFrom(session, PV::data(worker), false, true), AuthSnapshot{.waiting = true});
  EXPECT_EQ(app::authSnapshotFrom(std::nullopt, PV::data(std::nullopt), true, false), AuthSnapshot{});
  // The password flag is passed as true here and in the error case below, yet is absent from both
  // results. It shows up once a profile has loaded, as in the worker case.
  EXPECT_EQ(app::authSnapshotFrom(session, PV::loading(), true, true),
            (AuthSnapshot{.waiting = true, .signedIn = true}));
  EXPECT_EQ(app::authSnapshotFrom(session, PV::error(std::make_exception_ptr(std::runtime_error("x"))), true, true),
            (AuthSnapshot{.signedIn = true, .profileFailed = true}));
  // A load that succeeds without finding a profile is kept apart from one that failed: the first
  // gives noProfile, the second profileFailed.
  EXPECT_EQ(app::authSnapshotFrom(session, PV::data(std::nullopt), true, false),
            (AuthSnapshot{.signedIn = true, .noProfile = true}));
  EXPECT_EQ(app::authSnapshotFrom(session, PV::data(worker), true, true),
            (AuthSnapshot{.signedIn = true, .role = AppRole::worker, .needsPassword = true}));
  // A reload keeps what was loaded, so the shell does not drop to the splash on every refresh.
  EXPECT_EQ(app::authSnapshotFrom(session, PV::data(worker).asLoading(), true, false),
            (AuthSnapshot{.signedIn = true, .role = AppRole::worker}));
}

TEST(PasswordGate, CodeSessionsWithoutAPasswordAreGated) {
  // The amr claim lists how the session was signed in, and a one-time code appears there as "otp".
  // The session id is what the gate_skip_session cases are matched against.
  const QJsonObject byCode{{"amr", QJsonArray{QJsonObject{{"method", "otp"}}}}, {"session_id", "s1"}};
  const QJsonObject byPassword{{"amr", QJsonArray{QJsonObject{{"method", "password"}}}}, {"session_id", "s1"}};
  struct Case {
    const char* name;
    std::optional<pobi::Session> session;
    bool phoneChange, reset, want;
  };
  // A password sign-in is not gated even when a reset was asked. For a code session the reset
  // outranks the rest: that row has a password and a running phone change and is still gated. The
  // has_password flag counts only as a JSON boolean, so the text "true" leaves the session gated.
  // A skip holds for the session it names: s1 matches the token and opens the gate, s0 does not.
  const Case cases[] = {
      {"signed out", std::nullopt, false, true, false},
      {"password sign-in", sessionWith(byPassword, {{"id", "u"}}), false, true, false},
      {"code, no password yet", sessionWith(byCode, {{"id", "u"}}), false, false, true},
      {"code, has a password", sessionWith(byCode, {{"id", "u"}, {"user_metadata", QJsonObject{{"has_password", true}}}}),
       false, false, false},
      {"code, password as text", sessionWith(byCode, {{"id", "u"}, {"user_metadata", QJsonObject{{"has_password", "true"}}}}),
       false, false, true},
      {"code, reset asked", sessionWith(byCode, {{"id", "u"}, {"user_metadata", QJsonObject{{"has_password", true}}}}),
       true, true, true},
      {"code, phone change running", sessionWith(byCode, {{"id", "u"}}), true, false, false},
      {"code, gate skipped for this session",
       sessionWith(byCode, {{"id", "u"}, {"user_metadata", QJsonObject{{"gate_skip_session", "s1"}}}}), false, false,
       false},
      {"code, gate skipped for another session",
       sessionWith(byCode, {{"id", "u"}, {"user_metadata", QJsonObject{{"gate_skip_session", "s0"}}}}), false, false,
       true},
      {"code, username account", sessionWith(byCode, {{"id", "u"}, {"email", "ana@users.pobi.local"}}), false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::needsPassword(c.session, c.phoneChange, c.reset), c.want);
  }
  // A token without a claims part has to give false, not throw, since an exception would fail the
  // check.
  EXPECT_FALSE(app::signedInByCode("one-part-only"));
  EXPECT_FALSE(app::signedInByCode("a.bm90IGpzb24.c"));
}

}  // namespace

int main(int argc, char** argv) {
  // The code under test here needs no widgets, so a QCoreApplication is enough and no display is
  // required.
  QCoreApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
