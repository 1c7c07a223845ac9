#pragma once
// The app's one door to crash reporting. Silent without a report address; drops events that only
// say the network is missing; tags reports with who is signed in and their support codes.
#include <QString>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/crash/crash_client.h"

namespace app {

class Profile;

class CrashReporting {
 public:
  CrashReporting() = delete;

  // A report address is configured (fixed for the run by AppConfig::current).
  [[nodiscard]] static bool isEnabled();

  // Starts the reporter when enabled, then the app runner; a reporter that fails to start is
  // printed and left out. `sender` replaces the network delivery (tests).
  static QCoro::Task<void> runApp(std::function<void()> appRunner,
                                  std::unique_ptr<pobi::EnvelopeSender> sender = nullptr);

  // A caught failure under a short English label ("pobi.what"). Time-outs and certificate failures
  // that the caller already handles are not sent. Never throws.
  static void report(const QString& what, std::exception_ptr error,
                     const std::optional<QString>& stackTrace = std::nullopt) noexcept;
  static void report(const QString& what, const std::exception& error,
                     const std::optional<QString>& stackTrace = std::nullopt) noexcept;
  // The message "<what>: <detail>", unfiltered. Never throws.
  static void note(const QString& what, const QString& detail) noexcept;

  // The reporter's user and the "org_id" and "role" tags; none clears the user only.
  static void identify(const Profile* profile) noexcept;
  static void identify(const std::optional<Profile>& profile) noexcept;
  // Sets "user_code" / "org_code" for the codes present; an absent one keeps its tag.
  static void setSupportCodes(const std::optional<QString>& userCode, const std::optional<QString>& orgCode) noexcept;

  // The options runApp starts the reporter with.
  [[nodiscard]] static pobi::CrashOptions reporterOptions(const QString& reportAddress);
};

// Text that only says the network is missing (socket failures, failed lookups, refused or cut
// connections, ...). Case-sensitive.
[[nodiscard]] bool isOfflineNoiseText(const QString& text);
// The event's exceptions ("type value") and formatted message pass isOfflineNoiseText.
[[nodiscard]] bool isOfflineNoise(const pobi::CrashEvent& event);
// A TLS handshake failure on certificate verification, which its caller already handles.
[[nodiscard]] bool isHandledCertificateFailureText(const QString& text);

// What the reporter sends for a failure: its type name and its text form. A text that starts with
// a type name ("SocketException: ...") gives that name; otherwise the class name is used.
[[nodiscard]] pobi::ExceptionValue describeFailure(const std::exception& error);
[[nodiscard]] pobi::ExceptionValue describeFailure(std::exception_ptr error);

}  // namespace app
