/*
 * Tells whether a caller is a signed-in member, moves a transaction to the service role, and takes
 * text fields out of a JSON body.
 */
#include "backend/gateway/functions/account_support.h"

namespace gw::functions {

std::optional<Response> refuseUnlessMember(const FunctionCall& call) {
  if (call.caller.role != "authenticated" || call.caller.userId.empty())
    return errorReply(401, "Sign in first");
  return std::nullopt;
}

void actAsService(pqxx::work& tx, const Context& ctx) {
  // The last argument of each set_config, true, keeps the setting to this transaction, so a pooled
  // connection goes back without the service role once the transaction ends.
  tx.exec_params(
      "select set_config('role', 'service_role', true), set_config('request.jwt.claims', '{\"role\":\"service_role\"}', true), "
      "set_config('request.jwt.claim.role', 'service_role', true), set_config('statement_timeout', $1, true)",
      std::to_string(ctx.config.statementTimeoutMs));
}

std::optional<std::string> bodyText(const nlohmann::json& body, const char* name) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  // A U+0000 would end the text the database sees: it is no text the database can hold.
  if (!it->is_string() || it->get_ref<const std::string&>().find('\0') != std::string::npos) throw BadField{name};
  return it->get<std::string>();
}

}  // namespace gw::functions
