/*
 * Builds a greeting and a card of counts from watched providers. The WatchScope runs render(),
 * which collects the profile, today's shifts, the staff and the unfinished flats. Each count
 * passes through AttentionCache, so a remembered figure stands in while the fresh one loads. The
 * results are joined into a key, and the column is rebuilt when that key differs from the one last
 * shown. showEvent() only adjusts the top room of the layout that render() made.
 */
#include "app/features/shells/ui/admin_home_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/features/admin/data/attention_cache.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/ui/workday/home_greeting.h"
#include "app/features/shells/ui/shell_frame.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

AdminHomeScreen::AdminHomeScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-home"));
  // Must exist before the first render, which fills it.
  column_ = ShellFrame::scrolledColumn(this, QStringLiteral("admin-home-scroll"));
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // A separate step because render() reads through watch_, which has to be assigned by then.
  watch_->rebuildNow();
}

namespace {

// A count after the cache: the fresh value is remembered, else the remembered one is shown.
std::optional<int> throughCache(const AttentionCache& cache, const std::optional<QString>& member, const char* name,
                                std::optional<int> fresh) {
  const QString n = QString::fromLatin1(name);
  // Tests for presence, not for a value above zero: a fresh 0 is written and shown as 0. With
  // nothing fresh and 7 remembered the result is 7, and with neither it stays empty.
  if (fresh) {
    cache.write(member, n, *fresh);
    return fresh;
  }
  return cache.read(member, n);
}

// The dash means the count is unknown, which keeps it apart from a real 0.
QString figure(std::optional<int> n) { return n ? QString::number(*n) : QStringLiteral("—"); }

QWidget* stat(const QString& number, const QString& label, const QString& key) {
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  auto* n = new StyledText(number, [] { return AppType::style(600, 20, AppTheme::colors().cream, 1.0); });
  n->setObjectName(key);
  l->addWidget(n);
  // A hyphenated word never breaks at its hyphen.
  auto* t = new StyledText(QString(label).replace(QLatin1Char('-'), QChar(0x2011)), [] { return AppType::style(400, 12, AppTheme::alpha(AppTheme::colors().cream, 0.7), 1.2); });
  t->setMaxLines(2);
  l->addWidget(t);
  return box;
}

}  // namespace

void AdminHomeScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Uses the same extra 8 as the top margin set in render(), so showing the page does not shift
  // its content; the two must change together.
  TopReserve::applyTo(column_->layout(), this, 8);
}

