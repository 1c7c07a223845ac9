#pragma once
// The file storage service under /storage/v1/: objects on disk under the data folder, their rows in
// storage.objects written under the caller's role, signed links with an expiry.
#include <string>
#include <vector>

#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw::storage {

// Handles every request whose path begins with "/storage/v1/".
Response handle(const Request& request, Context& ctx);

// The token of a signed link for "<bucket>/<key>", valid until expiresAt (seconds since the epoch).
std::string signObjectToken(const Context& ctx, const std::string& bucketAndKey, long long issuedAt,
                            long long expiresAt);

// Removes the files of object rows that were deleted (and committed) elsewhere.
void removeObjectFiles(const Context& ctx, const std::vector<std::string>& ids);

}  // namespace gw::storage
