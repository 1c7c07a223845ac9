#pragma once
// How a chat looks among the phone's share suggestions and in the share panel's chat list.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/platform/share_in/share_suggestions.h"

#include <optional>

namespace app {

class AppLocalizations;

// The team chat's name, "#" and a group's trimmed name, or the other member's name; none for a group
// without a name or a direct chat with someone who left or has no name, which are not offered.
[[nodiscard]] std::optional<ShareFace> shareFaceOf(const ChannelSummary& summary, const AppLocalizations& texts,
                                                   const ProfilesById& profilesById);

}  // namespace app
