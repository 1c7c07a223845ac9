/*
 * Shows the order requests as a scrolling page, and a home tile that counts those waiting for the
 * viewer's approval. Both watch providers through a WatchScope that runs their render(); the page
 * builds a new body each time and swaps it for the old one, while the foot pill floats outside
 * that body. Taps start coroutines that open an editor, a detail page or a sheet and then
 * invalidate the provider whose data may have changed, which leads to the next render. The screen
 * can be destroyed while such a coroutine waits, so its coroutines hold a QPointer to it and test
 * that before they touch members.
 */
#include "app/features/orders/ui/drafts_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/home_door.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/orders/ui/draft_detail_screen.h"
#include "app/features/orders/ui/draft_editor_screen.h"
#include "app/features/orders/ui/draft_inventory_screen.h"
#include "app/features/orders/ui/draft_repeat.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// The white card of a request or a repeat: rounded 18, a hairline border, pressed as a row.
class DraftCardFace : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    // The half-pixel inset keeps the whole 1 px stroke inside the widget: a card of 300 by 80 gets
    // its outline from 0.5 to 299.5 and from 0.5 to 79.5. On the bare rect the outer half of the
    // stroke would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  }
};

// The colour is looked up inside the style callback, not when the text is made. `cut` keeps a text
// of unknown length, such as a name, on one line.
QWidget* greyText(const QString& text, bool cut = false) {
  auto* s = new StyledText(text, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
  if (cut) s->setNoWrap(true);
  return s;
}

QWidget* dot() { return greyText(QStringLiteral("\u00B7")); }

// Falls back to the general word for someone in three cases: the request has no creator id, the id
// is not among the profiles, or the profile's name is missing or only spaces.
QString creatorName(const AppLocalizations& t, const ProfilesById& people, const std::optional<QString>& id) {
  const Profile* p = id ? people.find(*id) : nullptr;
  const std::optional<QString> name = p ? p->name() : std::nullopt;
  return name && !name->trimmed().isEmpty() ? *name : t.commonSomeone();
}

// The PressFeedback that is returned wraps the card and carries the tap, so the caller adds this
// one widget and never handles the face inside it.
QWidget* requestRow(const AppLocalizations& t, const DraftRequest& r, const ProfilesById& people,
                    std::function<void()> onTap) {
  auto* face = new DraftCardFace;
  auto* v = new QVBoxLayout(face);
  v->setContentsMargins(16, 14, 16, 14);
  v->setSpacing(8);
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  auto* title = new StyledText(draftTitle(t, r), [] { return AppType::style(600, 16, AppTheme::colors().inkText); });
  title->setNoWrap(true);
  // The title takes the spare width and stays on one line, so a long place label cannot push the
  // pill out of the row.
  first->addWidget(title, 1);
  first->addWidget(new DraftStatusPill(draftStatusLabel(t, r), draftStatusTone(r.status())), 0, Qt::AlignVCenter);
  v->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(6);
  // The number stands here just when the title is the place label. Request 12 for "Kitchen" reads
  // "Kitchen" above "#12"; without a label draftTitle() already puts the number in the title. This
  // test has to match the one in draftTitle(), or the number would show twice or not at all.
  const bool labelled = r.placeLabel && !r.placeLabel->trimmed().isEmpty();
  if (labelled) {
    second->addWidget(greyText(QStringLiteral("#") + QString::number(r.seq)));
    second->addWidget(dot());
  }
  // An optional part brings the dot that follows it. The item count always comes last, so the line
  // never ends in a dot; the supplier below does the same ahead of the creator.
  if (r.neededBy) {
    second->addWidget(new LumoIcon(LumoGlyph::calendarDay, 14, AppTheme::colors().muted));
    second->addWidget(greyText(t.draftNeededBy() + QLatin1Char(' ') + draftDay(t, *r.neededBy)));
    second->addWidget(dot());
  }
  second->addWidget(greyText(t.draftItemCount(r.lines.size())));
  second->addStretch(1);
  v->addLayout(second);

  auto* third = new QHBoxLayout;
  third->setSpacing(6);
  if (r.supplier && !r.supplier->isEmpty()) {
    third->addWidget(new LumoIcon(LumoGlyph::cart, 14, AppTheme::colors().muted));
    third->addWidget(greyText(*r.supplier, true), 0);
    third->addWidget(dot());
  }
  const QString who = creatorName(t, people, r.createdBy);
  third->addWidget(new DraftPersonDisc(who, 22));
  third->addWidget(greyText(who, true), 1);
  v->addLayout(third);

  auto* press = new PressFeedback(face, PressKind::row);
  press->setBorderRadius(18);
  press->setOnTap(std::move(onTap));
  press->setObjectName(QStringLiteral("draft-card-") + r.id);
  return press;
}

// Two press targets in one card: the card itself opens the rule, the bin inside it asks whether to
// stop it. `source` is the request the rule belongs to; when it is empty the title stays the plain
// word for a repeat.
QWidget* repeatCard(const AppLocalizations& t, const DraftRepeat& rep, const std::optional<DraftRequest>& source,
                    std::function<void()> onTap, std::function<void()> onStop) {
  auto* face = new DraftCardFace;
  auto* h = new QHBoxLayout(face);
  // The right margin is smaller because the bin's box brings its own space: an 18 px glyph centred
  // in 44 px has 13 on each side, so it ends 13 + 6 = 19 from the card's edge.
  h->setContentsMargins(14, 12, 6, 12);
  h->setSpacing(12);
  h->addWidget(new DraftWell(LumoGlyph::repeat, 40), 0, Qt::AlignVCenter);
  QString title = t.draftRepeat();
  // A source labelled "Kitchen" with number 12 gives the label, a middle dot and the number's
  // text; one without a label gives the number's text alone.
  if (source) {
    QStringList parts;
    if (source->placeLabel && !source->placeLabel->trimmed().isEmpty()) parts << *source->placeLabel;
    parts << t.draftRequestNo(source->seq);
    title = parts.join(QStringLiteral(" \u00B7 "));
  }
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* name = new StyledText(title, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  name->setNoWrap(true);
  col->addWidget(name);
  col->addWidget(greyText(draftFreqLabel(t, rep.freq) + QStringLiteral(" \u00B7 ") +
                          t.draftRepeatNext(draftDay(t, rep.nextRun))));
  h->addLayout(col, 1);
  auto* binFace = new QWidget;
  binFace->setFixedSize(44, 44);
  auto* bh = new QHBoxLayout(binFace);
  bh->setContentsMargins(0, 0, 0, 0);
  bh->addWidget(new LumoIcon(LumoGlyph::trashBin, 18, AppTheme::colors().muted), 0, Qt::AlignCenter);
  auto* bin = new PressFeedback(binFace, PressKind::pill);
  // Half of the 44 px side, which makes the pressed shape a circle.
  bin->setBorderRadius(22);
  bin->setToolTip(t.commonRemove());
  bin->setOnTap(std::move(onStop));
  bin->setObjectName(QStringLiteral("draft-repeat-delete-") + rep.id);
  h->addWidget(bin, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setBorderRadius(18);
  press->setOnTap(std::move(onTap));
  press->setObjectName(QStringLiteral("draft-repeat-") + rep.id);
  return press;
}

// There are two levels of absence: no profile value yet, and a value that holds no profile. Both
// count as not being of the office, so the role is read only after both tests.
bool officeRole(const pobi::AsyncValue<ProfileValue>& me) {
  const ProfileValue* v = me.valueOrNull();
  return v && *v && ((*v)->role() == AppRole::admin || (*v)->role() == AppRole::manager);
}

}  // namespace

bool draftIsPast(const DraftRequest& request) {
  // render() compares the result with past_, so a request lands in exactly one of the two
  // segments. A status added to the enum counts as open until it is listed here.
  const DraftStatus s = request.status();
  return s == DraftStatus::received || s == DraftStatus::declined;
}

QString draftDay(const AppLocalizations& t, QDate day) {
  return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
}

QString draftTitle(const AppLocalizations& t, const DraftRequest& request) {
  // Trimming serves the test alone: a label of spaces counts as none, while a real label is
  // returned as it is stored.
  if (request.placeLabel && !request.placeLabel->trimmed().isEmpty()) return *request.placeLabel;
  return t.draftRequestNo(request.seq);
}

QString draftFreqLabel(const AppLocalizations& t, DraftRepeatFreq freq) {
  // There is no default branch, so a compiler that warns about unhandled enum values points here
  // when a frequency is added. The empty string below is reached just by a value outside these
  // four.
  switch (freq) {
    case DraftRepeatFreq::once: return t.draftRepeatOnce();
    case DraftRepeatFreq::daily: return t.draftRepeatDaily();
    case DraftRepeatFreq::weekly: return t.draftRepeatWeekly();
    case DraftRepeatFreq::monthly: return t.draftRepeatMonthly();
  }
  return {};
}

// The list ------------------------------------------------------------------------------------

DraftsScreen::DraftsScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("drafts"));
  // Without a focus policy the page would not take the keyboard by click or tab, and
  // keyPressEvent() would miss the refresh key.
  setFocusPolicy(Qt::StrongFocus);
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  // Has to come before the first render, which ends by raising foot_. page_ must exist by then
  // too, since render() adds the body to it.
  makeFoot();
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Builds the first body and sets up the watches, because the providers are watched inside
  // render().
  watch_->rebuildNow();
}

