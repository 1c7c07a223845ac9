/*
 * Shows a housekeeper's flats for one day and lets them be started, paused, finished and opened.
 * The screen's render() watches the providers, lays queued progress over the flats it read, and
 * gives each card an Input; a card redraws itself only when that input changes its key. Control
 * runs back through the card's coroutines, which write the change and then ask for a reread
 * through onChanged_, so that a new render() brings the stored state. Cards can be deleted while
 * such a coroutine waits, which is why the flows hold a QPointer to their own card. Until the
 * organisation's today is known there is no day, and the day-bound actions do nothing.
 */
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/widgets/day_list/widgets/eta_chip.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"
#include "app/core/widgets/housekeeping/widgets/status_chips.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/net/error_text.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/day_key.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/behaviour/beside_or_under.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/day_done_card.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/features/housekeeping/data/hk_writes.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/features/housekeeping/ui/widgets/linen_need_line.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

namespace {

// Empties a layout for a rebuild, nested layouts included, and leaves the layout itself in place
// to be filled again.
void clearRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // The rows may hold the very button whose tap caused the rebuild, so widgets are deleted
    // later, from the event loop. Hiding them at once keeps the old rows from showing beside the
    // new ones until then.
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    // Deleting a layout item does not delete the widgets a nested layout manages, so they are
    // cleared before the item goes.
    if (QLayout* inner = item->layout()) clearRows(inner);
    delete item;
  }
}

// A thin bar: the share of the track filled from the start edge.
class ShareBar : public QWidget {
 public:
  ShareBar(double fraction, QColor fill) : fraction_(fraction), fill_(std::move(fill)) {
    setFixedHeight(int(L::kBarHeight));
  }
  // Only asks for a repaint; the fraction may lie outside 0 to 1, as painting clamps it.
  void set(double fraction) {
    fraction_ = fraction;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    fillRounded(p, r, r.height() / 2, L::segmentEmpty());
    // A track 200 wide with a fraction of 0.25 gets a fill of 50.
    const double w = r.width() * std::clamp(fraction_, 0.0, 1.0);
    // Nothing done leaves the bare track, with no rounded stub at its start.
    if (w <= 0) return;
    // The fill grows from the reading edge: in a right-to-left layout the 50 of a 200 wide track
    // start at 150, not at 0.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    fillRounded(p, QRectF(rtl ? r.right() - w : r.left(), r.top(), w, r.height()), r.height() / 2, fill_);
  }

 private:
  double fraction_;
  QColor fill_;
};

// A profile still loading, one that failed to load and a loaded but absent one all come back
// empty, so callers have one case to handle.
std::optional<Profile> profileIn(pobi::ProviderContainer& c) {
  // A copy: the read value is a temporary, so a pointer into it would dangle.
  const auto profile = c.read(profileProvider);
  return profile.valueOrNull() ? *profile.valueOrNull() : std::nullopt;
}

}  // namespace

// Lays a change still waiting in the outbox over the progress that was read. Progress values are
// compared as numbers, so the enum's order matters: a queued value wins only when it is further
// along, and an old queued start cannot pull back a flat already read as finished.
AssignmentFlat withQueuedProgress(const AssignmentFlat& flat, const std::optional<QString>& queued) {
  if (!queued) return flat;
  const Progress q = progressFromString(*queued);
  return int(q) > int(flat.progress) ? flat.copyWithProgress(q) : flat;
}

// ---- card

TodayFlatCard::TodayFlatCard(pobi::ProviderContainer& providers, Input input, std::function<void()> onChanged,
                             QWidget* parent)
    : QWidget(parent), providers_(providers), in_(std::move(input)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("flat-card-") + in_.flat.id);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The card keeps its own copy of the check because fixFlow() changes it before the server has
  // answered; in_ stays as it was last handed in.
  check_ = in_.flat.check;
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 14, 16, 14);
  column_->setSpacing(10);
  build();
}

