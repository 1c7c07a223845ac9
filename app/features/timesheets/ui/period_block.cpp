/*
 * Lists a pay period's shifts day by day under a heading with the range and the total. rebuild()
 * draws everything from the inputs and the set of folded weeks: each week is cut into spans by
 * spansOf, runs of empty days become one line, and each other day goes through dayRow. Toggling a
 * week changes the set, tells the host and rebuilds. Whether a row can be edited, offers a change
 * request or shows pay depends on the flags and callbacks in the inputs; the block changes no
 * timesheet itself and passes taps on to the host.
 */
#include "app/features/timesheets/ui/period_block.h"

#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/widgets/pay_lines.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace period_block {

// Cuts a week into single days and runs of empty days. With shifts on Monday and Thursday only,
// and no pay days, it gives Monday, a folded Tuesday to Wednesday, Thursday and a folded Friday to
// Sunday. A run never reaches into the next week, as each week is handled alone.
QList<DaySpan> spansOf(const TimesheetWeek& week, const Timesheet& ts) {
  QList<DaySpan> out;
  // A day without shifts that still has a pay day keeps its own row, since its pay line would be
  // lost in a run.
  const auto foldable = [&ts](const TimesheetDay& d) { return d.shifts.isEmpty() && !ts.payDayFor(d.date); };
  for (qsizetype i = 0; i < week.days.size(); ++i) {
    const TimesheetDay& d = week.days[i];
    if (!foldable(d)) {
      out.append({d.date, d.date, false});
      continue;
    }
    qsizetype j = i;
    while (j + 1 < week.days.size() && foldable(week.days[j + 1])) ++j;
    // A lone empty day is not marked folded, so it gets an ordinary row with a dash. Moving i to
    // the end of the run lets the loop go on with the day after it.
    out.append({d.date, week.days[j].date, j > i});
    i = j;
  }
  return out;
}

// Both times are read in the shift's own zone, so the answer matches the clock times shown in the
// row. A shift from 22:00 to 06:00 gives true; one still running gives false, as it has no end
// date to compare.
bool endsNextDay(const Shift& s) {
  if (!s.clockOutAt()) return false;
  return OrgClock::inZone(*s.clockOutAt(), s.tz()).date() > OrgClock::inZone(s.clockInAt(), s.tz()).date();
}

}  // namespace period_block

namespace {

// A given colour is fixed when the style is made; without one the muted colour is looked up each
// time the style is asked for.
StyledText::StyleFn small(std::optional<QColor> colour = {}) {
  return [colour] { return AppType::style(400, 12.5, colour.value_or(AppTheme::colors().muted), 1.35); };
}

QString pattern(QDate date, const char* p) {
  return formatWallPattern(WallTime(date), QString::fromLatin1(p), AppLocalizations::of().localeName());
}

// A hairline between rows.
QWidget* rule() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().hairline);
  line->setPalette(pal);
  return line;
}

// A small tag on a light amber fill: "+1", "Changed".
class Tag : public QWidget {
 public:
  // The width is the text's, rounded up, plus 6 on each side: a text 13.2 wide gives 14 + 12 = 26.
  // Rounding down could cut the last letter, because the text is drawn on one line without
  // wrapping.
  explicit Tag(QString text) : text_(std::move(text)) {
    setFixedSize(int(std::ceil(textWidth(style(), text_))) + 12, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(rect()), 6, AppTheme::alpha(AppTheme::colors().amber, 0.14));
    drawText(p, QRectF(rect()), style(), text_, {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false});
  }

 private:
  static TextStyle style() { return AppType::style(600, 11, AppTheme::colors().amber); }
  QString text_;
};

// The glyph is 18 wide but the area to press is 36 by 36, and the radius of 18 makes its feedback
// a circle.
QWidget* iconButton(LumoGlyph glyph, QColor colour, const QString& tip, std::function<void()> onTap, const QString& key) {
  auto* icon = new LumoIcon(glyph, 18, colour);
  icon->setFixedSize(36, 36);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setBorderRadius(18);
  press->setToolTip(tip);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

// The folded weeks are read from in_ because the parameter has already been moved from, so in_
// must be declared before collapsed_ in the class. From then on collapsed_ holds the live state,
// and in_.collapsed is only the starting value.
PeriodBlock::PeriodBlock(PeriodBlockInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), collapsed_(in_.collapsed) {
  setObjectName(QStringLiteral("period-block"));
  auto* inner = new QWidget;
  rows_ = new QVBoxLayout(inner);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new SectionCard(inner, std::nullopt, nullptr, {}, 0));
  rebuild();
}

