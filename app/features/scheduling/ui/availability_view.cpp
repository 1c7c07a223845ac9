/*
 * Shows a member the coming days with their time off and can't-work entries, and lets them add or
 * remove entries through two sheets. MyAvailabilityTab redraws from watched providers. Its button
 * and day menu start coroutines that await a sheet's choice, turn it into instants in the viewer's
 * zone and write it through the repository inside run(), which reports the outcome and invalidates
 * cached data. The sheets keep wall dates and times, and swap their whole body when a switch or
 * picker changes them. A wait can outlast the widget, so the coroutines hold a QPointer and test
 * it before using the tab again.
 */
#include "app/features/scheduling/ui/availability_view.h"

#include "app/core/ui/shell/shell_icon_button.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/focus_reveal.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

namespace app {

namespace {

// A date field's picker sets the field: "Set · Sat 19 Dec", not the day navigator's "Move to".
std::function<std::optional<QString>(std::optional<QDate>)> setDayLabel(const AppLocalizations& t) {
  // The returned label function outlives this call, so it keeps a pointer to the texts rather than
  // a copy; the texts object has to live as long as the picker that uses the label.
  const AppLocalizations* texts = &t;
  return [texts](std::optional<QDate> d) -> std::optional<QString> {
    // With no day picked there is no label to offer.
    if (!d) return std::nullopt;
    return texts->pickerSetTime(formatWallPattern(WallTime(*d), QStringLiteral("EEE d MMM"), texts->localeName()));
  };
}

}  // namespace

// The span runs from the start of the first day's window to the end of the last day's, both taken
// in the zone: 3 to 5 March covers three days. A last day before the first is pulled up to it, so
// the result is at least one whole day.
std::pair<pobi::Instant, pobi::Instant> wholeDaysSpan(QDate first, QDate last, const QString& zone) {
  if (last < first) last = first;
  return {orgDayWindowUtc(first, zone).first, orgDayWindowUtc(last, zone).second};
}

// Returns the first match in list order, not the closest one. Entries of the other kind never
// clash, and a declined one leaves its days open to be asked for again, while one that still waits
// blocks them just as an approved one does.
std::optional<Unavailability> overlappingEntry(const QList<Unavailability>& mine, UnavailabilityKind kind,
                                               const pobi::Instant& from, const pobi::Instant& to, const QString& zone) {
  for (const Unavailability& e : mine)
    if (e.kind == kind && e.status != RequestStatus::declined && e.covers(from, to, zone)) return e;
  return std::nullopt;
}

// Empty means the hours make no span. Both times fall on the same day, so 09:00 to 09:00 is
// refused and so is 22:00 to 06:00: a shift past midnight can't be expressed here.
std::optional<std::pair<pobi::Instant, pobi::Instant>> unavailableSpan(const UnavailableChoice& choice, QDate day,
                                                                      const QString& zone) {
  // All day wins over the hours, which may still hold whatever was set before the switch went on.
  if (choice.allDay) return orgDayWindowUtc(day, zone);
  if (choice.to <= choice.from) return std::nullopt;
  // Each time is converted on its own with the day it belongs to, so a clock change between the
  // two gives each its own offset.
  auto at = [&](QTime time) {
    return pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(day, time), zone));
  };
  return std::pair{at(choice.from), at(choice.to)};
}

