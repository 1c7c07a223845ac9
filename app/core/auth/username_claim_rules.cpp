/*
 * Translates the claim function's refusals into ClaimFailure values and runs the claim after the
 * optional password step. claimInOrder takes its steps as functions, so the order is kept here
 * while the calls themselves are supplied by the caller.
 */
#include "app/core/auth/username_claim_rules.h"

#include "platform/backend/errors.h"

#include <QJsonObject>

#include <array>
#include <utility>

namespace app {

namespace {

// The array size must follow the enum: a missing row would leave a null name for claimFailureOf to
// compare with.
constexpr std::array<std::pair<ClaimFailure, const char*>, 7> kWireNames{{
    {ClaimFailure::hasEmail, "has_email"},
    {ClaimFailure::hasUsername, "has_username"},
    {ClaimFailure::taken, "taken"},
    {ClaimFailure::invalid, "invalid"},
    {ClaimFailure::weakPassword, "weak_password"},
    {ClaimFailure::noUsername, "no_username"},
    {ClaimFailure::invalidName, "invalid_name"},
}};

}  // namespace

QString claimFailureName(ClaimFailure failure) {
  // Without a default label, compilers can warn when a new enumerator is not handled; invalidName
  // leaves through the final return.
  switch (failure) {
    case ClaimFailure::hasEmail: return QStringLiteral("hasEmail");
    case ClaimFailure::hasUsername: return QStringLiteral("hasUsername");
    case ClaimFailure::taken: return QStringLiteral("taken");
    case ClaimFailure::invalid: return QStringLiteral("invalid");
    case ClaimFailure::weakPassword: return QStringLiteral("weakPassword");
    case ClaimFailure::noUsername: return QStringLiteral("noUsername");
    case ClaimFailure::invalidName: break;
  }
  return QStringLiteral("invalidName");
}

ClaimUsernameException::ClaimUsernameException(ClaimFailure f)
    : std::runtime_error(("ClaimUsernameException(" + claimFailureName(f) + ")").toStdString()), failure(f) {}

std::optional<ClaimFailure> claimFailureOf(const QJsonValue& body) {
  if (!body.isObject()) return std::nullopt;
  const QJsonValue error = body.toObject().value(QLatin1String("error"));
  // A missing, non-string or unknown "error" matches no row and gives none.
  for (const auto& [failure, wire] : kWireNames)
    if (error == QLatin1String(wire)) return failure;
  return std::nullopt;
}

QCoro::Task<void> claimInOrder(ClaimStep claim, ClaimStep confirmHasPassword, std::optional<QString> password,
                               SetPasswordStep setPassword) {
  if (password) {
    // Carried out of the handler because co_await is not allowed inside a catch block.
    std::optional<QString> refusal;
    try {
      co_await setPassword(*password);
    } catch (const pobi::AuthException& e) {
      const QString code = e.code.value_or(QString());
      if (code != QLatin1String("same_password") && code != QLatin1String("weak_password")) throw;
      refusal = code;
    }
    if (refusal == QLatin1String("weak_password")) throw ClaimUsernameException(ClaimFailure::weakPassword);
    // The member already has this password: only the marker may be missing.
    if (refusal) co_await confirmHasPassword();
  }
  // Reached without a password, after a successful change, or after "same_password" once the
  // marker step has succeeded.
  co_await claim();
}

}  // namespace app
