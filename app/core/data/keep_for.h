#pragma once
// Keeps a provider alive for a while after its last listener left, and refreshes a stale one when it
// is listened to again. Called from the provider's body while it builds:
//
//   KeepFor::keepFor(ref);                              // 600 s linger, stale after 30 s
//   KeepFor::keepFor(ref, {.maxAgeMs = 3'000'000});     // also rebuilt every 3000 s
//
// A provider listened to without a break is never rebuilt by this without a maxAge.

#include "platform/state/provider.h"

#include <optional>

namespace app {

struct KeepFor {
    struct Options {
        qint64 lingerMs = 600'000;
        std::optional<qint64> maxAgeMs = std::nullopt;
    };

    static constexpr qint64 kStaleAfterMs = 30'000;

    static void keepFor(pobi::Ref& ref, Options options);
    static void keepFor(pobi::Ref& ref) { keepFor(ref, Options{}); }
};

} // namespace app
