/*
 * Shows one swap request and sends the member's yes or no to it. render() runs under a WatchScope,
 * so a change in a watched provider rebuilds the page: the card when the request is there,
 * otherwise a loading, failed or gone state. card() decides from the status, the start time and
 * the signed-in user whether to offer the answer buttons. They lead to answer(), which writes the
 * reply and then invalidates the request, so the new state comes back through render() and is not
 * patched into the widgets.
 */
#include "app/features/scheduling/ui/swap_ask_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/scheduling/ui/request_list_parts.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/cards/request_pane.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

SwapAskScreen::SwapAskScreen(pobi::ProviderContainer& container, QString requestId, QWidget* parent)
    : QWidget(parent), container_(container), requestId_(std::move(requestId)) {
  setObjectName(QStringLiteral("swap-ask"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  // Order matters: render() adds to page_ and reads through watch_, so both must be set before
  // rebuildNow() runs it for the first time.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void SwapAskScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto ask = w.watch(swapAskProvider(requestId_));
  QWidget* next = nullptr;
  // There are two layers to check: the pointer is null while there is no value, and the optional
  // behind it is empty when the read finished without a request.
  if (const std::optional<SwapAsk>* loaded = ask.valueOrNull(); loaded && *loaded) {
    next = new RequestPane(t.swapAskTitle(), card(**loaded));
  } else {
    // Loading, failed, or out of the member's sight: the bar over the state.
    next = new QWidget;
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PobiGlassAppBar({.title = t.swapAskTitle()}));
    // The retry action keeps the container and a copy of the id instead of the screen, so it does
    // not depend on the screen's own fields.
    pobi::ProviderContainer* c = &container_;
    const QString id = requestId_;
    auto* view = new AsyncView([c, id] { c->invalidate(swapAskProvider(id)); }, t.schedLoadFailed(), 2);
    // A request that was found took the branch above, so a value arriving here is empty and the
    // builder has just the gone state to make.
    view->setValue<std::optional<SwapAsk>>(ask, [&](const std::optional<SwapAsk>&) -> QWidget* {
      auto* gone = new AppEmptyState(t.swapAskGone(), std::nullopt, LumoGlyph::swap);
      gone->setObjectName(QStringLiteral("swap-ask-gone"));
      return gone;
    });
    column->addWidget(view, 1);
  }
  // deleteLater() waits for the event loop, so the old page is hidden and taken out of the layout
  // at once, or both would show for a moment. On the first render there is nothing to replace.
  if (shown_) {
    page_->removeWidget(shown_);
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = next;
  page_->addWidget(shown_);
}

// Called during render(), so the providers watched here belong to the same pass: a change in the
// profiles, the zone or the signed-in user rebuilds the card as well.
QWidget* SwapAskScreen::card(const SwapAsk& ask) {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById people = orgProfilesNow(w);
  const QString zone = viewerZoneIn(w);
  const std::optional<QString> me = w.watch(currentUserIdProvider);
  const Profile* asker = people.find(ask.request.fromWorker);
  const QString locale = t.localeName();
  // The day is worked out in the same zone as the hours below. A shift starting at 23:30 UTC on
  // Monday falls on Tuesday at 01:30 for a viewer two hours ahead, and the card must say Tuesday.
  const QString day = formatWallPattern(orgLocal(ask.startsAt.toDateTime(), zone), QStringLiteral("EEE d MMM"), locale);
  QStringList detail{t.swapAsksYou()};
  if (ask.title && !ask.title->trimmed().isEmpty()) detail << *ask.title;
  // The hours as one run: unbroken, and in their order inside a right-to-left line.
  const QString hours = formatViewerRange(ask.startsAt, ask.endsAt, locale, zone)
                            .replace(QLatin1Char(' '), QChar(0x00A0))
                            .replace(QStringLiteral("\u2013\u00A0"), QStringLiteral("\u2013\u2060\u00A0"));
  // The two replacements depend on their order: plain spaces become no-break spaces first, because
  // the second looks for a dash followed by one. It then puts a word joiner between them, so the
  // line cannot break right after the dash either.
  detail << day + QStringLiteral(", ") + isolatedTime(hours);

  // Stays null for a request still waiting for a decision, which then has no tag.
  RequestTag* tag = nullptr;
  if (ask.status == SwapStatus::approved) tag = new RequestTag(t.swapApproved(), LumoGlyph::tickLight);
  if (ask.status == SwapStatus::declined) tag = new RequestTag(t.swapDeclined(), LumoGlyph::close);
  if (ask.status == SwapStatus::withdrawn) tag = new RequestTag(t.swapWithdrawn(), LumoGlyph::close);

  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  // An asker who is not among the profiles still gets a row, with no profile and the text for an
  // unknown worker.
  v->addWidget(new RequestPerson({.profile = asker ? std::optional(*asker) : std::nullopt,
                                  .name = asker ? asker->displayName(t.punchUnknownWorker()) : t.punchUnknownWorker(),
                                  .detail = detail.join(QStringLiteral(" \u00B7 ")),
                                  .detailKey = QStringLiteral("swap-ask-when"),
                                  .glyph = LumoGlyph::swap,
                                  .trailing = tag}));
  if (ask.note) v->addWidget(new RequestNote(*ask.note));

  // Both this and answeredByMe are false while no user id is known, so neither the buttons nor the
  // given answer appear.
  const bool mine = me && ask.request.toWorker == *me;
  const bool answeredByMe = ask.answer && me && ask.answeredBy == *me;
  // Judged when the card is built. A shift starting at 09:00 is open at 08:59 and closed at 09:00
  // exactly, even if its status is still requested.
  const bool open = ask.status == SwapStatus::requested && ask.startsAt.toDateTime() > pobi::Clock::instance().now();
  if (open && mine && !ask.answer) {
    // The button may fire after the screen has gone, so the callback checks a guarded pointer. The
    // task is not awaited; answer() handles a failed write itself.
    QPointer<SwapAskScreen> self(this);
    v->addWidget(requestDecisionRow({.declineLabel = t.swapAnswerNo(),
                                     .approveLabel = t.swapAnswerYes(),
                                     .keyPrefix = QStringLiteral("swap-answer"),
                                     .id = ask.request.id,
                                     .onDecide = [self](bool yes) {
                                       if (self) (void)self->answer(yes);
                                     }}));
  } else if (answeredByMe) {
    // answeredByMe has already established that there is an answer to dereference. Any text other
    // than "yes" is shown as a no.
    auto* said = new StyledText(*ask.answer == QLatin1String("yes") ? t.swapAnsweredYes() : t.swapAnsweredNo(),
                                [] { return AppType::style(600, 15); });
    said->setObjectName(QStringLiteral("swap-ask-answered"));
    v->addWidget(said);
  }
  // Stays under the card after the member has answered too, for as long as the request is open.
  if (open && (mine || answeredByMe))
    v->addWidget(new StyledText(t.swapSub(), [] { return AppType::bodySmall(); }));
  return new RequestCardShell(box);
}

// What is needed after the wait is copied into locals first, because the screen can be destroyed
// while the write runs. busy_ is set before the first suspension, so a second tap during the write
// returns at once.
QCoro::Task<void> SwapAskScreen::answer(bool yes) {
  if (busy_) co_return;
  busy_ = true;
  QPointer<SwapAskScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const QString id = requestId_;
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  try {
    co_await repo.answerSwap(id, yes);
    AppHaptics::commit();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("swap answer"), failure);
    if (self) AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
  }
  // Gone, the session may be too: the live feed brings the answer to the lists anyway.
  if (!self) co_return;
  // Success and failure both come through here. The buttons work again, and the request is read
  // anew even after a failure, so the card follows what is stored.
  self->busy_ = false;
  c.invalidate(swapAskProvider(id));
  c.invalidate(openSwapsProvider);
}

}  // namespace app
