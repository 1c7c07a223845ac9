#pragma once
// Whether a caught failure only means the network is missing. Works on the failure's text form, so
// it recognises the same failure whichever layer wrapped it.
#include <QString>

#include <exception>

namespace app {

// The failure's usual text form (what()); "unknown failure" for something that is no std::exception.
[[nodiscard]] QString failureText(const std::exception& failure);
[[nodiscard]] QString failureText(std::exception_ptr failure);

[[nodiscard]] bool looksOffline(const std::exception& failure);
[[nodiscard]] bool looksOffline(std::exception_ptr failure);
// The same test on a text form.
[[nodiscard]] bool looksOfflineText(const QString& text);

}  // namespace app