// Replaces the pill instead of relabelling it. On the first call foot_ is null and nothing is
// dropped. Later the old pill is hidden at once, as deleteLater() frees it only when control is
// back in the event loop and both pills would show until then.
void DraftsScreen::makeFoot() {
  if (foot_) {
    foot_->hide();
    foot_->deleteLater();
  }
  QPointer<DraftsScreen> self(this);
  // The task is dropped on purpose with (void): a QCoro task starts at once and runs on after its
  // handle is gone.
  foot_ = new FootPill(uiTexts(this).draftNewRequest(), [self] { if (self) (void)self->newRequest(); },
                       LumoGlyph::plus, QStringLiteral("draft-new"), false, this);
}

void DraftsScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // The pill and the foot keep the words they were made with.
  if (inventoryPill_) inventoryPill_->setLabel(uiTexts(this).draftInventoryTitle());
  makeFoot();
  // A child made after its parent is shown stays hidden until show() is called, and a language
  // change need not bring a resize that would pin it, so both steps are done here.
  foot_->pinToFoot();
  foot_->show();
}

std::vector<QWidget*> DraftsScreen::titleActions() {
  // The role is read once, when the actions are asked for. No watch is set up, as this runs
  // outside render().
  if (!officeRole(container_.read(profileProvider))) return {};
  QPointer<DraftsScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  auto* pill = new InkPillButton({.glyph = LumoGlyph::sliders,
                                  .label = uiTexts(this).draftInventoryTitle(),
                                  .onTap = [self, c] {
                                    if (self) (void)pushPage(self, new DraftInventoryScreen(*c),
                                                             &AppLocalizations::draftInventoryTitle);
                                  },
                                  .height = 40,
                                  .light = true,
                                  .tone = AppTheme::colors().deepBrass});
  pill->setObjectName(QStringLiteral("draft-inventory"));
  // The pill is handed out and can be destroyed elsewhere. The QPointer then turns null, which is
  // why changeEvent() tests it before it sets a new label.
  inventoryPill_ = pill;
  return {pill};
}

