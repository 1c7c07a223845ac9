/*
 * Listens to the organisation's date and reports a new day only when orgTodayMove allows it. The
 * rule is kept apart from the listening, so it depends on nothing but its three dates.
 */
#include "app/core/time/follow_today.h"

namespace app {

std::optional<QDate> orgTodayMove(const std::optional<QDate>& previous, const std::optional<QDate>& next,
                                  const std::optional<QDate>& shownDay) {
  if (!previous || !next || *previous == *next) return std::nullopt;
  // A screen still on the old today moves along; with no shown day known, the move goes ahead.
  if (shownDay && *shownDay != *previous) return std::nullopt;
  return *next;
}

pobi::Subscription followOrgToday(pobi::ProviderContainer& container, const pobi::StreamProvider<QDate>& orgToday,
                                  std::function<void(QDate)> onNewDay,
                                  std::function<std::optional<QDate>()> shownDay) {
  auto dateOf = [](const pobi::AsyncValue<QDate>* v) -> std::optional<QDate> {
    // The listener's previous value is a pointer and may be null; that counts as an unknown date,
    // so no move follows.
    if (!v || !v->valueOrNull()) return std::nullopt;
    return *v->valueOrNull();
  };
  return container.listen(
      orgToday,
      [dateOf, onNewDay = std::move(onNewDay), shownDay = std::move(shownDay)](
          const pobi::AsyncValue<QDate>* previous, const pobi::AsyncValue<QDate>& next) {
        const auto day = orgTodayMove(dateOf(previous), dateOf(&next), shownDay ? shownDay() : std::nullopt);
        if (day && onNewDay) onNewDay(*day);
      });
}

}  // namespace app
