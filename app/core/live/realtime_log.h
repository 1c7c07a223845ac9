#pragma once
// Realtime topics that are never used twice in a run: a server may still hold a channel of the old
// topic while the new join goes out, and the two must not be confused.

#include <QString>

namespace app {

// The base, "-", and the next value of one counter for the whole run ("org-live-<org id>-7").
[[nodiscard]] QString liveTopic(const QString& base);

}  // namespace app
