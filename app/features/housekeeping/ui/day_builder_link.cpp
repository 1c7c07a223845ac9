#include "app/features/housekeeping/ui/day_builder_link.h"

#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"

namespace app {

void openDayBuilderFor(QWidget* from, const QDate& day) { [[maybe_unused]] auto opening = pushDayBuilder(from, day); }

}  // namespace app