// Sums up the drawn state as one string, so that setInput() can tell whether a rebuild is needed.
// A change that leaves this string alone does not redraw the card, so a newly drawn value needs a
// place here too. The checklist counts share one number: 3 answered of 12 gives 30012. The
// reminder flags are packed as bits: deep cleaning with early check-in gives 1 + 4 = 5.
QString TodayFlatCard::keyOf(const Input& in) const {
  const AssignmentFlat& f = in.flat;
  return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
      .arg(in.position)
      .arg(int(f.progress))
      .arg(f.pausedAt ? f.pausedAt->epochMicros() : 0)
      .arg(f.checklistAnswered() * 10000 + f.checklistTotal)
      .arg(in.waiting)
      .arg(in.isNext)
      .arg(f.adminNote.value_or(QString()) + f.workerNote.value_or(QString()))
      .arg(check_ ? QString::number(check_->checkedAt.epochMicros()) + (check_->fixedAt ? QStringLiteral("f") : QString()) : QString())
      .arg(QString::number(busy_) + f.placeName(uiTexts(this)) + (in.eta ? in.eta->toString() : QString()) +
           QString::number(int(in.flags.deepCleaning) | int(in.flags.maintenance) << 1 | int(in.flags.earlyCheckin) << 2 |
                           int(in.flags.lateCheckout) << 3));
}

// The new check is compared with the one from the previous input, not with check_. After a local
// fix, a reread that still brings the same unfixed check therefore leaves the fix on show, while
// one that brings a fix time replaces it.
void TodayFlatCard::setInput(Input input) {
  // A fresh read drops a local change of the check; the same check keeps it.
  if (input.flat.check.has_value() != in_.flat.check.has_value() ||
      (input.flat.check && in_.flat.check &&
       (input.flat.check->checkedAt != in_.flat.check->checkedAt ||
        input.flat.check->fixedAt.has_value() != in_.flat.check->fixedAt.has_value())))
    check_ = input.flat.check;
  in_ = std::move(input);
  // Most renders change nothing on a given card; skipping the rebuild then keeps its widgets as
  // they are.
  if (keyOf(in_) != shownKey_) build();
}

