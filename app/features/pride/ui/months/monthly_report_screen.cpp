/*
 * Shows a worker's month as a page of cards, lists the last twelve months, and puts the row
 * leading to that list on the profile. Each of the three widgets builds a lasting shell in its
 * constructor and then lets a WatchScope run render(), which empties the changing part and fills
 * it again from the providers it watches. MonthlyReportScreen serves both a worker's own month and
 * an admin's look at somebody else's: the user id decides which provider is read, and the admin
 * flag adds the planned hours. Its render() also keeps the badges of the shown month in
 * shareBadges_, from where share() puts them on the picture. The open... functions at the end push
 * these pages and bring the month to its first day beforehand.
 */
#include "app/features/pride/ui/months/monthly_report_screen.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/data/pride_records.h"
#include "app/core/widgets/ratings/rating_summaries.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/pride/logic/earned_badges.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

StyledText* reportText(const QString& s, std::function<TextStyle()> style, const QString& key = {}) {
  auto* t = new StyledText(s, std::move(style));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

// A titled report card: gold glyph and upper-case title, then its rows between thin rules.
QWidget* titledCard(LumoGlyph glyph, const QString& title, const QString& key, const std::vector<QWidget*>& rows) {
  // The rows are adopted by the card's layout, so the pointers must be fresh widgets without
  // another owner. Three rows get two rules, none above the first or below the last.
  auto* c = new pride_pieces::BorderedCard;
  c->setObjectName(key);
  auto* col = new QVBoxLayout(c);
  col->setContentsMargins(16, 14, 16, 6);
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new LumoIcon(glyph, 18, AppTheme::colors().gold), 0, Qt::AlignVCenter);
  head->addWidget(reportText(title.toUpper(), [] { return AppType::sectionLabel(); }), 1, Qt::AlignVCenter);
  col->addLayout(head);
  col->addSpacing(6);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) col->addWidget(pride_pieces::hairline());
    col->addWidget(rows[i]);
  }
  return c;
}

QWidget* numberRow(const QString& label, const QString& value, const std::optional<QString>& sub = {},
                   double valueSize = 20, const QString& key = {}) {
  // `sub` adds a second, smaller line under the label. An empty `value` turns the row into a plain
  // sentence, which the report uses for a month without ratings and for a first month.
  auto* row = new QWidget;
  if (!key.isEmpty()) row->setObjectName(key);
  row->setMinimumHeight(48);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 8, 0, 8);
  l->setSpacing(12);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(reportText(label, [] { return AppType::style(500, 15); }));
  if (sub) words->addWidget(reportText(*sub, [] { return AppType::bodySmall(); }));
  l->addLayout(words, 1);
  // The size is captured by value because the style callable outlives this call.
  l->addWidget(reportText(value, [valueSize] { return pride_pieces::figures(600, valueSize); }), 0, Qt::AlignVCenter);
  return row;
}

QString quoted(const std::optional<QString>& note) {
  // A note that is null comes out as an empty pair of quotation marks.
  return QStringLiteral("\u201C") + note.value_or(QString()) + QStringLiteral("\u201D");
}

