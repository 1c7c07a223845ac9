/*
 * Builds a single-choice list from the shifts it is given and closes the sheet with the text of
 * the tapped row. The constructor does all the work: filterChoices names the colours and workers
 * present, and each becomes a row whose value carries a "colour:" or "worker:" prefix. That same
 * text marks the current row, is returned on a tap and forms the row's key, so the three stay in
 * step. The shifts and members are read only while the rows are built; the sheet keeps no
 * reference to them.
 */
#include "app/features/scheduling/ui/week_filter_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/schedule_look.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/features/scheduling/logic/week_board_rules.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// A round swatch of a label colour; a colour outside the palette shows as an empty ring.
QWidget* swatch(const QString& name) {
  auto* w = new QWidget;
  w->setFixedSize(20, 20);
  const std::optional<QColor> colour = ScheduleLook::paletteColour(name);
  // The colour is captured by value because the painter runs long after this function has
  // returned. The inset of 3 leaves a 14 pixel circle in the 20 pixel box, with room for the
  // ring's stroke.
  paintBehind(w, [colour](QPainter& p, QWidget& self) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(self.rect()).adjusted(3, 3, -3, -3);
    if (colour) {
      p.setPen(Qt::NoPen);
      p.setBrush(*colour);
    } else {
      p.setPen(QPen(ScheduleLook::dash(), 1.5));
      p.setBrush(Qt::NoBrush);
    }
    p.drawEllipse(box);
  });
  return w;
}

}  // namespace

WeekFilterSheet::WeekFilterSheet(const QList<PlannedShift>& shifts, const ProfilesById& members,
                                 std::optional<QString> current, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sched-filter-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(new GlassSheetHeader({.title = t.schedFilters(), .subtitle = t.schedFilterSub(),
                                     .closeKey = QStringLiteral("filter-close")}));
  std::vector<QWidget*> rows;
  // Makes the tap handler for one value; the value is copied into it, as the loop variables are
  // gone by the time of a tap.
  const auto pick = [this](const QString& value) { return [this, value] { popSheet(this, QVariant(value)); }; };
  // Marked only when current is none; a current filter that is not among the choices leaves no row
  // marked.
  rows.push_back(new FramePickRow(new LumoIcon(LumoGlyph::tickAll, 20, ScheduleLook::terracotta()), t.schedFilterAll(),
                                  std::nullopt, !current, pick(QString()), QStringLiteral("sched-filter-all")));
  const FilterChoices choices = filterChoices(shifts);
  for (const QString& colour : choices.colours) {
    const QString value = QStringLiteral("colour:") + colour;
    // An empty optional never equals a text, so this is false for every colour while no filter is
    // set.
    rows.push_back(new FramePickRow(swatch(colour), t.schedColourName(colour), std::nullopt, current == value,
                                    pick(value), QStringLiteral("sched-filter-") + value));
  }
  for (const QString& worker : choices.workers) {
    const QString value = QStringLiteral("worker:") + worker;
    // May be null for a worker who is not among the members; the row is still offered, under the
    // fallback name.
    const Profile* p = members.find(worker);
    const QString name = personName(p, t.punchUnknownWorker());
    rows.push_back(new FramePickRow(new PersonAvatar({.name = name, .radius = 14}), name, std::nullopt,
                                    current == value, pick(value), QStringLiteral("sched-filter-") + value));
  }
  v->addWidget(new FrameListCard({.rows = rows}));
  v->addStretch(1);
}

QCoro::Task<std::optional<QString>> showWeekFilter(QWidget* context, const QList<PlannedShift>& shifts,
                                                   const ProfilesById& members, std::optional<QString> current) {
  co_return co_await showLiquidGlassSheet<QString>(context, new WeekFilterSheet(shifts, members, std::move(current)));
}

}  // namespace app
