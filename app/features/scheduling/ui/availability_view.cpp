#include "app/features/scheduling/ui/availability_view.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/range_picker.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/scheduling/data/scheduling_providers.h"
#include "app/features/scheduling/ui/schedule_pieces.h"
#include "app/features/shells/ui/shell_frame.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

namespace app {

std::pair<pobi::Instant, pobi::Instant> wholeDaysSpan(QDate first, QDate last, const QString& zone) {
  if (last < first) last = first;
  return {orgDayWindowUtc(first, zone).first, orgDayWindowUtc(last, zone).second};
}

std::optional<Unavailability> overlappingEntry(const QList<Unavailability>& mine, const pobi::Instant& from,
                                               const pobi::Instant& to, const QString& zone) {
  for (const Unavailability& e : mine)
    if (e.status != RequestStatus::declined && e.covers(from, to, zone)) return e;
  return std::nullopt;
}

std::optional<std::pair<pobi::Instant, pobi::Instant>> unavailableSpan(const UnavailableChoice& choice, QDate day,
                                                                      const QString& zone) {
  if (choice.allDay) return orgDayWindowUtc(day, zone);
  if (choice.to <= choice.from) return std::nullopt;
  auto at = [&](QTime time) {
    return pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(day, time), zone));
  };
  return std::pair{at(choice.from), at(choice.to)};
}

UnavailableSheet::UnavailableSheet(QDate day, QWidget* parent) : QWidget(parent), day_(day) {
  setObjectName(QStringLiteral("avail-sheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

void UnavailableSheet::setChoice(UnavailableChoice choice) {
  choice_ = std::move(choice);
  refused_ = false;
  rebuild();
}

void UnavailableSheet::save() {
  if (!unavailableSpan(choice_, day_, QStringLiteral("UTC"))) {
    refused_ = true;
    rebuild();
    return;
  }
  popSheet(this, QVariant::fromValue(choice_));
}

void UnavailableSheet::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget;
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = t.availMarkUnavailable(),
                                       .subtitle = formatWallPattern(WallTime(day_), QStringLiteral("EEEE d MMM"), locale),
                                       .closeKey = QStringLiteral("avail-close")}));
  QPointer<UnavailableSheet> self(this);
  auto change = [self](std::function<void(UnavailableChoice&)> edit) {
    if (!self) return;
    UnavailableChoice next = self->choice_;
    edit(next);
    QMetaObject::invokeMethod(self, [self, next] { if (self) self->setChoice(next); }, Qt::QueuedConnection);
  };
  auto pickTime = [self, change](bool start) {
    if (!self) return;
    auto run = [](QPointer<UnavailableSheet> self, bool start, decltype(change) change) -> QCoro::Task<void> {
      const AppLocalizations& tt = uiTexts(self);
      const UnavailableChoice now = self->choice_;
      const std::optional<QTime> picked = co_await showGlassTimePicker(
          self, start ? tt.availFrom() : tt.availTo(), start ? now.from : now.to, tt.availMarkUnavailable());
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
             auto pending = showGlassDayPicker(
                 self, {.first = day, .last = day.addDays(365), .title = tt.availMarkUnavailable(), .today = day,
                        .initial = self->choice_.until.value_or(day.addDays(28)),
                        .subtitleOf = [&tt](std::optional<QDate>) { return std::optional(tt.schedRepeatUntil()); },
                        .brassPick = true});
             const std::optional<QDate> picked = co_await std::move(pending);
             if (picked && self) change([picked](UnavailableChoice& c) { c.until = *picked; });
           };
           (void)run(self, day, change);
         },
         .tapKey = QStringLiteral("avail-until")}));
  }
  col->addWidget(new GlassPanel(repeat));
  if (refused_) col->addWidget(new FieldErrorLine(t.schedEndBeforeStart(), QStringLiteral("avail-error")));
  col->addWidget(new GlassSheetButton({.label = t.schedSheetSave(),
                                       .onPressed = [self] { if (self) self->save(); },
                                       .primary = true,
                                       .key = QStringLiteral("avail-save")}));
  layout()->addWidget(body_);
}

QString rhythmOf(const AppLocalizations& t, const Unavailability& entry, const QString& zone) {
  const QString locale = t.localeName();
  const QString weekday = formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("EEEE"), locale);
  // The last day is a calendar date: no zone to convert it from.
  return entry.until ? t.timeOffEveryUntil(weekday, formatWallPattern(WallTime(*entry.until), QStringLiteral("d MMM"), locale))
                     : t.timeOffEveryWeekday(weekday);
}

