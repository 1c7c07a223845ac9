#pragma once
// The sentence shown for a failed authentication call, and which failures are worth a report.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

// Reports under `label` what the member cannot fix (unknown failures, provider set-up, texting).
[[nodiscard]] QString authErrorText(std::exception_ptr error, const AppLocalizations& texts,
                                    const std::optional<QString>& stackTrace, const QString& label);

// The same sentence in whichever language is on screen when it is shown; reported once, here.
using AuthErrorWords = std::function<QString(const AppLocalizations&)>;
[[nodiscard]] AuthErrorWords authErrorWords(std::exception_ptr error, const std::optional<QString>& stackTrace,
                                            const QString& label);

// An authentication refusal whose code starts "over_" or whose status is 429.
[[nodiscard]] bool isAuthRateLimited(std::exception_ptr error);
[[nodiscard]] bool isSamePassword(std::exception_ptr error);

}  // namespace app
