#pragma once
// The icon each badge and milestone is drawn with.

#include "app/core/domain/pride/data/badges.h"
#include "app/core/domain/pride/data/pride_records.h"
#include "app/core/ui/glyphs/lumo_icon.h"

namespace app {

namespace badge_kinds {
[[nodiscard]] LumoGlyph glyph(BadgeKind kind);
}

namespace milestone_kinds {
[[nodiscard]] LumoGlyph glyph(MilestoneKind kind);
}

}  // namespace app
