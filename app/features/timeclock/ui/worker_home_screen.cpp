/*
 * Lays out the worker's home once as a scrolled column, then keeps three slots in it current from
 * render(): greeting, clock and doors. The greeting and the door card are replaced only when a
 * text key made from their contents changes, while the three faces of the clock slot are made once
 * and shown one at a time. Waiting punches are sent after the first show and whenever the app
 * becomes active. A new day of the organisation invalidates today's shifts, which leads back into
 * render().
 */
#include "app/features/timeclock/ui/worker_home_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/username_nudge_banner.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/follow_today.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/home_door.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/home_greeting.h"
#include "app/features/announcements/ui/announcement_banner.h"
#include "app/features/pride/ui/badge_watch.h"
#include "app/features/pride/ui/birthday_home_card.h"
#include "app/features/pride/ui/months/home_month_cards.h"
#include "app/features/scheduling/ui/my_schedule_screen.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/features/timeclock/ui/widgets/punch_queue_notices.h"
#include "app/features/timeclock/ui/worker_today_shifts_screen.h"
#include "app/features/tracking/ui/tracking_status_row.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using namespace dark_glass;

namespace {

class SoftTile : public QWidget {
 public:
  SoftTile() { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = AppTheme::colors().danger;
    fillRounded(p, rect(), 12, withAlpha(red, 50));
    LumoIcon::paint(p, QRectF(10, 10, 20, 20), LumoGlyph::clockRing, red.lighter(150), 20, {}, layoutDirection());
  }
};

// The organisation the app works in, under the greeting; tapping it opens the switcher.
QWidget* orgLine(const QString& name, bool canSwitch, std::function<void()> onTap) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 2, 0, 2);
  h->setSpacing(6);
  auto* text = new StyledText(name, [] { return AppType::style(600, 14, AppTheme::colors().softInk); });
  text->setObjectName(QStringLiteral("home-org-name"));
  text->setNoWrap(true);
  h->addWidget(text, 0);
  // Only the glyph depends on canSwitch; the row takes the tap either way.
  if (canSwitch) h->addWidget(new LumoIcon(LumoGlyph::orgSwap, 14, AppTheme::colors().faint));
  // The stretch takes the spare width, so name and glyph stay together at the leading edge.
  h->addStretch(1);
  auto* press = new PressFeedback(row, PressKind::pill);
  press->setObjectName(QStringLiteral("home-org-line"));
  press->setAccessibleName(AppLocalizations::of().switchOrgAction());
  press->setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

// ---- ClockCardError

ClockCardError::ClockCardError(const QString& message, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("home-clock-failed"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(16);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new SoftTile, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new StyledText(message, [] { return AppType::style(600, 17, kCream, 1.3); }));
  words->addWidget(new StyledText(t.clockCheckSignal(), [] { return AppType::style(400, 14, withAlpha(kCream, 170), 1.35); }));
  top->addLayout(words, 1);
  v->addLayout(top);
  auto* again = new StateActionButton(t.commonRetry(), std::move(retry));
  again->setObjectName(QStringLiteral("clock-failed-retry"));
  v->addWidget(again);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new DarkGlassCard(body, QMargins(20, 20, 20, 20)));
  setLiveRegion(this);
}

// ---- WorkerHomeScreen

QString WorkerHomeScreen::firstName(const Profile* profile, const AppLocalizations& t) {
  // A missing profile, a missing name and a name of blanks all give the stranger's greeting.
  // Otherwise the first word is used: "  Ana  Maria Silva " becomes "Ana". The check for an empty
  // name comes before the split, so first() has a part to return.
  if (!profile || !profile->fullName()) return t.greetingStranger();
  const QString name = profile->fullName()->trimmed();
  if (name.isEmpty()) return t.greetingStranger();
  return name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).first();
}

QString WorkerHomeScreen::todayLine(const QList<Shift>& today, const pobi::Instant& now, const AppLocalizations& t) {
  if (today.isEmpty()) return t.todayNothingClocked();
  std::chrono::microseconds worked{0};
  for (const Shift& s : today) {
    // One active shift settles the line, and whatever was summed so far is dropped.
    if (s.isActive()) return t.todayDoorLive();
    worked += s.activeElapsed(now);
  }
  // Rounding down happens once, after the sum: two shifts of 30 min 40 s make 61 minutes, where
  // rounding each first would give 60.
  const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(worked).count();
  return t.todayDoorDone(formatDuration(t, minutes, true), today.size());
}