void DraftsScreen::setPast(bool past) {
  // Set before the rebuild, since render() reads past_ to choose the lit segment, the rows and the
  // words.
  past_ = past;
  watch_->rebuildNow();
}

void DraftsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The foot is a direct child that no layout manages, so it has to be moved by hand whenever the
  // size changes, and raised to stay above the body.
  foot_->pinToFoot();
  foot_->raise();
}

void DraftsScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    // Both are dropped because the open segment shows requests and repeats together. Returning
    // without the base call keeps the key here: QWidget's handler would ignore the event and let
    // it go on to the parent.
    container_.invalidate(draftRequestsProvider);
    container_.invalidate(draftRepeatsProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

// Builds a complete new body from the present provider values and swaps it in at the end. The
// providers are watched first and without conditions, so a change reaches the page even when only
// an error or the busy sign was drawn.
void DraftsScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto requests = watch_->watch(draftRequestsProvider);
  const auto repeats = watch_->watch(draftRepeatsProvider);
  const ProfilesById people = orgProfilesNow(*watch_);
  pobi::ProviderContainer* c = &container_;
  QPointer<DraftsScreen> self(this);

  auto* host = new QWidget;
  auto* column = ShellPages::scrolledColumn(host, QStringLiteral("drafts-scroll"));
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(withFoot(this, QMargins(16, 8, 16, 24)));
  col->setSpacing(10);
  auto* segments = new GlassSegmented(
      {{t.draftSegmentOpen(), QStringLiteral("draft-segment-open"), 0, LumoGlyph::clipboard},
       {t.draftSegmentPast(), QStringLiteral("draft-segment-past"), 0, LumoGlyph::archive}},
      past_ ? 1 : 0, [self](int i) {
        // The switch is queued because setPast() renders, and that replaces the body holding this
        // control while the control is still inside its own callback. `self` is tested now and
        // again when the queued call runs.
        if (self)
          QMetaObject::invokeMethod(self, [self, i] { if (self) self->setPast(i == 1); }, Qt::QueuedConnection);
      });
  col->addWidget(segments);

  // Cleared ahead of the branches, so the two getters give empty lists while an error or the busy
  // sign is shown.
  shownRequests_.clear();
  shownRepeats_.clear();
  // A value wins over an error: when a refresh fails but the earlier list is still there, its rows
  // stay. The error shows when there is nothing else, and neither value nor error means the list
  // is still loading.
  if (!requests.hasValue() && requests.hasError()) {
    col->addSpacing(40);
    auto* error = new AppErrorState(t.draftLoadFailed(), [c] { c->invalidate(draftRequestsProvider); },
                                    requests.error());
    error->setObjectName(QStringLiteral("drafts-error"));
    col->addWidget(error);
  } else if (!requests.hasValue()) {
    col->addSpacing(60);
    auto* busy = new PatientBusy({});
    busy->setObjectName(QStringLiteral("drafts-loading"));
    col->addWidget(busy, 0, Qt::AlignHCenter);
  } else {
    const QList<DraftRequest>& all = requests.value();
    for (const DraftRequest& r : all)
      if (draftIsPast(r) == past_) shownRequests_ << r;
    // Repeats belong to the open segment. One whose deletion was started is left out by its id,
    // and if the repeats have no value the section is simply absent while the requests still show.
    if (!past_)
      if (const QList<DraftRepeat>* list = repeats.valueOrNull())
        for (const DraftRepeat& rep : *list)
          if (!hiddenRepeats_.contains(rep.id)) shownRepeats_ << rep;
    if (!shownRepeats_.isEmpty()) {
      col->addWidget(new ChecklistSectionLabel(t.draftRepeatsSection()));
      for (const DraftRepeat& rep : shownRepeats_) {
        // The search goes through `all`, not shownRequests_, so a rule still finds its request
        // when that one is past and not in this segment. With no match the card gets no source.
        std::optional<DraftRequest> source;
        for (const DraftRequest& r : all)
          if (r.id == rep.requestId) {
            source = r;
            break;
          }
        // The callbacks keep a copy of the rule, because `rep` refers to an element of
        // shownRepeats_, which the next render clears.
        col->addWidget(repeatCard(t, rep, source, [self, rep] { if (self) (void)self->openRepeat(rep); },
                                  [self, rep] { if (self) (void)self->askStop(rep); }));
      }
    }
    // Only requests count here: with two repeats and no open request, the repeats section and the
    // empty notice stand one above the other.
    if (shownRequests_.isEmpty()) {
      auto* empty = new AppEmptyState(past_ ? t.draftsPastNoneTitle() : t.draftsNoneTitle(),
                                      past_ ? t.draftsPastNoneBody() : t.draftsNoneBody(),
                                      past_ ? LumoGlyph::archive : LumoGlyph::clipboard);
      empty->setObjectName(QStringLiteral("drafts-empty"));
      empty->setMinimumHeight(320);
      col->addWidget(empty);
    } else {
      col->addWidget(new ChecklistSectionLabel(past_ ? t.draftSegmentPast() : t.draftSegmentOpen()));
      for (const DraftRequest& r : shownRequests_) {
        const QString id = r.id;
        col->addWidget(requestRow(t, r, people, [self, id] { if (self) (void)self->openRequest(id); }));
      }
    }
  }
  col->addStretch(1);
  // Called while the old body still stands, as it works on the old and the new one together.
  keepScrollPlace(body_, host);
  if (body_) {
    // The old body is hidden at once and freed later, because this render may have been started by
    // a widget inside it whose handler has not returned yet.
    page_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new PageWidth(host);
  page_->addWidget(body_, 1);
  // A child that joins later is stacked on top, so the new body would cover the pill.
  foot_->raise();
}

QCoro::Task<void> DraftsScreen::newRequest() {
  QPointer<DraftsScreen> self(this);
  auto editing = openDraftEditor(this, container_, std::nullopt);
  const bool saved = co_await std::move(editing);
  if (saved && self) self->container_.invalidate(draftRequestsProvider);
}

QCoro::Task<void> DraftsScreen::openRequest(QString id) {
  QPointer<DraftsScreen> self(this);
  auto opening = openDraftDetail(this, container_, id);
  co_await std::move(opening);
  // The detail page returns no result, so the list is read again whether or not the request was
  // changed.
  if (self) self->container_.invalidate(draftRequestsProvider);
}

QCoro::Task<void> DraftsScreen::openRepeat(DraftRepeat repeat) {
  QPointer<DraftsScreen> self(this);
  std::optional<DraftRequest> source;
  for (const DraftRequest& r : container_.read(draftRequestsProvider).valueOr({}))
    if (r.id == repeat.requestId) {
      source = r;
      break;
    }
  auto asking = showDraftRepeatSheet(this, repeat, source);
  const std::optional<DraftRepeatChoice> choice = co_await std::move(asking);
  // Ends quietly when the screen is gone or the sheet was dismissed without a choice.
  if (!self || !choice) co_return;
  // A stop chosen in the sheet goes straight to the deletion; askStop() is the question behind the
  // bin on the card.
  if (*choice == DraftRepeatChoice::stop) co_await self->stopRepeat(repeat);
  else co_await self->makeNow(repeat);
}

QCoro::Task<void> DraftsScreen::askStop(DraftRepeat repeat) {
  QPointer<DraftsScreen> self(this);
  // This reference is used up before the wait. stopRepeat() and makeNow() need words after theirs,
  // so they hold the texts by shared_ptr, which keeps them alive if the language changes
  // meanwhile.
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.draftRepeatRemoveTitle(),
                                        .message = t.draftRepeatRemoveBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .cancelLabel = t.commonCancel(),
                                        .danger = true,
                                        .glyph = LumoGlyph::trashBin});
  const bool confirmed = co_await std::move(asking);
  if (confirmed && self) co_await self->stopRepeat(repeat);
}

