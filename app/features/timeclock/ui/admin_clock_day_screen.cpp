/*
 * Shows one day of the organisation's clock: who is running, who missed a planned start and who
 * has finished. Stepping the day, searching and nudging change a field and then call render(),
 * which the watch scope also runs when a watched provider changes. render() reads the providers,
 * applies the search, has ClockDay sort the shifts into groups and replaces the body, while the
 * header and the viewer's own clock card live on. Between rebuilds a one-second timer moves the
 * shared ticker on, only while the page is visible and a clock is running.
 */
#include "app/features/timeclock/ui/admin_clock_day_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timeclock/logic/auto_end_words.h"
#include "app/core/widgets/timeclock/manual_punch_sheet.h"
#include "app/core/widgets/timeclock/shift_row_menu.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "platform/async/clock.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/stale_veil.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/bidi_isolate.h"
#include "app/features/timeclock/ui/clock_day_pieces.h"
#include "app/features/timeclock/ui/timeclock_links.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/features/timeclock/ui/widgets/punch_queue_notices.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

const AppColorRoles& dayColors() { return AppTheme::colors(); }

// Far enough from every known place to name the nearest one.
constexpr double kFarMetres = 300;
// Holds until the organisation's settings have been read.
constexpr int kDefaultLongShiftHours = 16;
const QDate kFirstPickableDay(2026, 1, 1);

// Looks through the name, both addresses and both notes as one text. The query has to be in lower
// case already. Since the parts are joined with a space, it may run across two of them: "lee main"
// finds Kim Lee at Main Street.
bool shiftMatchesQuery(const Shift& s, const ProfilesById& members, const QString& lowered) {
  const QStringList parts{personName(members.find(s.workerId()), QString()), s.clockInAddress().value_or(QString()),
                          s.clockOutAddress().value_or(QString()), s.note().value_or(QString()),
                          s.managerNote().value_or(QString())};
  return parts.join(QLatin1Char(' ')).toLower().contains(lowered);
}

// A missing profile and a blank name both give the wording for an unknown worker, so a row is not
// left without a name.
QString clockWorkerName(const ProfilesById& members, const QString& id, const AppLocalizations& t) {
  const Profile* p = members.find(id);
  if (p && p->fullName() && !p->fullName()->trimmed().isEmpty()) return *p->fullName();
  return t.punchUnknownWorker();
}

// Gives a copy, so a row does not depend on the member map, which is a local of render().
std::optional<Profile> clockProfileOf(const ProfilesById& members, const QString& id) {
  const Profile* p = members.find(id);
  return p ? std::optional(*p) : std::nullopt;
}

QWidget* clockStatusLine(const QString& text, QColor colour) {
  // The colour is captured by value because the style function is kept by the text and can run
  // long after this call.
  auto* s = new StyledText(text, [colour] { return AppType::style(500, 12, colour, 1.25); });
  s->setNoWrap(true);
  s->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  return s;
}

QWidget* clockTrailing(QWidget* top, QWidget* bottom) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(top, 0, Qt::AlignTrailing);
  if (bottom) v->addWidget(bottom, 0, Qt::AlignTrailing);
  return box;
}

}  // namespace

AdminTodayScreen::AdminTodayScreen(pobi::ProviderContainer& container, std::optional<QDate> day,
                                   std::optional<Profile> person, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-clock-day"));
  const QDate today = OrgClock::today();
  selected_ = today;
  // A day that is missing, invalid or still ahead leaves the page on today.
  if (day && day->isValid() && *day <= today) selected_ = QDate(day->year(), day->month(), day->day());
  // Opened for one person, the page starts with the search filled in. prefilled_ then keeps the
  // field from taking the focus, as there is nothing left to type.
  if (person && person->fullName() && !person->fullName()->trimmed().isEmpty()) {
    searchOpen_ = true;
    prefilled_ = true;
    query_ = person->fullName()->trimmed();
  }
  ticker_ = new ClockTicker(this);
  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, [this] { ticker_->setNow(pobi::Instant::now()); });

  column_ = ShellPages::scrolledColumn(this, QStringLiteral("clock-day-scroll"));
  auto* col = new QVBoxLayout(column_);
  FootReserve::keepClear(col, QMargins(20, 8, 20, 20));
  col->setSpacing(12);
  wide_ = pobi::Desktop::of(this);
  // Belongs to the page, not to a list, because render() throws each list away. listOf() moves it
  // into the new list, and render() takes it back when the next body is not a list.
  mine_ = new QWidget(this);
  mine_->hide();
  auto* mine = new QVBoxLayout(mine_);
  mine->setContentsMargins(0, 0, 0, 0);
  mine->setSpacing(10);
  mine->addWidget(new PendingPunchBanner(container_));
  mine->addWidget(new DroppedPunchNotice(container_));
  myClock_ = new MyClockCard(container_, MyClockCard::Layout::compact);
  mine->addWidget(myClock_);
  // Has to come before the first render(), which writes to the pill and inserts the body below the
  // header.
  buildHeader();
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Also true for a selected day after today, which can arise when the organisation's date steps
// back, for example with a change of its zone. Such a day cannot be stepped forward either.
bool AdminTodayScreen::isToday() const { return selected_ >= OrgClock::today(); }

