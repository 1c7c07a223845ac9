#pragma once
// Whether the sign-in session an access token names is still open. A token outlives its session
// (sign-out, a deleted account) until it expires, so the services ask here before they serve it.
// Answers are kept for a few seconds; ending sessions in this process forgets them at once.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/gateway/context.h"

namespace gw {

enum class SessionState {
  Open,         // open, or the token names no session (it was not issued by sign-in)
  Ended,        // signed out, replaced or the account is gone
  Unreachable,  // the database could not be asked
};

SessionState sessionState(const Context& ctx, const nlohmann::json& claims);

// Whether the text is a uuid as the database writes it: 8-4-4-4-12 hex digits.
bool isUuidText(const std::string& s);

// Of the sessions these tokens' claims name, the ids of those still open, asked in one question; none
// when the database could not be asked. Off the serving loops only.
std::optional<std::unordered_set<std::string>> openSessionsAmong(const Context& ctx,
                                                                 const std::vector<const nlohmann::json*>& claims);

// Call after this process has ended sessions (sign-out, password change, deletion, a ban).
void forgetOpenSessions();

}  // namespace gw
