/*
 * Turns a failed authentication call into a sentence for the member and decides whether the
 * failure is also reported. The exception is first reduced to its code, message and status, then
 * held against an ordered list of rules; the first match gives a sentence id without a language
 * and an optional report label. The id becomes text in a last step, so the wording can be asked
 * for later without reading or reporting the error again. The yes-or-no checks share the first
 * step and report nothing.
 */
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
  // Rethrowing a null exception_ptr is undefined behaviour, so it is turned away before the
  // rethrow that finds out the type.
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::AuthException& e) {
    // A missing code or status becomes an empty string, which matches none of the rules.
    return AuthFailure{e.code.value_or(QString()), e.message.toLower(), e.statusCode.value_or(QString())};
  } catch (...) {
    return std::nullopt;
  }
}

bool rateLimited(const AuthFailure& e) {
  return e.code.startsWith(QLatin1String("over_")) || e.status == QLatin1String("429");
}

}  // namespace

namespace {

enum class AuthSentence { offline, wrongPassword, noAccount, tooManyTries, alreadyUsed, smsFailed, providerDown, codeWrong, somethingWrong };

struct AuthReading {
  AuthSentence sentence;
  std::optional<QString> reportAs;  // what the member cannot fix goes out under this label
};

AuthReading readAuthFailure(std::exception_ptr error, const QString& label) {
  const auto e = authFailureOf(error);
  // Whatever is not an AuthException reads as offline, and it is reported under the plain label.
  if (!e) return {AuthSentence::offline, label};
  const QString& code = e->code;
  const QString& msg = e->message;
  auto anyCode = [&](std::initializer_list<const char*> codes) {
    for (const char* c : codes)
      if (code == QLatin1String(c)) return true;
    return false;
  };
  // The order of the rules matters. "invalid login" has to be caught here, because the last text
  // rule takes any message with "invalid" in it and would speak of a wrong code to someone who
  // mistyped a password.
  if (code == QLatin1String("invalid_credentials") || msg.contains(QLatin1String("invalid login")))
    return {AuthSentence::wrongPassword, std::nullopt};
  if (msg.contains(QLatin1String("signups not allowed"))) return {AuthSentence::noAccount, std::nullopt};
  // Stands before the texting rule: a 429 whose message mentions sms reads as too many tries and
  // is not reported.
  if (rateLimited(*e)) return {AuthSentence::tooManyTries, std::nullopt};
  if (anyCode({"phone_exists", "email_exists"})) return {AuthSentence::alreadyUsed, std::nullopt};
  if (code == QLatin1String("sms_send_failed") || msg.contains(QLatin1String("error sending")) ||
      msg.contains(QLatin1String("sms"))) {
    // 60200 is an invalid number: the member's to fix, not ours.
    return {AuthSentence::smsFailed, msg.contains(QLatin1String("60200")) ? std::nullopt : std::optional(label)};
  }
  // The suffix sets these reports apart: the label "login" goes out as "login (provider config)".
  if (anyCode({"provider_disabled", "phone_provider_disabled", "email_provider_disabled"}) ||
      msg.contains(QLatin1String("audience")) || msg.contains(QLatin1String("provider is")))
    return {AuthSentence::providerDown, label + QStringLiteral(" (provider config)")};
  if (anyCode({"otp_expired", "otp_disabled"}) || msg.contains(QLatin1String("expired")) ||
      msg.contains(QLatin1String("invalid")))
    return {AuthSentence::codeWrong, std::nullopt};
  return {AuthSentence::somethingWrong, label};
}

QString sentenceIn(AuthSentence sentence, const AppLocalizations& texts) {
  switch (sentence) {
    case AuthSentence::offline: return texts.loginOffline();
    case AuthSentence::wrongPassword: return texts.authWrongPassword();
    case AuthSentence::noAccount: return texts.authNoAccount();
    case AuthSentence::tooManyTries: return texts.authTooManyTries();
    case AuthSentence::alreadyUsed: return texts.authAlreadyUsed();
    case AuthSentence::smsFailed: return texts.authSmsFailed();
    case AuthSentence::providerDown: return texts.authProviderDown();
    case AuthSentence::codeWrong: return texts.authCodeWrong();
    case AuthSentence::somethingWrong: return texts.authSomethingWrong();
  }
  // Reached by a value outside the enum; the switch itself covers every enumerator.
  return texts.authSomethingWrong();
}

AuthSentence readAndReport(std::exception_ptr error, const std::optional<QString>& stackTrace, const QString& label) {
  const AuthReading reading = readAuthFailure(error, label);
  if (reading.reportAs) CrashReporting::report(*reading.reportAs, error, stackTrace);
  return reading.sentence;
}

}  // namespace

QString authErrorText(std::exception_ptr error, const AppLocalizations& texts, const std::optional<QString>& stackTrace,
                      const QString& label) {
  return sentenceIn(readAndReport(error, stackTrace, label), texts);
}

AuthErrorWords authErrorWords(std::exception_ptr error, const std::optional<QString>& stackTrace, const QString& label) {
  const AuthSentence sentence = readAndReport(error, stackTrace, label);
  // Captures the sentence id alone, neither the exception nor any texts, so the function can be
  // kept and called again after a language change.
  return [sentence](const AppLocalizations& texts) { return sentenceIn(sentence, texts); };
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