bool AdminTodayScreen::ticking() const { return tick_->isActive(); }

// Runs once at the start and again when the page changes between wide and narrow. The query and
// the open state live in fields, so the new search field takes them over.
void AdminTodayScreen::buildHeader() {
  auto* col = static_cast<QVBoxLayout*>(column_->layout());
  if (header_) {
    col->removeWidget(header_);
    // Hidden at once because deleteLater() only takes effect once control is back in the event
    // loop; until then the old header would still be drawn.
    header_->hide();
    header_->deleteLater();
  }
  const AppLocalizations& t = uiTexts(this);
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("clock-header"));
  auto* v = new QVBoxLayout(header_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  pill_ = new ClockDatePill({.onPrevious = [this] { changeDay(-1); }, .onNext = [this] { changeDay(1); }, .onPick = [this] { pickDate(); }});
  if (wide_) {
    // The desktop shell titles the page; the day and the actions stand at its end.
    row->addStretch(1);
    pill_->setFixedWidth(280);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
  } else {
    row->addWidget(pill_, 1, Qt::AlignVCenter);
  }
  auto* searchButton = new ClockSquareButton(LumoGlyph::search, t.clockSearchOpen(), [this] { toggleSearch(); }, false);
  searchButton->setObjectName(QStringLiteral("clock-search"));
  row->addWidget(searchButton, 0, Qt::AlignVCenter);
  auto* add = new ClockSquareButton(LumoGlyph::plus, t.punchAddPunch(), [this] { addPunch(); }, true);
  add->setObjectName(QStringLiteral("clock-add"));
  row->addWidget(add, 0, Qt::AlignVCenter);
  v->addLayout(row);
  search_ = new BoardSearchField({.onChanged = [this](const QString& text) { setQuery(text); },
                                  .onClear = [this] { setQuery(QString()); },
                                  .fieldKey = QStringLiteral("clock-search-field"),
                                  .hint = &AppLocalizations::punchSearchHint,
                                  .autofocus = searchOpen_ && !prefilled_});
  search_->setText(query_);
  searchBox_ = new QWidget;
  searchBox_->setObjectName(QStringLiteral("clock-search-box"));
  auto* box = new QVBoxLayout(searchBox_);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(search_, 0, Qt::AlignTop);
  searchBox_->setVisible(searchOpen_);
  v->addWidget(searchBox_);
  // The header keeps the first place in the column; render() counts on it when it puts the body at
  // index 1.
  col->insertWidget(0, header_);
}

// Slides the search box open or shut by animating its maximum height. It starts from the height
// the box has now, so a second tap halfway, say at 20 of 44, turns back from 20 instead of jumping
// to an end.
void AdminTodayScreen::showSearch(bool open) {
  QWidget* box = searchBox_;
  // A run still under way has to go first, or its finished handler would lift the height cap and
  // set the old visibility in the middle of the new run.
  for (auto* running : box->findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly)) delete running;
  const int full = search_->sizeHint().height();
  const int from = box->isHidden() ? 0 : box->height();
  // Set before show(), so that the box does not appear at full height for a moment.
  box->setMaximumHeight(from);
  box->show();
  auto* anim = new QVariantAnimation(box);
  anim->setStartValue(from);
  anim->setEndValue(open ? full : 0);
  anim->setDuration(PobiMotion::of(this).resize);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim, &QVariantAnimation::valueChanged, box, [box](const QVariant& v) { box->setMaximumHeight(v.toInt()); });
  connect(anim, &QVariantAnimation::finished, box, [box, open] {
    // The cap is needed only during the slide; without it the open field can take whatever height
    // it asks for later.
    box->setMaximumHeight(QWIDGETSIZE_MAX);
    box->setVisible(open);
  });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void AdminTodayScreen::changeDay(int days) {
  // The day after today holds no punches, so only steps back are taken from there.
  if (days > 0 && isToday()) return;
  selected_ = selected_.addDays(days);
  render();
}