// Throws the rows away and draws the card anew from in_, check_ and busy_. Whoever changes check_
// or busy_ has to call this, as nothing else notices.
void TodayFlatCard::build() {
  // Stored before drawing, so the next setInput() compares with what is really on the card.
  shownKey_ = keyOf(in_);
  clearRows(column_);
  const AppLocalizations& t = uiTexts(this);
  const AssignmentFlat& f = in_.flat;
  // A row counts as a building only when it names a building option and no flat; it then gets no
  // occupancy chip and no reminders.
  const bool building = f.buildingOptionId.has_value() && !f.flatId;
  const int total = f.checklistTotal;
  const int answered = f.checklistAnswered();
  // A flat without a checklist counts as fully answered, otherwise it could not be marked cleaned.
  const bool allAnswered = total == 0 || answered >= total;
  setAccessibleName(f.placeName(t));

  auto* nameBox = new QWidget;
  auto* head = new QHBoxLayout(nameBox);
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(10);
  auto* number = new AppPill(QString::number(in_.position), AppTheme::colors().onInk, AppTheme::colors().ink);
  head->addWidget(number, 0, Qt::AlignTop);
  auto* name = new StyledText(f.placeName(t), [] { return AppType::titleMedium(); });
  name->setObjectName(QStringLiteral("flat-name-") + f.id);
  head->addWidget(name, 1);
  // The arrival and occupancy chips go under the name when both do not fit, never squeezing it.
  auto* chipsBox = new QWidget;
  auto* chips = new QHBoxLayout(chipsBox);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(10);
  if (in_.eta) chips->addWidget(new EtaChip(in_.eta));
  if (!building) {
    const PillColors colors = occupancyColors(f.occupancy);
    chips->addWidget(new AppPill(OccupancyX::label(f.occupancy, t), colors.second, colors.first));
  }
  if (chips->count() > 0) {
    column_->addWidget(new BesideOrUnder(nameBox, chipsBox, UnderSide::start));
  } else {
    // A building without an arrival time has no chips. The box has no parent yet, so nothing else
    // would delete it.
    delete chipsBox;
    column_->addWidget(nameBox);
  }
  if (in_.waiting) {
    auto* mark = new WaitingMark;
    mark->setObjectName(QStringLiteral("flat-waiting-") + f.id);
    column_->addWidget(mark, 0, Qt::AlignLeading);
  }
  if (!building && in_.flags.any()) {
    auto* tags = new ReminderTags(in_.flags);
    tags->setObjectName(QStringLiteral("reminders-") + f.id);
    column_->addWidget(tags);
  }
  if (f.flat && f.flat->hasAddress()) {
    const QString address = f.flat->address()->trimmed();
    // An address that is only a web link is shown as a short label instead of the raw link, unless
    // the flat can be pinned, in which case the text stays as written.
    const bool link = (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"))) &&
                      !f.flat->isPinnable();
    auto* row = new StyledText(link ? t.addressMapLink() : address, [] { return AppType::style(400, 14, AppTheme::colors().softInk); });
    row->setObjectName(QStringLiteral("flat-address-") + f.id);
    row->setNoWrap(true);
    column_->addWidget(row);
  }
  if (f.flat && f.flat->notes() && !f.flat->notes()->trimmed().isEmpty()) column_->addWidget(new FlatNotesBlock(f.flat->notes()));
  // Supplies to bring: a building's own list, or a flat's when its guests change the linen.
  LinenNeedLine* linen = nullptr;
  if (building) linen = new LinenNeedLine(providers_, std::nullopt, f.buildingOptionId);
  else if (f.flat && OccupancyX::changesLinen(f.occupancy)) linen = new LinenNeedLine(providers_, f.flat, std::nullopt);
  if (linen) {
    linen->setObjectName(QStringLiteral("linen-need-") + f.id);
    column_->addWidget(linen);
  }
  // Reads check_, not the input, so the remarks lose their warning colour as soon as they are
  // marked fixed here.
  if (check_ && check_->remarkCount() > 0) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("hk-check-remarks-") + f.id);
    auto* b = new QVBoxLayout(block);
    b->setContentsMargins(0, 0, 0, 0);
    for (const QString& remark : check_->remarks())
      b->addWidget(new StyledText(remark, [open = check_->verdict == CheckVerdict::remarks && !check_->fixedAt] {
        return AppType::style(400, 14, open ? L::dangerFore() : AppTheme::colors().inkText);
      }));
    column_->addWidget(block);
  }
  if (f.adminNote && !f.adminNote->trimmed().isEmpty())
    column_->addWidget(new StyledText(*f.adminNote, [] { return AppType::style(400, 14, AppTheme::colors().softInk); }));
  // The guard also keeps the division for the bar below from dividing by zero.
  if (total > 0) {
    QString line;
    if (f.needsAttention()) line = t.checklistNeedsAttention(answered, total);
    else if (allAnswered) line = t.checklistComplete();
    else line = t.checklistProgressFinish(answered, total);
    const QColor tone = f.needsAttention() ? L::dangerFore() : L::progressFore();
    auto* text = new StyledText(line, [tone] { return AppType::style(400, 13, tone); });
    text->setObjectName(QStringLiteral("flat-checklist-line-") + f.id);
    column_->addWidget(text);
    // The cast comes before the division: 3 of 12 gives 0.25, where whole numbers would give 0.
    column_->addWidget(new ShareBar(double(answered) / total, tone));
  }
  // A pause time counts only while the flat is in progress; one left on a finished flat is not
  // shown.
  const bool paused = f.progress == Progress::inProgress && f.pausedAt;
  if (paused) {
    const std::optional<Profile> me = profileIn(providers_);
    // The pause time is shown in the zone worked out for the viewer; without a loaded profile the
    // zone is worked out from null.
    const QString zone = viewerZoneOf(me ? &*me : nullptr);
    column_->addWidget(new StyledText(t.hkPausedSince(clockText(*f.pausedAt, zone)), [] { return AppType::bodySmall(); }));
  }
  auto* status = new QHBoxLayout;
  status->setSpacing(8);
  status->addWidget(new ProgressChip(f.progress, paused));
  if (f.needsAttention()) status->addWidget(new AppPill(t.badgeNeedsAttention(), L::dangerFore(), L::dangerBack()));
  if (check_) {
    // A check is open while it has remarks and no fix time. Open gives the count in the warning
    // colours; a check without remarks and one already fixed both show the plain checked label.
    const bool open = check_->verdict == CheckVerdict::remarks && !check_->fixedAt;
    auto* pill = open ? new AppPill(t.flatCheckRemarkCount(check_->remarkCount()), L::dangerFore(), L::dangerBack())
                      : new AppPill(t.flatCheckedLabel(), L::progressFore(), L::progressBack());
    pill->setObjectName(QStringLiteral("hk-check-tag-") + f.id);
    status->addWidget(pill);
  }
  status->addStretch(1);
  column_->addLayout(status);

  // Actions by progress.
  auto pill = [&](const QString& key, LumoGlyph glyph, const QString& label, std::function<void()> tap, bool light) {
    auto* button = new InkPillButton({.glyph = glyph,
                                      .label = label,
                                      .onTap = busy_ ? std::function<void()>() : std::move(tap),
                                      .height = L::kCardPill,
                                      .busyVerb = BusyVerb::save,
                                      .light = light});
    button->setObjectName(key);
    column_->addWidget(button);
    return button;
  };
  if (f.progress == Progress::notStarted)
    pill(QStringLiteral("flat-start-") + f.id, LumoGlyph::play, t.commonStart(), [this] { start(); }, false);
  if (f.progress == Progress::inProgress) {
    if (paused) pill(QStringLiteral("flat-resume-") + f.id, LumoGlyph::play, t.commonResume(), [this] { setPaused(false); }, true);
    else pill(QStringLiteral("flat-pause-") + f.id, LumoGlyph::pause, t.commonPause(), [this] { setPaused(true); }, true);
  }
  if (f.progress != Progress::finished) {
    // With questions still open the button is there but has no tap: 11 of 12 answered cannot be
    // marked cleaned, 12 of 12 can.
    auto* clean = pill(QStringLiteral("flat-clean-") + f.id, LumoGlyph::tickBold, t.markCleaned(),
                       allAnswered ? std::function<void()>([this] { markCleanedNow(); }) : std::function<void()>(), false);
    if (busy_) clean->setBusy(true);
  }
  // Remarks can be marked fixed only on a finished flat, and the button goes once the check has a
  // fix time.
  if (f.progress == Progress::finished && check_ && check_->verdict == CheckVerdict::remarks && !check_->fixedAt)
    pill(QStringLiteral("hk-fix-") + f.id, LumoGlyph::tickBold, t.flatCheckMarkFixed(), [this] { markFixed(); }, false);
  update();
}

void TodayFlatCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, L::kCardRadius, AppTheme::colors().surface);
  strokeRounded(p, r, L::kCardRadius, AppTheme::colors().hairline, 1);
  paintFocusRing(p, this, r, L::kCardRadius);
}

void TodayFlatCard::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing the button after dragging off the card does not open it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) openChecklist();
}

void TodayFlatCard::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    openChecklist();
    return;
  }
  QWidget::keyPressEvent(e);
}

// This and the next four start a coroutine and drop its task. It runs at once up to its first wait
// and goes on after the task object is gone, so its result and errors have to be dealt with inside
// the flow.
void TodayFlatCard::start() { [[maybe_unused]] auto run = apply(kStartChange); }
void TodayFlatCard::markCleanedNow() { [[maybe_unused]] auto run = apply(markCleaned(in_.flat.progress)); }
void TodayFlatCard::setPaused(bool pause) { [[maybe_unused]] auto run = pauseFlow(pause); }
void TodayFlatCard::markFixed() { [[maybe_unused]] auto run = fixFlow(); }
void TodayFlatCard::openChecklist() { [[maybe_unused]] auto run = openFlow(); }

// Runs one progress change at a time and returns whether the caller may go on. The flags are reset
// here, so that each way out of applyOnce() is covered, a refused guard and an exception included.
QCoro::Task<bool> TodayFlatCard::apply(std::optional<ProgressChange> change) {
  QPointer<TodayFlatCard> self = this;
  // A second tap while a guard is still asking comes here before busy_ is set, so busy_ alone
  // would not stop it.
  if (applying_) co_return false;
  // No change (opening under a manual start): the guards have nothing to ask.
  if (!change) co_return true;
  applying_ = true;
  bool ok = false;
  std::exception_ptr failure;
  try {
    auto applying = applyOnce(*change);
    ok = co_await std::move(applying);
  } catch (...) {
    // Held back until the flags are reset; rethrowing at once would leave the card locked.
    failure = std::current_exception();
  }
  if (!self) co_return false;
  applying_ = false;
  // busy_ is set only once the guards have passed; when one refused, the card was never redrawn as
  // busy and needs no rebuild.
  if (busy_) {
    busy_ = false;
    build();
  }
  if (failure) std::rethrow_exception(failure);
  co_return ok;
}

