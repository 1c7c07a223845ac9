#include "app/core/domain/housekeeping/data/round_refusal.h"

#include "platform/backend/errors.h"

namespace app {

bool isFlatInProgressRefusal(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.code == QLatin1String("HK007");
  } catch (...) {
    return false;
  }
}

std::optional<QString> refusedFlatName(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    if (e.code == QLatin1String("HK009")) return e.details.toString().trimmed();
    // The unique index behind the check, when the check of each of two saves at once passed.
    const bool crossed = e.code == QLatin1String("23505") && e.message.contains(QLatin1String("flats_org_name_unique"));
    return crossed ? std::optional<QString>(QString()) : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace app