QString entryStatus(const AppLocalizations& t, const Unavailability& e, const QString& zone) {
  if (e.kind == UnavailabilityKind::timeOff) {
    const QString label = e.status == RequestStatus::approved   ? t.availTimeOffApproved()
                          : e.status == RequestStatus::declined ? t.availTimeOffDeclined()
                                                                : t.availTimeOffRequested();
    return e.isWeekly() ? rhythmOf(t, e, zone) + QStringLiteral(" · ") + label : label;
  }
  const WallTime start = orgLocal(e.startsAt, zone), end = orgLocal(e.endsAt, zone);
  // Midnight to midnight is all day also when the clocks change and the day has 23 hours.
  const bool wholeDay = start.time() == QTime(0, 0) &&
                        (e.endsAt.epochMicros() - e.startsAt.epochMicros() >= 86'400'000'000LL ||
                         (end.time() == QTime(0, 0) && end.date() > start.date()));
  const QString locale = t.localeName();
  const QString base = wholeDay ? t.availOffAllDay()
                                : t.availOff(formatWallPattern(start, QStringLiteral("HH:mm"), locale) + QChar(0x2013) +
                                             formatWallPattern(end, QStringLiteral("HH:mm"), locale));
  if (e.status == RequestStatus::approved) return base;
  return base + QStringLiteral(" · ") + (e.status == RequestStatus::declined ? t.availDeclined() : t.availRequested());
}

QString entryWhen(const AppLocalizations& t, const Unavailability& entry, const QString& zone) {
  const QString locale = t.localeName();
  if (entry.isWeekly()) return rhythmOf(t, entry, zone);
  const QString from = formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("EEE d MMM"), locale);
  // An end at midnight belongs to the day before.
  const QString to = formatWallPattern(orgLocal(entry.endsAt.addSecs(-60), zone), QStringLiteral("EEE d MMM"), locale);
  return from == to ? from : from + QStringLiteral(" – ") + to;
}

