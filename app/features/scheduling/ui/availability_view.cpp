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
#include "app/core/ui/datetime/range_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/scheduling/data/scheduling_providers.h"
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

QString entryWhen(const AppLocalizations& t, const Unavailability& entry, const QString& zone) {
  const QString locale = t.localeName();
  if (entry.isWeekly())
    return t.availRepeatWeekly() + QStringLiteral(" · ") +
           formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("EEEE"), locale);
  const QString from = formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("EEE d MMM"), locale);
  // An end at midnight belongs to the day before.
  const QString to = formatWallPattern(orgLocal(entry.endsAt.addSecs(-60), zone), QStringLiteral("EEE d MMM"), locale);
  return from == to ? from : from + QStringLiteral(" – ") + to;
}

namespace {

QString statusLine(const AppLocalizations& t, const Unavailability& e) {
  const QString kind = e.kind == UnavailabilityKind::timeOff ? t.availKindTimeOff() : t.availKindCantWork();
  const QString status = e.status == RequestStatus::approved   ? t.reqStatusApproved()
                         : e.status == RequestStatus::declined ? t.availDeclined()
                                                               : t.availRequested();
  return kind + QStringLiteral(" · ") + status;
}

}  // namespace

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
      auto* status = new StyledText(statusLine(t, e), [] { return AppType::bodySmall(); });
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
  const auto picked = co_await showGlassRangePicker(
      this, kind == UnavailabilityKind::timeOff ? t.availRequestTimeOff() : t.availMarkUnavailable(), today,
      first, first, today.addYears(1), today);
  if (!picked || !self) co_return;
  const auto [from, to] = wholeDaysSpan(picked->first, picked->second, zone);
  const QList<Unavailability> mine =
      c.read(myUnavailabilityProvider).valueOrNull() ? *c.read(myUnavailabilityProvider).valueOrNull() : QList<Unavailability>{};
  if (const auto clash = overlappingEntry(mine, from, to, zone)) {
    // One entry per day is enough; a second would only be another row to decide.
    AppFeedback::info(self, t.availTitle(), entryWhen(t, *clash, zone) + QStringLiteral(" · ") + statusLine(t, *clash));
    co_return;
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  try {
    co_await c.read(schedulingRepositoryProvider)
        .addUnavailability(to, id, kind, viewer.orgId(), from, std::nullopt, std::nullopt, viewer.id());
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
  const bool sure = co_await showSheetConfirm(
      this, {.title = t.availRemoveTitle(), .message = t.availRemoveBody(), .confirmLabel = t.availRemoveTitle(), .danger = true});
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
