/*
 * Builds the member's own schedule page, with its three tabs, and the home row that leads to it.
 * Both widgets work the same way: the constructor makes a WatchScope, render reads providers
 * through it, and a change in one of them runs render again to build fresh widgets. In the page,
 * render chooses a body builder by tab_ and swaps the result in under a bar and track that stay.
 * Taps start coroutines that write through the scheduling repository and then invalidate
 * providers, so new state comes back by way of render. Confirmations and ticks show ahead of the
 * server through scheduleOverridesProvider, which the schedule body reads beside the list.
 */
#include "app/features/scheduling/ui/my_schedule_screen.h"

#include "app/core/ui/shell/shell_icon_button.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/signature_format.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/home_door.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/scheduling/ui/availability_view.h"
#include "app/features/scheduling/ui/schedule_month_screen.h"
#include "app/features/scheduling/ui/swap_request_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Cuts the worked time to whole minutes before turning it into milliseconds: 7 h 30 min 40 s
// becomes 450 minutes, then 450 * 60'000 = 27'000'000.
QString hoursText(const AppLocalizations& t, const PlannedShift& shift) {
  // Whole minutes; a break longer than the shift reads as no time.
  const qint64 minutes = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(shift.worked()).count());
  return t.schedShiftLength(formatHoursDecimal(t, minutes * 60'000));
}

// The locale comes from the same texts object as the words around the date, so both are in one
// language.
QString dayText(const WallTime& wall, const QString& pattern, const AppLocalizations& t) {
  return formatWallPattern(wall, pattern, t.localeName());
}

// Lays the widgets side by side and takes them into the new row, whose layout becomes responsible
// for their parent. Items may not be null, since each one is asked for its "grow" property.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 8) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(spacing);
  // An item marked by grow() gets stretch 1 and takes the spare width; the others get 0 and keep
  // to their own size.
  for (QWidget* item : items) h->addWidget(item, item->property("grow").toBool() ? 1 : 0, Qt::AlignVCenter);
  return w;
}

// Marks a widget for row(), which reads the mark once while adding it. The call has to come before
// the widget is handed to row(); marking it later changes nothing.
QWidget* grow(QWidget* w) {
  w->setProperty("grow", true);
  return w;
}