// Asks the guards in turn, then writes. Each can end the change with false: first the one for
// beginning work, then the outbox, then the one that looks for another flat in progress.
QCoro::Task<bool> TodayFlatCard::applyOnce(ProgressChange change) {
  QPointer<TodayFlatCard> self = this;
  const AppLocalizations& t = uiTexts(this);
  // Copied because setInput() may replace in_ during the waits below; the write has to use the
  // state the tap was made on.
  const AssignmentFlat flat = in_.flat;
  auto awaiting2 = canBeginFlat(this, providers_, change);
  const bool onClock = co_await std::move(awaiting2);
  if (!self || !onClock) co_return false;
  // Only a change that starts work is held up by another flat the outbox knows as ongoing.
  if (change.to == Progress::inProgress || change.setsStart) {
    if (const std::optional<QString> other = providers_.read(hkOutboxProvider).ongoingBesides(flat.id)) {
      AppFeedback::error(this, t.hkOneOngoing(*other));
      co_return false;
    }
  }
  auto awaiting3 = ensureOnlyFlatInProgress(this, providers_, flat.id, change);
  const bool alone = co_await std::move(awaiting3);
  if (!self || !alone) co_return false;
  // Set only now, so the card does not look as if it were saving while a guard is still asking.
  busy_ = true;
  build();
  // Finishing a flat that is paused may not be left in the queue; finishing a running one, or
  // starting one, may.
  const bool mayQueue = !(change.setsFinish && flat.progress == Progress::inProgress && flat.pausedAt);
  try {
    auto awaiting4 = writeFlatProgress(providers_, mayQueue, change, flat, flat.placeName(t));
    const HkWrote wrote = co_await std::move(awaiting4);
    // A kept change asks for no reread: the screen watches the outbox and lays the queued progress
    // over the flat itself.
    if (wrote == HkWrote::kept) co_return true;
    if (wrote == HkWrote::sent) {
      if (self) onChanged_();
      co_return true;
    }
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    // The write was neither kept nor sent, so the flat is read again to see where it stands. If it
    // already has the wanted progress, say finished by another route, that counts as success; if
    // it no longer exists, the housekeeper is told.
    auto awaiting5 = repo.assignmentFlatById(flat.id);
    const std::optional<AssignmentFlat> again = co_await std::move(awaiting5);
    if (!self) co_return false;
    onChanged_();
    if (again) co_return again->progress == change.to;
    AppFeedback::info(this, t.flatGoneTitle(), t.flatGoneBody());
    co_return false;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    const std::optional<QString> refusal = workRefusal(failure);
    // A refusal is an expected answer with its own text for the user; only other failures are
    // reported.
    if (!refusal) CrashReporting::report(QStringLiteral("flat progress failed (today)"), failure);
    AppHaptics::failure();
    if (!self) co_return false;
    if (refusal) AppFeedback::error(this, *refusal);
    else
      AppFeedback::failure(this, failure, change.setsFinish ? t.failFinishFlatTitle() : t.commonCouldNotSaveBare(),
                           [self] { if (self) self->onChanged_(); },
                           [self, change] { if (self) [[maybe_unused]] auto run = self->apply(change); });
    co_return false;
  }
}

// Pauses or resumes without going through apply(); busy_ takes the taps off the card's buttons
// meanwhile.
QCoro::Task<void> TodayFlatCard::pauseFlow(bool pause) {
  QPointer<TodayFlatCard> self = this;
  // Pausing can never leave two jobs running, so only resuming has to check that nothing else is
  // ongoing.
  if (!pause) {
    auto awaiting6 = ensureNothingOngoing(this, providers_, true, {.assignmentFlatId = in_.flat.id});
    const bool free = co_await std::move(awaiting6);
    if (!self || !free) co_return;
  }
  busy_ = true;
  build();
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto awaiting7 = repo.setFlatPaused(in_.flat.id, pause);
    (void)co_await std::move(awaiting7);
    AppHaptics::commit();
    if (self) onChanged_();
  } catch (...) {
    AppHaptics::failure();
    const std::optional<QString> refusal = workRefusal(std::current_exception());
    if (self) AppFeedback::error(this, refusal.value_or(uiTexts(this).orgSaveFailed()));
  }
  if (!self) co_return;
  // Reached after success and failure alike, so the buttons come back either way.
  busy_ = false;
  build();
}

// Shows the remarks as fixed before the server has answered, and puts the old check back if the
// write fails.
QCoro::Task<void> TodayFlatCard::fixFlow() {
  QPointer<TodayFlatCard> self = this;
  // Also stops a second tap, since the first one sets the fix time before its first wait.
  if (!check_ || check_->verdict != CheckVerdict::remarks || check_->fixedAt) co_return;
  // Kept whole, so that a failure restores the fixer and the time together.
  const std::optional<FlatCheck> before = check_;
  FlatCheck fixed = *check_;
  if (const std::optional<Profile> me = profileIn(providers_)) fixed.fixedBy = me->id();
  fixed.fixedAt = pobi::Instant::now();
  check_ = fixed;
  build();
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto awaiting8 = repo.fixFlatCheck(in_.flat.id);
    co_await std::move(awaiting8);
    AppHaptics::commit();
    if (self) onChanged_();
  } catch (...) {
    AppHaptics::failure();
    const std::optional<QString> refusal = workRefusal(std::current_exception());
    if (!self) co_return;
    check_ = before;
    build();
    AppFeedback::error(this, refusal.value_or(uiTexts(this).orgSaveFailed()));
  }
}

