/*
 * Both coroutines finish at once with nullopt, without suspending or reading their arguments.
 */
#include "app/core/platform/phone_shims.h"

namespace app {

QCoro::Task<std::optional<bool>> shareOnAndroid(QStringList, QString) { co_return std::nullopt; }

QCoro::Task<std::optional<int>> androidSdkInt() { co_return std::nullopt; }

}  // namespace app