// The shift's colour bar, or the clock glyph when it has none.
class ColourMark : public QWidget {
 public:
  // The size is fixed whether or not there is a colour, so the text beside it starts at the same
  // place either way.
  explicit ColourMark(std::optional<QColor> colour) : colour_(colour) { setFixedSize(4, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Nothing is painted without a colour, yet the widget still holds its 4 by 24 space in the
    // row.
    if (!colour_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw an outline round a bar that is only 4 pixels wide.
    p.setPen(Qt::NoPen);
    p.setBrush(*colour_);
    p.drawRoundedRect(rect(), 2, 2);
  }

 private:
  std::optional<QColor> colour_;
};

// A small icon with a line of text in the same colour. The key goes on the label rather than on
// the row, so a lookup by name finds the text itself. The colour is captured by value because the
// style closure outlives this call.
QWidget* glyphLine(LumoGlyph glyph, const QString& text, QColor colour, const QString& key = {}) {
  auto* label = new StyledText(text, [colour] { return AppType::style(600, 13, colour); });
  if (!key.isEmpty()) label->setObjectName(key);
  return row({new LumoIcon(glyph, 16, colour), grow(label)}, 6);
}

// An empty tab inside a list that scrolls, so a pull to refresh still reaches it.
QWidget* pullable(QWidget* state) {
  state->setMinimumHeight(420);
  return state;
}

}  // namespace

// The first entry is taken as the next shift and nothing is sorted here, so the caller must pass
// the list in order of start.
QString scheduleSubtitle(const AppLocalizations& t, const std::optional<QList<PlannedShift>>& shifts,
                         const QString& zone) {
  // No list and an empty list are different answers: the first gives the plain title, the second
  // says that nothing is planned. This test must also come first, as the next line looks inside
  // the optional.
  if (!shifts) return t.schedMySchedule();
  if (shifts->isEmpty()) return t.schedNothingPlannedYet();
  // constFirst needs at least one entry, which the return above guarantees.
  const PlannedShift& next = shifts->constFirst();
  // Gives the label, a dot, the day and the time range, in the form "label · Mon 3 Jun, range".
  // The day and the range are both worked out in the zone passed in, so they cannot disagree
  // around midnight.
  return t.schedNextShift() + QStringLiteral(" · ") + dayText(next.startsIn(zone), QStringLiteral("EEE d MMM"), t) +
         QStringLiteral(", ") + formatViewerRange(next.startsAt, next.endsAt, t.localeName(), zone);
}

// The bar and the track are added once and stay for the life of the page; the body comes after
// them and is replaced on every render. The WatchScope is made last because its first rebuild runs
// render, which needs page_ to be ready and appends the body below what is already there.
MyScheduleScreen::MyScheduleScreen(pobi::ProviderContainer& container, MyScheduleTab tab,
                                   std::optional<QDate> focusDay, QWidget* parent)
    : QWidget(parent), container_(container), tab_(tab), focusDay_(focusDay) {
  setObjectName(QStringLiteral("my-schedule"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  const AppLocalizations& t = uiTexts(this);
  // The month of the viewer's today, a tapped day showing its shifts.
  auto* monthIcon = new LumoIcon(LumoGlyph::calendarGrid, 22, AppTheme::colors().ink);
  monthIcon->setFixedSize(40, 40);
  auto* month = new PressFeedback(monthIcon, PressKind::pill);
  month->setObjectName(QStringLiteral("my-month"));
  month->setToolTip(t.schedMonth());
  month->setAccessibleName(t.schedMonth());
  setAccessibleRole(month, QAccessible::Button);
  month->setOnTap([this] {
    // The value read is kept in a local, since the pointer taken from it on the next line is used
    // further down.
    const auto me = container_.read(profileProvider);
    const ProfileValue* value = me.valueOrNull();
    // Two things can be missing: the profile may not have loaded, so the pointer is null, or it
    // may have loaded with no profile in it. Both pass null to viewerZoneOf.
    const QString zone = viewerZoneOf(value && *value ? &**value : nullptr);
    // Worked out at the tap and not when the page is built, so a page left open past midnight
    // still opens the right month. The date is the viewer's: 23:30 UTC is already the next day in
    // a zone two hours ahead.
    const QDate today = orgLocal(pobi::Instant::nowOn(container_.clock()), zone).date();
    // With no navigator above this widget the tap does nothing.
    if (pobi::Navigator* nav = pobi::Navigator::maybeOf(this, true))
      [[maybe_unused]] auto pushing =
          nav->pushPage(new ScheduleMonthScreen(container_, today, true), QStringLiteral("schedule-month"));
  });
  page_->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::schedMySchedule, .actions = {month}}));
  const std::vector<MyScheduleTab> tabs{MyScheduleTab::schedule, MyScheduleTab::open, MyScheduleTab::availability};
  // The track's callback and the queued call behind it can both run late, so they hold a guarded
  // pointer and test it before use.
  QPointer<MyScheduleScreen> self(this);
  auto* track = makeSegmentTrack<MyScheduleTab>(
      tabs, tab_,
      [&t](const MyScheduleTab& v) {
        return v == MyScheduleTab::schedule ? t.schedTabMine() : v == MyScheduleTab::open ? t.schedOpenShifts() : t.availTitle();
      },
      [](const MyScheduleTab& v) {
        return QStringLiteral("my-tab-") + (v == MyScheduleTab::schedule ? QStringLiteral("schedule")
                                            : v == MyScheduleTab::open   ? QStringLiteral("open")
                                                                         : QStringLiteral("availability"));
      },
      [self](const MyScheduleTab& v) {
        // Queued, so that the track finishes handling its own tap before setTab changes its
        // selection and replaces the body. The page may be gone by the time the queued call runs,
        // which is why self is tested twice.
        if (self) QMetaObject::invokeMethod(self, [self, v] { if (self) self->setTab(v); }, Qt::QueuedConnection);
      });
  track_ = track;
  auto* trackBox = new QWidget;
  auto* trackRow = new QVBoxLayout(trackBox);
  trackRow->setContentsMargins(16, 4, 16, 10);
  trackRow->addWidget(track);
  page_->addWidget(new PageWidth(trackBox));
  // The scope calls render whenever something read through it changes. The builders therefore read
  // with w.watch what they show, and the tap handlers use container_ directly.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Gives the page its first body at once instead of waiting for a provider to change.
  watch_->rebuildNow();
}

