/*
 * Takes a request through the choice of how often and from which day it is made again, then either
 * copies it once or stores a repeat. `runDraftRepeat` leads the flow: menu, day picker, repository
 * call, message; for a single copy it waits for `announceDraftCopy`, which looks up the new
 * request's number. The sheet for an existing repeat is separate and writes nothing: it closes
 * with a choice that `showDraftRepeatSheet` returns to its caller. The context widget is held by
 * QPointer throughout, as it can vanish during each wait.
 */
#include "app/features/orders/ui/draft_repeat.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/state/provider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace {

// `once` leaves the switch and shares the last return with values outside the enum. With no
// default branch, compilers that check switches can point out a newly added frequency.
QString sheetTitle(const AppLocalizations& t, DraftRepeatFreq freq) {
  switch (freq) {
    case DraftRepeatFreq::daily: return t.draftRepeatEveryDay();
    case DraftRepeatFreq::weekly: return t.draftRepeatEveryWeek();
    case DraftRepeatFreq::monthly: return t.draftRepeatEveryMonth();
    case DraftRepeatFreq::once: break;
  }
  return t.draftRepeatOnce();
}

QWidget* grey(const QString& text) {
  return new StyledText(text, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
}

// The refreshed requests, or none after `ms` or a failure.
QCoro::Task<std::optional<QList<DraftRequest>>> refreshedRequests(pobi::ProviderContainer& c, int ms) {
  // A slow or failed read is swallowed on purpose: the copy already exists by then, and
  // `announceDraftCopy` only loses the number from its message.
  try {
    auto reading = pobi::withTimeout(readFresh(c, draftRequestsProvider), ms);
    co_return co_await std::move(reading);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

// The last day the picker offers, two years on. 29 February needs its own case because the year
// two years later is never a leap year: from 29 February 2028 addYears would fall back to 28
// February 2030, while this gives 1 March 2030.
QDate draftRepeatLastDay(QDate today) {
  if (today.month() == 2 && today.day() == 29) return QDate(today.year() + 2, 3, 1);
  return today.addYears(2);
}

QCoro::Task<void> announceDraftCopy(QWidget* context, pobi::ProviderContainer& container, QDate day, QString newId) {
  QPointer<QWidget> from(context);
  pobi::ProviderContainer* c = &container;
  auto reading = refreshedRequests(container, 8000);
  const std::optional<QList<DraftRequest>> list = co_await std::move(reading);
  // Stays empty when the read failed, ran past 8 seconds or returned a list without `newId`; the
  // message then uses the wording without a number.
  std::optional<int> number;
  if (list)
    for (const DraftRequest& r : *list)
      if (r.id == newId) number = r.seq;
  if (!from) co_return;
  const AppLocalizations& t = uiTexts(from);
  const QString dayText = draftDay(t, day);
  // The action is tapped later, when the widget may be gone, so the closure checks `from` once
  // more. It keeps a plain pointer to the container, which must outlive the message.
  AppFeedback::success(from, number ? t.draftCopyMade(*number, dayText) : t.draftCopyMadeNoNumber(dayText),
                       FeedbackAction{t.draftCopyOpen(), [from, c, newId] {
                                        if (from) (void)openDraftDetail(from, *c, newId);
                                      }});
}

DraftRepeatSheet::DraftRepeatSheet(DraftRepeat repeat, std::optional<DraftRequest> request, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("draft-repeat-sheet"));
  const AppLocalizations& t = uiTexts(this);
  std::vector<QWidget*> children;
  // Without a request the sheet still works: it shows the header, the stop button and the make-now
  // button, with no panel of lines.
  if (request) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(16, 14, 16, 8);
    v->setSpacing(6);
    // A label of spaces only counts as no label. With one, the number leads the facts, as in `#7 ·
    // supplier · item count`; without one, the facts start at the supplier. Each dot is added
    // together with the fact before it, so the row never ends in a dot.
    const bool labelled = request->placeLabel && !request->placeLabel->trimmed().isEmpty();
    v->addWidget(new StyledText(draftTitle(t, *request), [] { return AppType::style(600, 17, AppTheme::colors().inkText); }));
    auto* facts = new QHBoxLayout;
    facts->setSpacing(6);
    if (labelled) {
      facts->addWidget(grey(QStringLiteral("#") + QString::number(request->seq)));
      facts->addWidget(grey(QStringLiteral("\u00B7")));
    }
    if (request->supplier && !request->supplier->isEmpty()) {
      facts->addWidget(new LumoIcon(LumoGlyph::cart, 14, AppTheme::colors().muted));
      facts->addWidget(grey(*request->supplier));
      facts->addWidget(grey(QStringLiteral("\u00B7")));
    }
    facts->addWidget(grey(t.draftItemCount(request->lines.size())));
    facts->addStretch(1);
    v->addLayout(facts);
    for (const DraftLine& l : request->lines) {
      v->addWidget(new GlassRule);
      auto* row = new QWidget;
      row->setMinimumHeight(50);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->addWidget(new StyledText(l.label, [] { return AppType::style(400, 15, AppTheme::colors().inkText); }), 1,
                  Qt::AlignVCenter);
      // Digits of equal width keep the quantities lined up from one row to the next.
      h->addWidget(new StyledText(QStringLiteral("\u00D7 ") + QString::number(l.quantity), [] {
        TextStyle s = AppType::style(600, 15, AppTheme::colors().inkText);
        s.tabularFigures = true;
        return s;
      }), 0, Qt::AlignVCenter);
      v->addWidget(row);
    }
    children.push_back(new GlassPanel(body));
  }
  // Both button closures run long after the constructor, so they go through this guard and not
  // through a bare `this`.
  QPointer<DraftRepeatSheet> self(this);
  auto* stop = new GlassSheetButton({.label = t.draftRepeatStop(),
                                     .onPressed = [self] { if (self) (void)self->askStop(); },
                                     .danger = true,
                                     .glyph = LumoGlyph::trashBin,
                                     .key = QStringLiteral("repeat-stop")});
  children.push_back(stop);
  // Closes the sheet at once with its choice, unlike stop, which asks first. The choice travels as
  // an int in the QVariant, matching the `int` that `showDraftRepeatSheet` waits for.
  auto* makeNow = new GlassSheetButton({.label = t.draftRepeatMakeNow(),
                                        .onPressed = [self] {
                                          if (self) popSheet(self, QVariant(int(DraftRepeatChoice::makeNow)));
                                        },
                                        .primary = true,
                                        .glyph = LumoGlyph::plus,
                                        .key = QStringLiteral("repeat-make-now")});
  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = sheetTitle(t, repeat.freq),
                                                                    .subtitle = t.draftRepeatNext(draftDay(t, repeat.nextRun)),
                                                                    .glyph = LumoGlyph::repeat}),
                                    .children = children,
                                    .foot = makeNow});
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(sheet);
}

