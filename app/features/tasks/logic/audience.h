#pragma once
// Who an audience choice reaches among the organisation's members.
#include "app/core/auth/profile.h"

#include <QList>
#include <QStringList>

namespace app {

enum class TaskAudience { admins, managers, all };

// The ids of the active members the audience reaches, in list order; managers include admins.
[[nodiscard]] QStringList expandAudience(TaskAudience audience, const QList<Profile>& profiles);

}  // namespace app
