#include "app/core/auth/auth_error_text.h"

#include "app/core/support/crash_reporting.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

namespace app {

namespace {

// What the rules read of an authentication refusal; none for any other failure.
struct AuthFailure {
  QString code;
  QString message;  // lower case
  QString status;
};

std::optional<AuthFailure> authFailureOf(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::AuthException& e) {
    return AuthFailure{e.code.value_or(QString()), e.message.toLower(), e.statusCode.value_or(QString())};
  } catch (...) {
    return std::nullopt;
  }
}

bool rateLimited(const AuthFailure& e) {
  return e.code.startsWith(QLatin1String("over_")) || e.status == QLatin1String("429");
}

}  // namespace

QString authErrorText(std::exception_ptr error, const AppLocalizations& texts, const std::optional<QString>& stackTrace,
                      const QString& label) {
  const auto e = authFailureOf(error);
  if (!e) {
    CrashReporting::report(label, error, stackTrace);
    return texts.loginOffline();
  }
  const QString& code = e->code;
  const QString& msg = e->message;
  auto anyCode = [&](std::initializer_list<const char*> codes) {
    for (const char* c : codes)
      if (code == QLatin1String(c)) return true;
    return false;
  };
  if (code == QLatin1String("invalid_credentials") || msg.contains(QLatin1String("invalid login")))
    return texts.authWrongPassword();
  if (msg.contains(QLatin1String("signups not allowed"))) return texts.authNoAccount();
  if (rateLimited(*e)) return texts.authTooManyTries();
  if (anyCode({"phone_exists", "email_exists"})) return texts.authAlreadyUsed();
  if (code == QLatin1String("sms_send_failed") || msg.contains(QLatin1String("error sending")) ||
      msg.contains(QLatin1String("sms"))) {
    // 60200 is an invalid number: the member's to fix, not ours.
    if (!msg.contains(QLatin1String("60200"))) CrashReporting::report(label, error, stackTrace);
    return texts.authSmsFailed();
  }
  if (anyCode({"provider_disabled", "phone_provider_disabled", "email_provider_disabled"}) ||
      msg.contains(QLatin1String("audience")) || msg.contains(QLatin1String("provider is"))) {
    CrashReporting::report(label + QStringLiteral(" (provider config)"), error, stackTrace);
    return texts.authProviderDown();
  }
  if (anyCode({"otp_expired", "otp_disabled"}) || msg.contains(QLatin1String("expired")) ||
      msg.contains(QLatin1String("invalid")))
    return texts.authCodeWrong();
  CrashReporting::report(label, error, stackTrace);
  return texts.authSomethingWrong();
}

bool isAuthRateLimited(std::exception_ptr error) {
  const auto e = authFailureOf(error);
  return e && rateLimited(*e);
}

bool isSamePassword(std::exception_ptr error) {
  const auto e = authFailureOf(error);
  return e && e->code == QLatin1String("same_password");
}

}  // namespace app