// An up arrow in gold for better, the same arrow upside down in grey for worse, a blank for the same.
class DirectionMark : public QWidget {
 public:
  explicit DirectionMark(int direction) : direction_(direction) { setFixedSize(14, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Nothing is drawn for 0, but the widget keeps its 14 x 14, so the numbers of all rows stay
    // aligned.
    if (direction_ == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the middle of the 14 x 14 square, so turning by 180 degrees makes the up
    // arrow a down arrow in the same place.
    p.translate(7, 7);
    if (direction_ < 0) p.rotate(180);
    p.setPen(QPen(direction_ > 0 ? AppTheme::colors().gold : AppTheme::colors().faint, 1.8, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawLine(QPointF(0, 5.5), QPointF(0, -5.5));
    p.drawPolyline(QPolygonF({QPointF(-4.5, -1), QPointF(0, -5.5), QPointF(4.5, -1)}));
  }

 private:
  int direction_;
};

// +1 better, -1 worse, 0 the same.
QWidget* compareRow(const QString& label, const QString& prevMonth, const QString& before, const QString& now,
                    int direction) {
  auto* row = new QWidget;
  row->setMinimumHeight(46);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 8, 0, 8);
  l->setSpacing(10);
  l->addWidget(reportText(label, [] { return AppType::style(500, 15); }), 1, Qt::AlignVCenter);
  // The row reads from the label over last month's figure to the new one, for example "Days",
  // "March 18", then the arrow and 21.
  l->addWidget(reportText(prevMonth + QLatin1Char(' ') + before, [] { return pride_pieces::figures(400, 13, AppTheme::colors().muted); }), 0,
               Qt::AlignVCenter);
  auto* end = new QWidget;
  // Held left to right so that the arrow stays in front of its number in right-to-left languages
  // too.
  end->setLayoutDirection(Qt::LeftToRight);
  auto* e = new QHBoxLayout(end);
  e->setContentsMargins(0, 0, 0, 0);
  e->setSpacing(4);
  auto* mark = new DirectionMark(direction);
  if (direction != 0)
    mark->setObjectName(direction > 0 ? QStringLiteral("pride-compare-up") : QStringLiteral("pride-compare-down"));
  e->addWidget(mark, 0, Qt::AlignVCenter);
  e->addWidget(reportText(now, [] { return pride_pieces::figures(700, 15); }));
  l->addWidget(end, 0, Qt::AlignVCenter);
  return row;
}

// The sign says whether the first argument is larger. For a figure where less is better the caller
// swaps the two.
int cmp(int now, int before) { return now > before ? 1 : now < before ? -1 : 0; }
int cmpD(double now, double before) {
  // Averages are shown with one decimal, so a difference below 0.05 counts as equal: 4.62 after
  // 4.58 gets no arrow, 4.70 after 4.58 gets one upwards.
  if (std::abs(now - before) < 0.05) return 0;
  return now > before ? 1 : -1;
}

}  // namespace

// Month pill --------------------------------------------------------------------------------------

MonthPill::MonthPill(QDate shown, QDate latest, std::function<void(QDate)> onChange, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pride-month-pill"));
  // Both dates are brought to the first of their month before they are compared, so the day plays
  // no part. With 20 May shown and 10 June as the latest, 1 May is before 1 June and forward is
  // open; with June shown it is closed.
  const QDate first = monthStart(shown);
  forwardEnabled_ = first < monthStart(latest);
  const AppLocalizations& t = uiTexts(this);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto arrow = [&](bool forward) {
    // Going back has no limit here; only forward stops, at the month of `latest`.
    const bool enabled = !forward || forwardEnabled_;
    auto* icon = new LumoIcon(forward ? LumoGlyph::chevronNext : LumoGlyph::chevronBack, 18,
                              enabled ? AppTheme::colors().inkText : AppTheme::colors().disabledText);
    auto* box = new QWidget;
    box->setFixedSize(44, 44);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(icon, 0, Qt::AlignCenter);
    auto* press = new PressFeedback(box, PressKind::pill);
    press->setObjectName(forward ? QStringLiteral("pride-month-forward") : QStringLiteral("pride-month-back"));
    press->setEnabled(enabled);
    const QDate to = first.addMonths(forward ? 1 : -1);
    // The lambda copies the callback and the target month, since it runs long after the
    // constructor's arguments are gone. The pill does not change itself: the owner builds a new
    // one for the new month.
    if (enabled) press->setOnTap([onChange, to] { if (onChange) onChange(to); });
    return press;
  };
  l->addWidget(arrow(false));
  auto* label = reportText(prideMonthYear(first, t.localeName()), [] { return AppType::style(600, 15); },
                     QStringLiteral("pride-month-label"));
  label->setAlignment(Qt::AlignCenter);
  l->addWidget(label, 1);
  l->addWidget(arrow(true));
}

void MonthPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(AppTheme::colors().surface);
  // The half pixel inwards keeps the one pixel wide outline fully inside the widget, where its
  // outer half would otherwise be cut off.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

RetryLine::RetryLine(const QString& key, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
  setObjectName(key);
  const AppLocalizations& t = uiTexts(this);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(4, 8, 4, 8);
  l->setSpacing(10);
  l->addWidget(reportText(t.commonSomethingWentWrong(), [] { return AppType::bodyMedium(); }), 1, Qt::AlignVCenter);
  auto* label = reportText(t.commonRetry(), [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); });
  auto* press = new PressFeedback(label, PressKind::pill);
  // The button's name is derived from the line's, so "pride-retry" gives "pride-retry-button".
  press->setObjectName(key + QStringLiteral("-button"));
  press->setOnTap(std::move(retry));
  l->addWidget(press, 0, Qt::AlignVCenter);
}

// Monthly report ----------------------------------------------------------------------------------

MonthlyReportScreen::MonthlyReportScreen(pobi::ProviderContainer& container, std::optional<QString> userId, QDate month,
                                         std::optional<Profile> profile, bool adminView, QWidget* parent)
    : QWidget(parent),
      container_(container),
      userId_(std::move(userId)),
      month_(monthStart(month)),
      profile_(std::move(profile)),
      adminView_(adminView) {
  setObjectName(QStringLiteral("pride-monthly-report"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("pride-report-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  // The content and its column come before the watch scope because the first render() already
  // fills them.
  content_ = new QWidget;
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(withFoot(this, QMargins(16, 6, 16, 24)));
  col->setSpacing(0);
  scroll->setWidget(new PageWidth(content_));
  page->addWidget(scroll, 1);
  // The scope is stored in watch_ before the first rebuild is asked for, as render() reads its
  // providers through that member.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void MonthlyReportScreen::setMonth(QDate month) {
  // The month is not itself a watched value, so the rebuild has to be asked for. render() then
  // watches the providers of the new month.
  month_ = monthStart(month);
  watch_->rebuildNow();
}

void MonthlyReportScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<MonthlyReportScreen> self(this);
  // The constructor gave content_ a QVBoxLayout, which is what makes this cast valid. Everything
  // in it, the pill included, is rebuilt on each run.
  auto* col = static_cast<QVBoxLayout*>(content_->layout());
  pride_pieces::clearRebuilt(col);
  if (profile_) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pride-person-header"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(12);
    hl->addWidget(new PersonAvatar({.profile = *profile_, .radius = 20, .container = &container_}), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(reportText(profile_->displayName(t.commonSomeone()), [] { return AppType::titleSmall(); }));
    // Somebody with both roles gets both, joined by a dot; with neither, the line is left out.
    QStringList roles;
    if (profile_->isHousekeeper()) roles << t.roleHousekeeper();
    if (profile_->isHandyman()) roles << t.roleHandyman();
    if (!roles.isEmpty()) words->addWidget(reportText(roles.join(QStringLiteral(" \u00B7 ")), [] { return AppType::bodySmall(); }));
    hl->addLayout(words, 1);
    col->addWidget(header);
    col->addSpacing(14);
  }
  // Today is read through the scope, and its month is the last one the pill can reach.
  const WallTime today = prideToday(*watch_);
  col->addWidget(new MonthPill(month_, today.date(), [self](QDate m) { if (self) self->setMonth(m); }));
  col->addSpacing(14);

  // The person the report is about: the profile handed in, or the signed-in one for an own report.
  // If a user id came without a profile there is no fallback, since the month would then carry the
  // wrong person's name and roles.
  std::optional<Profile> described = profile_;
  if (!described && !userId_) {
    const auto me = watch_->watch(profileProvider);
    // Two levels have to be present here: the outer one says that the profile has loaded, the
    // inner one that there is a profile at all.
    if (me.valueOrNull() && *me.valueOrNull()) described = **me.valueOrNull();
  }
  // Emptied on each run so that badges of the month shown before cannot end up on this month's
  // picture. They are filled only once pride is known to be on and the badges have loaded, and
  // then cut to three.
  shareBadges_.clear();
  if (described && !described->id().isEmpty()) {
    const auto on = watch_->watch(prideOnProvider);
    const auto earned = watch_->watch(badgesProvider(described->id()));
    if (on.valueOrNull() && *on.valueOrNull() && earned.valueOrNull())
      shareBadges_ = badgesOfMonth(*earned.valueOrNull(), month_).mid(0, 3);
  }
  // Another person's month is keyed by user and month, the own one by month alone. The retry below
  // must invalidate with the same key, or it would reload something else.
  const pobi::AsyncValue<std::optional<PersonMonth>> state =
      userId_ ? watch_->watch(personMonthProvider(PersonMonthKey{*userId_, month_})) : watch_->watch(myMonthProvider(month_));
  const QDate month = month_;
  const std::optional<QString> user = userId_;
  // A value is looked for before an error, so whenever there is one it is shown. A state that has
  // loaded without a month adds nothing below the pill.
  if (state.hasValue()) {
    if (state.value()) col->addWidget(report(*state.value(), described));
  } else if (state.hasError()) {
    // User and month are captured as they are now, so the retry concerns the month whose loading
    // failed.
    col->addWidget(new RetryLine(QStringLiteral("pride-retry"), [self, user, month] {
      if (!self) return;
      if (user) self->container_.invalidate(personMonthProvider(PersonMonthKey{*user, month}));
      else self->container_.invalidate(myMonthProvider(month));
    }));
  } else {
    // While nothing has arrived yet, three placeholders stand where the cards will be.
    for (double h : {200.0, 160.0, 160.0}) {
      col->addWidget(new SkeletonCard(h));
      col->addSpacing(14);
    }
  }
  col->addStretch(1);
}

QWidget* MonthlyReportScreen::report(const PersonMonth& m, const std::optional<Profile>& profile) {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  // An empty month gets this one card and returns early, so it has no share button either.
  if (m.isEmpty()) {
    auto* empty = new pride_pieces::BorderedCard;
    empty->setObjectName(QStringLiteral("pride-empty"));
    auto* el = new QVBoxLayout(empty);
    el->setContentsMargins(20, 24, 20, 24);
    el->setSpacing(10);
    el->addWidget(new LumoIcon(LumoGlyph::calendar, 28, AppTheme::colors().gold), 0, Qt::AlignHCenter);
    auto* title = reportText(t.prideNothingTitle(prideMonthName(m.month, locale)), [] { return AppType::titleSmall(); });
    title->setAlignment(Qt::AlignHCenter);
    el->addWidget(title);
    auto* words = reportText(t.prideNothingBody(), [] { return AppType::bodySmall(); });
    words->setAlignment(Qt::AlignHCenter);
    words->setMaximumWidth(270);
    el->addWidget(words, 0, Qt::AlignHCenter);
    col->addWidget(empty);
    return body;
  }

  // The role or the numbers can each bring the row in: a housekeeper with 0 flats still sees it,
  // and so does a handyman who cleaned 3. Without a profile only the numbers decide. showFlats is
  // used again for the comparison further down.
  const bool showFlats = (profile && profile->isHousekeeper()) || m.flats > 0;
  const bool showJobs = (profile && profile->isHandyman()) || m.jobs > 0;
  std::vector<QWidget*> work{numberRow(t.prideRowDays(), QString::number(m.days)),
                             numberRow(t.prideRowHours(), formatHoursColon(m.minutes))};
  // Planned hours are for the admin's view only, and only where a plan exists. The value holds two
  // times, hence the smaller size of 16.
  if (adminView_ && m.plannedMinutes)
    work.push_back(numberRow(t.prideRowHoursVsPlanned(),
                             t.prideOfPlanned(formatHoursColon(m.minutes), formatHoursColon(*m.plannedMinutes)),
                             t.prideRowHoursVsPlannedSub(), 16, QStringLiteral("pride-hours-planned")));
  if (showFlats) work.push_back(numberRow(t.prideRowFlats(), QString::number(m.flats)));
  if (showJobs) work.push_back(numberRow(t.prideRowJobs(), QString::number(m.jobs)));
  col->addWidget(titledCard(LumoGlyph::calendar, t.dayTotalsWork(), QStringLiteral("pride-work"), work));

  const std::optional<int> within = m.withinPct();
  // The card is left out when there is neither a percentage nor a late start. If only late ones
  // exist, it holds that single row; with a percentage the late row is there even at 0.
  if (within || m.late > 0) {
    std::vector<QWidget*> rows;
    if (within) {
      auto* block = new QWidget;
      auto* bl = new QVBoxLayout(block);
      bl->setContentsMargins(0, 8, 0, 10);
      bl->setSpacing(8);
      auto* top = new QHBoxLayout;
      top->setSpacing(8);
      top->addWidget(reportText(QString::number(m.flatsWithin), [] { return pride_pieces::figures(600, 28); }), 0, Qt::AlignBottom);
      top->addWidget(reportText(t.prideWithinOf(m.flatsWithin + m.flatsOver), [] { return AppType::bodySmall(); }), 1,
                     Qt::AlignBottom);
      bl->addLayout(top);
      auto* bar = new SplitBar(m.flatsWithin, m.flatsOver, {.height = 10, .redOpacity = 0.85});
      bar->setObjectName(QStringLiteral("pride-time-bar"));
      bl->addWidget(bar);
      auto* under = new QHBoxLayout;
      under->addWidget(reportText(t.prideWithinShort(m.flatsWithin), [] { return AppType::bodySmall(); }), 1);
      // The share that ran over is taken as the rest to 100 and not rounded on its own, so both
      // always add up: 87 within leaves 13 over.
      under->addWidget(reportText(t.prideRanOver(m.flatsOver, 100 - *within),
                            [] { return pride_pieces::figures(500, 13, AppTheme::colors().danger); }, QStringLiteral("pride-ran-over")));
      bl->addLayout(under);
      rows.push_back(block);
    }
    rows.push_back(numberRow(t.prideRowLate(), QString::number(m.late)));
    col->addWidget(titledCard(LumoGlyph::clock, t.prideSectionTime(), QStringLiteral("pride-time"), rows));
  }

  {
    std::vector<QWidget*> rows;
    // Both the count and the average are needed, as the average is dereferenced below. Otherwise
    // the card stays, with one line saying there are no ratings.
    if (m.ratingCount != 0 && m.ratingAverage) {
      auto* top = new QWidget;
      auto* tl = new QHBoxLayout(top);
      tl->setContentsMargins(0, 8, 0, 8);
      tl->setSpacing(10);
      tl->addWidget(reportText(QString::number(*m.ratingAverage, 'f', 1), [] { return pride_pieces::figures(600, 28); }), 0, Qt::AlignVCenter);
      auto* side = new QVBoxLayout;
      side->setSpacing(2);
      side->addWidget(new StarRow({.stars = roundHalfAway(*m.ratingAverage), .size = 15}), 0, Qt::AlignLeading);
      side->addWidget(reportText(t.prideFromRatings(m.ratingCount), [] { return AppType::bodySmall(); }));
      tl->addLayout(side, 1);
      rows.push_back(top);
      for (const RatingWords& q : m.quotes) {
        auto* quote = new QWidget;
        quote->setObjectName(QStringLiteral("pride-quote"));
        auto* ql = new QHBoxLayout(quote);
        ql->setContentsMargins(0, 8, 0, 8);
        ql->setSpacing(10);
        auto* bar = new QWidget;
        bar->setFixedWidth(2);
        // A plain widget paints its palette's window colour only with this switched on, so the
        // gold bar depends on it.
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, AppTheme::colors().gold);
        bar->setPalette(pal);
        ql->addWidget(bar);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(reportText(quoted(q.note), [] { return AppType::bodyMedium(); }));
        // The name and the place are each optional, and the line under the quote is dropped when
        // both are absent.
        QStringList who;
        if (q.by) who << *q.by;
        if (q.place && !q.place->isEmpty()) who << *q.place;
        if (!who.isEmpty()) words->addWidget(reportText(who.join(QStringLiteral(" \u00B7 ")), [] { return AppType::bodySmall(); }));
        ql->addLayout(words, 1);
        rows.push_back(quote);
      }
    } else {
      rows.push_back(numberRow(t.prideNoRatings(), QString()));
    }
    col->addWidget(titledCard(LumoGlyph::star, t.ratingsPdfColCount(), QStringLiteral("pride-ratings"), rows));
  }

  std::vector<QWidget*> streakRows;
  if (!m.streaks.isEmpty()) {
    // The labels set the order and the choice of rows: a kind without a streak is skipped, and a
    // streak without a label for this person does not appear.
    for (const auto& [kind, label] : streakLabels(t, profile)) {
      const auto it = m.streaks.constFind(kind);
      if (it == m.streaks.constEnd()) continue;
      const Streak& s = *it;
      // A streak that stands at 0 stays in the list in grey, because its best result is still
      // worth showing.
      const bool live = s.current > 0;
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("streak-") + streak_kinds::wireName(kind));
      row->setMinimumHeight(62);
      auto* l = new QHBoxLayout(row);
      l->setContentsMargins(0, 8, 0, 8);
      l->setSpacing(12);
      l->addWidget(new LumoIcon(LumoGlyph::flame, 20, live ? AppTheme::colors().gold : AppTheme::colors().faint), 0,
                   Qt::AlignVCenter);
      auto* words = new QVBoxLayout;
      words->setSpacing(2);
      words->addWidget(reportText(label, [] { return AppType::style(500, 15); }));
      words->addWidget(reportText(s.monthBest ? t.prideLongestThisMonth(*s.monthBest, s.best) : t.prideBestEver(s.best),
                            [] { return AppType::bodySmall(); }));
      l->addLayout(words, 1);
      l->addWidget(reportText(QString::number(s.current),
                        [live] { return pride_pieces::figures(600, 24, live ? AppTheme::colors().inkText : AppTheme::colors().faint); }),
                   0, Qt::AlignVCenter);
      streakRows.push_back(row);
    }
  }
  // The rows are tested and not m.streaks, because streaks may exist while none of them has a
  // label here. That would leave a card with only a title.
  if (!streakRows.empty()) col->addWidget(titledCard(LumoGlyph::flame, t.prideStreaksTitle(), QStringLiteral("pride-streaks"), streakRows));

  {
    std::vector<QWidget*> rows;
    // Without a month before there is nothing to compare, so one line says so. Past this check
    // `previous` can be dereferenced.
    if (m.firstMonth || !m.previous) {
      auto* first = numberRow(t.prideFirstMonth(), QString());
      first->setObjectName(QStringLiteral("pride-first-month"));
      rows.push_back(first);
    } else {
      const MonthCompare& p = *m.previous;
      const QString prev = prideMonthName(previousMonth(m.month), locale);
      rows.push_back(compareRow(t.prideRowDays(), prev, QString::number(p.days), QString::number(m.days), cmp(m.days, p.days)));
      if (showFlats)
        rows.push_back(
            compareRow(t.prideRowFlats(), prev, QString::number(p.flats), QString::number(m.flats), cmp(m.flats, p.flats)));
      // A percentage or an average is compared only when both months have one. A value standing in
      // for the absent side would show a rise or fall that never happened.
      if (within && p.withinPct)
        rows.push_back(compareRow(t.prideRowWithin(), prev, QString::number(*p.withinPct) + QLatin1Char('%'),
                                  QString::number(*within) + QLatin1Char('%'), cmp(*within, *p.withinPct)));
      if (m.ratingAverage && p.avg)
        rows.push_back(compareRow(t.prideRowAvg(), prev, QString::number(*p.avg, 'f', 1),
                                  QString::number(*m.ratingAverage, 'f', 1), cmpD(*m.ratingAverage, *p.avg)));
      // Fewer late starts are better, so the arguments are swapped: 3 before and 1 now gives
      // cmp(3, 1), which is +1 and a gold arrow upwards.
      rows.push_back(compareRow(t.prideRowLate(), prev, QString::number(p.late), QString::number(m.late), cmp(p.late, m.late)));
    }
    col->addWidget(titledCard(LumoGlyph::arrowUp, t.prideSectionCompared(), QStringLiteral("pride-compared"), rows));
  }

  col->addSpacing(6);
  QPointer<MonthlyReportScreen> self(this);
  auto* shareButton = new GlassSheetButton({.label = t.commonShare(), .glyph = LumoGlyph::shareUpTray,
                                            .key = QStringLiteral("pride-share")});
  // The handler needs the button itself, so the button is created first and gets its handler
  // through setOptions() afterwards.
  QPointer<GlassSheetButton> button(shareButton);
  // Copies for the handler: `m` and `profile` are references into the running render() and are no
  // longer valid when the button is pressed.
  const PersonMonth month = m;
  const std::optional<Profile> who = profile;
  shareButton->setOptions({.label = t.commonShare(),
                           .onPressed = [self, button, month, who] { if (self) self->share(button, month, who); },
                           .glyph = LumoGlyph::shareUpTray,
                           .key = QStringLiteral("pride-share")});
  col->addWidget(shareButton);
  return body;
}

void MonthlyReportScreen::share(QWidget* button, const PersonMonth& m, const std::optional<Profile>& profile) {
  const AppLocalizations& t = uiTexts(this);
  // Without a profile the general word for somebody stands in, so the picture always has a name
  // and initials.
  const QString name = (profile ? profile->displayName(t.commonSomeone()) : t.commonSomeone()).trimmed();
  const PrideName who = prideNameOf(name);
  // shareBadges_ belongs to the same person as `profile`, as render() filled it from the profile
  // it passed to report(). Without a profile no badges are put on. The sheet takes the card over,
  // and its task is not awaited, so this returns at once.
  auto* shareCard = new MonthShareCard(who.first, who.initials, m, profile ? shareBadges_ : QList<EarnedBadge>{});
  (void)showShareCardSheet(button ? button : this, container_, shareCard,
                           QStringLiteral("pobi-") + monthKey(m.month).left(7) + QStringLiteral(".png"),
                           t.prideShareMonthTitle());
}

// My months ---------------------------------------------------------------------------------------

MyMonthsScreen::MyMonthsScreen(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("pride-my-months"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(withFoot(this, QMargins(16, 8, 16, 24)));
  // The list has a widget of its own, so a rebuild empties only that and leaves the scroll area
  // and its margins alone.
  list_ = new QWidget;
  auto* ll = new QVBoxLayout(list_);
  ll->setContentsMargins(0, 0, 0, 0);
  col->addWidget(list_);
  col->addStretch(1);
  scroll->setWidget(new PageWidth(content));
  page->addWidget(scroll, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void MyMonthsScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  pride_pieces::clearRebuilt(list_->layout());
  // Counting starts from the first of the month, which exists in each month, so addMonths() never
  // has to move the day as it would from the 31st.
  const QDate current = monthStart(prideToday(*watch_).date());
  std::vector<QWidget*> rows;
  QPointer<MyMonthsScreen> self(this);
  // The running month is left out: in March 2025 the rows go from February 2025 back to March
  // 2024. Each month is watched separately, so its row can fill in when its numbers arrive.
  for (int i = 1; i <= 12; ++i) {
    const QDate month = current.addMonths(-i);
    const auto state = watch_->watch(myMonthProvider(month));
    // Stays empty while the month is loading or has failed; the row is then shown without a second
    // line but can still be opened.
    std::optional<QString> line;
    if (state.hasValue() && state.value()) {
      const PersonMonth& m = *state.value();
      if (m.isEmpty()) {
        line = t.prideNothingTitle(prideMonthName(month, locale));
      } else {
        QString s = QString::number(m.days) + QLatin1Char(' ') + t.prideDaysWorked() + QStringLiteral(" \u00B7 ") +
                    QString::number(m.flats) + QLatin1Char(' ') + t.prideFlatsCleaned();
        // The average is appended only if there is one, so the line ends after the flats in a
        // month without ratings.
        if (m.ratingAverage) s += QStringLiteral(" \u00B7 ") + QString::number(*m.ratingAverage, 'f', 1);
        line = s;
      }
    }
    rows.push_back(new FrameMenuRow({.glyph = LumoGlyph::calendar,
                                     .title = prideMonthYear(month, locale),
                                     .subtitle = line,
                                     .onTap = [self, month] { if (self) openMyMonth(self, self->container_, month); },
                                     .key = QStringLiteral("my-month-") + monthKey(month)}));
  }
  list_->layout()->addWidget(new FrameListCard({.rows = rows}));
}

namespace {
PageTitle monthTitle(QDate month) {
  // The title is a function of the translations it is given and not a finished string, so only the
  // month is captured.
  return [month](const AppLocalizations& t) { return prideMonthName(month, t.localeName()); };
}
}  // namespace

void openMyMonth(QWidget* context, pobi::ProviderContainer& container, std::optional<QDate> month) {
  // Without a month the one before today's is opened: on 3 March that is February. No user id is
  // passed on, which makes the page read the own month.
  const QDate m = monthStart(month.value_or(previousMonth(QDate::currentDate())));
  (void)pushPage(context, new MonthlyReportScreen(container, std::nullopt, m), monthTitle(m));
}

void openMyMonths(QWidget* context, pobi::ProviderContainer& container) {
  (void)pushPage(context, new MyMonthsScreen(container), &AppLocalizations::prideMyMonths);
}

void openPersonMonth(QWidget* context, pobi::ProviderContainer& container, const QString& userId, QDate month,
                     std::optional<Profile> profile) {
  // The last argument turns the admin's view on, and the profile spares the page from looking for
  // one.
  const QDate m = monthStart(month);
  (void)pushPage(context, new MonthlyReportScreen(container, userId, m, std::move(profile), true), monthTitle(m));
}

// The profile's months row ------------------------------------------------------------------------

namespace {

// The profile's entry to the months list. The widget itself is always there as a slot without
// margins, and its row comes and goes with the pride switch.
class MyMonthsRow : public QWidget {
 public:
  explicit MyMonthsRow(pobi::ProviderContainer& container) : container_(container) {
    setObjectName(QStringLiteral("profile-my-months-slot"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
    watch_->rebuildNow();
  }

 private:
  void render() {
    pride_pieces::clearRebuilt(layout());
    // The switch is read through the scope, so turning it on later runs render() again and brings
    // the row in. Until then the slot stays empty.
    if (!prideIsOn(*watch_)) return;
    const AppLocalizations& t = uiTexts(this);
    const QDate current = monthStart(prideToday(*watch_).date());
    QStringList names;
    // The subtitle names the three months before the running one, newest first: in March it is
    // February, January, December.
    for (int i = 1; i <= 3; ++i) names << prideMonthName(current.addMonths(-i), t.localeName());
    QPointer<MyMonthsRow> self(this);
    std::vector<QWidget*> rows{new FrameMenuRow({.glyph = LumoGlyph::calendar,
                                                 .title = t.prideMyMonths(),
                                                 .subtitle = names.join(QStringLiteral(", ")),
                                                 .onTap = [self] { if (self) openMyMonths(self, self->container_); },
                                                 .key = QStringLiteral("profile-my-months")})};
    layout()->addWidget(new FrameListCard({.rows = rows}));
  }

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
};

// The constant exists for its side effect: its initialiser hands AccountParts a factory for the
// row when the program's static objects are set up. The assignment's result is dropped by the
// comma, and `true` becomes the value.
const bool kMonthsRow = (AccountParts::instance().monthsRow =
                             [](pobi::ProviderContainer& c, const Profile&) -> QWidget* { return new MyMonthsRow(c); },
                         true);

}  // namespace

QWidget* makeMyMonthsRow(pobi::ProviderContainer& container) { return new MyMonthsRow(container); }

}  // namespace app
