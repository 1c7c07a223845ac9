#pragma once
// Shared between the handler files of the authentication service.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "backend/gateway/auth/auth_support.h"
#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw::auth {

using Json = nlohmann::json;

// One request on its way through a handler.
struct Call {
  const Request& req;
  Context& ctx;
  long long now;
  Json body;  // parsed JSON body (an empty object when there is none)
};

// The caller of a user endpoint, from a verified access token whose session still exists.
struct SessionUser {
  std::string userId;
  std::string sessionId;
  Json claims;
};

bool isUuid(const std::string& s);
std::string peerOf(const Request& req);

// Optional text field of the body; a present non-text value is a validation failure.
std::optional<std::string> textField(const Json& body, const char* name);

// The user as the service shows it, or nullopt when there is no such user.
std::optional<Json> loadUser(pqxx::work& tx, const std::string& userId);

// Opens a session for the user and answers with the tokens and the user.
Json issueSession(Call& call, pqxx::work& tx, const std::string& userId, const std::string& method);
Json sessionResponse(Call& call, pqxx::work& tx, const std::string& userId, const std::string& sessionId,
                     const Json& amr, const std::string& refreshToken);

SessionUser authenticate(Call& call, pqxx::work& tx);
void requireServiceRole(Call& call);

// A user with a password, phone or e-mail; fails with 422 when either address is taken.
std::string createUser(pqxx::work& tx, const std::optional<std::string>& email,
                       const std::optional<std::string>& phone, const std::optional<std::string>& password,
                       bool emailConfirmed, bool phoneConfirmed, const Json& userMeta, const Json& appMeta,
                       const std::string& takenCode);

void checkPasswordStrength(const std::string& password);
// Merge semantics of metadata updates: a null value removes the key.
std::string mergedMetaSql(const char* column, const char* param);

// Guesses (passwords, codes): each takes its slot for the address and the peer before it is checked,
// so guesses sent in parallel cannot all pass one look at the count; refused with 429 once either has
// had too many in the window. A right answer clears the address and gives the peer's slot back.
void takeAttempt(Call& call, const std::string& address);
void attemptSucceeded(Call& call, const std::string& address);

void rejectBanned(pqxx::work& tx, const std::string& userId);

// Handlers in other files.
Response handleOtp(Call& call);
Response handleVerify(Call& call);
Response handleVerifyLink(Call& call);
Response handleRecover(Call& call);
Json exchangePkce(Call& call);
std::string startFlow(pqxx::work& tx, Call& call, const std::string& userId, const std::string& method);
// One code per address per interval: refused with 429 until the interval has passed. Known and unknown
// addresses take it alike, so the answer never tells whether an account exists.
void takeSendSlot(Call& call, const std::string& kind, const std::string& address);
// Sends a code to the address and stores its digest; `kind` is the stored token type. Takes the send
// slot first unless the caller took it already.
void sendCode(Call& call, pqxx::work& tx, const std::string& userId, const std::string& kind,
              const std::string& address, const std::optional<std::string>& flowStateId, bool slotTaken = false);
Response handleAdmin(Call& call, const std::string& rest);

}  // namespace gw::auth
