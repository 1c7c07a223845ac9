// What the app's crash reporting sends, drops and tags.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/auth/profile.h"
#include "app/core/env/app_config.h"
#include "app/core/support/crash_reporting.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/crash/crash_test_support.h"

using namespace app;
using crashtest::tag;

namespace {

// Starts the app's crash reporting with a sender that records envelopes instead of posting them,
// then reads the JSON of each recorded event. The text filters and the failure description are
// tested first as plain functions, since reporting relies on them to decide what is dropped and
// how an event is named. The fixture goes through start, which replaces the process-wide crash hub
// and AppConfig::current; both are cleared after each test so that no state leaks into the next.
// This helper yields an empty string for a missing key, so absence has to be checked in another
// way.
QString field(const QJsonObject& o, const char* outer, const char* inner) {
  return o.value(outer).toObject().value(inner).toString();
}

// Sets only the keys that end up in an event: the user id and the org_id and role tags.
Profile profileOf(const QString& id, const QString& orgId, const QString& role) {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", orgId}, {"role", role}});
}

// The app configured with a report address, the reporter started through runApp with its envelopes
// kept in `sent`.
class CrashReportingTest : public ::testing::Test {
 protected:
  // The address only has to parse, because the envelopes go to the recording sender.
  void SetUp() override { start("http://pk@127.0.0.1:1/9"); }
  void TearDown() override {
    // The sender writes through a pointer to sent, so the hub has to stop before the fixture's
    // members are destroyed.
    pobi::stopCrashHub();
    AppConfig::current.reset();
  }

  void start(const std::optional<QString>& address) {
    // Some tests call start again after SetUp; the reporter from the first call must be gone, or a
    // later check for a null hub would find it.
    pobi::stopCrashHub();
    AppConfig::current = AppConfig{"http://127.0.0.1:1", "anon", std::nullopt, address};
    // Reset so that a true value afterwards proves this very call ran the app callback, not an
    // earlier one.
    ranApp = false;
    pobitest::run(CrashReporting::runApp([this] { ranApp = true; }, std::make_unique<crashtest::RecordingSender>(&sent)));
  }

