#pragma once

#include "platform/state/provider.h"

namespace app {

// False until the splash intro finishes, then true for the rest of the run; a new container
// starts from what the run remembers.
class IntroDone : public pobi::Notifier<bool> {
 public:
  bool build() override;
  void finish();
  // Tests start each case from a fresh run.
  static void forgetForTests();
};

inline const pobi::NotifierProvider<IntroDone> introDoneProvider{QStringLiteral("introDoneProvider")};

}  // namespace app