// The host gets the whole set after the change, not just the week that was tapped, and gets it
// before the rows are rebuilt.
void PeriodBlock::toggleWeek(QDate weekStart) {
  if (collapsed_.contains(weekStart)) collapsed_.remove(weekStart);
  else collapsed_.insert(weekStart);
  if (in_.onCollapsed) in_.onCollapsed(collapsed_);
  rebuild();
}

// Clears and refills the whole column. A tap on a week band arrives here through toggleWeek while
// that band is still handling the tap, so the old widgets are detached at once but deleted later
// from the event loop. The layout items are not widgets and can be deleted straight away.
void PeriodBlock::rebuild() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const AppLocalizations& t = AppLocalizations::of(this);
  const Timesheet& ts = in_.timesheet;

  // Heading: the range in the organisation's time and the total.
  auto* head = new QWidget;
  auto* h = new QHBoxLayout(head);
  h->setContentsMargins(16, 16, 16, 16);
  h->setSpacing(12);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(new StyledText(t.tsShiftsTitle(), [] { return AppType::titleSmall(); }));
  auto* where = new StyledText(
      t.chatDayInZone(pattern(ts.start, "d MMM") + QStringLiteral(" \u2013 ") + pattern(ts.end, "d MMM"),
                      OrgClock::zoneLabel(in_.zone)),
      small());
  titles->addWidget(where);
  h->addLayout(titles, 1);
  // The total is that of the whole timesheet, so folding a week does not change it.
  auto* total = new StyledText(formatMinutesClock(ts.totalMinutes), [] { return AppType::style(600, 24); });
  total->setObjectName(QStringLiteral("shifts-total"));
  h->addWidget(total, 0, Qt::AlignBottom);
  rows_->addWidget(head);

  // With a single week the heading already gives its range and total, so a band is shown only from
  // two weeks on.
  const bool bands = ts.weeks.size() >= 2;
  QPointer<PeriodBlock> self(this);
  for (const TimesheetWeek& week : ts.weeks) {
    const bool folded = collapsed_.contains(week.start);
    if (bands) {
      auto* band = new QWidget;
      band->setAutoFillBackground(true);
      QPalette pal = band->palette();
      pal.setColor(QPalette::Window, AppTheme::colors().paneSand);
      band->setPalette(pal);
      auto* b = new QHBoxLayout(band);
      b->setContentsMargins(16, 12, 16, 12);
      b->setSpacing(6);
      b->addWidget(new StyledText(t.tsWeekOf(pattern(week.start, "d MMM")).toUpper(), [] { return AppType::sectionLabel(); }), 1);
      b->addWidget(new StyledText(formatMinutesClock(week.minutes), [] { return AppType::style(600, 13); }));
      b->addWidget(new LumoIcon(folded ? LumoGlyph::chevronNext : LumoGlyph::chevronDown, 14, AppTheme::colors().faint));
      auto* press = new PressFeedback(band, PressKind::row);
      press->setObjectName(QStringLiteral("week-of-%1").arg(week.start.day()));
      // The date is copied because the tap comes long after this loop, and toggleWeek needs only
      // the week's start as its key.
      const QDate start = week.start;
      press->setOnTap([self, start] { if (self) self->toggleWeek(start); });
      rows_->addWidget(rule());
      rows_->addWidget(press);
    }
    // The band has been added by now, so a folded week still shows its start and its minutes and
    // can be tapped open again.
    if (folded) continue;
    for (const period_block::DaySpan& span : period_block::spansOf(week, ts)) {
      rows_->addWidget(rule());
      if (span.folded) {
        auto* run = new QWidget;
        run->setObjectName(QStringLiteral("empty-run-%1").arg(span.first.day()));
        auto* r = new QHBoxLayout(run);
        r->setContentsMargins(16, 12, 16, 12);
        r->setSpacing(8);
        auto* dash = new QWidget;
        dash->setFixedSize(14, 2);
        dash->setAutoFillBackground(true);
        QPalette pal = dash->palette();
        pal.setColor(QPalette::Window, AppTheme::colors().hairline);
        dash->setPalette(pal);
        r->addWidget(dash, 0, Qt::AlignVCenter);
        r->addWidget(new StyledText(pattern(span.first, "EEE d/M") + QStringLiteral(" \u2013 ") +
                                        pattern(span.last, "EEE d/M") + QStringLiteral(" \u00B7 ") + t.tsNoShifts(),
                                    small()),
                     1);
        rows_->addWidget(run);
        continue;
      }
      // A span holds only dates, so the day itself is looked up again. A span that is not folded
      // covers one day, which makes its first date enough. The row is read-only both for workers
      // looking at their own sheet and in a locked period.
      for (const TimesheetDay& day : week.days)
        if (day.date == span.first) rows_->addWidget(dayRow(day, in_.ownView || in_.locked));
    }
  }
}

