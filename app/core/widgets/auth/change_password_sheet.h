#pragma once
// Setting a new password when the member knows the current one: the current password is proven by
// signing in with it, then the new one is stored with the account's password marker.
#include "app/core/session/app_providers.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace pobi {
class BackendClient;
}

namespace app {

class WrongPasswordException : public std::runtime_error {
 public:
  WrongPasswordException() : std::runtime_error("WrongPasswordException") {}
};

class PasswordGateway {
 public:
  virtual ~PasswordGateway() = default;
  // Raises WrongPasswordException when the current password is not accepted.
  virtual QCoro::Task<void> changePassword(QString current, QString newPassword) = 0;
};

class SupabasePasswordGateway : public PasswordGateway {
 public:
  explicit SupabasePasswordGateway(pobi::BackendClient* client) : client_(client) {}
  QCoro::Task<void> changePassword(QString current, QString newPassword) override;

 private:
  pobi::BackendClient* client_;
};

inline const pobi::Provider<std::shared_ptr<PasswordGateway>> passwordGatewayProvider{
    QStringLiteral("passwordGatewayProvider"), [](pobi::Ref& ref) -> std::shared_ptr<PasswordGateway> {
      return std::make_shared<SupabasePasswordGateway>(ref.watch(supabaseClientProvider));
    }};

// The sheet's button: the current password given and both rules met.
[[nodiscard]] bool changePasswordReady(const QString& current, const QString& next, const QString& repeat);
// The reason line: only while the current password is empty and something was typed in the others.
[[nodiscard]] bool changePasswordNeedsCurrent(const QString& current, const QString& next, const QString& repeat);

QCoro::Task<void> showChangePasswordSheet(QWidget* context);

}  // namespace app
