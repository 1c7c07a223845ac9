#pragma once
// Whose organisation a member's calls count against on the request connections: one organisation's
// members together never take the connections another organisation's calls need.
#include <string>

#include "backend/gateway/context.h"

namespace gw {

// The member's current organisation, asked of the database and then kept a minute: a member rarely
// moves, and until then her calls only count against the one she left. Empty for a member without
// one, or while the database cannot be asked (the call then fails or goes on as it would anyway).
std::string memberOrg(const Config& config, const std::string& userId);

}  // namespace gw