// Asks on top of the open sheet. Declining leaves the sheet as it was; confirming closes it with
// `stop`, and removing the repeat is left to whoever awaits the choice.
QCoro::Task<void> DraftRepeatSheet::askStop() {
  QPointer<DraftRepeatSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.draftRepeatRemoveTitle(),
                                        .message = t.draftRepeatRemoveBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .cancelLabel = t.commonCancel(),
                                        .danger = true});
  const bool confirmed = co_await std::move(asking);
  if (confirmed && self) popSheet(self, QVariant(int(DraftRepeatChoice::stop)));
}

QCoro::Task<std::optional<DraftRepeatChoice>> showDraftRepeatSheet(QWidget* context, DraftRepeat repeat,
                                                                   std::optional<DraftRequest> request) {
  auto showing = showLiquidGlassSheet<int>(context, new DraftRepeatSheet(std::move(repeat), std::move(request)));
  const std::optional<int> answer = co_await std::move(showing);
  // No answer means the sheet was closed without a choice, and the caller gets nullopt. The cast
  // back is valid because the sheet's buttons send only values of this enum.
  if (!answer) co_return std::nullopt;
  co_return static_cast<DraftRepeatChoice>(*answer);
}

// Returns without writing if the menu or the picker is dismissed or the context goes away
// meanwhile; `setBusy` is not called in those cases. `request` is a copy, so its id still holds
// after the waits.
QCoro::Task<void> runDraftRepeat(QWidget* context, pobi::ProviderContainer& container, DraftRequest request,
                                 std::function<void(bool)> setBusy) {
  QPointer<QWidget> from(context);
  // The shared pointer keeps these texts alive across every wait, which `t` relies on. The
  // picker's closures hold copies of it for the same reason.
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  const AppLocalizations& t = *texts;
  std::vector<SheetMenuEntry<int>> entries;
  for (DraftRepeatFreq f : {DraftRepeatFreq::once, DraftRepeatFreq::daily, DraftRepeatFreq::weekly,
                            DraftRepeatFreq::monthly})
    entries.push_back({.value = int(f),
                       .label = draftFreqLabel(t, f),
                       .glyph = f == DraftRepeatFreq::once ? LumoGlyph::calendarDay : LumoGlyph::repeat,
                       .key = QStringLiteral("draft-repeat-") + wireOf(f)});
  auto choosing = showSheetMenu<int>(context, std::move(entries), t.draftRepeatTitle());
  const std::optional<int> chosen = co_await std::move(choosing);
  if (!chosen || !from) co_return;
  const auto freq = static_cast<DraftRepeatFreq>(*chosen);
  const bool once = freq == DraftRepeatFreq::once;
  // Read once, so that the range, the marked day and the suggested day agree even if midnight
  // passes while the picker is open. With 10 May 2027 as today, the range runs to 10 May 2029 and
  // 11 May 2027 is preselected.
  const QDate today = OrgClock::today();
  auto picking = showGlassDayPicker(
      from, {.eyebrow = once ? t.draftRepeatOnceTitle() : t.draftRepeatFirstEyebrow(),
             .first = today,
             .last = draftRepeatLastDay(today),
             .title = once ? t.draftRepeatOnceTitle() : t.draftRepeatWhen(),
             .today = today,
             .initial = today.addDays(1),
             .titleOf = [texts](std::optional<QDate> d) -> std::optional<QString> {
               if (!d) return std::nullopt;
               return draftDay(*texts, *d);
             },
             .subtitleOf = [texts, today](std::optional<QDate> d) -> std::optional<QString> {
               if (d && *d == today) return texts->pickerToday();
               return std::nullopt;
             },
             .confirmLabelOf = [texts, once](std::optional<QDate> d) -> std::optional<QString> {
               if (!d) return texts->pickerPickDay();
               return once ? texts->draftCopyFor(draftDay(*texts, *d)) : texts->draftRepeatFrom(draftDay(*texts, *d));
             },
             .brassPick = true,
             .typeInstead = true});
  const std::optional<QDate> day = co_await std::move(picking);
  if (!day || !from) co_return;
  // Set only once both questions are answered, so the form is not marked busy while the user is
  // still choosing.
  setBusy(true);
  pobi::ProviderContainer& c = container;
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  std::exception_ptr failure;
  try {
    if (once) {
      // The new id is made here and passed in, but the announcement uses the id that the
      // repository returns.
      auto copying = repo.copyRequest(request.id, *day, newUuid());
      const QString made = co_await std::move(copying);
      if (from) {
        // Awaited, so the caller stays busy while the number is looked up, which can add up to 8
        // seconds.
        auto announcing = announceDraftCopy(from, c, *day, made);
        co_await std::move(announcing);
      }
    } else {
      const auto me = c.read(profileProvider);
      const ProfileValue* v = me.valueOrNull();
      // A repeat is stored with an org id and a profile id, so it can't go on without a profile.
      // The throw lands in the catch below and is shown and reported like a failed write.
      if (!v || !*v) throw std::runtime_error("not signed in");
      auto creating = repo.createRepeat(*day, freq, request.id, (*v)->orgId(), (*v)->id());
      co_await std::move(creating);
      if (from) {
        c.invalidate(draftRepeatsProvider);
        AppFeedback::success(from, t.draftRepeatSaved());
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // As the context may be gone, only the message depends on it; the haptic and the report do not.
  // The report's label tells a failed copy from a failed repeat.
  if (failure) {
    AppHaptics::failure();
    if (from) AppFeedback::error(from, t.commonCouldNotSave(failureReason(t, failure)));
    CrashReporting::report(once ? QStringLiteral("draft copy create") : QStringLiteral("draft repeat create"), failure);
  }
  // Reached after success and failure alike. It is skipped once the context is gone, since the
  // callback may belong to that widget.
  if (from) setBusy(false);
}

}  // namespace app
