#pragma once
// The one mapping from any caught failure to the sentence the user sees.
#include <QString>

#include <exception>

namespace app {

class AppLocalizations;

// Never empty, never throws. Server sentences are shown as the server wrote them; everything else
// comes from `l10n`.
[[nodiscard]] QString failureReason(const AppLocalizations& l10n, const std::exception& failure) noexcept;
[[nodiscard]] QString failureReason(const AppLocalizations& l10n, std::exception_ptr failure) noexcept;

// "Couldn't save that." followed by a space and failureReason.
[[nodiscard]] QString couldNotSave(const AppLocalizations& l10n, const std::exception& failure) noexcept;
[[nodiscard]] QString couldNotSave(const AppLocalizations& l10n, std::exception_ptr failure) noexcept;

}  // namespace app
