#pragma once
// Phone-only facilities that this desktop does not have: they answer "nothing" at once and the
// callers take their desktop paths.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// Which browser-push hint the notification settings show; always none here.
enum class BrowserPushNote { none, homeScreen, blockedByBrowser };
[[nodiscard]] inline BrowserPushNote browserPushNote() { return BrowserPushNote::none; }

// No Android share here: callers use the share sheet.
QCoro::Task<std::optional<bool>> shareOnAndroid(QStringList files, QString text);
QCoro::Task<std::optional<int>> androidSdkInt();

}  // namespace app
