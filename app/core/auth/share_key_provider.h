#pragma once
// The session's share key keeper, over the one backend client and the phone's share side. The
// sign-out takes it before its container goes.
#include "app/core/platform/share_in/share_key.h"
#include "platform/state/provider.h"

#include <memory>

namespace app {

std::shared_ptr<ShareKeyKeeper> makeShareKeyKeeper(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<ShareKeyKeeper>> shareKeyProvider{QStringLiteral("shareKeyProvider"),
                                                                              makeShareKeyKeeper};

}  // namespace app
