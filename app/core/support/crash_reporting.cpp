/*
 * Turns caught failures into crash events and hands them to the crash client when a report address
 * is configured. runApp starts the client before the app runner; from then on report, note,
 * identify and setSupportCodes fetch it through pobi::crashHub() and return quietly when there is
 * none. Time-outs and certificate failures are dropped before an event is made, while offline
 * noise is dropped later, in the beforeSend hook. The reporting calls are noexcept and swallow
 * their own failures, so a catch block can use them without a second failure escaping.
 */
#include "app/core/support/crash_reporting.h"

#include <QDebug>
#include <QRegularExpression>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "app/core/auth/profile.h"
#include "app/core/env/app_config.h"
#include "platform/async/timeout.h"

namespace app {

namespace {

// Texts of failures that only mean "no network"; the first two are type names of the platform's
// socket failure and of the auth client's retryable fetch failure.
const QStringList& offlineMarkers() {
  // Matched as substrings anywhere in an event's text, so an entry that is too short or too
  // general would drop real failures as well.
  static const QStringList markers{
      QStringLiteral("SocketException"),
      QStringLiteral("AuthRetryableFetchException"),
      QStringLiteral("Failed host lookup"),
      QStringLiteral("nodename nor servname"),
      QStringLiteral("Network is unreachable"),
      QStringLiteral("No address associated with hostname"),
      QStringLiteral("Connection reset by peer"),
      QStringLiteral("Connection refused"),
      QStringLiteral("Connection timed out"),
      QStringLiteral("Software caused connection abort"),
      QStringLiteral("Operation timed out"),
      QStringLiteral("Bad file descriptor"),
      QStringLiteral("Connection terminated during handshake"),
      QStringLiteral("Connection closed before full header was received"),
      QStringLiteral("Can't assign requested address"),
  };
  return markers;
}

QString demangledTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free below, which also accepts the
  // null left by a failed call; in that case the raw type name is used.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString out = status == 0 && name ? QString::fromUtf8(name) : QString::fromUtf8(type.name());
  std::free(name);
  // "pobi::PostgrestException" -> "PostgrestException"
  const int cut = out.lastIndexOf(QLatin1String("::"));
  return cut >= 0 ? out.mid(cut + 2) : out;
}

QString roleTagName(AppRole role) {
  switch (role) {
    case AppRole::admin: return QStringLiteral("admin");
    case AppRole::manager: return QStringLiteral("manager");
    case AppRole::worker: return QStringLiteral("worker");
  }
  // Covers a role value that matches no case above; without it the function could end without
  // returning anything.
  return QStringLiteral("worker");
}

bool isTimeoutFailure(const std::exception& error) {
  // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, and it also
  // matches types derived from TimeoutException.
  return dynamic_cast<const pobi::TimeoutException*>(&error) != nullptr;
}

// Last step of both report overloads. Type and value are joined for the certificate check because
// its two markers may be split between them.
void reportDescribed(const QString& what, pobi::ExceptionValue value, const std::optional<QString>& stackTrace) {
  if (!CrashReporting::isEnabled()) return;
  if (isHandledCertificateFailureText(value.type + QLatin1Char(' ') + value.value)) return;
  pobi::CrashClient* client = pobi::crashHub();
  if (!client) return;  // enabled, but the reporter never started
  if (stackTrace && !stackTrace->trimmed().isEmpty()) {
    // Empty lines give no frame and indentation is removed: "a", an empty line and "  b" become
    // the frames "a" and "b".
    for (const QString& line : stackTrace->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      value.stackFrames << line.trimmed();
  }
  client->captureException(std::move(value), {{QStringLiteral("pobi.what"), what}});
}

}  // namespace

bool isOfflineNoiseText(const QString& text) {
  for (const QString& marker : offlineMarkers())
    if (text.contains(marker, Qt::CaseSensitive)) return true;
  return false;
}

bool isOfflineNoise(const pobi::CrashEvent& event) { return isOfflineNoiseText(event.searchText()); }

bool isHandledCertificateFailureText(const QString& text) {
  // Both markers are required, so a handshake that failed for another reason does not count as
  // handled.
  return text.contains(QLatin1String("HandshakeException")) && text.contains(QLatin1String("CERTIFICATE_VERIFY_FAILED"));
}

pobi::ExceptionValue describeFailure(const std::exception& error) {
  // The text must open with an identifier ending in Exception or Error, then a colon:
  // "SocketException: refused" gives the type SocketException, while "Failed: x" falls back to the
  // class name. The value keeps the whole text, prefix included.
  static const QRegularExpression typePrefix(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*(?:Exception|Error)):"));
  pobi::ExceptionValue v;
  v.value = QString::fromUtf8(error.what());
  const auto m = typePrefix.match(v.value);
  v.type = m.hasMatch() ? m.captured(1) : demangledTypeName(typeid(error));
  return v;
}

pobi::ExceptionValue describeFailure(std::exception_ptr error) {
  try {
    // Rethrowing a null exception_ptr is undefined, so null skips this and ends at the fixed
    // unknown failure below, as does a thrown object that is not a std::exception.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeFailure(e);
  } catch (...) {
  }
  return {QStringLiteral("UnknownError"), QStringLiteral("unknown failure"), {}};
}

bool CrashReporting::isEnabled() {
  // The first two checks guard the dereferences after them; an address of spaces alone counts as
  // none.
  return AppConfig::current && AppConfig::current->reportAddress &&
         !AppConfig::current->reportAddress->trimmed().isEmpty();
}

pobi::CrashOptions CrashReporting::reporterOptions(const QString& reportAddress) {
  pobi::CrashOptions o;
  o.dsn = reportAddress;
  o.environment = QStringLiteral("production");
  o.tracesSampleRate = 0.2;
  o.appHangTimeoutMs = 4000;
  o.captureFailedRequests = false;
  o.enableAutoBreadcrumbs = true;
  o.beforeSend = [](pobi::CrashEvent event) -> std::optional<pobi::CrashEvent> {
    if (isOfflineNoise(event)) return std::nullopt;
    return event;
  };
  return o;
}

QCoro::Task<void> CrashReporting::runApp(std::function<void()> appRunner, std::unique_ptr<pobi::EnvelopeSender> sender) {
  if (isEnabled()) {
    try {
      pobi::startCrashHub(reporterOptions(*AppConfig::current->reportAddress), std::move(sender));
    } catch (const std::exception& e) {
      qDebug().noquote() << QStringLiteral("[sentry] failed to start, continuing without it — ") +
                                QString::fromUtf8(e.what());
    }
  }
  // Runs whether or not the reporter started. It stands outside the try, so what the runner throws
  // ends up in the returned task and is not mistaken for a reporter failure.
  if (appRunner) appRunner();
  co_return;
}

void CrashReporting::report(const QString& what, std::exception_ptr error,
                            const std::optional<QString>& stackTrace) noexcept {
  try {
    // Rethrowing recovers the dynamic type that the time-out check needs. Null and foreign
    // exceptions fall through to the report after this block, and a failure inside reportDescribed
    // lands in the outer catch, since leaving a noexcept function by exception would end the
    // program.
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (isTimeoutFailure(e)) return;
      reportDescribed(what, describeFailure(e), stackTrace);
      return;
    } catch (...) {
    }
    reportDescribed(what, describeFailure(error), stackTrace);
  } catch (...) {
  }
}