  std::vector<crashtest::SentEnvelope> sent;
  bool ranApp = false;
};

TEST(OfflineNoise, EveryMarkerIsNoiseAndOtherFailuresAreNot) {
  const char* noise[] = {
      "SocketException: Connection refused (address = 127.0.0.1, port = 1)",
      "AuthRetryableFetchException(message: ClientException, statusCode: null)",
      "ClientException: Failed host lookup: 'x.example'",
      "getaddrinfo: nodename nor servname provided, or not known",
      "OS Error: Network is unreachable, errno = 101",
      "No address associated with hostname",
      "Connection reset by peer",
      "Connection refused",
      "Connection timed out",
      "Software caused connection abort",
      "Operation timed out",
      "Bad file descriptor",
      "HandshakeException: Connection terminated during handshake",
      "ClientException: Connection closed before full header was received",
      "Can't assign requested address",
  };
  for (const char* t : noise) EXPECT_TRUE(isOfflineNoiseText(t)) << t;
  // Markers are matched with case, so lower-case "connection refused" is not noise. Time-outs and
  // certificate failures are not noise here either; report filters those by separate checks.
  for (const char* t : {"PostgrestException(message: permission denied, code: 42501)", "connection refused",
                        "FAILED HOST LOOKUP", "TimeoutException after 0:00:20.000000: Future not completed",
                        "HandshakeException: Handshake error in client (CERTIFICATE_VERIFY_FAILED)", ""})
    EXPECT_FALSE(isOfflineNoiseText(t)) << t;

  // Both parts are required, the handshake type and CERTIFICATE_VERIFY_FAILED. Each of the two
  // negative cases below lacks one of them.
  EXPECT_TRUE(isHandledCertificateFailureText(
      "HandshakeException: Handshake error in client (OS Error: CERTIFICATE_VERIFY_FAILED: unable to get local issuer)"));
  EXPECT_FALSE(isHandledCertificateFailureText("HandshakeException: Handshake error in client (WRONG_VERSION_NUMBER)"));
  EXPECT_FALSE(isHandledCertificateFailureText("CERTIFICATE_VERIFY_FAILED without the handshake type"));
}

TEST(OfflineNoise, LooksAtEveryExceptionAndTheMessage) {
  pobi::CrashEvent onlySocket;
  // The type and the text are separate fields here, and the text alone already holds a marker.
  onlySocket.exceptions.push_back({"SocketException", "Connection refused", {}});
  EXPECT_TRUE(isOfflineNoise(onlySocket));

  // An event without exceptions can still be noise through its message.
  pobi::CrashEvent lookupMessage;
  lookupMessage.message = "Failed host lookup: 'api.example' while loading";
  EXPECT_TRUE(isOfflineNoise(lookupMessage));

  // One noisy exception is enough to mark the whole event, even behind an unrelated first one.
  pobi::CrashEvent secondException;
  secondException.exceptions.push_back({"StateError", "Bad state: x", {}});
  secondException.exceptions.push_back({"ClientException", "Connection reset by peer", {}});
  EXPECT_TRUE(isOfflineNoise(secondException));

  pobi::CrashEvent real;
  real.exceptions.push_back({"PostgrestException", "duplicate key", {}});
  real.message = "save flat: failed";
  EXPECT_FALSE(isOfflineNoise(real));
}

TEST(DescribeFailure, TypeFromTheTextOrTheClass) {
  // The type comes from the prefix of the text, not from the C++ class, so a TransportException is
  // listed as SocketException. The value keeps the full text, prefix included.
  const auto socket = describeFailure(pobi::TransportException("SocketException: Connection refused"));
  EXPECT_EQ(socket.type, "SocketException");
  EXPECT_EQ(socket.value, "SocketException: Connection refused");
  EXPECT_EQ(describeFailure(std::make_exception_ptr(pobi::PostgrestException("nope", "HK002"))).type,
            "PostgrestException");
  // With no type prefix in the text, the class name is used, without its namespace.
  EXPECT_EQ(describeFailure(std::make_exception_ptr(std::runtime_error("plain"))).type, "runtime_error");
  // A thrown int carries neither a text nor a class derived from std::exception, so a fixed name
  // stands in.
  EXPECT_EQ(describeFailure(std::make_exception_ptr(42)).type, "UnknownError");
}

TEST_F(CrashReportingTest, ReportSendsTheFailureUnderItsLabelAndDropsTheFiltered) {
  // Fatal checks, because the hub is dereferenced next and would be null if the start had failed.
  ASSERT_TRUE(CrashReporting::isEnabled());
  ASSERT_TRUE(ranApp);
  const pobi::CrashOptions& options = pobi::crashHub()->options();
  EXPECT_EQ(options.environment, "production");
  // A rate of 0.2 keeps about one trace in five; the hang limit below is four seconds.
  EXPECT_DOUBLE_EQ(options.tracesSampleRate, 0.2);
  EXPECT_EQ(options.appHangTimeoutMs, 4000);
  EXPECT_FALSE(options.captureFailedRequests);
  EXPECT_TRUE(options.enableAutoBreadcrumbs);

  CrashReporting::report("save flat", std::make_exception_ptr(pobi::PostgrestException("duplicate key", "23505")),
                         QString("frame inner\nframe outer\n"));
  ASSERT_EQ(sent.size(), 1u);
  const QJsonObject& ev = sent[0].event;
  EXPECT_EQ(tag(ev, "pobi.what"), "save flat");
  const QJsonObject ex = ev.value("exception").toObject().value("values").toArray().at(0).toObject();
  EXPECT_EQ(ex.value("type").toString(), "PostgrestException");
  // The trace text holds one frame per line, and the final line break must not add an empty third
  // frame.
  EXPECT_EQ(ex.value("stacktrace").toObject().value("frames").toArray().size(), 2);

  // One object serves three uses: copied into an exception pointer, passed by reference, and read
  // for its text.
  const pobi::TimeoutException timeout(20'000);
  struct Dropped {
    const char* why;
    std::exception_ptr error;
  } dropped[] = {
      {"time-out", std::make_exception_ptr(timeout)},
      {"socket", std::make_exception_ptr(pobi::TransportException("SocketException: Connection refused"))},
      {"lookup", std::make_exception_ptr(pobi::TransportException("ClientException: Failed host lookup: 'h'"))},
      {"certificate", std::make_exception_ptr(pobi::TransportException(
                          "HandshakeException: Handshake error in client (CERTIFICATE_VERIFY_FAILED: self signed)"))},
  };
  // The count stays at one, the event sent above, so a row that slips through the filter fails
  // under its own name.
  for (const auto& d : dropped) {
    CrashReporting::report(d.why, d.error);
    EXPECT_EQ(sent.size(), 1u) << d.why;
  }
  // The overload that takes an exception by reference has to filter in the same way as the pointer
  // one.
  CrashReporting::report("by reference", timeout);
  EXPECT_EQ(sent.size(), 1u);

  // A handshake failure that is not about the certificate is a real fault.
  CrashReporting::report("tls", pobi::TransportException("HandshakeException: Handshake error in client (WRONG_VERSION_NUMBER)"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(tag(sent[1].event, "pobi.what"), "tls");

  // note is not filtered for time-outs.
  CrashReporting::note("slow open frame", timeout.text());
  ASSERT_EQ(sent.size(), 3u);
  // A note has no exception; its label and text are joined with a colon and a space to form the
  // message.
  EXPECT_EQ(field(sent[2].event, "message", "formatted"), "slow open frame: " + timeout.text());
  EXPECT_EQ(tag(sent[2].event, "pobi.what"), "slow open frame");

  // ... but the reporter still drops what only says the network is missing.
  CrashReporting::note("refresh", "Failed host lookup: 'api.example'");
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(CrashReportingTest, IdentifyFollowsSignInAndSignOutKeepsTheTags) {
  const Profile manager = profileOf("m-1", "org-1", "manager");
  CrashReporting::identify(&manager);
  CrashReporting::setSupportCodes(QString("USR123"), QString("ORG456"));
  CrashReporting::report("a", std::runtime_error("boom"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(field(sent[0].event, "user", "id"), "m-1");
  EXPECT_EQ(tag(sent[0].event, "org_id"), "org-1");
  EXPECT_EQ(tag(sent[0].event, "role"), "manager");
  EXPECT_EQ(tag(sent[0].event, "user_code"), "USR123");
  EXPECT_EQ(tag(sent[0].event, "org_code"), "ORG456");
  EXPECT_EQ(tag(sent[0].event, "pobi.what"), "a");

  // An empty profile clears the user but leaves org_id and role as they were, so an event after
  // sign-out can still be traced to a team.
  CrashReporting::identify(std::optional<Profile>());
  // A member without an org code row: only the user code changes.
  CrashReporting::setSupportCodes(QString("USR999"), std::nullopt);
  CrashReporting::report("b", std::runtime_error("boom"));
  ASSERT_EQ(sent.size(), 2u);
  const QJsonObject& after = sent[1].event;
  // Tests for the key itself, since reading it through field would give an empty string for both a
  // missing and an empty id.
  EXPECT_FALSE(after.value("user").toObject().contains("id"));
  EXPECT_EQ(tag(after, "org_id"), "org-1");
  EXPECT_EQ(tag(after, "role"), "manager");
  EXPECT_EQ(tag(after, "user_code"), "USR999");
  // Passing no org code leaves the earlier tag in place instead of removing it.
  EXPECT_EQ(tag(after, "org_code"), "ORG456");
  EXPECT_EQ(tag(after, "pobi.what"), "b");

  const Profile worker = profileOf("w-2", "org-2", "worker");
  // Signing in as someone else replaces both the user and the role left over from the manager.
  CrashReporting::identify(worker);
  CrashReporting::note("c", "d");
  EXPECT_EQ(field(sent.back().event, "user", "id"), "w-2");
  EXPECT_EQ(tag(sent.back().event, "role"), "worker");
}

TEST_F(CrashReportingTest, WithoutAddressTheAppRunsAndNothingIsSent) {
  // An address of blanks counts as no address.
  for (const auto& address : {std::optional<QString>(), std::optional<QString>("  ")}) {
    start(address);
    EXPECT_TRUE(ranApp);
    EXPECT_FALSE(CrashReporting::isEnabled());
    EXPECT_EQ(pobi::crashHub(), nullptr);
    // With no hub running, each entry point has to return quietly, as callers do not check
    // isEnabled first.
    CrashReporting::report("x", std::runtime_error("boom"));
    CrashReporting::note("x", "y");
    CrashReporting::identify(profileOf("m", "o", "admin"));
    CrashReporting::setSupportCodes(QString("U"), QString("O"));
    EXPECT_TRUE(sent.empty());
  }
}

// A Qt message handler is a plain function pointer and cannot capture, so the list reaches it
// through this global, which is null outside the capture.
QStringList* capturedDebug = nullptr;
void captureDebugText(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (capturedDebug) capturedDebug->append(text);
}

TEST_F(CrashReportingTest, AReporterThatCannotStartIsPrintedAndTheAppRunsWithoutIt) {
  QStringList printed;
  capturedDebug = &printed;
  // The handler is swapped only around the start and put back before the pointer is cleared and
  // before the checks, so nothing else ends up in printed.
  const QtMessageHandler previous = qInstallMessageHandler(captureDebugText);
  start(QString("not a report address"));
  qInstallMessageHandler(previous);
  capturedDebug = nullptr;

  EXPECT_TRUE(ranApp);
  // Exactly one line is expected; the fatal check also guards the index below.
  ASSERT_EQ(printed.size(), 1);
  EXPECT_TRUE(printed[0].startsWith(QString::fromUtf8("[sentry] failed to start, continuing without it — ")))
      << printed[0].toStdString();
  EXPECT_TRUE(CrashReporting::isEnabled());  // the address is set; calls reach a reporter that never started
  EXPECT_EQ(pobi::crashHub(), nullptr);
  CrashReporting::report("x", std::runtime_error("boom"));
  CrashReporting::note("x", "y");
  CrashReporting::identify(nullptr);
  CrashReporting::setSupportCodes(QString("U"), std::nullopt);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