// Opens the checklist, first starting the flat if the start mode asks for that. If the start is
// refused or fails, the checklist stays closed.
QCoro::Task<void> TodayFlatCard::openFlow() {
  QPointer<TodayFlatCard> self = this;
  if (applying_) co_return;
  const auto mode = providers_.read(startModeProvider);
  // While the start mode is loading or could not be read, the manual one applies, so opening a
  // flat does not start work by accident.
  const StartMode start = mode.valueOrNull() ? *mode.valueOrNull() : StartMode::manualStart;
  auto awaiting9 = apply(onOpen(in_.flat.progress, start));
  const bool ok = co_await std::move(awaiting9);
  if (!self || !ok) co_return;
  auto awaiting10 = pushDetail(this, new FlatChecklistScreen(providers_, in_.flat, in_.day), in_.flat.id);
  co_await std::move(awaiting10);
  // Answers given in the checklist change the card's counts, so the day is read again afterwards.
  if (self) onChanged_();
}

// ---- screen

HousekeeperTodayScreen::HousekeeperTodayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day,
                                               QWidget* parent)
    : QWidget(parent), providers_(providers), day_(day) {
  setObjectName(QStringLiteral("housekeeper-today"));
  const AppLocalizations& t = uiTexts(this);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("today-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  column_ = new QVBoxLayout(list_);
  // Its end stands at a phone's floating bar, no further.
  FootReserve::keepClear(column_, QMargins(16, 4, 16, 24), 0);
  column_->setSpacing(L::kListGap);
  scroll->setWidget(new PageWidth(list_, std::nullopt, true));

  // The device's date only fills the navigator until render() knows the organisation's today and
  // sets the real day and limit.
  navigator_ = new DayNavigator({.day = QDate::currentDate(), .today = QDate::currentDate(),
                                 .step = [this](int d) { shift(d); }, .refresh = [this] { refresh(); },
                                 .latest = QDate::currentDate().addDays(30)});
  navigator_->setObjectName(QStringLiteral("today-day"));
  // The day stands above the list it chooses, beside the open flat on a wide window, not over both.
  auto* headerBox = new QWidget;
  header_ = new QVBoxLayout(headerBox);
  header_->setContentsMargins(16, 12, 16, 8);
  header_->addWidget(navigator_);
  auto* listSide = new QWidget;
  listSide->setObjectName(QStringLiteral("today-list-side"));
  auto* side = new QVBoxLayout(listSide);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(0);
  side->addWidget(new PageWidth(headerBox, std::nullopt, true));
  side->addWidget(scroll, 1);
  host_ = new DetailHost(listSide, LumoGlyph::bucketDeep, t.flatsChooseOne());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(host_, 1);
  head_ = new QWidget;
  auto* head = new QVBoxLayout(head_);
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(L::kListGap);
  head->addWidget(new NotSavedCard(providers_));
  head->addWidget(new WaitingNotice(providers_));
  // An empty slot with a fixed place in the head; placeDayConfirm() swaps the banner inside it
  // without moving its neighbours.
  confirmSlot_ = new QWidget;
  new QVBoxLayout(confirmSlot_);
  confirmSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  head->addWidget(confirmSlot_);
  dayDone_ = new DayDoneCard(t.dayDoneFlatsTitle());
  dayDone_->setObjectName(QStringLiteral("today-day-done"));
  head->addWidget(dayDone_);
  doneLine_ = new StyledText(QString(), [] { return AppType::style(600, 14, AppTheme::colors().inkText); });
  doneLine_->setObjectName(QStringLiteral("today-done-of-total"));
  head->addWidget(doneLine_);
  bar_ = new ShareBar(0, L::doneFore());
  head->addWidget(bar_);
  column_->addWidget(head_);
  stateSlot_ = new QWidget;
  new QVBoxLayout(stateSlot_);
  stateSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(stateSlot_);
  cardsBox_ = new QWidget;
  auto* cards = new QVBoxLayout(cardsBox_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(L::kListGap);
  column_->addWidget(cardsBox_);
  column_->addStretch(1);

  // Comes last because the first render() runs at once and uses the widgets made above.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Gives the cards in the order shown, which order_ holds; an id without a card is skipped.
QList<TodayFlatCard*> HousekeeperTodayScreen::cards() const {
  QList<TodayFlatCard*> out;
  for (const QString& id : order_)
    if (TodayFlatCard* c = cards_.value(id)) out.append(c);
  return out;
}

void HousekeeperTodayScreen::shift(int delta) {
  if (!day_) return;
  day_ = day_->addDays(delta);
  // day_ is a plain field that no provider reports, so the render has to be asked for.
  watch_->rebuildNow();
}

void HousekeeperTodayScreen::refresh() {
  // The outbox is kicked even when no day is known yet, as its waiting changes do not depend on
  // the day shown.
  providers_.notifier(hkOutboxProvider).kick();
  if (!day_) return;
  providers_.invalidate(myDayProvider(*day_));
  providers_.invalidate(flatDayEtasProvider(*day_));
  providers_.invalidate(flatDayFlagsProvider(*day_));
}

// Takes ownership of the widget. Render() builds a new one on each run, so when the kind is
// already on show the new one is deleted and the old stays, which keeps a loading skeleton from
// being replaced over and over. A null widget empties and hides the slot.
void HousekeeperTodayScreen::showState(QWidget* state, const QString& kind) {
  if (kind == stateKind_) {
    delete state;
    return;
  }
  stateKind_ = kind;
  clearRows(stateSlot_->layout());
  if (state) stateSlot_->layout()->addWidget(state);
  stateSlot_->setVisible(state != nullptr);
}

// Works in stages, each of which can end the run: the organisation's today, then the day's
// assignment, then the cards. Each early return hides what it cannot fill and shows a state in its
// place.
void HousekeeperTodayScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  if (!today.hasValue()) {
    head_->hide();
    cardsBox_->hide();
    navigator_->hide();
    if (today.hasError())
      showState(new AppErrorState(t.todayDateFailed(), [this] { providers_.invalidate(orgTodayProvider); }, today.error()),
                QStringLiteral("date-error"));
    else showState(new SkeletonList(3, 120, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  const QDate todayDate = today.value();
  // The organisation's midnight moves a member looking at today on to the new today.
  if (lastToday_ && *lastToday_ != todayDate && (!day_ || *day_ == *lastToday_)) day_ = todayDate;
  lastToday_ = todayDate;
  if (!day_) day_ = todayDate;
  navigator_->show();
  navigator_->setOptions({.day = *day_, .today = todayDate, .step = [this](int d) { shift(d); },
                          .refresh = [this] { refresh(); },
                          .latest = todayDate.addDays(30)});

  const auto round = w.watch(myDayProvider(*day_));
  // Arrival times and reminders of the day; none shown while they load or when they cannot be read.
  const auto etas = w.watch(flatDayEtasProvider(*day_));
  const auto dayFlags = w.watch(flatDayFlagsProvider(*day_));
  const QHash<QString, QTime> etaOf = etas.valueOrNull() ? *etas.valueOrNull() : QHash<QString, QTime>{};
  const QHash<QString, DayFlags> flagsOf = dayFlags.valueOrNull() ? *dayFlags.valueOrNull() : QHash<QString, DayFlags>{};
  const std::optional<RowCache> cache = w.watch(rowCacheProvider);
  const HkOutboxState outbox = w.watch(hkOutboxProvider);
  (void)w.watch(profileProvider);
  const std::optional<Profile> me = profileIn(providers_);
  std::optional<DailyAssignment> copy;
  // The stored copy is looked up only while there is no fresh value, and only with a profile,
  // because it is asked for by organisation.
  if (me && !round.hasValue()) copy = cachedMyDay(cache ? &*cache : nullptr, *day_, me->orgId());
  // Two levels of empty: a null pointer means the day is not known, an empty optional behind it
  // means it is known that nothing is assigned.
  const std::optional<DailyAssignment>* shown = round.valueOrNull();
  // The stored copy stands in while loading or when the network is the trouble. Other errors are
  // shown, so old data does not cover up a real answer from the server.
  if (!shown && copy && (round.isLoading() || (round.hasError() && isNetworkTrouble(round.error())))) shown = &copy;
  if (!shown) {
    head_->hide();
    cardsBox_->hide();
    // The retry reads day_ when tapped, so an error card kept while moving between days still
    // retries the day on show.
    if (round.hasError())
      showState(new AppErrorState(t.myFlatsLoadFailed(), [this] { providers_.invalidate(myDayProvider(*day_)); }, round.error()),
                QStringLiteral("error"));
    else showState(new SkeletonList(3, 120, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  const std::optional<DailyAssignment>& day = *shown;
  // Placed before the empty case below, since a day without flats has a banner as well.
  placeDayConfirm(*day_, day && !day->flats.isEmpty());
  if (!day || day->flats.isEmpty()) {
    // The head stays for its notices and the banner; only the progress parts go.
    head_->show();
    dayDone_->hide();
    doneLine_->hide();
    bar_->hide();
    cardsBox_->hide();
    auto* nothing = new AppEmptyState(t.housekeeperNoFlatsTitle(), t.dayUseArrows(), LumoGlyph::houseFlats);
    nothing->setObjectName(QStringLiteral("today-nothing"));
    showState(nothing, QStringLiteral("nothing"));
    return;
  }
  showState(nullptr, QString());
  head_->show();
  cardsBox_->show();
  // At least 1 from here on, which the share for the bar relies on.
  const int n = int(day->flats.size());
  QList<AssignmentFlat> flats;
  // Done before counting: with 3 of 4 read as finished and the fourth finished in the queue, the
  // line says 4 of 4.
  for (const AssignmentFlat& f : day->flats) flats.append(withQueuedProgress(f, outbox.progressOf(f.id)));
  int finished = 0;
  for (const AssignmentFlat& f : flats) finished += f.progress == Progress::finished ? 1 : 0;
  const bool isToday = *day_ == todayDate;
  // The card for a finished day shows only on today, not when looking back at a completed day.
  dayDone_->setVisible(isToday && finished >= n);
  doneLine_->show();
  doneLine_->setText(t.progressDoneOfTotal(finished, n));
  bar_->show();
  // The constructor fills bar_ with a ShareBar, which is what this cast relies on.
  static_cast<ShareBar*>(bar_)->set(double(finished) / n);

  // The first flat not yet started, today only. For finished, in progress, not started, not
  // started it is index 2; on other days, or with none left to start, it stays -1 and no card
  // matches.
  int next = -1;
  if (isToday)
    for (int i = 0; i < n && next < 0; ++i)
      if (flats[i].progress == Progress::notStarted) next = i;
  QStringList order;
  for (const AssignmentFlat& f : flats) order << f.id;
  // Cards are made anew only when the flats or their order change. Otherwise they are kept, along
  // with their busy state and any write still running.
  if (order != order_) {
    // A card's own callback can lead here, so the cards are deleted later, not on the spot.
    for (TodayFlatCard* c : std::as_const(cards_)) c->hide(), c->deleteLater();
    cards_.clear();
    clearRows(cardsBox_->layout());
    order_ = order;
  }
  // Captured by value in the card's callback, so a write that ends after the member has moved on
  // still rereads the day the card was made for.
  const QDate shownDay = *day_;
  for (int i = 0; i < n; ++i) {
    TodayFlatCard::Input input{.flat = flats[i], .position = i + 1, .day = shownDay, .isNext = i == next,
                               .waiting = outbox.hasAnyFor(flats[i].id)};
    // Arrival times and reminders are keyed by flat, so a row without a flat id gets neither.
    if (const std::optional<QString>& flatId = flats[i].flatId) {
      // A flat without an entry keeps an empty arrival time, so no chip is drawn for it.
      if (etaOf.contains(*flatId)) input.eta = etaOf.value(*flatId);
      input.flags = flagsOf.value(*flatId);
    }
    if (TodayFlatCard* c = cards_.value(flats[i].id)) {
      c->setInput(input);
      continue;
    }
    auto* c = new TodayFlatCard(providers_, input, [this, shownDay] { providers_.invalidate(myDayProvider(shownDay)); });
    cards_.insert(flats[i].id, c);
    cardsBox_->layout()->addWidget(new SelectedRowMark(flats[i].id, c, true, L::kCardRadius));
  }
}

// The banner asks the housekeeper to confirm she has seen the shown day; a new banner per day and
// work flag, so a pending confirmation never lands on another day.
void HousekeeperTodayScreen::placeDayConfirm(const QDate& day, bool hasWork) {
  const QString key = dayKey(day) + (hasWork ? QStringLiteral("+") : QStringLiteral("-"));
  // Render() calls this on each run; returning on the same key keeps a banner that is in use from
  // being replaced.
  if (key == confirmKey_) return;
  confirmKey_ = key;
  clearRows(confirmSlot_->layout());
  confirmSlot_->layout()->addWidget(new DayConfirmBanner(providers_, DayKind::housekeeping, day, hasWork));
}

}  // namespace app
