#pragma once
// Pieces shared by the account functions: the signed-in member check and a transaction that first
// works on the authentication tables and then, as the service, on the app's own tables.
#include <optional>
#include <string>

#include <pqxx/pqxx>

#include "backend/gateway/functions/functions.h"

namespace gw::functions {

// 401 unless the caller is a signed-in member.
std::optional<Response> refuseUnlessMember(const FunctionCall& call);

// Switches the transaction to the service role for the app's tables (the gateway's own login
// keeps the rights on the authentication tables until then).
void actAsService(pqxx::work& tx, const Context& ctx);

// Text of a body field: nullopt when absent or null; throws BadField when present but not text, or
// text holding U+0000.
struct BadField {
  std::string field;
};
std::optional<std::string> bodyText(const nlohmann::json& body, const char* name);

}  // namespace gw::functions