// The outer layout stays for the sheet's life and holds one body, which rebuild() replaces.
UnavailableSheet::UnavailableSheet(QDate day, QWidget* parent) : QWidget(parent), day_(day) {
  setObjectName(QStringLiteral("avail-sheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// A changed choice clears the earlier refusal, so the error line goes away until the next save
// finds a fault again.
void UnavailableSheet::setChoice(UnavailableChoice choice) {
  choice_ = std::move(choice);
  refused_ = false;
  rebuild();
}

void UnavailableSheet::save() {
  // Whether a span exists depends on comparing the two times alone, so any zone gives the same
  // answer here. markUnavailable() computes the real span later with the viewer's zone.
  if (!unavailableSpan(choice_, day_, QStringLiteral("UTC"))) {
    refused_ = true;
    rebuild();
    return;
  }
  // Hands the choice to the coroutine that waits on the sheet; nothing is written from the sheet
  // itself.
  popSheet(this, QVariant::fromValue(choice_));
}

namespace {

// Deleted later: the row whose tap asked for the rebuild may still be on the stack.
void dropBody(QWidget*& body) {
  // Null on the first build, when there is nothing to replace.
  if (!body) return;
  // Deletion waits for the event loop, so the old body is hidden at once to keep it from showing
  // beside the new one.
  body->hide();
  body->deleteLater();
}

// Leaves `body` pointing at a new widget without a parent. The caller has to add it to its layout
// once filled; until then nothing owns it.
QVBoxLayout* freshBody(QWidget*& body) {
  dropBody(body);
  body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  return col;
}

}  // namespace

void UnavailableSheet::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  QVBoxLayout* col = freshBody(body_);
  col->addWidget(new GlassSheetHeader({.title = t.availMarkUnavailable(),
                                       .subtitle = formatWallPattern(WallTime(day_), QStringLiteral("EEEE d MMM"), locale),
                                       .closeKey = QStringLiteral("avail-close")}));
  QPointer<UnavailableSheet> self(this);
  // Edits a copy and queues the change, because setChoice() drops the body that holds the very row
  // whose tap is still running. The queued call tests the pointer again, since the sheet may close
  // in between.
  auto change = [self](std::function<void(UnavailableChoice&)> edit) {
    if (!self) return;
    UnavailableChoice next = self->choice_;
    edit(next);
    QMetaObject::invokeMethod(self, [self, next] { if (self) self->setChoice(next); }, Qt::QueuedConnection);
  };
  auto pickTime = [self, change](bool start) {
    if (!self) return;
    // This lambda captures nothing on purpose: a coroutine copies its parameters into its own
    // frame, but captures stay in the lambda object, which is gone once pickTime returns and the
    // picker still waits.
    auto run = [](QPointer<UnavailableSheet> self, bool start, decltype(change) change) -> QCoro::Task<void> {
      const AppLocalizations& tt = uiTexts(self);
      const UnavailableChoice now = self->choice_;
      const std::optional<QTime> picked = co_await showGlassTimePicker(
          self, start ? tt.availFrom() : tt.availTo(), start ? now.from : now.to, tt.availMarkUnavailable());
      // No time means the picker was dismissed, and the choice stays as it was. The order of the
      // two times isn't checked here but in save(), so the member can move both past each other on
      // the way.
      if (picked && self) change([start, picked](UnavailableChoice& c) { (start ? c.from : c.to) = *picked; });
    };
    (void)run(self, start, change);
  };
  auto* times = new QWidget;
  auto* tv = new QVBoxLayout(times);
  tv->setContentsMargins(0, 0, 0, 0);
  tv->setSpacing(0);
  tv->addWidget(new GlassSwitchRow({.title = t.availAllDaySwitch(),
                                    .value = choice_.allDay,
                                    .onChanged = [change](bool on) { change([on](UnavailableChoice& c) { c.allDay = on; }); },
                                    .tapKey = QStringLiteral("avail-all-day")}));
  // The hours are only hidden while all day is on; choice_ keeps them, and they return when it is
  // switched off.
  if (!choice_.allDay) {
    const auto hm = [&](QTime time) { return formatWallPattern(WallTime(day_, time), QStringLiteral("HH:mm"), locale); };
    tv->addWidget(new GlassRule);
    tv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::clock, .title = t.availFrom(), .value = hm(choice_.from),
                                    .valueSet = true, .onTap = [pickTime] { pickTime(true); },
                                    .tapKey = QStringLiteral("avail-from")}));
    tv->addWidget(new GlassRule);
    tv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::clock, .title = t.availTo(), .value = hm(choice_.to),
                                    .valueSet = true, .onTap = [pickTime] { pickTime(false); },
                                    .tapKey = QStringLiteral("avail-to")}));
  }
  col->addWidget(new GlassPanel(times));
  auto* repeat = new QWidget;
  auto* rv = new QVBoxLayout(repeat);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(0);
  rv->addWidget(new GlassSwitchRow({.title = t.availRepeatWeekly(),
                                    .value = choice_.weekly,
                                    .onChanged = [change](bool on) { change([on](UnavailableChoice& c) { c.weekly = on; }); },
                                    .tapKey = QStringLiteral("avail-weekly")}));
  // No end date means the entry repeats without end, and the row says so.
  if (choice_.weekly) {
    const QDate day = day_;
    rv->addWidget(new GlassRule);
    rv->addWidget(new GlassDoorRow(
        {.glyph = LumoGlyph::calendarRange,
         .title = t.schedRepeatUntil(),
         .value = choice_.until ? formatWallPattern(WallTime(*choice_.until), QStringLiteral("EEE d MMM"), locale)
                                : t.availForever(),
         .valueSet = choice_.until.has_value(),
         .onTap = [self, change, day] {
           if (!self) return;
           auto run = [](QPointer<UnavailableSheet> self, QDate day, decltype(change) change) -> QCoro::Task<void> {
             const AppLocalizations& tt = uiTexts(self);
             // The end can be picked from the day itself up to 365 days on. Without an earlier
             // pick it opens four weeks ahead: for 3 March that is 3 + 28, so 31 March.
             auto pending = showGlassDayPicker(
                 self, {.first = day, .last = day.addDays(365), .title = tt.availMarkUnavailable(), .today = day,
                        .initial = self->choice_.until.value_or(day.addDays(28)),
                        .subtitleOf = [&tt](std::optional<QDate>) { return std::optional(tt.schedRepeatUntil()); },
                        .confirmLabelOf = setDayLabel(tt),
                        .brassPick = true});
             const std::optional<QDate> picked = co_await std::move(pending);
             if (picked && self) change([picked](UnavailableChoice& c) { c.until = *picked; });
           };
           (void)run(self, day, change);
         },
         .tapKey = QStringLiteral("avail-until")}));
  }
  col->addWidget(new GlassPanel(repeat));
  // Shown only after a save was refused, not while the member is still choosing.
  if (refused_) col->addWidget(new FieldErrorLine(t.schedEndBeforeStart(), QStringLiteral("avail-error")));
  col->addWidget(new GlassSheetButton({.label = t.schedSheetSave(),
                                       .onPressed = [self] { if (self) self->save(); },
                                       .primary = true,
                                       .key = QStringLiteral("avail-save")}));
  // Adding the body to the layout gives it this sheet as parent, which settles who owns it.
  layout()->addWidget(body_);
}