WorkerHomeScreen::WorkerHomeScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("worker-home"));
  column_ = ShellPages::scrolledColumn(this, QStringLiteral("worker-home-scroll"));
  auto* col = new QVBoxLayout(column_);
  FootReserve::keepClear(col, QMargins(AppMetrics::kContentSide, 16, AppMetrics::kContentSide, 20));
  col->setSpacing(0);
  col->addWidget(new AnnouncementBanner(container_));
  col->addWidget(new BadgeWatch(container_));
  col->addWidget(new UsernameNudgeBanner(&container_));
  // The greeting is replaced during the screen's life; a slot of its own keeps the new one at the
  // same place in the column. doorSlot_ does the same for the doors.
  greetingSlot_ = new QWidget;
  greetingSlot_->setLayout(new QVBoxLayout);
  greetingSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(greetingSlot_);
  col->addSpacing(14);
  col->addWidget(new PendingPunchBanner(container_));
  col->addWidget(new DroppedPunchNotice(container_));
  auto* notSaved = new QWidget;
  auto* ns = new QVBoxLayout(notSaved);
  ns->setContentsMargins(0, 0, 0, 0);
  ns->addWidget(new NotSavedCard(container_));
  col->addWidget(notSaved);
  col->addWidget(new BirthdayHomeCard(container_));

  // The clock slot: the placeholder, the card, or the failure; the card stays once made.
  clockSlot_ = new QWidget;
  auto* cs = new QVBoxLayout(clockSlot_);
  cs->setContentsMargins(0, 0, 0, 0);
  skeleton_ = new SkeletonClockCard;
  // Retry only invalidates the provider; the new answer reaches the slot through render(), which
  // then picks the face to show.
  error_ = new ClockCardError(AppLocalizations::of(this).clockLoadFailed(),
                              [this] { container_.invalidate(activeShiftProvider); });
  card_ = new MyClockCard(container_);
  cs->addWidget(skeleton_);
  cs->addWidget(error_);
  cs->addWidget(card_);
  // The placeholder alone is left visible until render() has an answer or an error.
  error_->hide();
  card_->hide();
  col->addWidget(clockSlot_);
  // While a shift runs: the reminder to clock out; how well the route records stands on the shift page.
  col->addWidget(new ClockOutReminder(container_, ClockOutReminderOn::home, QMargins(0, 12, 0, 0)));
  col->addSpacing(14);
  // The month just ended sits under the clock, above the doors; each keeps its own 14 below.
  col->addWidget(new MonthCard(container_));
  col->addWidget(new HomeHighlights(container_, false, QMargins(0, 0, 0, 14)));
  doorSlot_ = new QWidget;
  doorSlot_->setLayout(new QVBoxLayout);
  doorSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(doorSlot_);
  col->addSpacing(10);
  col->addWidget(new MyScheduleCard(container_));
  col->addStretch(1);

  // Coming back to the foreground sends what waits.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Only the change to active counts. The connection has this screen as its context, so it ends
    // with the screen.
    if (state == Qt::ApplicationActive) flush();
  });
  // From the organisation's midnight today's shifts are the new day's; the greeting follows its date.
  followToday_ = followOrgToday(container_, orgTodayProvider, [this](QDate) { container_.invalidate(todayShiftsProvider); });
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Runs render() for the first time, so it has to come after the slots and clock faces that
  // render() uses without a null check.
  watch_->rebuildNow();
}

void WorkerHomeScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A screen can be shown many times, for example after another page closes; only the first show
  // sends from here.
  if (!flushedOnce_) {
    flushedOnce_ = true;
    // Waits for the next turn of the event loop, so the show event finishes first. With this as
    // context, the call is dropped if the screen is destroyed before then.
    QTimer::singleShot(0, this, [this] { flush(); });
  }
}

// Starts the sync without waiting for its result; what is still queued or was refused shows in the
// two punch notices, which watch their own providers.
void WorkerHomeScreen::flush() { (void)syncPendingPunches(container_); }

void WorkerHomeScreen::openToday() {
  (void)pushPage(this, new WorkerTodayShiftsScreen(container_), &AppLocalizations::pickerToday);
}

