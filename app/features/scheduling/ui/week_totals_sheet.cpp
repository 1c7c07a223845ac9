/*
 * Turns a week of planned shifts into ready-made texts and shows them as a sheet. weekTotalsInput
 * does all the counting and formatting up front, so WeekTotalsSheet only lays out strings and
 * needs no provider or time zone. The one answer the sheet gives is true, from the copy row;
 * showWeekTotals turns closing it without an answer into false. The copying itself is left to the
 * caller.
 */
#include "app/features/scheduling/ui/week_totals_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/schedule_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/scheduling/logic/week_board_rules.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace L = ScheduleLook;

namespace {

StyledText* text(const QString& words, TextStyle style, Qt::Alignment align = Qt::AlignLeading) {
  // The style is fixed when the label is made: the callback returns the captured copy each time it
  // is asked.
  auto* t = new StyledText(words, [style] { return style; });
  t->setAlignment(align | Qt::AlignVCenter);
  return t;
}

// Stacks up to three lines at the trailing edge: the hours, then the draft hours if there are
// some, then the over-hours note. The over flag colours the first line and adds the last, so the
// warning does not rest on colour alone.
QWidget* trailingOf(const WeekTotalsRow& row) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(1);
  const QColor hours = row.over ? L::redBrown() : L::ink();
  v->addWidget(text(row.hours, AppType::style(600, 15, hours), Qt::AlignTrailing), 0, Qt::AlignTrailing);
  if (row.draft) v->addWidget(text(*row.draft, AppType::style(500, 12, L::ochre()), Qt::AlignTrailing), 0, Qt::AlignTrailing);
  if (row.over)
    v->addWidget(text(uiTexts().schedOverHours(), AppType::style(500, 12, L::redBrown()), Qt::AlignTrailing), 0,
                 Qt::AlignTrailing);
  return box;
}

}  // namespace

WeekTotalsInput weekTotalsInput(const AppLocalizations& t, const QList<PlannedShift>& shifts,
                                const ProfilesById& members, QDate weekStart, const QString& zone) {
  const QString locale = t.localeName();
  WeekTotalsInput in;
  // The week is closed at both ends, hence 6 days and not 7: a start on 2 March gives 2 March to 8
  // March.
  in.range = formatWallPattern(WallTime(weekStart), QStringLiteral("d MMM"), locale) + QStringLiteral(" – ") +
             formatWallPattern(WallTime(weekStart.addDays(6)), QStringLiteral("d MMM"), locale);
  in.headline = hoursText(t, publishedHeadline(shifts));
  // People are counted from the week summary, not from the rows below.
  in.side = t.schedPlannedWord() + QStringLiteral(" · ") + t.schedPeopleCount(weekSummaryOf(shifts, {}).people.size());
  for (const TotalsRow& r : totalsRowsOf(shifts, zone)) {
    // The flag is worked out here and stored, so the sheet does not need to know the limit.
    WeekTotalsRow row{.workerId = r.workerId, .over = r.over()};
    const Profile* p = members.find(r.workerId);
    // Both a worker missing from members and a profile without a name end in the fallback text. In
    // the first case the face keeps its default profile as well.
    row.name = p && p->name() ? *p->name() : t.punchUnknownWorker();
    if (p) row.face.profile = *p;
    QStringList days;
    for (const QDate& d : r.days) days << formatWallPattern(WallTime(d), QStringLiteral("EEE d"), locale);
    // Left unset when there are no days, so the row gets no second line instead of a blank one.
    if (!days.isEmpty()) row.days = days.join(QStringLiteral(" · "));
    row.hours = hoursText(t, r.published);
    if (r.draft.count() > 0) {
      const QString h = hoursText(t, r.draft);
      // The draft text adds its own unit, so the one hoursText put on is cut off first. If
      // schedHours of nothing is "h", one character, "4h" becomes "4". This counts on the unit
      // standing at the end of the text.
      row.draft = t.schedDraftHours(h.left(h.size() - t.schedHours(QString()).size()));
    }
    in.rows << row;
  }
  return in;
}

WeekTotalsSheet::WeekTotalsSheet(WeekTotalsInput in, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sched-totals"));
  const AppLocalizations& t = uiTexts(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(new GlassSheetHeader(
      {.title = t.schedPlannedHoursShort(), .subtitle = in.range, .closeKey = QStringLiteral("totals-close")}));
  auto* head = new QWidget;
  paintBehind(head, [](QPainter& p, QWidget& self) {
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 pixel stroke falls on whole pixels and is not
    // clipped.
    const QRectF r = QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, 18, Qt::white);
    strokeRounded(p, r, 18, L::hairline(), 1);
  });
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(18, 14, 18, 14);
  hl->setSpacing(8);
  auto* hours = text(in.headline, AppType::style(700, 28, L::ink()));
  hours->setObjectName(QStringLiteral("totals-hours"));
  // Both labels sit on the bottom edge, which keeps the small side text level with the foot of the
  // large figure.
  hl->addWidget(hours, 0, Qt::AlignBottom);
  hl->addWidget(text(in.side, AppType::style(400, 14, L::grey())), 1, Qt::AlignBottom);
  v->addWidget(head);
  if (in.rows.isEmpty()) {
    auto* empty = text(t.schedNothingThisWeek(), AppType::style(400, 14, L::grey()), Qt::AlignHCenter);
    empty->setObjectName(QStringLiteral("totals-empty"));
    empty->setMinimumHeight(80);
    v->addWidget(empty);
  } else {
    std::vector<QWidget*> rows;
    for (const WeekTotalsRow& row : in.rows) {
      rows.push_back(new FrameRow({.title = row.name,
                                   .line = row.days,
                                   .leading = new PersonAvatar({.profile = row.face.profile, .name = row.name, .radius = 16}),
                                   .trailing = trailingOf(row),
                                   .key = QStringLiteral("totals-") + row.workerId}));
    }
    v->addWidget(new FrameListCard({.rows = rows}));
  }
  // Closes with true; the type must match the bool that showWeekTotals asks the sheet for.
  auto* copy = new FrameBrassRow(t.schedCopyLastWeek(), [this] { popSheet(this, QVariant(true)); },
                                 QStringLiteral("sched-copy-week"));
  v->addWidget(new FrameListCard({.rows = {copy}}));
  v->addStretch(1);
}

QCoro::Task<bool> showWeekTotals(QWidget* context, WeekTotalsInput input) {
  const std::optional<bool> copy = co_await showLiquidGlassSheet<bool>(context, new WeekTotalsSheet(std::move(input)));
  co_return copy.value_or(false);
}

}  // namespace app