// Switches the page to a tab and builds its body afresh. Called with the tab already shown, it
// keeps the focus day and just renders again.
void MyScheduleScreen::setTab(MyScheduleTab tab) {
  // The day to focus holds only until the member first changes tab.
  if (tab != tab_) focusDay_.reset();
  // Set before the rebuild, because render picks the body from tab_. The track is told int(tab) as
  // a position, so the tab vector in the constructor must keep the enum's order: open is 1 in
  // both.
  tab_ = tab;
  // The track holds no selection of its own: it shows the tab it is told.
  if (track_) track_->setSelected(int(tab));
  watch_->rebuildNow();
}

void MyScheduleScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh: every scheduling list loads again.
  if (isRefreshKey(e)) {
    // Returning here leaves the event accepted, so the key does not travel on to a parent widget.
    // Other keys go to the base class, which lets them pass upwards.
    scheduling_providers::invalidateSchedulingCaches(container_);
    return;
  }
  QWidget::keyPressEvent(e);
}

// Builds the new body completely before the old one is touched, since keepScrollPlace needs both
// of them alive to carry the position over.
void MyScheduleScreen::render() {
  QWidget* next = tab_ == MyScheduleTab::schedule ? scheduleBody()
                  : tab_ == MyScheduleTab::open   ? openBody()
                                                  : availabilityBody();
  // The scroll place carries over only when the same tab is drawn again; a different tab starts at
  // its top. On the first pass shownTab_ is empty, so the test fails and body_ is not used while
  // still null.
  if (shownTab_ == tab_) keepScrollPlace(body_, next);
  shownTab_ = tab_;
  if (body_) {
    page_->removeWidget(body_);
    // Deletion waits for the event loop, so the old body is hidden now; otherwise it would stay
    // visible beside the new one until then.
    body_->hide();
    // A render can be set off from a tap inside the old body. Deleting it directly would destroy
    // the button whose handler is still running.
    body_->deleteLater();
  }
  body_ = next;
  // Stretch 1 gives the body all the height that the bar and the track leave.
  page_->addWidget(body_, 1);
}