MyAvailabilityTab::MyAvailabilityTab(pobi::ProviderContainer& container, std::optional<QDate> focusDay, QWidget* parent)
    : QWidget(parent), container_(container), focusDay_(focusDay) {
  setObjectName(QStringLiteral("my-availability"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void MyAvailabilityTab::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto entries = w.watch(myUnavailabilityProvider);
  const auto me = w.watch(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  const QString zone = viewerZoneOf(pv && *pv ? &**pv : nullptr);
  pobi::ProviderContainer* c = &container_;
  auto* view = new AsyncView([c] { c->invalidate(myUnavailabilityProvider); }, t.schedLoadFailed(), 3,
                             AsyncLoadingShape::cards);
  QPointer<MyAvailabilityTab> self(this);
  view->setValue<QList<Unavailability>>(entries, [&](const QList<Unavailability>& list) -> QWidget* {
    auto* page = new QWidget;
    auto* column = ShellFrame::scrolledColumn(page, QStringLiteral("my-availability-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 32)));
    col->setSpacing(10);
    auto* sub = new StyledText(t.availTimeOffSub(), [] { return AppType::bodySmall(); });
    col->addWidget(sub);
    col->addWidget(new GlassSheetButton({.label = t.availRequestTimeOff(),
                                         .onPressed = [self] { if (self) (void)self->add(UnavailabilityKind::timeOff); },
                                         .primary = true,
                                         .glyph = LumoGlyph::umbrellaBeach,
                                         .key = QStringLiteral("avail-request-time-off")}));
    col->addWidget(new GlassSheetButton({.label = t.availMarkUnavailable(),
                                         .onPressed = [self] { if (self) (void)self->add(UnavailabilityKind::unavailable); },
                                         .glyph = LumoGlyph::calendar,
                                         .key = QStringLiteral("avail-mark-unavailable")}));
    if (list.isEmpty()) col->addWidget(new AppEmptyState(t.availTitle(), t.availNextTwoWeeks(), LumoGlyph::calendarRange));
    for (const Unavailability& e : list) {
      auto* box = new QWidget;
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(4);
      auto* when = new StyledText(entryWhen(t, e, zone), [] { return AppType::style(600, 15); });
      when->setObjectName(QStringLiteral("avail-when-") + e.id);
      v->addWidget(when);
      auto* status = new StyledText(entryStatus(t, e, zone), [] { return AppType::bodySmall(); });
      status->setObjectName(QStringLiteral("avail-status-") + e.id);
      v->addWidget(status);
      if (e.note && !e.note->isEmpty()) v->addWidget(new StyledText(*e.note, [] { return AppType::bodySmall(); }));
      // Only what still waits can be taken back here; a decided entry is the office's.
      std::function<void()> tap;
      if (e.status == RequestStatus::requested) tap = [self, e] { if (self) (void)self->remove(e); };
      auto* card = new SectionCard(box, std::nullopt, nullptr, tap);
      card->setObjectName(QStringLiteral("avail-entry-") + e.id);
      col->addWidget(card);
    }
    col->addStretch(1);
    return page;
  });
  keepScrollPlace(body_, view);
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = view;
  layout()->addWidget(body_);
}

QCoro::Task<void> MyAvailabilityTab::add(UnavailabilityKind kind) {
  QPointer<MyAvailabilityTab> self(this);
  pobi::ProviderContainer& c = container_;
  const AppLocalizations& t = uiTexts(this);
  const auto me = c.read(profileProvider);
  const ProfileValue* pv = me.valueOrNull();
  if (!pv || !*pv) co_return;
  const Profile viewer = **pv;
  const QString zone = viewerZoneOf(&viewer);
  const QDate today = orgLocal(pobi::Instant::now(), zone).date();
  const QDate first = focusDay_ && *focusDay_ > today ? *focusDay_ : today;
  pobi::Instant from, to;
  std::optional<int> weekday;
  std::optional<QDate> until;
  if (kind == UnavailabilityKind::timeOff) {
    const auto picked = co_await showGlassRangePicker(this, t.availRequestTimeOff(), today, first, first,
                                                      today.addYears(1), today);
    if (!picked || !self) co_return;
    std::tie(from, to) = wholeDaysSpan(picked->first, picked->second, zone);
  } else {
    auto pending = showGlassDayPicker(
        this, {.first = today, .last = today.addYears(1), .title = t.availMarkUnavailable(), .today = today,
               .initial = first});
    const std::optional<QDate> day = co_await std::move(pending);
    if (!day || !self) co_return;
    const std::optional<UnavailableChoice> choice =
        co_await showLiquidGlassSheet<UnavailableChoice>(self, new UnavailableSheet(*day));
    if (!choice || !self) co_return;
    const auto span = unavailableSpan(*choice, *day, zone);
    if (!span) co_return;
    std::tie(from, to) = *span;
    if (choice->weekly) {
      weekday = day->dayOfWeek();
      until = choice->until;
    }
  }
  const auto loaded = c.read(myUnavailabilityProvider);
  const QList<Unavailability> mine = loaded.valueOrNull() ? *loaded.valueOrNull() : QList<Unavailability>{};
  if (const auto clash = overlappingEntry(mine, from, to, zone)) {
    // One entry per day is enough; a second would only be another row to decide.
    AppFeedback::info(self, t.availTitle(), entryWhen(t, *clash, zone) + QStringLiteral(" · ") + entryStatus(t, *clash, zone));
    co_return;
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  try {
    co_await c.read(schedulingRepositoryProvider)
        .addUnavailability(to, id, kind, viewer.orgId(), from, until, weekday, viewer.id());
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("availability add"), failure);
    AppHaptics::failure();
    if (self) AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
    co_return;
  }
  AppHaptics::commit();
  if (self) AppFeedback::success(self, kind == UnavailabilityKind::timeOff ? uiTexts(self).availRequestSent() : uiTexts(self).availSaved());
  scheduling_providers::invalidateSchedulingCaches(c);
}

QCoro::Task<void> MyAvailabilityTab::remove(Unavailability entry) {
  QPointer<MyAvailabilityTab> self(this);
  pobi::ProviderContainer& c = container_;
  const AppLocalizations& t = uiTexts(this);
  auto pending = showSheetConfirm(
      this, {.title = t.availRemoveTitle(), .message = t.availRemoveBody(), .confirmLabel = t.availRemoveTitle(), .danger = true});
  const bool sure = co_await std::move(pending);
  if (!sure || !self) co_return;
  try {
    co_await c.read(schedulingRepositoryProvider).deleteUnavailability(entry.id);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("availability remove"), failure);
    if (self) AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
    co_return;
  }
  scheduling_providers::invalidateSchedulingCaches(c);
}

}  // namespace app
