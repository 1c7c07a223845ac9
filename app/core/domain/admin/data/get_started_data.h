#pragma once
// What the get-started steps read of a young organisation: its first flat by name (whether it has
// any task is the tasks' own orgHasAnyTaskProvider).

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

}  // namespace app