// Draws the member's shifts grouped under day headings, one card for each. Everything it depends
// on is watched at the top, outside the list builder, so the page also follows swaps, overrides,
// people and zone while the list itself is still loading or has failed.
QWidget* MyScheduleScreen::scheduleBody() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto shifts = w.watch(myScheduleProvider);
  // Swaps are an extra to the list: while they load or after they fail, requests below stays
  // empty, the cards show no pending line and their menu offers to ask for a swap.
  const auto swaps = w.watch(openSwapsProvider);

  const ProfilesById people = orgProfilesNow(w);
  const QString zone = viewerZoneIn(w);
  // One hash holds two kinds of entry, told apart by prefix: "ack:" with a shift id and "task:"
  // with a task line id. acknowledge and tick must use the same prefixes when they write.
  const QHash<QString, bool> overrides = w.watch(scheduleOverridesProvider);
  // Read once for the whole pass, so that the day headings and the attendance of all cards are
  // judged at the same moment.
  const pobi::Instant now = pobi::Instant::nowOn(container_.clock());
  const QDate today = orgLocal(now, zone).date();
  // Today on the viewer's clock, as the days above; its clock-ins are those worked on it.
  const QList<Shift> clockedToday = shiftsClockedOnDay(w, today, zone);
  // Oldest first, so the newest open request of a shift counts.
  QHash<QString, SwapRequest> requests;
  if (const QList<SwapRequest>* list = swaps.valueOrNull())
    for (const SwapRequest& r : *list) requests.insert(r.shiftId, r);

  // The retry captures the container and not the page, as the container is all it needs.
  pobi::ProviderContainer* c = &container_;
  auto* view = new AsyncView([c] { c->invalidate(myScheduleProvider); }, &AppLocalizations::schedLoadFailed,
                             4, AsyncLoadingShape::cards);
  QPointer<MyScheduleScreen> self(this);
  view->setValue<QList<PlannedShift>>(shifts, [&](const QList<PlannedShift>& list) -> QWidget* {
    auto* page = new QWidget;
    auto* column = ShellPages::scrolledColumn(page, QStringLiteral("my-schedule-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 32)));
    col->setSpacing(10);
    // The empty state takes the place of the cards; the loop below then has nothing to go through.
    if (list.isEmpty())
      col->addWidget(pullable(new AppEmptyState(t.schedEmptyWeek(), t.schedMySchedule(), LumoGlyph::calendar)));
    // The last day given a heading. A heading appears whenever the day differs from the shift
    // before, so the list has to be in order of day: shifts on the 3rd, 3rd and 4th give two
    // headings, while 3rd, 4th, 3rd would give three.
    std::optional<QDate> lastDay;
    for (const PlannedShift& shift : list) {
      const QDate day = shift.dayIn(zone);
      if (!lastDay || *lastDay != day) {
        // Only 0 and 1 have words of their own. Any other distance shows the date, including -1
        // for a shift that began yesterday and is still in the list.
        const qint64 ahead = today.daysTo(day);
        const QString head = ahead == 0   ? t.schedToday()
                             : ahead == 1 ? t.schedTomorrow()
                                          : dayText(WallTime(day), QStringLiteral("EEEE d MMM"), t);
        auto* heading = new StyledText(head, [] { return AppType::titleSmall(); });
        // The gap above separates a day from the cards before it, so the first heading goes
        // without.
        heading->setContentsMargins(4, lastDay ? 8 : 0, 4, 0);
        col->addWidget(heading);
        lastDay = day;
      }
      auto* card = new QWidget;
      auto* v = new QVBoxLayout(card);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(8);
      // The colour names' palette belongs to the week board; a name it does not know leaves the bar empty.
      QWidget* mark = shift.colour ? static_cast<QWidget*>(new ColourMark(std::nullopt))
                                   : new LumoIcon(LumoGlyph::clock, 20, AppTheme::colors().deepBrass);
      // The day heading above names the day; the card leads with the times.
      auto* when = new StyledText(formatViewerRange(shift.startsAt, shift.endsAt, t.localeName(), zone),
                                  [] { return AppType::style(600, 15); });
      when->setObjectName(QStringLiteral("my-when-") + shift.id);
      std::optional<SwapRequest> request;
      if (auto it = requests.constFind(shift.id); it != requests.constEnd()) request = *it;
      // Only a shift with a worker gets the menu, and further down the confirm button; one without
      // a worker is shown for reading.
      if (shift.workerId) {
        // The closure keeps its own copies of the shift and the request, because the tap comes
        // long after this list and the requests hash are gone.
        const PlannedShift s = shift;
        auto* menu = new ShellIconButton(LumoGlyph::moreHorizontal, &AppLocalizations::swapAsk, [self, s, request] {
          if (self) (void)self->shiftMenu(s, request);
        });
        menu->setObjectName(QStringLiteral("my-menu-") + shift.id);
        v->addWidget(row({mark, grow(when), menu}, 10));
      } else {
        v->addWidget(row({mark, grow(when)}, 10));
      }
      if (request) {
        // A request made to nobody in particular keeps this general text. One made to a person
        // names them, and falls back to the unknown-worker text when they are not among the people
        // or their display name is empty.
        QString text = t.swapPending();
        if (request->toWorker) {
          const Profile* to = people.find(*request->toWorker);
          const QString name = to ? to->displayName(QString()) : QString();
          text = t.swapPendingWith(name.isEmpty() ? t.punchUnknownWorker() : name);
        }
        v->addWidget(glyphLine(LumoGlyph::swap, text, AppTheme::colors().amber, QStringLiteral("my-swap-") + shift.id));
      }
      if (shift.title && !shift.title->isEmpty())
        v->addWidget(new StyledText(*shift.title, [] { return AppType::bodyMedium(); }));
      // The length is always there and the note only when it has text, so the dot appears just
      // between two parts and never at the end.
      QStringList parts{hoursText(t, shift)};
      if (shift.note && !shift.note->isEmpty()) parts << *shift.note;
      auto* times = new StyledText(parts.join(QStringLiteral(" · ")), [] { return AppType::bodySmall(); });
      v->addWidget(times);
      if (shift.workerId) {
        // Three cases in order of trust: the server's confirmation with its time, then a local
        // override not yet confirmed by a reload, then the button. After acknowledge the card
        // moves from the third to the second at once, and to the first when the reloaded shift
        // carries acknowledgedAt.
        const QColor green = AppTheme::colors().confirmGreen;
        if (shift.acknowledgedAt) {
          v->addWidget(glyphLine(LumoGlyph::checkCircle,
                                 t.schedConfirmedAt(SignatureFormat::stamp(*shift.acknowledgedAt, zone, false, t.localeName())),
                                 green, QStringLiteral("my-confirmed-") + shift.id));
        } else if (overrides.value(QStringLiteral("ack:") + shift.id, false)) {
          // No time is shown here, since the override holds only true or false.
          v->addWidget(glyphLine(LumoGlyph::checkCircle, t.schedConfirmed(), green, QStringLiteral("my-confirmed-") + shift.id));
        } else {
          const QString id = shift.id;
          v->addWidget(new GlassSheetButton({.label = t.schedConfirmShift(),
                                             .onPressed = [self, id] { if (self) (void)self->acknowledge(id); },
                                             .glyph = LumoGlyph::tickBold,
                                             .key = QStringLiteral("my-confirm-") + shift.id}));
        }
      }
      // clockedToday covers today alone, so attendance can be judged only for shifts whose day is
      // today.
      if (day == today) {
        const Attendance a = attendanceOf(shift, clockedToday, now);
        // A shift still to come has nothing to report and gets no pill.
        if (a != Attendance::upcoming) {
          // May be empty, for instance when nobody has clocked in; the pill is then made without a
          // time.
          const std::optional<pobi::Instant> in = clockInFor(shift, clockedToday);
          std::optional<QString> at;
          if (in) at = formatWallPattern(orgLocal(*in, zone), QStringLiteral("HH:mm"), QLocale().name());
          auto* pill = new AttendancePill(a, at);
          pill->setObjectName(QStringLiteral("my-attendance-") + shift.id);
          v->addWidget(pill, 0, Qt::AlignLeft);
        }
      }
      if (shift.address && !shift.address->isEmpty())
        v->addWidget(glyphLine(LumoGlyph::pin, *shift.address, AppTheme::colors().muted));
      for (const ShiftTask& line : shift.tasks) {
        const QString key = QStringLiteral("task:") + line.id;
        // A local override wins over the server's state, and contains is needed to tell "set to
        // false" from "not set". When a line that is done on the server is unticked, the hash
        // holds false and the box shows empty; with no entry, doneAt decides.
        const bool ticked = overrides.contains(key) ? overrides.value(key) : line.doneAt.has_value();
        const QString id = line.id;
        auto* tick = new TickRow({.ticked = ticked,
                                  .title = line.label,
                                  .onChanged = [self, id](bool on) { if (self) (void)self->tick(id, on); },
                                  .strike = true,
                                  .compact = true,
                                  .inset = QMargins(0, 4, 0, 4)});
        tick->setObjectName(QStringLiteral("my-task-") + line.id);
        v->addWidget(tick);
      }
      auto* sc = new SectionCard(card);
      sc->setObjectName(QStringLiteral("my-shift-") + shift.id);
      col->addWidget(sc);
    }
    // Takes the height left over, so a short list keeps its cards at the top.
    col->addStretch(1);
    return page;
  });
  return view;
}

// Draws the shifts that nobody holds yet, each with a claim button. It reads no overrides: a claim
// can be lost to someone else, so a card stays as it is until the server has answered and the list
// is loaded again.
QWidget* MyScheduleScreen::openBody() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto shifts = w.watch(openShiftsProvider);
  const QString zone = viewerZoneIn(w);
  pobi::ProviderContainer* c = &container_;
  auto* view = new AsyncView([c] { c->invalidate(openShiftsProvider); }, &AppLocalizations::schedLoadFailed,
                             3, AsyncLoadingShape::cards);
  QPointer<MyScheduleScreen> self(this);
  view->setValue<QList<PlannedShift>>(shifts, [&](const QList<PlannedShift>& list) -> QWidget* {
    auto* page = new QWidget;
    auto* column = ShellPages::scrolledColumn(page, QStringLiteral("my-open-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 32)));
    col->setSpacing(10);
    if (list.isEmpty())
      col->addWidget(pullable(new AppEmptyState(t.schedOpenShifts(), t.schedNoOpenShifts(), LumoGlyph::megaphone)));
    for (const PlannedShift& shift : list) {
      auto* card = new QWidget;
      auto* v = new QVBoxLayout(card);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(8);
      // There are no day headings on this tab, so each card leads with its own day and puts the
      // times on a later line.
      v->addWidget(row({new LumoIcon(LumoGlyph::megaphone, 20, AppTheme::colors().deepBrass),
                        grow(new StyledText(dayText(shift.startsIn(zone), QStringLiteral("EEEE d MMM"), t),
                                            [] { return AppType::style(600, 15); }))},
                       10));
      if (shift.title && !shift.title->isEmpty())
        v->addWidget(new StyledText(*shift.title, [] { return AppType::bodyMedium(); }));
      v->addWidget(new StyledText(formatViewerRange(shift.startsAt, shift.endsAt, t.localeName(), zone) +
                                      QStringLiteral(" · ") + hoursText(t, shift),
                                  [] { return AppType::bodySmall(); }));
      if (shift.address && !shift.address->isEmpty())
        v->addWidget(glyphLine(LumoGlyph::pin, *shift.address, AppTheme::colors().muted));
      // The shift and the zone are copied into the handler, so the confirmation names the same
      // times as the card that was tapped.
      const PlannedShift s = shift;
      v->addWidget(new GlassSheetButton({.label = t.schedClaim(),
                                         .onPressed = [self, s, zone] { if (self) (void)self->claim(s, zone); },
                                         .primary = true,
                                         .key = QStringLiteral("my-claim-") + shift.id}));
      col->addWidget(new SectionCard(card));
    }
    col->addStretch(1);
    return page;
  });
  return view;
}

// Watches nothing through watch_ itself. focusDay_ is handed over on each build until setTab
// clears it at the first change of tab.
QWidget* MyScheduleScreen::availabilityBody() { return new MyAvailabilityTab(container_, focusDay_); }

// Confirms a shift ahead of the server: the override shows it as confirmed, the write follows, and
// a failure takes the override back. The shift id is taken by value because the caller's string
// may be gone after the wait.
QCoro::Task<void> MyScheduleScreen::acknowledge(QString shiftId) {
  QPointer<MyScheduleScreen> self(this);
  // Bound before the wait, because container_ is a member and may not be reached once the page has
  // been destroyed. The code below uses c freely but tests self before each message.
  pobi::ProviderContainer& c = container_;
  const QString key = QStringLiteral("ack:") + shiftId;
  c.notifier(scheduleOverridesProvider).set(key, true);
  AppHaptics::commit();
  try {
    co_await c.read(schedulingRepositoryProvider).acknowledge(shiftId);
  } catch (...) {
    // Taken inside the handler, where the exception is current, and kept for both the report and
    // the message.
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule confirm"), failure);
    // Without the override the card falls back to the confirm button, so the member can try again.
    c.notifier(scheduleOverridesProvider).clear(key);
    AppHaptics::failure();
    if (self) AppFeedback::error(self, uiTexts(self).schedSaveFailed(), {}, failureReason(uiTexts(self), failure));
    co_return;
  }
  // The override is left in place: it keeps the confirmed line on the card while the list reloads,
  // so the button does not come back in between.
  c.invalidate(myScheduleProvider);
  if (self) AppFeedback::success(self, uiTexts(self).schedConfirmed());
}

// Works as acknowledge does, but in both directions: done is stored as given, so unticking also
// shows at once.
QCoro::Task<void> MyScheduleScreen::tick(QString lineId, bool done) {
  QPointer<MyScheduleScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const QString key = QStringLiteral("task:") + lineId;
  c.notifier(scheduleOverridesProvider).set(key, done);
  AppHaptics::tick();
  try {
    co_await c.read(schedulingRepositoryProvider).tickTask(lineId, done);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule tick"), failure);
    // The row then shows doneAt again, as the server last gave it.
    c.notifier(scheduleOverridesProvider).clear(key);
    AppHaptics::failure();
    if (self) AppFeedback::error(self, uiTexts(self).schedSaveFailed(), {}, failureReason(uiTexts(self), failure));
    co_return;
  }
  c.invalidate(myScheduleProvider);
  // Goes away once the write has succeeded. An override wins over doneAt, so one left behind would
  // hide any later change made to this line elsewhere.
  c.notifier(scheduleOverridesProvider).clear(key);
}

// Asks first, then claims. Both arguments are copies, as the card that started this can be rebuilt
// while the question is open.
QCoro::Task<void> MyScheduleScreen::claim(PlannedShift shift, QString zone) {
  QPointer<MyScheduleScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const AppLocalizations& t = uiTexts(this);
  auto pending = showSheetConfirm(
      this, {.title = t.schedClaimTitle(),
             .message = t.schedClaimBody(formatViewerRange(shift.startsAt, shift.endsAt, t.localeName(), zone)),
             .confirmLabel = t.schedClaim()});
  const bool sure = co_await std::move(pending);
  // Covers a refusal as well as a page closed while the question was open.
  if (!sure || !self) co_return;
  try {
    co_await c.read(schedulingRepositoryProvider).claim(shift.id);
  } catch (const pobi::PostgrestException& e) {
    // 23505 is PostgreSQL's code for a unique violation. It is an expected outcome when two people
    // claim at nearly the same time, so it gets its own message and is not sent to crash
    // reporting.
    if (e.code == QLatin1String("23505")) {
      // Somebody else claimed it first.
      if (self) AppFeedback::error(self, uiTexts(self).schedClaimTaken());
    } else {
      CrashReporting::report(QStringLiteral("schedule claim"), std::current_exception());
      AppHaptics::failure();
      if (self) AppFeedback::error(self, uiTexts(self).schedSaveFailed(), {}, failureReason(uiTexts(self), e));
    }
    // The lists reload after a failure too, so a shift that somebody else took does not stay on
    // offer.
    scheduling_providers::invalidateSchedulingCaches(c);
    co_return;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule claim"), failure);
    AppHaptics::failure();
    if (self) AppFeedback::error(self, uiTexts(self).schedSaveFailed(), {}, failureReason(uiTexts(self), failure));
    scheduling_providers::invalidateSchedulingCaches(c);
    co_return;
  }
  AppHaptics::commit();
  if (self) AppFeedback::success(self, uiTexts(self).schedClaimed());
  // A successful claim touches more than one list, as the shift leaves the open ones and joins the
  // member's own, so the scheduling caches are dropped together.
  scheduling_providers::invalidateSchedulingCaches(c);
}

// Opens the menu of one shift. It holds a single entry, chosen by whether a request is pending:
// withdraw it, or ask for a swap.
QCoro::Task<void> MyScheduleScreen::shiftMenu(PlannedShift shift, std::optional<SwapRequest> request) {
  QPointer<MyScheduleScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries;
  if (request)
    entries.push_back({.value = QStringLiteral("withdraw"), .label = t.swapWithdraw(), .glyph = LumoGlyph::close,
                       .danger = true, .wrap = true, .key = QStringLiteral("my-withdraw-") + shift.id});
  else
    entries.push_back({.value = QStringLiteral("swap"), .label = t.swapAsk(), .glyph = LumoGlyph::swap,
                       .wrap = true, .key = QStringLiteral("my-swap-ask-") + shift.id});
  const std::optional<QString> picked = co_await showSheetMenu<QString>(this, std::move(entries));
  // Closing the menu without a choice gives no value, and nothing more happens.
  if (!picked || !self) co_return;
  if (*picked == QLatin1String("swap")) {
    // False when nothing was sent, so the success message is held back.
    const bool sent = co_await showSwapRequestSheet(self, c, shift);
    if (sent && self) AppFeedback::success(self, uiTexts(self).swapSent());
  } else {
    // The only other value is "withdraw", which is offered only when request is set, so reading
    // request->id below is valid. A new entry in the menu would need its own branch here.
    try {
      co_await c.read(schedulingRepositoryProvider).withdrawSwap(request->id);
      if (self) AppFeedback::success(self, uiTexts(self).swapWithdrawn());
    } catch (...) {
      if (self) AppFeedback::error(self, couldNotSave(uiTexts(self), std::current_exception()));
    }
  }
  // Runs after a failure or an abandoned request as well, so the pending lines follow what the
  // server holds.
  c.invalidate(openSwapsProvider);
}

MyScheduleCard::MyScheduleCard(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("my-schedule-card"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Rebuilds the row only when its text changes. The providers are read before the early return, so
// the card goes on following them even on passes that change nothing.
void MyScheduleCard::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const auto shifts = w.watch(myScheduleProvider);
  const QString zone = viewerZoneIn(w);
  std::optional<QList<PlannedShift>> list;
  // A list that carries an error counts as not loaded, even when an older value is still there, so
  // the row shows just the title.
  if (shifts.hasValue() && !shifts.hasError()) list = shifts.value();
  const QString line = scheduleSubtitle(t, list, zone);
  // row_ is tested as well, since on the first pass there is no row to keep.
  if (row_ && line == shown_) return;
  shown_ = line;
  if (row_) {
    // Hidden at once and deleted later, for the same reason as the page's body: the row may be in
    // the middle of its own tap.
    row_->hide();
    row_->deleteLater();
  }
  // A pointer, so that the tap handler can hold the container without reaching through the card.
  pobi::ProviderContainer* c = &container_;
  QPointer<MyScheduleCard> self(this);
  auto* door = new HomeDoorRow({.glyph = LumoGlyph::calendar,
                                .title = t.schedMySchedule(),
                                .line = line,
                                .onTap = [self, c] {
                                  if (!self) return;
                                  if (pobi::Navigator* nav = pobi::Navigator::of(self, true))
                                    (void)nav->pushPage(new MyScheduleScreen(*c, MyScheduleTab::schedule),
                                                        QStringLiteral("my-schedule"));
                                }});
  door->setObjectName(QStringLiteral("my-schedule-door"));
  // The door is handed to the list card, which is then the only widget to hide and delete on the
  // next rebuild.
  row_ = new FrameListCard({.rows = {door}});
  layout()->addWidget(row_);
}

}  // namespace app
