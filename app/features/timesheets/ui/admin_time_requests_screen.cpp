/*
 * Lists requests to change shift times on a waiting and a decided tab, and sends the answer to the
 * repository. render() watches both lists and builds the body anew on a change: full cards on a
 * narrow window, rows that open a card in a side pane on the desktop. The tab comes from
 * showsDecided(), which joins the user's choice with the one made for a focused request. An answer
 * runs from a card's buttons through decideThen() to decide(), which invalidates the request lists
 * after a success.
 */
#include "app/features/timesheets/ui/admin_time_requests_screen.h"

#include "app/core/widgets/scheduling/request_list_parts.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/focus_reveal.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/cards/request_pane.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

using shift_edit_repository::pendingShiftEditsProvider;
using shift_edit_repository::shiftEditRequestsProvider;

// Each end of a span carries its own day, so a shift that runs from 22:00 past midnight to 06:00
// is not misread.
const QString kDecisionStamp = QStringLiteral("EEE d MMM, HH:mm");

// Uses the same clock as spanOf(), so the day on the card and the times in its lines agree around
// midnight.
QString dayOf(const pobi::Instant& at, const QString& locale) {
  return formatWallPattern(OrgClock::local(at), QStringLiteral("EEE d MMM"), locale);
}

// The dash stays with the moment before it: a narrow card never starts a line with it.
QString spanOf(const pobi::Instant& in, const pobi::Instant& out, const QString& locale) {
  return formatWallPattern(OrgClock::local(in), kDecisionStamp, locale) + QChar(QChar::Nbsp) + QChar(0x2013) +
         QLatin1Char(' ') + formatWallPattern(OrgClock::local(out), kDecisionStamp, locale);
}

// A labelled line of the card: the label in its column, the times, then their length.
QWidget* line(const QString& label, const QString& value, const QString& length, bool struck, const QString& key) {
  // The box takes the key itself and the times take the key with "-value" added, so each can be
  // found by name.
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  auto* l = new StyledText(label, [] { return AppType::style(600, 13, AppTheme::colors().muted); });
  // The fixed width starts the times of the recorded and the requested line at the same place.
  l->setFixedWidth(74);
  const auto valueStyle = [struck] {
    TextStyle s = AppType::style(500, 14, struck ? AppTheme::colors().faint : AppTheme::colors().inkText);
    // Struck and faint marks the times that the request would replace.
    s.font.setStrikeOut(struck);
    // Digits of equal width let the figures of the two lines be compared one under the other.
    s.tabularFigures = true;
    return s;
  };
  auto* v = new StyledText(value, valueStyle);
  v->setObjectName(key + QStringLiteral("-value"));
  auto* n = new StyledText(length, valueStyle);
  n->setNoWrap(true);
  h->addWidget(l, 0, Qt::AlignTop);
  h->addWidget(v, 1, Qt::AlignTop);
  h->addWidget(n, 0, Qt::AlignTop);
  return box;
}

qint64 minutesBetween(const pobi::Instant& from, const pobi::Instant& to) {
  // Whole minutes, with spare seconds dropped: 90 seconds give 1, and eight and a half hours give
  // 30,600,000,000 / 60,000,000 = 510.
  return (to.epochMicros() - from.epochMicros()) / 60'000'000;
}

// The caller must have tested self, as it is used before the first wait. The arguments are taken
// by value so that they live as long as the coroutine. decide() handles a failed backend call
// itself and returns normally, so the follow-up runs after a refusal as well as after a success.
QCoro::Task<void> decideThen(QPointer<AdminTimeRequestsScreen> self, ShiftEditRequest r, bool approve,
                             std::function<void()> then) {
  auto deciding = self->decide(std::move(r), approve);
  co_await std::move(deciding);
  // Cards in the narrow list are built without a follow-up, so it can be empty, and calling an
  // empty std::function would throw.
  if (then) then();
}

}  // namespace