// Hides the card first and deletes afterwards, so the list answers at once. On success the id
// stays in hiddenRepeats_, which keeps the card away even if the old list is shown again during
// the reload. On failure the id is taken out and the card comes back with a message.
QCoro::Task<void> DraftsScreen::stopRepeat(DraftRepeat repeat) {
  QPointer<DraftsScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  hiddenRepeats_.insert(repeat.id);
  watch_->rebuildNow();
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto removing = repo.deleteRepeat(repeat.id);
    co_await std::move(removing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    if (self) c.invalidate(draftRepeatsProvider);
    co_return;
  }
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("draft repeat delete"), failure);
  // The failure is reported even when the screen is gone; bringing the card back and showing the
  // message need the screen.
  if (!self) co_return;
  self->hiddenRepeats_.remove(repeat.id);
  self->watch_->rebuildNow();
  AppFeedback::error(self, texts->commonCouldNotSave(failureReason(*texts, failure)));
}

QCoro::Task<void> DraftsScreen::makeNow(DraftRepeat repeat) {
  QPointer<DraftsScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  QString made;
  std::exception_ptr failure;
  try {
    auto making = repo.repeatNow(repeat.id, newUuid());
    made = co_await std::move(making);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("draft repeat now"), failure);
    if (self) AppFeedback::error(self, texts->commonCouldNotSave(failureReason(*texts, failure)));
    co_return;
  }
  if (!self) co_return;
  // Only a one-time rule makes the rules be read again, as this run may have used it up. The
  // requests are not invalidated here because announceDraftCopy() refreshes them itself.
  if (repeat.freq == DraftRepeatFreq::once) c.invalidate(draftRepeatsProvider);
  co_await announceDraftCopy(self, c, OrgClock::today(), made);
}

