#pragma once
// Signing in with a password, as the remembered-account door and the password page both do it.
#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace pobi {
class ProviderContainer;
}

namespace app {

class PasswordTries;

struct PasswordSignIn {
  bool failed = false;
  AuthErrorWords error;  // for a failure other than a wrong password
};

// While the screen stands, a success notes the password door and starts the tries over, and a wrong
// password counts a try.
QCoro::Task<PasswordSignIn> signInByPassword(QPointer<QWidget> screen, pobi::ProviderContainer& container, LoginId id,
                                               QString password, PasswordTries& tries);

}  // namespace app
