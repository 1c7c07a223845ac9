#pragma once
// Whose organisation a member's calls count against on the request connections: one organisation's
// members together never take the connections another organisation's calls need.
#include <optional>
#include <string>

#include "backend/gateway/context.h"

namespace gw {

// The member's current organisation, asked of the database and then kept a minute, or until she or
// her profile changes (forgetMemberOrg). Empty for a member without one (a paused member has none);
// none while the database cannot be asked (the call then fails or goes on as it would anyway).
std::optional<std::string> memberOrg(const Config& config, const std::string& userId);

// Her organisation may have changed: asked again at her next call. After a call of hers that may
// have written (a switch, a new organisation, a membership), and when this gateway hears that her
// profile changed, wherever that was written.
void forgetMemberOrg(const std::string& userId);

}  // namespace gw
