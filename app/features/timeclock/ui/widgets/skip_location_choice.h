#pragma once
// Admins and managers may clock in without location: the choice before a clock-in, and the offer
// when a located clock-in cannot go on.
#include <QCoroTask>

#include <optional>

class QWidget;

namespace app {

enum class LocationChoice { share, skip };

// None when the sheet was dismissed.
[[nodiscard]] QCoro::Task<std::optional<LocationChoice>> showSkipLocationChoice(QWidget* context);
// Yes only when the member confirmed going on without location.
[[nodiscard]] QCoro::Task<bool> offerSkipLocation(QWidget* context);

}  // namespace app
