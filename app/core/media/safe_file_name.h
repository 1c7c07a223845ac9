#pragma once

#include <QString>

namespace app {

// A name that is safe as one file name on the device: no control characters, only the last path
// piece, no runs of dots, no leading dots, at most 120 code points (keeping a short extension).
// An empty result gives the fallback.
[[nodiscard]] QString safeFileName(const QString& name, const QString& fallback);

}  // namespace app