AdminTimeRequestsScreen::AdminTimeRequestsScreen(pobi::ProviderContainer& container, std::optional<QString> requestId,
                                                 QWidget* parent)
    : QWidget(parent), container_(container), focus_(std::move(requestId)) {
  setObjectName(QStringLiteral("admin-time-requests"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  const AppLocalizations& t = uiTexts(this);
  bar_ = new PobiGlassAppBar({.title = &AppLocalizations::moreTimeRequests});
  page->addWidget(bar_);
  PaneTitle::set(this, &AppLocalizations::moreTimeRequests);
  listBox_ = new QWidget;
  listBox_->setObjectName(QStringLiteral("timereq-list"));
  list_ = new QVBoxLayout(listBox_);
  list_->setContentsMargins(0, 0, 0, 0);
  host_ = new DetailHost(listBox_, LumoGlyph::clock, t.requestsChooseOne());
  page->addWidget(host_, 1);
  // Made after the widgets, because the render() that the next line starts puts its body into
  // list_.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The user's tap wins, then the tab found for a focused request, and with neither the waiting tab
// shows.
bool AdminTimeRequestsScreen::showsDecided() const { return chosenTab_.value_or(autoTab_.value_or(false)); }

// Once set, the choice outranks autoTab_, so lists that arrive later cannot move the user to
// another tab.
void AdminTimeRequestsScreen::showDecided(bool decided) {
  chosenTab_ = decided;
  watch_->rebuildNow();
}

// Serves the narrow list and the desktop's pane alike. A decidable card ends in the two answer
// buttons, any other in a line saying who decided and when.
QWidget* AdminTimeRequestsScreen::card(const ShiftEditRequest& r, bool decidable, std::function<void()> then) {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(new RequestPerson({.name = r.requesterName.value_or(t.commonSomeone()),
                                  .detail = dayOf(r.requestedClockInAt, locale),
                                  .detailKey = QStringLiteral("timereq-day-") + r.id,
                                  .glyph = LumoGlyph::calendarClock}));
  // Recorded times need both ends; a request for a shift that lacks one shows the requested line
  // alone.
  if (r.clockInAt && r.clockOutAt)
    v->addWidget(line(t.reqRecorded(), spanOf(*r.clockInAt, *r.clockOutAt, locale),
                      formatDuration(t, minutesBetween(*r.clockInAt, *r.clockOutAt), true), true,
                      QStringLiteral("timereq-recorded-") + r.id));
  v->addWidget(line(t.reqRequested(), spanOf(r.requestedClockInAt, r.requestedClockOutAt, locale),
                    formatDuration(t, minutesBetween(r.requestedClockInAt, r.requestedClockOutAt), true), false,
                    QStringLiteral("timereq-requested-") + r.id));
  // A reason made only of blanks counts as none, and the same goes for the decision note further
  // down.
  if (r.reason && !r.reason->trimmed().isEmpty()) v->addWidget(new RequestNote(*r.reason));
  if (decidable) {
    // The handler keeps copies of the request and the follow-up, since the list that r refers to
    // may be replaced while the card is still on screen.
    QPointer<AdminTimeRequestsScreen> self(this);
    QWidget* buttons = requestDecisionRow(
        {.declineLabel = t.commonDecline(),
         .approveLabel = t.reqApprove(),
         .keyPrefix = QStringLiteral("timereq"),
         .id = r.id,
         .onDecide = [self, r, then](bool approve) { if (self) (void)decideThen(self, r, approve, then); }});
    v->addWidget(buttons);
  } else {
    // Only approved is told apart here; whatever other status arrives is worded as declined.
    const bool approved = r.status == ShiftEditStatus::approved;
    v->addWidget(new SignatureLine(
        {.verb = approved ? t.reqStatusApproved() : t.reqStatusDeclined(),
         .name = r.deciderName,
         .at = r.decidedAt ? std::optional(r.decidedAt->toDateTime()) : std::nullopt,
         .glyph = approved ? LumoGlyph::checkCircle : LumoGlyph::close,
         .container = &container_}));
    if (r.decisionNote && !r.decisionNote->trimmed().isEmpty()) {
      auto* note = new StyledText(*r.decisionNote, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
      v->addWidget(note);
    }
  }
  auto* shell = new RequestCardShell(box);
  shell->setObjectName(QStringLiteral("timereq-card-") + r.id);
  return shell;
}

// The desktop's short form of a request: a tap opens the full card in the pane. The tag with the
// outcome is left out while the request is pending.
QWidget* AdminTimeRequestsScreen::row(const ShiftEditRequest& r, bool decided) {
  const AppLocalizations& t = uiTexts(this);
  const bool approved = r.status == ShiftEditStatus::approved;
  auto* person = new RequestPerson(
      {.name = r.requesterName.value_or(t.commonSomeone()),
       .detail = dayOf(r.clockInAt.value_or(r.requestedClockInAt), t.localeName()),
       .detailKey = QStringLiteral("timereq-day-") + r.id,
       .glyph = LumoGlyph::calendarRange,
       .trailing = r.status != ShiftEditStatus::pending
                       ? requestDecisionTag(t, approved)
                       : nullptr});
  QPointer<AdminTimeRequestsScreen> self(this);
  auto* shell = new RequestCardShell(person, [self, r, decided] { if (self) self->openPane(r, decided); });
  shell->setObjectName(QStringLiteral("timereq-row-") + r.id);
  return new SelectedRowMark(r.id, shell, true, 18);
}

void AdminTimeRequestsScreen::openPane(const ShiftEditRequest& r, bool decided) {
  // The pane's close action becomes the card's follow-up, so the pane shuts once the answer has
  // been dealt with. A decided request gets no buttons and so never uses it.
  openRequestPane(listBox_, r.id, [&](std::function<void()> close) { return card(r, !decided, std::move(close)); });
}

void AdminTimeRequestsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The choice between cards and rows depends on the window, so the layout last drawn, kept in
  // renderedDesktop_, goes along with the watch that can draw again.
  followRequestListWidth(this, bar_, renderedDesktop_, *watch_);
}

void AdminTimeRequestsScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    // The full list is read again on either tab, the waiting list only while its own tab is open.
    // The key stops here and is not passed on to the base class.
    if (!showsDecided()) container_.invalidate(pendingShiftEditsProvider);
    container_.invalidate(shiftEditRequestsProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

void AdminTimeRequestsScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  // Both lists are watched whichever tab is open: the waiting one also gives the count on its tab
  // and the filter for the decided tab.
  const auto pending = w.watch(pendingShiftEditsProvider);
  const auto all = w.watch(shiftEditRequestsProvider);

  // The tab of a request brought into view is chosen once, when both lists are known.
  if (!autoTab_ && focus_ && pending.hasValue() && all.hasValue()) {
    bool waiting = false, decided = false;
    for (const ShiftEditRequest& r : *pending.valueOrNull()) waiting |= r.id == *focus_;
    for (const ShiftEditRequest& r : *all.valueOrNull()) decided |= r.id == *focus_ && r.status != ShiftEditStatus::pending;
    // Waiting wins if the request is in both lists, and a request found in neither also gives the
    // waiting tab. Even false is stored, which keeps this block from running again.
    autoTab_ = !waiting && decided;
  }
  const bool showDecided = showsDecided();
  const bool desktop = pobi::Desktop::of(this);
  renderedDesktop_ = desktop;
  // The retry callbacks need only the container, so they hold a pointer to it and nothing of the
  // screen.
  pobi::ProviderContainer* c = &container_;
  QPointer<AdminTimeRequestsScreen> self(this);

  // Stays empty while the waiting list is still loading; the count is then 0 and the decided tab
  // filters nothing out.
  QSet<QString> waitingIds;
  if (const QList<ShiftEditRequest>* p = pending.valueOrNull())
    for (const ShiftEditRequest& r : *p) waitingIds.insert(r.id);
  // A retry reads again only the list that this tab shows.
  auto* view = new AsyncView(
      showDecided ? std::function<void()>([c] { c->invalidate(shiftEditRequestsProvider); })
                  : std::function<void()>([c] { c->invalidate(pendingShiftEditsProvider); }),
      &AppLocalizations::reqLoadFailed, 3, AsyncLoadingShape::cards);
  const auto build = [&](const QList<ShiftEditRequest>& listed) -> QWidget* {
    QList<ShiftEditRequest> shown;
    // The full list holds pending requests too, so the decided tab drops those whose ids are
    // waiting. With A and B in the full list and A waiting, it shows B alone; the waiting tab
    // shows its list as it is.
    for (const ShiftEditRequest& r : listed)
      if (!showDecided || !waitingIds.contains(r.id)) shown << r;
    auto* page = new QWidget;
    auto* column = ShellPages::scrolledColumn(page, QStringLiteral("timereq-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 32)));
    col->setSpacing(12);
    if (shown.isEmpty()) {
      auto* empty = new AppEmptyState(showDecided ? t.reqNothingDecided() : t.reqNothingWaiting(),
                                      showDecided ? t.reqNothingDecidedBody() : t.reqNothingWaitingBody(),
                                      showDecided ? LumoGlyph::clock : LumoGlyph::tickBold);
      empty->setObjectName(showDecided ? QStringLiteral("timereq-empty-decided") : QStringLiteral("timereq-empty-pending"));
      empty->setMinimumHeight(320);
      col->addWidget(empty);
    }
    for (const ShiftEditRequest& r : shown) {
      QWidget* item = desktop ? row(r, showDecided) : card(r, !showDecided);
      // The wrapper goes around the finished row or card, so the item keeps its own name inside.
      // decide() clears focus_, so an answered request is not wrapped again.
      if (focus_ && r.id == *focus_) {
        item = new FocusReveal(item, 14);
        item->setObjectName(QStringLiteral("timereq-focus-") + r.id);
      }
      col->addWidget(item);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    col->addStretch(1);
    return page;
  };
  if (showDecided) view->setValue<QList<ShiftEditRequest>>(all, build);
  else view->setValue<QList<ShiftEditRequest>>(pending, build);

  auto* track = new SegmentTrack(
      {{t.reqTabPending(), QStringLiteral("timereq-tab-pending"), int(waitingIds.size()), {}},
       {t.reqTabDecided(), QStringLiteral("timereq-tab-decided"), 0, {}}},
      showDecided ? 1 : 0, [self](int i) {
        // showDecided() rebuilds at once and replaces the body that holds this very track. Queuing
        // the call lets the track finish its own tap first, and self is tested again because the
        // screen may be gone by the time the call runs.
        if (self) QMetaObject::invokeMethod(self, [self, i] { if (self) self->showDecided(i == 1); }, Qt::QueuedConnection);
      });
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* trackRow = new QWidget;
  auto* th = new QVBoxLayout(trackRow);
  th->setContentsMargins(16, 8, 16, 4);
  th->addWidget(track);
  v->addWidget(trackRow);
  v->addWidget(view, 1);

  // Only the body below the app bar is exchanged; body_ tells the helper which one is on screen
  // now.
  swapRequestListBody(list_, body_, body);
}

// The request is a copy, because the rows and cards it came from can be rebuilt while the backend
// is working.
QCoro::Task<void> AdminTimeRequestsScreen::decide(ShiftEditRequest request, bool approve) {
  QPointer<AdminTimeRequestsScreen> self(this);
  // Taken before the wait, so the code after it can reach the container even when the screen has
  // been closed. The container therefore has to outlive the call.
  pobi::ProviderContainer& c = container_;
  // Cleared before the call, so a rebuild during or after it no longer treats this request as the
  // one to bring into view.
  if (focus_ == request.id) focus_.reset();
  const ShiftEditRepository repo = c.read(shift_edit_repository::shiftEditRepositoryProvider);
  // Keeping the exception in a pointer lets the tests, the report and the message below use it
  // after the catch block has ended.
  std::exception_ptr failure;
  try {
    auto deciding = repo.decide(approve, request.id);
    co_await std::move(deciding);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    AppHaptics::failure();
    // The backend's pay refusals and a shift overlap are expected answers and are not reported;
    // anything else is, even if the screen has closed meanwhile.
    if (!isPayRefusal(failure) && !isShiftOverlapError(failure))
      CrashReporting::report(QStringLiteral("time request decide"), failure);
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    // A locked period and an overlap have their own texts. Other refusals, such as "PL004", share
    // the general one with network failures. The lists are not invalidated on this path.
    AppFeedback::error(self, isLockedPeriodError(failure)    ? t.reqAnswerLocked()
                             : isShiftOverlapError(failure) ? t.punchOverlap()
                                                            : t.reqAnswerFailed());
    co_return;
  }
  AppHaptics::commit();
  // Comes before the test of self, so the request lists are refreshed for the rest of the app even
  // when this screen is gone.
  shift_edit_repository::invalidateShiftEdits(c);
  if (!self) co_return;
  // The shift's times changed: the hours and pay read them again.
  if (approve)
    for (const char* routine : {"invalidateTimesheetsIn", "invalidateHoursChangesIn", "invalidateShiftsIn"})
      LiveInvalidations::instance().run(QString::fromLatin1(routine), c);
  const AppLocalizations& t = uiTexts(self);
  AppFeedback::success(self, approve ? t.reqTimesUpdated() : t.reqDeclined());
}

}  // namespace app