// The tile ------------------------------------------------------------------------------------

OrderRequestsTile::OrderRequestsTile(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("order-requests-tile-card"));
  auto* v = new QVBoxLayout(this);
  // In line with the task cards below it.
  v->setContentsMargins(20, 6, 20, 4);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void OrderRequestsTile::render() {
  const auto me = watch_->watch(profileProvider);
  const auto requests = watch_->watch(draftRequestsProvider);
  std::optional<QString> myId;
  if (const ProfileValue* v = me.valueOrNull(); v && *v) myId = (*v)->id();
  // With no value the list counts as empty, so the tile shows its row at once, with the general
  // line and no count.
  const QList<DraftRequest> loaded = requests.hasValue() ? requests.value() : QList<DraftRequest>{};
  const int waiting = int(awaitingMyApproval(loaded, myId).size());
  // Skips the rebuild when the count is the same, after both watches are set up. waiting_ starts
  // at -1, which no list size can equal, so the first run builds the row even for 0; a reload that
  // finds 3 again leaves it alone.
  if (waiting == waiting_) return;
  waiting_ = waiting;
  const AppLocalizations& t = uiTexts(this);
  QLayout* l = layout();
  // takeAt() hands the layout item over, so it is deleted here. That does not free its widget,
  // which goes through deleteLater() so that a handler of its own still running can finish.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
  QPointer<OrderRequestsTile> self(this);
  // Zero is a case of its own: the general line and no count. With 3 waiting, the line speaks of 3
  // and the count is 3.
  line_ = waiting == 0 ? t.ordersRowSub() : t.orderRequestsAwaiting(waiting);
  auto* row = new HomeDoorRow({.glyph = LumoGlyph::clipboardCheck,
                               .title = t.orderRequestsTitle(),
                               .line = line_,
                               .onTap = [self] { if (self) (void)openDrafts(self, self->container_); },
                               .count = waiting == 0 ? std::nullopt : std::optional(waiting)});
  row->setObjectName(QStringLiteral("order-requests-tile"));
  l->addWidget(new FrameListCard({.rows = {row}}));
}

