/*
 * Carries a scroll offset over from a list to its replacement, and turns an attendance state into
 * a pill's text and colour.
 */
#include "app/core/widgets/scheduling/schedule_pieces.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/schedule_look.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace app {

void keepScrollPlace(QWidget* from, QWidget* to) {
  if (!from || !to) return;
  auto* before = from->findChild<QScrollArea*>();
  if (!before) return;
  const int offset = before->verticalScrollBar()->value();
  if (offset <= 0) return;
  auto* after = to->findChild<QScrollArea*>();
  if (!after) return;
  QScrollBar* bar = after->verticalScrollBar();
  // The new list has no height until it is laid out: wait for its range to take the offset.
  auto* once = new QObject(bar);
  QObject::connect(bar, &QScrollBar::rangeChanged, once, [bar, once, offset](int, int max) {
    // The range may grow in steps. For an offset of 500, a maximum of 300 scrolls to 300 and keeps
    // listening; a maximum of 900 scrolls to 500 and stops.
    bar->setValue(std::min(offset, max));
    if (max >= offset) once->deleteLater();
  });
  // A list that stays shorter than the offset stops listening after a second, so later growth does
  // not move the member.
  QTimer::singleShot(1000, once, &QObject::deleteLater);
}

namespace {

std::pair<QString, QColor> attendanceLook(Attendance a, const std::optional<QString>& in) {
  const AppLocalizations& t = *AppLocalizations::current();
  switch (a) {
    case Attendance::onTime: return {t.schedOnTime(), ScheduleLook::green()};
    case Attendance::late: return {t.schedLateAt(in.value_or(QString())), ScheduleLook::ochre()};
    case Attendance::missed: return {t.schedMissed(), ScheduleLook::redBrown()};
    case Attendance::upcoming: break;
  }
  return {QString(), ScheduleLook::grey()};
}

}  // namespace

// The base is built before `text_`, so its arguments call attendanceLook themselves rather than
// read the member.
AttendancePill::AttendancePill(Attendance attendance, const std::optional<QString>& clockIn, QWidget* parent)
    : AppPill(attendanceLook(attendance, clockIn).first, attendanceLook(attendance, clockIn).second,
              AppTheme::alpha(attendanceLook(attendance, clockIn).second, 0.12), {}, true, parent),
      text_(attendanceLook(attendance, clockIn).first) {}

}  // namespace app
