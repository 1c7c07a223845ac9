#pragma once
// The authentication service under /auth/v1/.
#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw::auth {

// Handles every request whose path begins with "/auth/v1/"; the server has already checked the
// request size, and nothing else.
Response handle(const Request& request, Context& ctx);

}  // namespace gw::auth