void AdminTodayScreen::toggleSearch() {
  searchOpen_ = !searchOpen_;
  // From the first tap on the search is the member's own, so a header rebuilt later may give the
  // open field the focus.
  prefilled_ = false;
  if (!searchOpen_) {
    // Cleared before the field is: should setText() report the change, setQuery() finds the query
    // unchanged and returns without a further render().
    query_.clear();
    search_->setText(QString());
  }
  showSearch(searchOpen_);
  if (searchOpen_) search_->input()->setFocus();
  render();
}

void AdminTodayScreen::setQuery(const QString& text) {
  const QString q = text.trimmed();
  if (text.isEmpty()) prefilled_ = false;
  // Compared after trimming, so a space typed after "kim" causes no rebuild.
  if (q == query_) return;
  query_ = q;
  // Empties the field when the clear button calls with an empty text. query_ is already set, so an
  // echo of this call stops at the comparison above.
  search_->setText(text);
  render();
}

void AdminTodayScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const auto loadedProfile = watch_->watch(profileProvider);
  const ProfileValue* value = loadedProfile.valueOrNull();
  // Null while the profile loads or when there is none; no nudge is offered then.
  const Profile* me = value && *value ? &**value : nullptr;
  // The day shown is the organisation's (its shifts are read for that day, in its zone): its times read
  // on the organisation's clock too, and the pill names that clock, so a day and its times never come
  // from two zones. A shift clocked on another clock names its own.
  const QString dayZone = OrgClock::timezone();

  const QString dayText = formatWallPattern(WallTime(selected_), QStringLiteral("EEE d MMM"), locale);
  // Taken from the pill, changed and set again, so that the callbacks given in buildHeader() are
  // kept.
  ClockDatePill::Options pill = pill_->options();
  pill.label = isToday() ? t.clockDateToday(dayText) : dayText;
  pill.line = t.clockAllTimes(shortZoneName(dayZone));
  pill.isToday = isToday();
  pill_->setOptions(std::move(pill));

  const pobi::AsyncValue<std::optional<Shift>> active = watch_->watch(activeShiftProvider);
  const std::optional<Shift>* mine = active.valueOrNull();
  myClock_->setShift(mine ? *mine : std::nullopt);

  // Today also holds who is still on the clock from an earlier day: a shift past the organisation's
  // midnight is running now, and its worker did not miss a start.
  const pobi::AsyncValue<QList<Shift>> dayShifts = watch_->watch(orgTodayShiftsProvider(selected_));
  const pobi::AsyncValue<QList<Shift>> shifts =
      isToday() ? withRunningShifts(dayShifts, watch_->watch(orgRunningShiftsProvider)) : dayShifts;
  // Pauses change the running rows' elapsed times.
  watch_->watch(dayWorkPausesProvider(selected_));
  const pobi::AsyncValue<ProfilesById> memberState = watch_->watch(orgProfilesProvider);
  const ProfilesById members = orgProfilesNow(*watch_);
  const pobi::AsyncValue<OrgSettings> settings = watch_->watch(orgSettingsProvider);
  const int longHours = settings.valueOrNull() ? settings.valueOrNull()->longShiftWarnHours() : kDefaultLongShiftHours;
  // The day's planned shifts, from the week they fall in; none while it loads.
  QList<PlannedShift> plans;
  // Schedules are read by week, keyed by its Monday: for Wednesday 4 March 2026 that is 2 March.
  // The loop then keeps the plans whose start falls on the selected day in the organisation's
  // zone.
  const auto week = watch_->watch(weekScheduleProvider(mondayOf(selected_)));
  if (const QList<PlannedShift>* all = week.valueOrNull()) {
    for (const PlannedShift& p : *all)
      if (p.dayIn(dayZone) == selected_) plans.append(p);
  }
  nudgeOffered_ = me && (me->role() == AppRole::admin || me->role() == AppRole::manager);

  QList<PlaceEntry> entries;
  // Places are gathered only once both lists are there. With one of them alone, the nearest place
  // named on a row could be the wrong one.
  const auto flats = watch_->watch(flatsProvider);
  const auto buildings = watch_->watch(flatOptionsProvider(FlatOptionKind::building));
  if (flats.valueOrNull() && buildings.valueOrNull()) {
    for (const Flat& f : *flats.valueOrNull()) entries.append({f.addressLat(), f.addressLng(), f.name()});
    for (const FlatOption& b : *buildings.valueOrNull()) entries.append({b.addressLat, b.addressLng, b.label});
  }

  // A newly chosen day has no list at first. The last list read then stays on screen under a veil
  // instead of giving way to a skeleton. A failed load does not fall back on it and shows the
  // error.
  const QList<Shift>* list = shifts.valueOrNull();
  stale_ = false;
  if (list) {
    remembered_ = *list;
  } else if (shifts.isLoading() && !shifts.hasError() && remembered_) {
    list = &*remembered_;
    stale_ = true;
  }

  QWidget* body = nullptr;
  const auto errorView = [&](std::exception_ptr error, std::function<void()> retry) {
    shown_ = Shown::error;
    return new AppErrorState(t.todayShiftsLoadFailed(), std::move(retry), error);
  };
  bool running = false;
  if (!list) {
    if (shifts.hasError()) {
      // The day is captured by value, so the retry reloads the day that failed. Both providers are
      // invalidated because for today the error can come from either half of the merged list.
      body = errorView(shifts.error(), [this, day = selected_] {
        container_.invalidate(orgTodayShiftsProvider(day));
        container_.invalidate(orgRunningShiftsProvider);
      });
    } else {
      shown_ = Shown::loading;
      body = new SkeletonList(6, 56, AsyncLoadingShape::cards);
    }
  } else if (members.isEmpty() && memberState.hasError()) {
    // Without profiles the rows would have no names, so a failed or still loading member list is
    // dealt with before the shifts are drawn.
    body = errorView(memberState.error(), [this] { container_.invalidate(orgProfilesProvider); });
  } else if (members.isEmpty() && memberState.isLoading()) {
    shown_ = Shown::loading;
    body = new SkeletonList(6, 56, AsyncLoadingShape::cards);
  } else if (list->isEmpty() && members.isEmpty()) {
    shown_ = Shown::empty;
    body = new AppEmptyState(t.punchNobodyTitle(), t.punchNobodyBody(), LumoGlyph::timer);
  } else {
    // From here two sets of members are in use. shownMembers, narrowed by the search, goes to
    // ClockDay and so limits who can be listed as missing a start. The full set goes to listOf(),
    // so a shift found by its address still shows its worker's name.
    QList<Shift> shown = *list;
    ProfilesById shownMembers = members;
    if (!query_.isEmpty()) {
      const QString lowered = query_.toLower();
      shown.clear();
      for (const Shift& s : *list)
        if (shiftMatchesQuery(s, members, lowered)) shown.append(s);
      // Members are matched by name alone, unlike shifts, which are also found by address and
      // note.
      shownMembers = ProfilesById();
      for (const Profile& p : members.values())
        if (p.name().value_or(QString()).toLower().contains(lowered)) shownMembers.insert(p);
    }
    const std::optional<QString> viewerId = me ? std::optional(me->id()) : std::nullopt;
    // Who missed a start is read on the clock the day itself comes from.
    const pobi::Instant now = pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000);
    const ClockDay day = ClockDay::build(selected_, longHours, viewerId, now, plans, shownMembers, shown, dayZone);
    // Only a search gets the no-match view. A day with nothing on it and no query still draws the
    // list, with its counts at zero and the viewer's own clock.
    if (!query_.isEmpty() && day.running().isEmpty() && day.finished().isEmpty() && day.missed().isEmpty()) {
      shown_ = Shown::noMatch;
      auto* empty = new AppEmptyState(t.punchNoMatchTitle(), t.punchNoMatchBody(), LumoGlyph::search);
      empty->setObjectName(QStringLiteral("clock-search-no-match"));
      body = empty;
    } else {
      shown_ = Shown::list;
      running = !day.running().isEmpty();
      body = new StaleVeil(listOf(day, members, dayZone, knownPlacesOf(entries)), stale_);
    }
  }
  // The no-match view keeps the name it was given above; the other bodies share one.
  body->setObjectName(body->objectName().isEmpty() ? QStringLiteral("clock-body") : body->objectName());

  auto* col = static_cast<QVBoxLayout*>(column_->layout());
  if (body_) {
    // The viewer's clock outlives the list it stood in.
    if (mine_->parentWidget() != this && body_->isAncestorOf(mine_)) {
      // Reached only when the new body is not a list, because listOf() has otherwise moved the
      // card already. Left in place, the card would be deleted together with the old body.
      mine_->hide();
      mine_->setParent(this);
    }
    col->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  // On the first pass the column holds the header alone, so the body and a closing stretch are
  // added. Later the header and the stretch remain after the old body is taken out, and the new
  // one goes between them.
  if (col->count() == 1) {
    col->addWidget(body_);
    col->addStretch(1);
  } else {
    col->insertWidget(1, body_);
  }
  // The viewer's own running clock ticks on any day.
  wantsTicking_ = running || (shown_ == Shown::list && myClock_->shift().has_value());
  // The wish to tick is stored apart from visibility, so that showEvent() can start the timer
  // again without a render().
  setTicking(wantsTicking_ && isVisible());
}

