#pragma once
// The round avatar the people pickers put at the start of a row.
#include "app/core/auth/profile.h"

#include <QWidget>

#include <optional>

namespace app {

// A disc of `radius` for the person: their initials in gold on ink.
[[nodiscard]] QWidget* pickerAvatar(const std::optional<Profile>& profile, const QString& name, double radius);

}  // namespace app
