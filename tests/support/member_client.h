#pragma once
// What the live tests of the app's repositories share: a backend client signed in as a test member,
// and the code of the refusal a call meets.
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

namespace pobitest {

// Signed in with the member's password, its session kept in memory only.
inline std::unique_ptr<pobi::BackendClient> signedIn(const TestMember& member,
                                                     std::shared_ptr<pobi::HttpTransport> transport = nullptr) {
  const auto& env = backendEnv();
  pobi::AuthOptions options;
  options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
  auto client = std::make_unique<pobi::BackendClient>(QString::fromStdString(env.url),
                                                      QString::fromStdString(env.anonKey), std::move(transport), options);
  run(client->auth().signInWithPassword(
      {.email = QString::fromStdString(member.email), .password = QString::fromStdString(member.password)}));
  return client;
}

// The code of the server's refusal of `call`; none when it went through.
template <typename Call>
std::optional<QString> refusalCode(Call call) {
  try {
    call();
  } catch (const pobi::PostgrestException& e) {
    return e.code;
  }
  return std::nullopt;
}

}  // namespace pobitest
