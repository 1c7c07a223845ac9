#pragma once
// Claiming a username after the password step, and the refusals of the "claim-username" function.

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

enum class ClaimFailure { hasEmail, hasUsername, taken, invalid, weakPassword, noUsername, invalidName };

[[nodiscard]] QString claimFailureName(ClaimFailure failure);

class ClaimUsernameException : public std::runtime_error {
 public:
  explicit ClaimUsernameException(ClaimFailure failure);
  ClaimFailure failure;
};

// The failure named by the function's error body ({"error": "taken"}), or none.
[[nodiscard]] std::optional<ClaimFailure> claimFailureOf(const QJsonValue& body);

using ClaimStep = std::function<QCoro::Task<void>()>;
using SetPasswordStep = std::function<QCoro::Task<void>(QString)>;

// With a password, sets it first: "same_password" marks the member as having one and goes on,
// "weak_password" fails as weakPassword, anything else is raised. Then runs the claim.
QCoro::Task<void> claimInOrder(ClaimStep claim, ClaimStep confirmHasPassword, std::optional<QString> password,
                               SetPasswordStep setPassword);

}  // namespace app