void AdminHomeScreen::render() {
  const auto& t = uiTexts(this);
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  // Two layers can be empty: the provider may have no value yet, and a loaded value may hold no
  // profile.
  const Profile* profile = value && *value ? &**value : nullptr;
  QString first = QStringLiteral("there");
  // A missing or blank name keeps the fallback; "Ana Lopez" is greeted as "Ana".
  if (profile && profile->fullName() && !profile->fullName()->trimmed().isEmpty())
    first = profile->fullName()->split(QLatin1Char(' ')).first();
  const QString zone = viewerZoneOf(profile);
  const AttentionCache cache = watch_->watch(attentionCacheProvider);
  // Until the profile loads, the last user's id is the key into the cache, so the remembered
  // figures can be shown straight away.
  const std::optional<QString> member = profile ? std::optional(profile->id()) : cache.lastUserId();

  // Today's shifts are read only once the organisation's day is known.
  std::optional<int> running;
  const pobi::AsyncValue<QDate> today = watch_->watch(orgTodayProvider);
  if (const QDate* day = today.valueOrNull()) {
    // The provider is keyed by the day, so when the organisation's date changes the next render
    // watches the new day's list.
    const pobi::AsyncValue<QList<Shift>> shifts = watch_->watch(orgTodayShiftsProvider(*day));
    if (const QList<Shift>* list = shifts.valueOrNull())
      running = int(std::count_if(list->begin(), list->end(), [](const Shift& s) { return s.status() == ShiftStatus::active; }));
  }
  // Counts active profiles only; it stays empty, not 0, until the list has loaded.
  std::optional<int> staff;
  const pobi::AsyncValue<ProfilesById> people = watch_->watch(orgProfilesProvider);
  if (const ProfilesById* all = people.valueOrNull())
    staff = int(std::count_if(all->values().begin(), all->values().end(), [](const Profile& p) { return p.active(); }));
  std::optional<int> unfinished;
  const pobi::AsyncValue<QList<UnfinishedFlat>> flats = watch_->watch(unfinishedPastFlatsProvider);
  if (const QList<UnfinishedFlat>* list = flats.valueOrNull()) unfinished = int(list->size());

  // From here on the counts may be remembered ones. This has to follow the reads above, because a
  // fresh count is what updates the cache.
  running = throughCache(cache, member, "running", running);
  staff = throughCache(cache, member, "staff", staff);
  unfinished = throughCache(cache, member, "unfinished", unfinished);
  // Taken after the cache, so runningShown() gives the same number as the large figure on the
  // card.
  running_ = running;

  const QString key = first + zone + QLatin1Char('|') + figure(running) + figure(staff) + figure(unfinished);
  // An equal key keeps the present widgets instead of replacing them on every provider update. The
  // watch calls all sit above this return; one placed below it would be skipped in passes that end
  // here.
  if (key == shownKey_ && column_->layout()) return;
  shownKey_ = key;

  // A widget holds one layout at a time, so the old one has to go before the new one is installed.
  // Deleting a layout leaves its widgets alive, which is why they are removed separately.
  delete column_->layout();
  // Runs before anything new is added, so it catches only the old widgets. Direct children are
  // enough, as each takes its own descendants with it.
  for (QWidget* w : column_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
  auto* col = new QVBoxLayout(column_);
  const QMargins pad = FootReserve::scrollPaddingOf(this);
  // The top comes from the shell's inset plus 8, the other three sides from the foot reserve's
  // padding.
  col->setContentsMargins(pad.left(), ShellFrame::topInsetOf(this) + 8, pad.right(), pad.bottom());
  col->setSpacing(14);
  col->addWidget(new HomeGreeting(first, zone));

  // Who is working now: the figure, its lines and the three small figures.
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QWidget;
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* main = new StyledText(figure(running), [] { return AppType::style(600, 42, AppTheme::colors().cream, 0.9); });
  main->setObjectName(QStringLiteral("home-running"));
  row->addWidget(main, 0, Qt::AlignVCenter);
  auto* lines = new QWidget;
  auto* lv = new QVBoxLayout(lines);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(2);
  auto* eyebrow = new StyledText(t.homeRightNow().toUpper(), [] { return AppType::style(700, 11, AppTheme::colors().gold, 1.4, 1.5); });
  eyebrow->setShrinkToFit(true);
  lv->addWidget(eyebrow);
  auto* onClock = new StyledText(t.homeOnTheClock(), [] { return AppType::style(600, 16, AppTheme::colors().cream); });
  onClock->setShrinkToFit(true);
  lv->addWidget(onClock);
  // Left out while no staff count is known, fresh or remembered, so the line never shows a dash or
  // a made-up total.
  if (staff) {
    auto* of = new StyledText(t.homeOfStaff(*staff), [] { return AppType::style(400, 13, AppTheme::alpha(AppTheme::colors().cream, 0.7)); });
    of->setShrinkToFit(true);
    lv->addWidget(of);
  }
  row->addWidget(lines, 1, Qt::AlignVCenter);
  v->addWidget(head);
  auto* stats = new QWidget;
  auto* sr = new QHBoxLayout(stats);
  sr->setContentsMargins(0, 0, 0, 0);
  sr->setSpacing(12);
  // Equal stretch factors share the row's width evenly among the three figures, whatever the
  // length of their labels, down to their minimum widths.
  sr->addWidget(stat(QStringLiteral("—"), t.homeStatMissed(), QStringLiteral("home-stat-missed")), 1);
  sr->addWidget(stat(figure(unfinished), t.homeStatUnfinished(), QStringLiteral("home-stat-unfinished")), 1);
  sr->addWidget(stat(QStringLiteral("—"), t.homeStatLong(), QStringLiteral("home-stat-long")), 1);
  v->addWidget(stats);
  auto* card = new DarkGlassCard(body, QMargins(20, 18, 20, 18), QStringLiteral("home-right-now"));
  col->addWidget(card);
  // Takes up the spare height so that the greeting and the card stay at the top of a tall window.
  col->addStretch(1);
}

}  // namespace app
