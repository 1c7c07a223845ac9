/*
 * Runs one password sign-in through the repository and sorts its result: a success or a wrong
 * password updates shared state, and any other failure comes back as words for the page.
 */
#include "app/features/auth/ui/password_sign_in.h"

#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/features/auth/logic/password_tries.h"

#include <exception>

namespace app {

QCoro::Task<PasswordSignIn> signInByPassword(QPointer<QWidget> screen, pobi::ProviderContainer& container, LoginId id,
                                               QString password, PasswordTries& tries) {
  std::exception_ptr failure;
  try {
    const AuthRepository repo = container.read(authRepositoryProvider);
    QCoro::Task<void> signingIn = repo.signInWith(std::move(id), std::move(password));
    co_await std::move(signingIn);
  } catch (...) {
    failure = std::current_exception();
  }
  PasswordSignIn outcome{.failed = bool(failure)};
  // After the await the screen may be gone, and with it the owner of tries, so the reference is
  // left alone then; the outcome carries just the failed flag.
  if (!screen) co_return outcome;
  if (!failure) {
    container.notifier(doorUsedProvider).set(SignInWay::password);
    tries.resetTries();
  } else if (isWrongPassword(failure)) {
    tries.wrongPassword();
  } else {
    outcome.error = authErrorWords(failure, std::nullopt, QStringLiteral("password sign in"));
  }
  co_return outcome;
}

}  // namespace app
