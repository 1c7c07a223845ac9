#pragma once
// Whether something on the desktop takes links of a scheme. On Linux the system's opener starts for
// any link and answers yes before it has looked, so the scheme's handler is asked for first.
#include <QString>
#include <QUrl>

#include <functional>

namespace pobi {

// The desktop file registered for links of `scheme`, empty when none is.
using SchemeHandlerQuery = std::function<QString(const QString& scheme)>;

// The system's answer (xdg-mime on Linux; elsewhere the scheme counts as handled).
[[nodiscard]] QString systemSchemeHandler(const QString& scheme);

// Opens `url` through `open` unless its scheme needs a handler and `query` finds none; web and
// file links are left to `open`. False when nothing took the link.
[[nodiscard]] bool openWhenHandled(const QUrl& url, const SchemeHandlerQuery& query,
                                   const std::function<bool(const QUrl&)>& open);

}  // namespace pobi
