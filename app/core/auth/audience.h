#pragma once
// Who an audience choice reaches: only active members, then admins; admins and managers; or all.
#include "app/core/auth/profile.h"

#include <QStringList>

#include <vector>

namespace app {

enum class TaskAudience { admins, managers, all };

[[nodiscard]] QStringList expandAudience(TaskAudience audience, const std::vector<Profile>& members);

}  // namespace app