// Builds one day from left to right: the date, the shift lines with pay and notes, the day's total
// and a slot for the first shift's control. Returns the bare row, or the row wrapped in a press
// area when the host handles taps or long presses and the day has shifts.
QWidget* PeriodBlock::dayRow(const TimesheetDay& day, bool readOnly) {
  const AppLocalizations& t = AppLocalizations::of(this);
  const Timesheet& ts = in_.timesheet;
  const bool empty = day.shifts.isEmpty();
  // Without money on show or without a result this stays empty, and the pay line is left out.
  const std::optional<PayDay> payDay = in_.showMoney && ts.result ? ts.result->dayFor(day.date) : std::nullopt;
  const bool plannedDays = ts.result && ts.result->daysPlanned > 0;
  // A locked period drops the request callback, so its rows offer no request button and no waiting
  // note, even in the worker's own view.
  const auto onRequest = in_.locked ? std::function<void(const Shift&)>() : in_.onRequestChange;

  // The control of a shift: the change request in a read-only row, else the notes button.
  const auto control = [&](const Shift& s) -> QWidget* {
    if (readOnly) {
      if (!onRequest || !s.clockOutAt()) return nullptr;
      // One request at a time: a waiting one is shown instead of a second button.
      if (in_.requested.contains(s.id())) {
        auto* asked = new StyledText(t.tsChangeRequested(), small());
        asked->setObjectName(QStringLiteral("shift-requested-") + s.id());
        asked->setContentsMargins(4, 0, 0, 0);
        return asked;
      }
      return iconButton(LumoGlyph::calendarEdit, AppTheme::colors().softInk, t.reqSheetTitle(),
                        [onRequest, s] { onRequest(s); }, QStringLiteral("shift-request-") + s.id());
    }
    // A note by either the worker or the manager colours the button; an empty note counts as none.
    const bool noted = (s.note() && !s.note()->isEmpty()) || (s.managerNote() && !s.managerNote()->isEmpty());
    const auto edit = in_.onEditNote;
    return iconButton(LumoGlyph::noteEdit, noted ? AppTheme::colors().accent : AppTheme::colors().faint, t.tsNotes(),
                      [edit, s] { if (edit) edit(s); }, QStringLiteral("shift-note-") + s.id());
  };

  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(16, 12, 4, 12);
  h->setSpacing(0);
  auto* dateCol = new QVBoxLayout;
  dateCol->setSpacing(0);
  auto* weekday = new StyledText(pattern(day.date, "EEE"), [empty] {
    return AppType::style(600, 14, empty ? AppTheme::colors().faint : AppTheme::colors().inkText);
  });
  weekday->setShrinkToFit(true);  // long weekday names in some languages
  dateCol->addWidget(weekday);
  dateCol->addWidget(new StyledText(pattern(day.date, "d/M"), small()));
  auto* dateBox = new QWidget;
  // A fixed width makes the shift lines start at the same place in each row, however long the
  // weekday is.
  dateBox->setFixedWidth(54);
  dateBox->setLayout(dateCol);
  dateCol->setContentsMargins(0, 0, 0, 0);
  h->addWidget(dateBox, 0, Qt::AlignTop);
  h->addSpacing(12);

  auto* mid = new QVBoxLayout;
  mid->setSpacing(2);
  // Used for both kinds of day: an empty day can still have pay to explain, and a missed day
  // stands out in amber.
  const auto payLine = [&] {
    if (!payDay) return;
    auto* line = new StyledText(pay_lines::payDayLine(t, *payDay, plannedDays),
                                small(payDay->kind == PayDayKind::missed ? std::optional(AppTheme::colors().amber)
                                                                          : std::nullopt));
    line->setObjectName(QStringLiteral("pay-day-%1").arg(day.date.day()));
    mid->addWidget(line);
  };
  if (empty) {
    mid->addWidget(new StyledText(QStringLiteral("\u2014"), small()));
    payLine();
  } else {
    for (qsizetype i = 0; i < day.shifts.size(); ++i) {
      const Shift& s = day.shifts[i];
      // Times are read in the zone of the shift, not that of the organisation, and the zone's
      // label follows them so that the reader can tell.
      const WallTime in = OrgClock::inZone(s.clockInAt(), s.tz());
      const QString locale = t.localeName();
      QString text = formatWallSkeleton(in, QStringLiteral("Hm"), locale) + QStringLiteral(" \u2013 ") +
                     (s.clockOutAt() ? formatWallSkeleton(OrgClock::inZone(*s.clockOutAt(), s.tz()), QStringLiteral("Hm"), locale)
                                     : t.tsRunning()) +
                     QLatin1Char(' ') + s.zoneLabel();
      // The shift's own start date can differ from the day it is listed under. A shift that starts
      // on 4 May in its own zone but stands in the row of 5 May gets 4 May added behind its times.
      if (in.date() != day.date) text += QStringLiteral(" \u00B7 ") + t.tsShiftOwnDay(pattern(in.date(), "EEE d/M"));
      auto* line = new QWidget;
      auto* lh = new QHBoxLayout(line);
      lh->setContentsMargins(0, 0, 0, 0);
      lh->setSpacing(6);
      auto* words = new StyledText(text, [] { return AppType::style(500, 14, AppTheme::colors().inkText); });
      // Wraps rather than hides the zone when a control shares the line on a narrow window.
      lh->addWidget(words);
      if (period_block::endsNextDay(s)) {
        auto* tag = new Tag(QStringLiteral("+1"));
        tag->setObjectName(QStringLiteral("next-day-") + s.id());
        lh->addWidget(tag);
      }
      if (s.officeChangedAt()) {
        auto* tag = new Tag(t.tsChangedTag());
        QWidget* shown = tag;
        // The tag can be tapped only if the host can show the changes. The object name goes on the
        // outermost widget, so it is found the same way in both cases.
        if (in_.onShowChanges) {
          auto* press = new PressFeedback(tag, PressKind::pill);
          const auto show = in_.onShowChanges;
          press->setOnTap([show, s] { show(s); });
          shown = press;
        }
        shown->setObjectName(QStringLiteral("changed-") + s.id());
        lh->addWidget(shown);
      }
      lh->addStretch(1);
      // The first shift's control sits in the slot at the row's end; only later shifts carry
      // theirs on their own line.
      if (i > 0)
        if (QWidget* c = control(s)) lh->addWidget(c);
      QWidget* shown = line;
      // A long press on the row stands for the first shift, so each later shift needs its own
      // press area to open the menu for itself.
      if (i > 0 && in_.onShiftMenu) {
        auto* press = new PressFeedback(line, PressKind::row);
        const auto menu = in_.onShiftMenu;
        const QDate date = day.date;
        press->setOnLongPress([menu, s, date] { menu(s, date); });
        shown = press;
      }
      shown->setObjectName(QStringLiteral("shift-line-") + s.id());
      mid->addWidget(shown);
    }
    payLine();
    // Notes come after all the shift lines and the pay line, one line for each shift that has any.
    // A shift with both kinds has them joined, the worker's first.
    for (const Shift& s : day.shifts) {
      QStringList notes;
      if (s.note() && !s.note()->isEmpty()) notes << t.tsNoteWorker(*s.note());
      if (s.managerNote() && !s.managerNote()->isEmpty()) notes << t.tsNoteManager(*s.managerNote());
      if (notes.isEmpty()) continue;
      auto* line = new StyledText(notes.join(QStringLiteral("  \u00B7  ")), small());
      line->setObjectName(QStringLiteral("shift-notes-") + s.id());
      mid->addWidget(line);
    }
  }
  h->addLayout(mid, 1);
  h->addSpacing(8);
  if (!empty) h->addWidget(new StyledText(formatMinutesClock(day.minutes), [] { return AppType::style(600, 14); }), 0, Qt::AlignTop);
  auto* slot = new QWidget;
  // The slot keeps its width when it holds no control, so the day totals stay in one column.
  slot->setFixedWidth(40);
  auto* sl = new QVBoxLayout(slot);
  sl->setContentsMargins(0, 0, 0, 0);
  if (!empty)
    if (QWidget* c = control(day.shifts.first())) sl->addWidget(c, 0, Qt::AlignRight | Qt::AlignTop);
  sl->addStretch(1);
  h->addWidget(slot);

  const QString key = QStringLiteral("day-%1").arg(day.date.day());
  // An empty day has no shift to open or to give to the menu, and without either callback a press
  // would do nothing.
  if (empty || (!in_.onOpenDay && !in_.onShiftMenu)) {
    row->setObjectName(key);
    return row;
  }
  auto* press = new PressFeedback(row, PressKind::row);
  press->setObjectName(QStringLiteral("day-route-%1").arg(day.date.day()));
  const QDate date = day.date;
  // The two callbacks are independent: a host may set only one, and the row then answers only that
  // gesture.
  if (in_.onOpenDay) {
    const auto open = in_.onOpenDay;
    press->setOnTap([open, date] { open(date); });
  }
  if (in_.onShiftMenu) {
    const auto menu = in_.onShiftMenu;
    const Shift first = day.shifts.first();
    press->setOnLongPress([menu, first, date] { menu(first, date); });
  }
  return press;
}

}  // namespace app