// A weekly choice spans only its first day, whatever `last` still holds: first 3 March and last 7
// March give 3 March alone, and the weekday and `until` carry the repetition.
std::pair<pobi::Instant, pobi::Instant> TimeOffChoice::span(const QString& zone) const {
  return wholeDaysSpan(first, weekly ? first : last, zone);
}

// With an entry the sheet edits it and starts from its values; without one it starts a new request
// on `day`. The zone matters only for an entry, to turn its instants back into dates. `day_` stays
// the given day in both cases and bounds the pickers.
TimeOffSheet::TimeOffSheet(QDate day, std::optional<Unavailability> entry, std::optional<QString> zone, Refusal refusal,
                           QWidget* parent)
    : QWidget(parent), day_(day), editing_(entry.has_value()), from_(day), to_(day), refusal_(std::move(refusal)) {
  setObjectName(QStringLiteral("timeoff-sheet"));
  if (entry) {
    const QString z = zone.value_or(QStringLiteral("UTC"));
    // Undoes wholeDaysSpan(): an entry from 3 March 00:00 to 6 March 00:00 ends, a minute earlier,
    // on 5 March at 23:59, so the last day reads 5 March. The maximum keeps the last day from
    // falling before the first.
    from_ = orgLocal(entry->startsAt, z).date();
    // An end at midnight belongs to the day before.
    to_ = std::max(from_, orgLocal(entry->endsAt.addSecs(-60), z).date());
    // An entry is weekly when it carries a weekday.
    weekly_ = entry->weekday.has_value();
    until_ = entry->until;
    note_ = entry->note.value_or(QString());
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// A note of blanks alone counts as no note. `until` leaves the sheet only with a weekly choice,
// though until_ keeps its value, so switching the repeat off and on again brings the date back.
TimeOffChoice TimeOffSheet::choice() const {
  const QString note = note_.trimmed();
  return {.first = from_,
          .last = to_,
          .note = note.isEmpty() ? std::nullopt : std::optional(note),
          .weekly = weekly_,
          .until = weekly_ ? until_ : std::nullopt};
}

// Keeps from_ <= to_ and, when an end is set, from_ <= until_. Moving the start to 10 March pulls
// a last day of 8 March up to the 10th, but clears an end of 9 March, which turns the repeat into
// one without end.
void TimeOffSheet::pickFrom(QDate day) {
  from_ = day;
  if (to_ < from_) to_ = from_;
  if (until_ && *until_ < from_) until_.reset();
  refused_.reset();
  rebuild();
}

// A day before the start becomes the start, so the range never runs backwards.
void TimeOffSheet::pickTo(QDate day) {
  to_ = day < from_ ? from_ : day;
  refused_.reset();
  rebuild();
}

// Taken as given: pickUntilDay() asks for it with from_ as the first day.
void TimeOffSheet::pickUntil(QDate day) {
  until_ = day;
  refused_.reset();
  rebuild();
}

// Leaves to_ and until_ alone, so each mode finds its own date again when the member switches
// back.
void TimeOffSheet::setWeekly(bool on) {
  weekly_ = on;
  refused_.reset();
  rebuild();
}

// Writes the text straight into the field instead of rebuilding the sheet; the field is found by
// the object name that rebuild() gives it.
void TimeOffSheet::setNote(const QString& note) {
  note_ = note;
  if (auto* field = findChild<GlassPlainField*>(QStringLiteral("timeoff-note-field"))) field->setText(note);
}

// The refusal is asked at the moment of sending, so it judges the final choice. Its text keeps the
// sheet open with everything still filled in; an empty answer, or no refusal function at all, lets
// the choice through.
void TimeOffSheet::send() {
  const TimeOffChoice c = choice();
  if (refusal_) {
    refused_ = refusal_(c);
    if (refused_) {
      rebuild();
      return;
    }
  }
  popSheet(this, QVariant::fromValue(c));
}

// The last day can't be asked for before the chosen start, and both pickers end 365 days after the
// day the sheet was opened on, not after the start.
DayPickerAsk TimeOffSheet::pickerAsk(bool first) const {
  const AppLocalizations& t = uiTexts(this);
  const QString subtitle = first ? t.availFrom() : t.availTo();
  return {.first = first ? firstOffered() : from_,
          .last = day_.addDays(365),
          .title = t.availRequestTimeOff(),
          .today = day_,
          .initial = first ? from_ : to_,
          .subtitleOf = [subtitle](std::optional<QDate>) { return std::optional(subtitle); },
          .confirmLabelOf = setDayLabel(t)};
}

// The sheet can close while the picker is open, so `self` is tested after the wait and again in
// the queued call. The queue lets this coroutine finish before the rebuild.
QCoro::Task<void> TimeOffSheet::pick(bool first) {
  QPointer<TimeOffSheet> self(this);
  auto pending = showGlassDayPicker(this, pickerAsk(first));
  const std::optional<QDate> picked = co_await std::move(pending);
  if (!picked || !self) co_return;
  QMetaObject::invokeMethod(self, [self, first, day = *picked] {
    if (self) first ? self->pickFrom(day) : self->pickTo(day);
  }, Qt::QueuedConnection);
}

// The end of a repeat may lie up to 730 days after the start. With no end set the picker opens on
// the start day itself.
QCoro::Task<void> TimeOffSheet::pickUntilDay() {
  QPointer<TimeOffSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString subtitle = t.timeOffRepeatUntil();
  auto pending = showGlassDayPicker(this, {.first = from_,
                                           .last = from_.addDays(730),
                                           .title = t.availRequestTimeOff(),
                                           .today = day_,
                                           .initial = until_.value_or(from_),
                                           .subtitleOf = [subtitle](std::optional<QDate>) { return std::optional(subtitle); },
                                           .confirmLabelOf = setDayLabel(t)});
  const std::optional<QDate> picked = co_await std::move(pending);
  if (!picked || !self) co_return;
  QMetaObject::invokeMethod(self, [self, day = *picked] { if (self) self->pickUntil(day); }, Qt::QueuedConnection);
}

// Draws the sheet from its fields alone, so a field has to be set before this runs.
void TimeOffSheet::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  QVBoxLayout* col = freshBody(body_);
  col->addWidget(new GlassSheetHeader({.title = t.availRequestTimeOff(),
                                       .subtitle = t.availTimeOffSub(),
                                       .glyph = LumoGlyph::umbrellaBeach,
                                       .closeKey = QStringLiteral("timeoff-close")}));
  QPointer<TimeOffSheet> self(this);
  const auto day = [&](QDate d) { return formatWallPattern(WallTime(d), QStringLiteral("EEE d MMM"), locale); };
  // Switches and pickers rebuild the sheet: let the row that asked finish first.
  const auto later = [self](std::function<void(TimeOffSheet&)> change) {
    QMetaObject::invokeMethod(self, [self, change] { if (self) change(*self); }, Qt::QueuedConnection);
  };
  auto* rows = new QWidget;
  auto* rv = new QVBoxLayout(rows);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(0);
  rv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::calendar, .title = t.availFrom(), .value = day(from_),
                                  .valueSet = true, .onTap = [self] { if (self) (void)self->pick(true); },
                                  .tapKey = QStringLiteral("timeoff-from")}));
  rv->addWidget(new GlassRule);
  rv->addWidget(new GlassSwitchRow(
      {.title = t.timeOffRepeat(),
       .line = t.timeOffRepeatSub(formatWallPattern(WallTime(from_), QStringLiteral("EEEE"), locale)),
       .value = weekly_,
       .onChanged = [later](bool on) { later([on](TimeOffSheet& s) { s.setWeekly(on); }); },
       .tapKey = QStringLiteral("timeoff-repeat")}));
  rv->addWidget(new GlassRule);
  // A repeat covers one day a week, so the row for the last day gives way to one for the end of
  // the repeat.
  if (weekly_) {
    rv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::calendar, .title = t.timeOffRepeatUntil(),
                                    .value = until_ ? day(*until_) : t.timeOffNoEnd(), .valueSet = until_.has_value(),
                                    .onTap = [self] { if (self) (void)self->pickUntilDay(); },
                                    .tapKey = QStringLiteral("timeoff-until")}));
  } else {
    rv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::calendar, .title = t.availTo(), .value = day(to_),
                                    .valueSet = true, .onTap = [self] { if (self) (void)self->pick(false); },
                                    .tapKey = QStringLiteral("timeoff-to")}));
  }
  col->addWidget(new GlassPanel(rows));
  // Typing stores the text without a rebuild, so the field isn't replaced under the member's
  // cursor. When another row causes a rebuild, the new field starts with note_ and nothing typed
  // is lost.
  auto* note = new GlassPlainField({.hint = &AppLocalizations::timeOffNoteHint,
                                    .fieldKey = QStringLiteral("timeoff-note"),
                                    .lines = 2,
                                    .maxLines = 5,
                                    .onChanged = [self](const QString& text) { if (self) self->note_ = text; },
                                    .capitalization = Capitalization::sentences,
                                    .initial = note_});
  note->setObjectName(QStringLiteral("timeoff-note-field"));
  col->addWidget(note);
  if (refused_) col->addWidget(new FieldErrorLine(*refused_, QStringLiteral("timeoff-error")));
  col->addWidget(new GlassSheetButton({.label = editing_ ? t.timeOffSaveChanges() : t.timeOffSend(),
                                       .onPressed = [self] { if (self) self->send(); },
                                       .primary = true,
                                       .key = QStringLiteral("timeoff-send")}));
  layout()->addWidget(body_);
}