// Runs again whenever a watched provider changes. All five watch calls stand outside any branch,
// so each pass depends on the same providers, and the keys below keep a pass from rebuilding parts
// that did not change.
void WorkerHomeScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = AppLocalizations::of(this);
  const pobi::AsyncValue<ProfileValue> loaded = w.watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  // Two things can be absent: the answer itself, and the profile inside it. The pointer leads into
  // loaded, which therefore has to live as long as profile is used.
  const Profile* profile = value && *value ? &**value : nullptr;

  // The greeting and the organisation line.
  QString orgName;
  const pobi::AsyncValue<QList<OrgMembership>> memberships = w.watch(myMembershipsProvider);
  if (profile)
    if (const QList<OrgMembership>* list = memberships.valueOrNull())
      for (const OrgMembership& m : *list)
        if (m.orgId == profile->orgId()) {
          // If no membership matches the profile's organisation, the name stays empty and the
          // greeting gets no organisation line.
          orgName = m.name;
          break;
        }
  const bool canSwitch = canSwitchOrgFrom(memberships, std::nullopt);
  const QString first = firstName(profile, t);
  const QString zone = viewerZoneOf(profile);
  // The date line reads the organisation's today, so a new day builds it again.
  const pobi::AsyncValue<QDate> orgDay = w.watch(orgTodayProvider);
  const QString day = orgDay.valueOrNull() ? orgDay.valueOrNull()->toString(Qt::ISODate) : QString();
  // Holds everything the greeting is built from, plus the day. For Ana in Europe/Lisbon at
  // Harbour, with no switching and the day not yet known, it reads "Ana|Europe/Lisbon|Harbour-".
  // Anything new the greeting shows must be added here, or a change to it would not appear.
  const QString greetingKey =
      first + QLatin1Char('|') + zone + QLatin1Char('|') + orgName + (canSwitch ? "+" : "-") + day;
  if (greetingKey != greetingKey_) {
    greetingKey_ = greetingKey;
    if (greeting_) {
      // Hidden at once, since the old greeting stays in the layout until its deletion runs and
      // would otherwise stand beside the new one.
      greeting_->hide();
      greeting_->deleteLater();
    }
    QWidget* line = orgName.isEmpty() ? nullptr : orgLine(orgName, canSwitch, [this] { (void)showOrgSwitcher(this, container_); });
    greeting_ = new HomeGreeting(first, zone, line);
    greetingSlot_->layout()->addWidget(greeting_);
  }

  // The clock slot keeps the last answer while the running shift reloads.
  const pobi::AsyncValue<std::optional<Shift>> active = w.watch(activeShiftProvider);
  // The value is tested before the error, so a failed reload that still carries a value leaves the
  // card up. The error face needs an error and no value.
  if (active.hasValue()) {
    // The shift is set before the card is shown, so the card does not appear with the previous
    // state.
    card_->setShift(active.value());
    skeleton_->hide();
    error_->hide();
    card_->show();
  } else if (active.hasError()) {
    skeleton_->hide();
    card_->hide();
    error_->show();
  } else {
    error_->hide();
    card_->hide();
    skeleton_->show();
  }

  // The door card: today's shifts.
  const pobi::AsyncValue<QList<Shift>> today = w.watch(todayShiftsProvider);
  // An error ends the loading look too; the door then opens with the general line chosen below.
  const bool doorLoading = !today.hasValue() && !today.hasError();
  QString line;
  if (!doorLoading) {
    const QList<Shift>* list = today.valueOrNull();
    // A shift begun before the organisation's midnight keeps her on the clock today.
    QList<Shift> shifts = list ? *list : QList<Shift>{};
    // Three checks in turn: the provider has a value, it holds a shift, and that shift is active.
    if (const std::optional<Shift>* mine = active.valueOrNull(); mine && *mine && (*mine)->isActive())
      shifts = withRunningShifts(shifts, {**mine});
    // A total is worked out only from a settled list. While the list is missing, refreshing or
    // failed, the line used for a running shift stands in, so no outdated sum is shown.
    line = !list || today.isRefreshing() || today.hasError()
               ? t.todayDoorLive()
               : todayLine(shifts, pobi::Instant::fromEpochMicros(container_.clock().nowMs() * 1000), t);
  }
  // Housekeepers and handymen also count stock; the row waits in its loading look for the profile.
  const bool profileLoading = !loaded.hasValue() && !loaded.hasError();
  const bool counts = profile && (profile->isHousekeeper() || profile->isHandyman());
  // Three states: a loading row, the stock row, or none. A profile that failed to load with no
  // value ends in none.
  const QString stockKey = profileLoading ? QStringLiteral("|stock-loading") : counts ? QStringLiteral("|stock") : QString();
  // While the shifts load, line is empty and a fixed word takes its place. The key may go from
  // "loading|stock-loading" to the finished line followed by "|stock", and each step rebuilds the
  // card once.
  const QString doorKey = (doorLoading ? QStringLiteral("loading") : line) + stockKey;
  if (doorKey != doorKey_) {
    doorKey_ = doorKey;
    if (doors_) {
      doors_->hide();
      doors_->deleteLater();
    }
    // While loading, the title and line are empty and the tap callback is unset, so the row cannot
    // open the page yet.
    auto* door = new HomeDoorRow({.glyph = LumoGlyph::clockPlain,
                                  .title = doorLoading ? QString() : t.pickerToday(),
                                  .line = line,
                                  .onTap = doorLoading ? std::function<void()>() : [this] { openToday(); },
                                  .loading = doorLoading});
    door->setObjectName(QStringLiteral("home-door-today"));
    std::vector<QWidget*> rows{door};
    // This placeholder holds the second row's place until the profile tells whether the member
    // counts stock; the key then changes and the card is built again with or without it.
    if (profileLoading) rows.push_back(new HomeDoorRow({.glyph = LumoGlyph::clockPlain, .loading = true}));
    else if (counts) rows.push_back(new StockCountCard(container_));
    doors_ = new FrameListCard({.rows = std::move(rows)});
    doorSlot_->layout()->addWidget(doors_);
  }
}

}  // namespace app
