#pragma once
// The member's account rather than their place in the organisation: the ways to sign in, chat
// senders hidden on this device, pausing the account and deleting it. Deactivation and deletion go
// through the server function "admin-users"; after either the member is signed out.
#include "app/core/auth/auth_providers.h"

#include <QJsonValue>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pobi {
class WatchScope;
}

namespace app {

// The server refused the account action; its "error" text, or empty when it gave none.
class AccountDeletionException : public std::runtime_error {
 public:
  explicit AccountDeletionException(QString message)
      : std::runtime_error(message.toStdString()), message(std::move(message)) {}
  QString message;
};

// The "error" text of an answer that is a JSON object, else none.
[[nodiscard]] std::optional<QString> accountMessageFrom(const QJsonValue& answer);

using AppleCodeAction = std::function<QCoro::Task<void>(QString)>;
using AppleCodeSource = std::function<QCoro::Task<QString>()>;
AsyncAction makeDeleteOwnAccount(pobi::Ref& ref);
AppleCodeAction makeDeleteOwnAccountWithApple(pobi::Ref& ref);
AppleCodeSource makeAppleDeleteCode(pobi::Ref& ref);
AsyncAction makeDeactivateOwnAccount(pobi::Ref& ref);

inline const pobi::Provider<AsyncAction> deleteOwnAccountProvider{QStringLiteral("deleteOwnAccountProvider"),
                                                                  makeDeleteOwnAccount};
inline const pobi::Provider<AppleCodeAction> deleteOwnAccountWithAppleProvider{
    QStringLiteral("deleteOwnAccountWithAppleProvider"), makeDeleteOwnAccountWithApple};
inline const pobi::Provider<AppleCodeSource> appleDeleteCodeProvider{QStringLiteral("appleDeleteCodeProvider"),
                                                                     makeAppleDeleteCode};
inline const pobi::Provider<AsyncAction> deactivateOwnAccountProvider{QStringLiteral("deactivateOwnAccountProvider"),
                                                                      makeDeactivateOwnAccount};

class ManageAccountScreen : public QWidget {
  Q_OBJECT
 public:
  enum class Pending { none, deactivate, remove };
  explicit ManageAccountScreen(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  ~ManageAccountScreen() override;
  [[nodiscard]] Pending pending() const { return pending_; }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void attach();
  void rebuild();
  QCoro::Task<void> run(Pending kind, std::function<QCoro::Task<void>()> action, std::function<QCoro::Task<bool>()> confirm,
                        QString failureText);
  QCoro::Task<void> remove();
  QCoro::Task<void> deactivate();
  QCoro::Task<void> connectWay(bool apple);
  QCoro::Task<void> showAgain(QString memberId);
  QCoro::Task<void> changePhone();

  pobi::ProviderContainer* container_;
  QWidget* list_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
  Pending pending_ = Pending::none;
  bool linking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
