#pragma once
// Moves a "today" screen to the new day at the organisation's midnight, unless the member is looking
// at another day.

#include "platform/state/provider.h"

#include <QDate>

#include <functional>
#include <optional>

namespace app {

// The day a screen moves to when the organisation's date changes from `previous` to `next`: none
// when either is unknown, they are equal, or the screen shows a day other than `previous`.
[[nodiscard]] std::optional<QDate> orgTodayMove(const std::optional<QDate>& previous,
                                                const std::optional<QDate>& next,
                                                const std::optional<QDate>& shownDay);

// Listens to the organisation's date (`orgToday`, the time clock's date provider) for as long as the
// returned subscription lives, and calls `onNewDay` as orgTodayMove decides. `shownDay` is asked at
// each change, so it follows what the screen shows then. Loading and failed states count with the
// last date they still carry.
[[nodiscard]] pobi::Subscription followOrgToday(pobi::ProviderContainer& container,
                                                const pobi::StreamProvider<QDate>& orgToday,
                                                std::function<void(QDate)> onNewDay,
                                                std::function<std::optional<QDate>()> shownDay = {});

}  // namespace app