// Builds the list from top to bottom: summary, the viewer's clock, running, missed, finished. An
// empty group leaves out both its label and its card. Rows keep copies of what they need, as they
// outlive the day and the member map passed in here.
QWidget* AdminTodayScreen::listOf(const ClockDay& day, const ProfilesById& members, const QString& dayZone,
                                  const QList<KnownPlace>& places) {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QString dayLabel = shortZoneName(dayZone);
  // Reads a time on the clock of its own shift and adds the zone's label only when it differs from
  // the one on the pill. A shift in the day's zone reads "08:00", one elsewhere "08:00" followed
  // by its label. Labels are compared, not zone names, so two zones with the same label get no
  // addition.
  const auto timeOf = [&](const pobi::Instant& at, const Shift& s) {
    QString text = formatWallPattern(OrgClock::inZone(at, s.tz()), QStringLiteral("HH:mm"), locale);
    const QString label = OrgClock::zoneLabel(s.tz());
    if (label != dayLabel) text += QLatin1Char(' ') + label;
    return text;
  };
  const auto menuOf = [this](const Shift& s) { return [this, s] { rowMenu(s); }; };
  // A tap opens the worker's route of the day; a long press the shift's menu.
  const auto routeOf = [this, &members, &t](const Shift& s) {
    // Copied for the returned closure, because members refers to a local of render() that is gone
    // by the time of a tap.
    const QString id = s.workerId();
    const QString name = clockWorkerName(members, id, t);
    return [this, id, name] { if (clockDayRouteOpener()) (void)clockDayRouteOpener()(this, id, name, selected_); };
  };

  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  // Stays empty when no running shift is long, and reveal() ignores an empty key.
  QString firstLong;
  for (const Shift& s : day.running())
    if (day.isLong(s)) {
      firstLong = QStringLiteral("clock-row-") + s.id();
      break;
    }
  // The callbacks look for their target by object name at the time of the tap, so the names here
  // have to match those set on the labels and rows below. A group without rows has no label, and
  // its tap then does nothing.
  v->addWidget(new ClockSummaryCard(
      {int(day.running().size()), int(day.finished().size()), int(day.missed().size()), day.longShifts()},
      {.map = [this] { if (liveMapScreenMaker()) (void)pushPage(this, liveMapScreenMaker()(container_), &AppLocalizations::moreMap); },
       .revealFinished = [this] { reveal(QStringLiteral("clock-section-finished")); },
       .revealMissed = [this] { reveal(QStringLiteral("clock-section-missed")); },
       .revealLong = [this, firstLong] { reveal(firstLong); }}));
  // Adding it to this layout takes the card out of the previous list or from the page. It may have
  // been hidden while no list was shown, so it has to be shown again.
  v->addWidget(mine_);
  mine_->show();

  if (!day.running().isEmpty()) {
    v->addSpacing(6);
    auto* label = new ClockSectionLabel(t.clockSectionOnTheClock(), QString::number(day.running().size()), true);
    label->setObjectName(QStringLiteral("clock-section-running"));
    v->addWidget(label);
    QList<QWidget*> rows;
    for (const Shift& s : day.running()) {
      const bool isLong = day.isLong(s);
      // A shift carried over from an earlier day says which day it began on.
      QString in = isolatedTime(t.localeName(), timeOf(s.clockInAt(), s));
      if (const auto weekday = weekdayOffDay(OrgClock::inZone(s.clockInAt(), s.tz()), selected_, locale))
        in = *weekday + QLatin1Char(' ') + in;
      QString line = t.clockInAt(in);
      const QString place = s.locationSkipped() ? t.shiftNoLocation() : s.clockInAddress().value_or(QString());
      if (!place.isEmpty()) line += QStringLiteral(" · ") + isolatedRun(t.localeName(), place);
      std::optional<QString> second;
      // The note is left out up to and including 300 m: at 250 m the row says nothing, at 420 m it
      // names the distance and the place.
      if (const auto near = nearestPlace(s.clockInLat(), s.clockInLng(), places); near && near->first > kFarMetres)
        second = t.clockFarFrom(distanceLabel(t, near->first), near->second.name);
      const bool paused = s.isPaused();
      // Holds its own copy of the shift and works out the time from the instant it is handed, so
      // it counts on without a rebuild until render() replaces the row.
      auto* elapsed = new ClockElapsedText([s](const pobi::Instant& now) { return s.activeElapsed(now); },
                                           [isLong, paused] {
                                             // Long is tested before paused, here and for the
                                             // status line, so a shift that is both is shown as
                                             // long.
                                             return AppType::style(600, 16,
                                                                   isLong   ? dayColors().danger
                                                                   : paused ? dayColors().muted
                                                                            : dayColors().inkText,
                                                                   1.2);
                                           });
      elapsed->setObjectName(QStringLiteral("clock-elapsed-") + s.id());
      QWidget* status = nullptr;
      if (isLong) {
        status = clockStatusLine(t.clockLongShift(), dayColors().danger);
      } else if (paused) {
        auto* pausedBox = new QWidget;
        auto* pr = new QHBoxLayout(pausedBox);
        pr->setContentsMargins(0, 0, 0, 0);
        pr->setSpacing(4);
        pr->addWidget(new LumoIcon(LumoGlyph::pauseBars, 12, dayColors().amber));
        pr->addWidget(new ClockTickingText(
            [s, &t](const pobi::Instant& now) {
              // Cut down to whole minutes: a pause of 3 min 50 s counts as 3.
              const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(s.pausedTotalAt(now)).count();
              return t.clockPausedFor(formatDuration(t, minutes, true));
            },
            [] { return AppType::style(500, 12, dayColors().muted, 1.25); }));
        status = pausedBox;
      } else {
        status = clockStatusLine(t.clockRunning(), dayColors().faint);
      }
      rows << new ClockPersonRow({.id = QStringLiteral("clock-row-") + s.id(),
                                  .profile = clockProfileOf(members, s.workerId()),
                                  .name = clockWorkerName(members, s.workerId(), t),
                                  .firstLine = line,
                                  .trailing = clockTrailing(elapsed, status),
                                  .secondLine = second,
                                  .badge = s.source() == QLatin1String("manual") ? std::optional(t.clockEdited()) : std::nullopt,
                                  .accent = isLong,
                                  .tone = ClockRowTone::live,
                                  .onTap = routeOf(s),
                                  .onLongPress = menuOf(s)});
    }
    v->addWidget(new ClockGroupCard(rows, false));
  }

  if (!day.missed().isEmpty()) {
    v->addSpacing(6);
    auto* label = new ClockSectionLabel(t.clockSectionMissed(), QString::number(day.missed().size()), false);
    label->setObjectName(QStringLiteral("clock-section-missed"));
    v->addWidget(label);
    QList<QWidget*> rows;
    // These rows stand for a plan, not a shift, so they are named after the person and have
    // neither a tap nor a long press. Their start is read in the day's zone, the same one that
    // assigned the plan to this day.
    for (const MissedClockIn& m : day.missed()) {
      const QString start =
          formatWallPattern(OrgClock::inZone(m.plannedShift.startsAt, dayZone), QStringLiteral("HH:mm"), locale);
      rows << new ClockPersonRow({.id = QStringLiteral("clock-out-") + m.profile.id(),
                                  .profile = m.profile,
                                  .name = personName(&m.profile, t.punchUnknownWorker()),
                                  .firstLine = t.clockMissedClockIn(start),
                                  .trailing = nudgeLinkFor(m),
                                  .firstLineColor = dayColors().danger,
                                  .firstLineWeight = 500,
                                  .accent = true,
                                  .tone = ClockRowTone::live});
    }
    v->addWidget(new ClockGroupCard(rows, false));
  }

  if (!day.finished().isEmpty()) {
    v->addSpacing(6);
    auto* label = new ClockSectionLabel(t.clockSectionFinished(), QString::number(day.finished().size()), false);
    label->setObjectName(QStringLiteral("clock-section-finished"));
    v->addWidget(label);
    QList<QWidget*> rows;
    for (const Shift& s : day.finished()) {
      // Without a clock-out time only the start is given, not a range.
      QString line = s.clockOutAt() ? timeRangeText(t.localeName(), timeOf(s.clockInAt(), s), timeOf(*s.clockOutAt(), s))
                                    : isolatedTime(t.localeName(), timeOf(s.clockInAt(), s));
      QString places;
      if (s.locationSkipped()) {
        places = t.shiftNoLocation();
      } else {
        // Trimmed first, so addresses that differ only in outer spaces count as the same. "Main St
        // 1" at both ends is named once, while "Main St 1" and "Dock 4" give "Main St 1 → Dock 4",
        // with the arrow turned round for right-to-left text. If just one is known, it stands
        // alone.
        const QString in = s.clockInAddress().value_or(QString()).trimmed();
        const QString out = s.clockOutAddress().value_or(QString()).trimmed();
        if (!in.isEmpty() && !out.isEmpty() && in != out)
          places = isolatedRun(t.localeName(), in) + (rtl ? QStringLiteral(" ← ") : QStringLiteral(" → ")) +
                   isolatedRun(t.localeName(), out);
        else places = isolatedRun(t.localeName(), in.isEmpty() ? out : in);
      }
      if (!places.isEmpty()) line += QStringLiteral(" · ") + places;
      // A manual entry outranks an automatic end: the row is then marked as edited, and a reason
      // the shift may carry is not shown.
      const bool manual = s.source() == QLatin1String("manual");
      const std::optional<QString> reason = manual ? std::nullopt : autoEndReasonLabel(t, s.autoClockOutReason());
      std::optional<QString> badge;
      if (manual) badge = t.clockEdited();
      else if (reason) badge = t.clockEndedByApp();
      const QString total =
          s.recordsNoTime()
              ? t.punchFilterNoTime()
              : workedTotalLines(t, shiftDurationMinutes(s.clockInAt(), s.clockOutAt(), s.pausedAt(), s.pausedSeconds()));
      auto* totalText = clockStatusLine(total, dayColors().darkGrey);
      totalText->setObjectName(QStringLiteral("clock-total-") + s.id());
      rows << new ClockPersonRow({.id = QStringLiteral("clock-row-") + s.id(),
                                  .profile = clockProfileOf(members, s.workerId()),
                                  .name = clockWorkerName(members, s.workerId(), t),
                                  .firstLine = line,
                                  .trailing = totalText,
                                  .secondLine = reason,
                                  .badge = badge,
                                  .tone = ClockRowTone::done,
                                  .onTap = routeOf(s),
                                  .onLongPress = menuOf(s)});
    }
    v->addWidget(new ClockGroupCard(rows, true));
  }
  return box;
}