void CrashReporting::report(const QString& what, const std::exception& error,
                            const std::optional<QString>& stackTrace) noexcept {
  try {
    if (isTimeoutFailure(error)) return;
    reportDescribed(what, describeFailure(error), stackTrace);
  } catch (...) {
  }
}

void CrashReporting::note(const QString& what, const QString& detail) noexcept {
  try {
    if (!isEnabled()) return;
    if (pobi::CrashClient* client = pobi::crashHub())
      client->captureMessage(what + QStringLiteral(": ") + detail, QStringLiteral("info"),
                             {{QStringLiteral("pobi.what"), what}});
  } catch (...) {
  }
}

void CrashReporting::identify(const Profile* profile) noexcept {
  try {
    if (!isEnabled()) return;
    pobi::CrashClient* client = pobi::crashHub();
    if (!client) return;
    client->configureScope([profile](pobi::CrashScope& scope) {
      if (!profile) {
        // Sign-out: the user goes, the tags stay until the next member sets them.
        scope.userId.reset();
        return;
      }
      scope.userId = profile->id();
      scope.tags.insert(QStringLiteral("org_id"), profile->orgId());
      scope.tags.insert(QStringLiteral("role"), roleTagName(profile->role()));
    });
  } catch (...) {
  }
}

void CrashReporting::identify(const std::optional<Profile>& profile) noexcept {
  // Passes a pointer into the caller's optional, so the profile is not copied here; none becomes
  // the null that clears the user.
  identify(profile ? &*profile : nullptr);
}

void CrashReporting::setSupportCodes(const std::optional<QString>& userCode,
                                     const std::optional<QString>& orgCode) noexcept {
  try {
    if (!isEnabled()) return;
    pobi::CrashClient* client = pobi::crashHub();
    if (!client) return;
    client->configureScope([&](pobi::CrashScope& scope) {
      if (userCode) scope.tags.insert(QStringLiteral("user_code"), *userCode);
      if (orgCode) scope.tags.insert(QStringLiteral("org_code"), *orgCode);
    });
  } catch (...) {
  }
}

}  // namespace app
