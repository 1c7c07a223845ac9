/*
 * Stacks a date line, a greeting chosen by the hour of the day and an optional extra widget. The
 * clock is read once, in the constructor, so a greeting built at 11:59 still says morning after
 * noon.
 */
#include "app/core/ui/workday/home_greeting.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

#include <QVBoxLayout>

namespace app {

QString greetingWord(const AppLocalizations& t, const QDateTime& instant, const QString& zone) {
  // The hour is taken in `zone`, not in the device's own time. Hours 0 to 11 count as morning, so
  // 03:00 does too.
  const int hour = orgLocal(instant, zone).time().hour();
  if (hour < 12) return t.greetingMorning();
  if (hour < 18) return t.greetingAfternoon();
  return t.greetingEvening();
}

HomeGreeting::HomeGreeting(const QString& name, const QString& zone, QWidget* orgLine, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // The day comes from OrgClock, not from `zone`, which decides the greeting alone.
  const QString date = formatWallPattern(WallTime(OrgClock::today()), QStringLiteral("EEEE d MMM"), t.localeName()).toUpper();
  auto* dateLine = new StyledText(date, [] { return AppType::style(600, 12, AppTheme::colors().accent, 1.4, 1.7); });
  dateLine->setObjectName(QStringLiteral("home-date-line"));
  column->addWidget(dateLine);
  auto* greeting = new StyledText(t.homeGreeting(greetingWord(t, pobi::Clock::instance().now(), zone), name),
                                  [] { return AppType::style(600, 26, {}, 1.1, -0.52); });
  greeting->setObjectName(QStringLiteral("home-greeting"));
  column->addWidget(greeting);
  // Adding it to the layout makes this widget its parent, and so its owner.
  if (orgLine) column->addWidget(orgLine);
}

}  // namespace app