// Scrolls to the widget of that name in the present body. An empty key, a missing body and an
// unknown name are ignored, so callers need not check whether their section was built.
void AdminTodayScreen::reveal(const QString& key) {
  if (key.isEmpty() || !body_) return;
  QWidget* target = body_->findChild<QWidget*>(key);
  auto* scroll = findChild<QScrollArea*>(QStringLiteral("clock-day-scroll"));
  if (!target || !scroll) return;
  QScrollBar* bar = scroll->verticalScrollBar();
  // Leaves 8 pixels of air below the top inset: a label at 900 under an inset of 60 gives 900 - 60
  // - 8 = 832. The clamp below keeps the first and last rows within the scroll range.
  const int y = target->mapTo(scroll->widget(), QPoint(0, 0)).y() - ShellPages::topInsetOf(this) - 8;
  const int to = std::clamp(y, bar->minimum(), bar->maximum());
  const int ms = PobiMotion::of(this).scroll;
  // A duration of zero means no motion, so the bar jumps to its place.
  if (ms <= 0) {
    bar->setValue(to);
    return;
  }
  // Parented to the scroll bar, so the animation goes with it if the page closes during the
  // scroll.
  auto* anim = new QVariantAnimation(bar);
  anim->setStartValue(bar->value());
  anim->setEndValue(to);
  anim->setDuration(ms);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<void> AdminTodayScreen::pickDate() {
  // The page can be closed while the picker is open, so the answer is used only if the pointer
  // still holds.
  QPointer<AdminTodayScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const QDate today = OrgClock::today();
  // The start is clamped to the days on offer because stepping back with the pill can lead before
  // the first of them. From December 2025 the picker opens on 1 January 2026.
  const DayPickerAsk ask{.eyebrow = t.clockCardTitle(),
                         .first = kFirstPickableDay,
                         .last = today,
                         .title = t.pickerPickDay(),
                         .today = today,
                         .initial = std::clamp(selected_, kFirstPickableDay, today),
                         .subtitleOf = [&t, today](std::optional<QDate> d) -> std::optional<QString> {
                           if (d && *d == today) return t.pickerToday();
                           return std::nullopt;
                         },
                         .confirmLabelOf = [&t, locale](std::optional<QDate> d) -> std::optional<QString> {
                           if (!d) return t.pickerPickDay();
                           return t.pickerMoveTo(formatWallPattern(WallTime(*d), QStringLiteral("EEE d MMM"), locale));
                         },
                         .brassPick = true,
                         .typeInstead = true};
  const std::optional<QDate> picked = co_await showGlassDayPicker(this, ask);
  if (!self || !picked) co_return;
  self->selected_ = QDate(picked->year(), picked->month(), picked->day());
  self->render();
}

QCoro::Task<void> AdminTodayScreen::addPunch() { co_await showManualPunchSheet(this, selected_); }

// Takes the shift by value: the coroutine runs on after the caller has returned, when a reference
// could point to a deleted row's copy.
QCoro::Task<void> AdminTodayScreen::rowMenu(Shift shift) { co_await showShiftRowMenu(this, selected_, std::move(shift)); }

void AdminTodayScreen::setTicking(bool on) {
  if (on == tick_->isActive()) return;
  if (on) {
    // Set before the timer starts, whose first timeout is a second away; until then the times
    // would show the moment of the last stop.
    ticker_->setNow(pobi::Instant::now());
    tick_->start();
  } else {
    tick_->stop();
  }
}

void AdminTodayScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  setTicking(wantsTicking_);
}

