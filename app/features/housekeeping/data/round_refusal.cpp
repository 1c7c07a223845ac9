/*
 * Rethrows the captured exception to test its type and code; a null pointer or any other exception
 * gives false.
 */
#include "app/features/housekeeping/data/round_refusal.h"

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

}  // namespace app
