#pragma once
// What the get-started steps read of a young organisation: its first flat by name and whether it
// has any task at all.

#include "platform/state/provider.h"

#include <QString>

#include <optional>
#include <utility>

namespace app {

struct FirstFlat {
  QString name;
  std::optional<QString> address;
  bool operator==(const FirstFlat&) const = default;
};

// The first flat by name the member may read; none without flats.
extern const pobi::FutureProvider<std::optional<FirstFlat>> orgFirstFlatProvider;
// Whether the organisation has at least one task.
extern const pobi::FutureProvider<bool> orgHasAnyTaskProvider;

}  // namespace app