// Openers -------------------------------------------------------------------------------------

QCoro::Task<void> openDrafts(QWidget* context, pobi::ProviderContainer& container) {
  auto* screen = new DraftsScreen(container);
  ShellPages::markPlace(screen, QStringLiteral("orders"));
  auto pushing = pushPage(context, screen, &AppLocalizations::orderRequestsTitle);
  co_await std::move(pushing);
}

QCoro::Task<void> openDraftDetail(QWidget* context, pobi::ProviderContainer& container, QString id) {
  auto pushing = pushPage(context, new DraftDetailScreen(container, id), &AppLocalizations::draftOrderRequestTitle);
  co_await std::move(pushing);
}

QCoro::Task<bool> openDraftEditor(QWidget* context, pobi::ProviderContainer& container,
                                  std::optional<DraftRequest> request) {
  // Chosen before `request` is moved into the editor, while it is still intact.
  const PageTitle title = request ? &AppLocalizations::draftEditTitle : &AppLocalizations::draftNewRequest;
  auto pushing = pushPage(context, new DraftEditorScreen(container, std::move(request)), title);
  const pobi::RouteResult answer = co_await std::move(pushing);
  // A page closed without an answer gives an empty result, which counts as not saved.
  co_return answer && answer->toBool();
}

}  // namespace app