void AdminTodayScreen::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // wantsTicking_ is left untouched, so the next showEvent() knows whether to go on.
  setTicking(false);
}

void AdminTodayScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const bool wide = pobi::Desktop::of(this);
  // Most changes of size stay on the same side of the switch and cost nothing more than this
  // comparison.
  if (wide == wide_) return;
  wide_ = wide;
  // The new pill has no date or zone yet, so render() has to follow.
  buildHeader();
  render();
}

// Gives null when the viewer is neither admin nor manager, and the row then has nothing at its
// end. A plan in nudging_ is passed on to the link as already under way.
QWidget* AdminTodayScreen::nudgeLinkFor(const MissedClockIn& missed) {
  if (!nudgeOffered_) return nullptr;
  const QString planId = missed.plannedShift.id;
  auto* link = new ClockNudgeLink(uiTexts(this).taskNudge(), [this, planId] { nudgeMissed(planId); },
                                  nudging_.contains(planId));
  link->setObjectName(QStringLiteral("clock-nudge-") + missed.profile.id());
  return link;
}

// The id comes by value because the first render() below already replaces the link whose tap
// started this run, and with it the captured string.
QCoro::Task<void> AdminTodayScreen::nudgeMissed(QString planId) {
  // One request at a time for each plan; another plan can be nudged meanwhile.
  if (nudging_.contains(planId)) co_return;
  nudging_.insert(planId);
  render();
  QPointer<AdminTodayScreen> self = this;
  try {
    const SchedulingRepository repo = container_.read(schedulingRepositoryProvider);
    const QStringList ids{planId};
    auto sending = repo.nudgeMissedClockIns(ids);
    const MissedNudgeCounts r = co_await std::move(sending);
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    // One or more nudged is a success. With none nudged, the second count picks the explanation: 0
    // skipped says nobody was eligible, while 1 or more skipped gives the other wording.
    if (r.nudged < 1) {
      AppFeedback::info(self, t.taskNudgedToast(0), r.skipped < 1 ? t.nudgeNobodyEligible() : t.nudgeNobodyRecent());
    } else {
      AppFeedback::success(self, t.taskNudgedToast(r.nudged));
    }
  } catch (...) {
    // The haptic and the report do not need the page, so they happen even when it has closed; only
    // the toast does.
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("nudge clock-in"), std::current_exception());
    if (self) AppFeedback::error(self, uiTexts(self).taskNudgeFailed());
  }
  if (!self) co_return;
  // Success and failure both arrive here, so the link can be used again after an error too.
  nudging_.remove(planId);
  render();
}

}  // namespace app