// The weekday comes from the start in the given zone, not from the stored weekday: a start on
// Sunday at 23:00 UTC reads as Monday in a zone one hour ahead.
QString rhythmOf(const AppLocalizations& t, const Unavailability& entry, const QString& zone) {
  const QString locale = t.localeName();
  const QString weekday = formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("EEEE"), locale);
  // The last day is a calendar date: no zone to convert it from.
  return entry.until ? t.timeOffEveryUntil(weekday, formatWallPattern(WallTime(*entry.until), QStringLiteral("d MMM"), locale))
                     : t.timeOffEveryWeekday(weekday);
}

// Time off shows its state, with the weekly rhythm before it if it repeats, but not its days. A
// can't-work entry shows its hours instead, and adds a state only while it isn't approved. For
// time off, a status that is neither approved nor declined reads as requested.
QString entryStatus(const AppLocalizations& t, const Unavailability& e, const QString& zone) {
  if (e.kind == UnavailabilityKind::timeOff) {
    const QString label = e.status == RequestStatus::approved   ? t.availTimeOffApproved()
                          : e.status == RequestStatus::declined ? t.availTimeOffDeclined()
                                                                : t.availTimeOffRequested();
    return e.isWeekly() ? rhythmOf(t, e, zone) + QStringLiteral(" · ") + label : label;
  }
  // An ordinary day lasts 86,400,000,000 microseconds and passes by length. A 23-hour day has only
  // 82,800,000,000, and passes because it ends at 00:00 on a later date. Both need a start at
  // 00:00, so 09:00 to 09:00 the next day still shows its hours.
  const WallTime start = orgLocal(e.startsAt, zone), end = orgLocal(e.endsAt, zone);
  // Midnight to midnight is all day also when the clocks change and the day has 23 hours.
  const bool wholeDay = start.time() == QTime(0, 0) &&
                        (e.endsAt.epochMicros() - e.startsAt.epochMicros() >= 86'400'000'000LL ||
                         (end.time() == QTime(0, 0) && end.date() > start.date()));
  const QString locale = t.localeName();
  const QString base = wholeDay ? t.availOffAllDay()
                                : t.availOff(formatWallPattern(start, QStringLiteral("HH:mm"), locale) + QChar(0x2013) +
                                             formatWallPattern(end, QStringLiteral("HH:mm"), locale));
  // Approved is the plain case and needs no word: "off" with its hours is enough.
  if (e.status == RequestStatus::approved) return base;
  return base + QStringLiteral(" · ") + (e.status == RequestStatus::declined ? t.availDeclined() : t.availRequested());
}

// A weekly entry reads as its rhythm; any other as one date or a range. From 3 March 00:00 to 4
// March 00:00 both ends format as 3 March, so the date is written once.
QString entryWhen(const AppLocalizations& t, const Unavailability& entry, const QString& zone) {
  const QString locale = t.localeName();
  if (entry.isWeekly()) return rhythmOf(t, entry, zone);
  const QString from = formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("EEE d MMM"), locale);
  // An end at midnight belongs to the day before.
  const QString to = formatWallPattern(orgLocal(entry.endsAt.addSecs(-60), zone), QStringLiteral("EEE d MMM"), locale);
  return from == to ? from : from + QStringLiteral(" – ") + to;
}

// One waiting entry colours the whole day as waiting, even beside approved ones, since something
// about it is still open. With none waiting, any entry makes the day away; which entries reach
// this is up to whoever builds the list.
DayState dayStateOf(const QList<Unavailability>& dayEntries) {
  if (dayEntries.isEmpty()) return DayState::free;
  for (const Unavailability& e : dayEntries)
    if (e.status == RequestStatus::requested) return DayState::waiting;
  return DayState::away;
}

namespace {

// The weekday's short name in capitals over the day of the month.
class DayTile : public QWidget {
 public:
  explicit DayTile(QDate day, const QString& locale) {
    setFixedSize(44, 44);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 5, 0, 5);
    v->setSpacing(0);
    auto* weekday = new StyledText(formatWallPattern(WallTime(day), QStringLiteral("EEE"), locale).toUpper(),
                                   [] { return AppType::style(700, 10, AppTheme::colors().accent); });
    weekday->setAlignment(Qt::AlignHCenter);
    auto* date = new StyledText(QString::number(day.day()), [] { return AppType::style(600, 16); });
    date->setAlignment(Qt::AlignHCenter);
    v->addWidget(weekday);
    v->addWidget(date);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is read at paint time, so a repaint after a theme change picks up the new one.
    p.setBrush(AppTheme::colors().warmWell);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

class StateDot : public QWidget {
 public:
  // Keeps the colour it was made with; a new state reaches the row as a new dot when the tab
  // renders again.
  explicit StateDot(QColor colour) : colour_(colour) { setFixedSize(8, 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor colour_;
};

}  // namespace

// The layout and watch_ have to exist before rebuildNow(), because render() uses both.
MyAvailabilityTab::MyAvailabilityTab(pobi::ProviderContainer& container, std::optional<QDate> focusDay, QWidget* parent)
    : QWidget(parent), container_(container), focusDay_(focusDay) {
  setObjectName(QStringLiteral("my-availability"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Reading through the scope also subscribes, so a change to the entries or the profile runs this
// again. It builds a complete new view each time and then swaps it in.
void MyAvailabilityTab::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto entries = w.watch(myUnavailabilityProvider);
  const auto me = w.watch(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  // Two steps, since the profile may not have loaded yet, or may have loaded as none. In both
  // cases viewerZoneOf() is given null.
  const QString zone = viewerZoneOf(pv && *pv ? &**pv : nullptr);
  const QString locale = t.localeName();
  const QDate today = orgLocal(pobi::Instant::now(), zone).date();
  // Today 3 March and a focus on 7 March give row 4. No focus gives -1, and a day in the past
  // gives a negative number too, so neither matches a row; nor does a day beyond the last one
  // listed.
  const int focusRow = focusDay_ ? int(today.daysTo(*focusDay_)) : -1;
  // The retry needs only the container, so it holds that and not the tab.
  pobi::ProviderContainer* c = &container_;
  auto* view = new AsyncView([c] { c->invalidate(myUnavailabilityProvider); }, &AppLocalizations::schedLoadFailed, 6,
                             AsyncLoadingShape::cards);
  QPointer<MyAvailabilityTab> self(this);
  // The builder takes render()'s locals by reference and must not run after render() returns. The
  // callbacks it creates do run later, so they copy what they need.
  view->setValue<QList<Unavailability>>(entries, [&](const QList<Unavailability>& list) -> QWidget* {
    auto* page = new QWidget;
    auto* column = ShellPages::scrolledColumn(page, QStringLiteral("my-availability-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 32)));
    col->setSpacing(10);
    col->addWidget(new GlassSheetButton({.label = t.availRequestTimeOff(),
                                         .onPressed = [self, today] { if (self) (void)self->requestTimeOff(today); },
                                         .primary = true,
                                         .glyph = LumoGlyph::umbrellaBeach,
                                         .key = QStringLiteral("avail-request-timeoff")}));
    col->addWidget(new StyledText(t.availNextTwoWeeks(), [] { return AppType::bodySmall(); }));
    std::vector<QWidget*> rows;
    for (int i = 0; i < kDays; ++i) {
      const QDate day = today.addDays(i);
      // Filtered for each day anew, so an entry that spans several days shows up in each of their
      // rows.
      const QList<Unavailability> blocks = blocksOn(list, day, zone);
      auto* dayRow = new QWidget;
      dayRow->setObjectName(QStringLiteral("avail-day-") + QString::number(i));
      auto* h = new QHBoxLayout(dayRow);
      h->setContentsMargins(14, 10, 8, 10);
      h->setSpacing(12);
      h->addWidget(new DayTile(day, locale));
      auto* middle = new QVBoxLayout;
      middle->setSpacing(2);
      middle->addWidget(new StyledText(formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), locale),
                                       [] { return AppType::titleSmall(); }));
      QStringList labels;
      for (const Unavailability& e : blocks) labels.append(entryStatus(t, e, zone));
      const DayState state = dayStateOf(blocks);
      const QColor dot = state == DayState::waiting ? AppTheme::colors().amber
                         : state == DayState::away  ? AppTheme::colors().danger
                                                    : AppTheme::colors().accent;
      auto* line = new StyledText(labels.isEmpty() ? t.availAllDay() : labels.join(QStringLiteral(" · ")),
                                  [] { return AppType::bodySmall(); });
      line->setNoWrap(true);
      line->setObjectName(QStringLiteral("avail-line-") + QString::number(i));
      auto* lineRow = new QHBoxLayout;
      lineRow->setSpacing(6);
      lineRow->addWidget(new StateDot(dot), 0, Qt::AlignVCenter);
      lineRow->addWidget(line, 1);
      middle->addLayout(lineRow);
      h->addLayout(middle, 1);
      // The row's entries are copied into the button's callback, so its menu lists exactly what
      // the row showed when it was drawn.
      auto* more = new ShellIconButton(LumoGlyph::moreHorizontal, &AppLocalizations::availMarkUnavailable, [self, day, blocks] {
        if (self) (void)self->dayMenu(day, blocks);
      });
      more->setObjectName(QStringLiteral("avail-more-") + QString::number(i));
      h->addWidget(more);
      // The focused row sits inside a FocusReveal, which takes its place in the card and gets a
      // name of its own; the row within keeps its "avail-day-" name.
      rows.push_back(i == focusRow ? static_cast<QWidget*>(new FocusReveal(dayRow, 12)) : dayRow);
      if (i == focusRow) rows.back()->setObjectName(QStringLiteral("avail-focus-") + QString::number(i));
    }
    col->addWidget(new FrameListCard({.rows = rows}));
    col->addStretch(1);
    return page;
  });
  // Has to come before dropBody(), while the old view still stands and its scroll position can be
  // carried over to the new one.
  keepScrollPlace(body_, view);
  dropBody(body_);
  body_ = view;
  layout()->addWidget(body_);
}

// Takes the entries by value: the tab may render again while the menu is open, and the picked
// index must still point into the same list.
QCoro::Task<void> MyAvailabilityTab::dayMenu(QDate day, QList<Unavailability> entries) {
  QPointer<MyAvailabilityTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto me = container_.read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  const QString zone = viewerZoneOf(pv && *pv ? &**pv : nullptr);
  // -1 and -2 are the two fixed rows; an entry is chosen by its place in the day.
  std::vector<SheetMenuEntry<int>> rows{
      {.value = -1, .label = t.availMarkUnavailable(), .glyph = LumoGlyph::calendar, .wrap = true,
       .key = QStringLiteral("avail-menu-mark")},
      {.value = -2, .label = t.availRequestTimeOff(), .glyph = LumoGlyph::umbrellaBeach,
       .wrap = true, .key = QStringLiteral("avail-menu-timeoff")}};
  // The key uses the entry's id, while the value is its index, which starts at 0 and so can't meet
  // the two negative ones.
  for (int i = 0; i < entries.size(); ++i)
    rows.push_back({.value = i, .label = t.availRemove(entryStatus(t, entries[i], zone)), .glyph = LumoGlyph::close,
                    .danger = true, .wrap = true, .key = QStringLiteral("avail-menu-remove-") + entries[i].id});
  auto asking = showSheetMenu<int>(this, std::move(rows));
  const std::optional<int> picked = co_await std::move(asking);
  if (!picked || !self) co_return;
  if (*picked == -1) co_await markUnavailable(day);
  else if (*picked == -2) co_await requestTimeOff(day);
  else co_await removeEntry(entries[*picked]);
}

// Asks first, then reads the profile and entries, so the check runs against what is known when the
// sheet closes and not when it opened.
QCoro::Task<void> MyAvailabilityTab::markUnavailable(QDate day) {
  QPointer<MyAvailabilityTab> self(this);
  pobi::ProviderContainer& c = container_;
  auto asking = showLiquidGlassSheet<UnavailableChoice>(this, new UnavailableSheet(day));
  const std::optional<UnavailableChoice> choice = co_await std::move(asking);
  if (!choice || !self) co_return;
  const auto me = c.read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  // Without a profile there is no member or organisation to write the entry for, so nothing
  // happens.
  if (!pv || !*pv) co_return;
  const Profile viewer = **pv;
  const QString zone = viewerZoneOf(&viewer);
  // The sheet already refused hours that make no span; this is the same test, now with the zone
  // that counts.
  const auto span = unavailableSpan(*choice, day, zone);
  if (!span) co_return;
  const pobi::Instant from = span->first, to = span->second;
  const auto loaded = c.read(myUnavailabilityProvider);
  // Entries that haven't loaded count as none, so the clash check finds nothing and the write goes
  // ahead.
  const QList<Unavailability> mine = loaded.valueOrNull() ? *loaded.valueOrNull() : QList<Unavailability>{};
  if (const auto clash = overlappingEntry(mine, UnavailabilityKind::unavailable, from, to, zone)) {
    // One entry per stretch of time is enough; a second would only be another row to decide.
    const AppLocalizations& t = uiTexts(self);
    AppFeedback::info(self, t.timeOffOverlaps(entryWhen(t, *clash, zone) + QStringLiteral(" · ") + entryStatus(t, *clash, zone)));
    co_return;
  }
  // Qt counts weekdays from 1 for Monday to 7 for Sunday, so a Wednesday is stored as 3. Without
  // the repeat both fields stay empty, even if an end date was picked before the switch went off.
  const std::optional<int> weekday = choice->weekly ? std::optional(day.dayOfWeek()) : std::nullopt;
  const std::optional<QDate> until = choice->weekly ? choice->until : std::nullopt;
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  auto writing = run(QStringLiteral("availability mark"), [repo, from, to, weekday, until, viewer]() -> QCoro::Task<void> {
    // The id is made here, before the entry is stored, and each write gets a new one.
    co_await repo.addUnavailability(to, QUuid::createUuid().toString(QUuid::WithoutBraces), UnavailabilityKind::unavailable,
                                    viewer.orgId(), from, until, weekday, viewer.id());
  });
  co_await std::move(writing);
}

QCoro::Task<void> MyAvailabilityTab::requestTimeOff(QDate day) {
  QPointer<MyAvailabilityTab> self(this);
  pobi::ProviderContainer* c = &container_;
  // The sheet refuses days the member already asked time off for, and keeps what they typed.
  auto refusal = [c, self](const TimeOffChoice& choice) -> std::optional<QString> {
    const auto me = c->read(profileProvider);
    const ProfileValue* pv = me.valueOrNull();
    const QString zone = viewerZoneOf(pv && *pv ? &**pv : nullptr);
    const auto loaded = c->read(myUnavailabilityProvider);
    // If the entries haven't loaded or the tab is gone, nothing can be compared or worded, so the
    // choice isn't refused.
    if (!loaded.valueOrNull() || !self) return std::nullopt;
    const auto [from, to] = choice.span(zone);
    const auto clash = overlappingEntry(*loaded.valueOrNull(), UnavailabilityKind::timeOff, from, to, zone);
    if (!clash) return std::nullopt;
    const AppLocalizations& t = uiTexts(self);
    return t.timeOffOverlaps(entryWhen(t, *clash, zone) + QStringLiteral(" · ") + entryStatus(t, *clash, zone));
  };
  // No entry and no zone: the sheet opens as a new request, with `day` as its start.
  auto asking = showLiquidGlassSheet<TimeOffChoice>(this, new TimeOffSheet(day, std::nullopt, std::nullopt, refusal));
  const std::optional<TimeOffChoice> choice = co_await std::move(asking);
  if (!choice || !self) co_return;
  const auto me = c->read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  if (!pv || !*pv) co_return;
  const Profile viewer = **pv;
  const TimeOffChoice picked = *choice;
  // The clash check isn't repeated here; send() ran it just before the sheet closed.
  const SchedulingRepository repo = c->read(schedulingRepositoryProvider);
  auto writing = run(QStringLiteral("availability time off"), [repo, picked, viewer]() -> QCoro::Task<void> {
    co_await sendTimeOff(repo, viewer, picked, QUuid::createUuid().toString(QUuid::WithoutBraces));
  });
  co_await std::move(writing);
}

// The id comes from the caller, and failures pass through to it: there is no catch here, so it
// belongs inside something like run().
QCoro::Task<void> sendTimeOff(const SchedulingRepository& repo, const Profile& member, TimeOffChoice choice, QString id) {
  // The arguments are references, and the caller's objects may be gone once this coroutine
  // suspends. Copies made before the first wait live in its own frame.
  const SchedulingRepository r = repo;
  const Profile m = member;
  const auto span = choice.span(viewerZoneOf(&m));
  // The weekday follows the first day, the same day that span() covers for a weekly choice.
  const std::optional<int> weekday = choice.weekly ? std::optional(choice.first.dayOfWeek()) : std::nullopt;
  co_await r.addUnavailability(span.second, id, UnavailabilityKind::timeOff, m.orgId(), span.first, choice.until,
                               weekday, m.id(), choice.note);
}

// Takes the entry by value because it is needed again after the question is answered.
QCoro::Task<void> MyAvailabilityTab::removeEntry(Unavailability entry) {
  QPointer<MyAvailabilityTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(
      this, {.title = t.availRemoveTitle(), .message = t.availRemoveBody(), .confirmLabel = t.commonRemove(), .danger = true});
  const bool sure = co_await std::move(asking);
  // Declining or closing the question leaves the entry as it is.
  if (!sure || !self) co_return;
  const SchedulingRepository repo = container_.read(schedulingRepositoryProvider);
  const QString id = entry.id;
  auto writing = run(QStringLiteral("availability remove"), [repo, id]() -> QCoro::Task<void> {
    co_await repo.deleteUnavailability(id);
  });
  co_await std::move(writing);
}

// Wraps a write with its feedback. `write` is taken by value because the lambda's captures live
// inside it: they stay in this frame until the awaited write has ended. Exceptions stop here, so
// callers aren't told whether it worked.
QCoro::Task<void> MyAvailabilityTab::run(QString label, std::function<QCoro::Task<void>()> write) {
  QPointer<MyAvailabilityTab> self(this);
  pobi::ProviderContainer* c = &container_;
  const auto me = c->read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  // An unknown profile counts as no admin, so the message then speaks of a request sent. Role and
  // text are fixed before the wait, after which the tab may no longer exist to ask for its texts.
  const bool admin = pv && *pv && (*pv)->role() == AppRole::admin;
  // Whatever the office decides waits for the office: only an admin's own change stands at once.
  const QString done = admin ? uiTexts(this).availSaved() : uiTexts(this).availRequestSent();
  try {
    co_await write();
  } catch (...) {
    // Holds on to the failure, which is passed on to both the report and the message.
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(label, failure);
    AppHaptics::failure();
    // The failure is reported even if the tab has closed; only the message needs a widget to
    // appear on. Its retry reloads the entries and doesn't send the write again.
    if (self)
      AppFeedback::failure(self, failure, uiTexts(self).commonCouldNotSaveBare(),
                           [c] { c->invalidate(myUnavailabilityProvider); });
    // Reloads the list after a failure too, so it shows what is really stored. It goes through `c`
    // because the tab may be gone, which means the container has to outlive a write in progress.
    c->invalidate(myUnavailabilityProvider);
    co_return;
  }
  if (!self) co_return;
  AppHaptics::commit();
  AppFeedback::success(self, done);
  // Makes the scheduling data load afresh, so the new or removed entry shows up without the tab
  // editing its own list.
  scheduling_providers::invalidateSchedulingCaches(*c);
}

}  // namespace app
