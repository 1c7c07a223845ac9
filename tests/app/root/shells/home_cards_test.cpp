// The manager home's rules and cards without a backend: shift counts, tool columns, the hidden-row
// rule over a set of rows, the first steps of a new team, the attendance bar, the needs-you card and
// the notifications question.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/data/needs_you_hidden.h"
#include "app/core/domain/admin/logic/home_counts.h"
#include "app/core/domain/admin/logic/start_progress.h"
#include "app/core/domain/assistant/data/assistant_models.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/admin/ui/get_started_card.h"
#include "app/features/admin/ui/needs_you_card.h"
#include "app/features/admin/ui/notifications_ask.h"
#include "app/features/admin/ui/right_now_card.h"
#include "app/features/admin/ui/tool_grid.h"
#include "app/features/assistant/ui/assistant_home_bar.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/updates_keeper.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <array>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed present for the shift rules, so that a shift can sit exactly on the limit whatever the
// real time is.
const pobi::Instant kNow = *pobi::Instant::parse(QStringLiteral("2026-12-17T18:00:00Z"));

// The clock-in lies secondsAgo before kNow. A paused shift has stood still for the last minute,
// and without the flag the paused_at key is missing altogether.
app::Shift shift(const char* status, qint64 secondsAgo, bool paused = false) {
  QJsonObject row{{"id", "s"}, {"org_id", "o1"}, {"worker_id", "w"}, {"status", status}, {"source", "app"},
                  {"clock_in_at", kNow.addSecs(-secondsAgo).toString()}, {"created_at", kNow.toString()}};
  if (paused) row.insert("paused_at", kNow.addSecs(-60).toString());
  return app::Shift::fromJson(row);
}

TEST(HomeRules, LongAndPausedShifts) {
  // Eight hours in seconds, 28800, to match the 8 handed to longShiftCount. A shift of 28800
  // seconds counts as long and one of 28799 does not.
  const qint64 limit = 8 * 3600;
  // The third row is both over the limit and marked as paused, yet being completed it counts as
  // neither. In the last row the second shift alone reaches the limit, and the first two are
  // paused.
  struct Case {
    const char* what;
    QList<app::Shift> shifts;
    int longOnes;
    int paused;
  } cases[] = {
      {"exactly the limit counts", {shift("active", limit)}, 1, 0},
      {"one second less does not", {shift("active", limit - 1)}, 0, 0},
      {"a finished long shift is not running", {shift("completed", limit * 2, true)}, 0, 0},
      {"paused while running", {shift("active", 60, true), shift("active", limit, true), shift("active", 60)}, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::longShiftCount(c.shifts, kNow, 8), c.longOnes) << c.what;
    EXPECT_EQ(app::pausedCount(c.shifts), c.paused) << c.what;
  }
}

// The cycle fields are QJsonValue so that a test can pass null, as it does for an anchor that was
// never set.
app::Profile person(const char* id, bool active, QJsonValue type, QJsonValue n, QJsonValue anchor) {
  return app::Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"active", active}, {"pay_cycle_type", type},
                                            {"pay_cycle_n", n}, {"pay_cycle_anchor", anchor}});
}

TEST(HomeRules, TheTimesheetsToolNamesTheSoonestPeriodEnd) {
  const QDate wednesday(2024, 3, 20);
  // Weekly from Mondays ends on Sunday the 24th; the monthly one ends on the 31st; the inactive
  // fortnight would end sooner but does not count.
  const QList<app::Profile> team{person("a", true, "months", 1, QJsonValue()), person("b", true, "weeks", 1, QJsonValue()),
                                 person("c", false, "days", 1, "2024-03-20")};
  // The last argument is the first day of the week, 1 for Monday. The weekly period around
  // Wednesday the 20th runs from the 18th to the 24th and beats the monthly end on the 31st.
  EXPECT_EQ(app::soonestPeriodEnd(team, wednesday, 1), QDate(2024, 3, 24));
  EXPECT_EQ(app::soonestPeriodEnd({team[2]}, wednesday, 1), std::nullopt) << "no active people: no period end";

  const app::AppLocalizations& t = *app::AppLocalizations::current();
  // The weekday is named for an end up to six days ahead: from Wednesday the 20th, Tuesday the
  // 26th is "Tue". The 27th is a Wednesday again and could be taken for today, so it gets its
  // date. Without an end the general line appears only once the people are known, and without a
  // current day there is no line.
  struct Case {
    std::optional<QDate> end, day;
    bool peopleKnown;
    std::optional<QString> line;
  } cases[] = {
      {std::nullopt, wednesday, true, QStringLiteral("Hours and pay")},
      {std::nullopt, wednesday, false, std::nullopt},
      {QDate(2024, 3, 24), std::nullopt, true, std::nullopt},
      {wednesday, wednesday, true, QStringLiteral("Period ends today")},
      {QDate(2024, 3, 21), wednesday, true, QStringLiteral("Period ends Thu")},
      {QDate(2024, 3, 26), wednesday, true, QStringLiteral("Period ends Tue")},
      {QDate(2024, 3, 27), wednesday, true, QStringLiteral("Period ends 27 Mar")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::AdminHomeScreen::periodLine(t, c.end, c.day, c.peopleKnown), c.line)
        << c.line.value_or(QStringLiteral("(none)")).toStdString();
}

// The line under "Tasks awaiting approval": the longest wait (since done, else made) on the
// organisation's calendar, with who did it.
TEST(HomeRules, TheAwaitingRowNamesTheOldestWait) {
  // The organisation's time zone is shared by the whole process, so the old one is kept and put
  // back at the end.
  const QString zoneBefore = app::OrgClock::timezone();
  app::OrgClock::setTimezone(QStringLiteral("Europe/Vienna"));
  const app::AppLocalizations& t = *app::AppLocalizations::current();
  // A null completedAt makes the wait count from createdAt, and a null by makes the line name the
  // assignee. A last argument left out means nobody is assigned.
  auto task = [](const char* id, const char* status, QJsonValue completedAt, QJsonValue createdAt, QJsonValue by,
                 QJsonValue assignee = QJsonValue()) {
    return app::Task::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"title", id}, {"status", status},
                                           {"created_by", "m1"}, {"completed_at", completedAt}, {"created_at", createdAt},
                                           {"completed_by", by}, {"assignee_id", assignee}});
  };
  // The names are untidy on purpose. The spaces around Ana Lee are trimmed, and a blank name reads
  // as "Someone", just like the id "gone", which is not in the map.
  const QHash<QString, QString> names{{"ana", "  Ana Lee "}, {"bo", "Bo"}, {"blank", "  "}};
  // 00:30 in Vienna on the 20th is still the 19th in UTC: the days follow the organisation's dates.
  const pobi::Instant now = *pobi::Instant::parse(QStringLiteral("2024-03-19T23:30:00Z"));
  // Now is 00:30 on the 20th in Vienna, an hour ahead of UTC. Done at 22:00 UTC is 23:00 on the
  // 19th there, so it reads "1 day" after ninety minutes, while 23:10 UTC is already the 20th and
  // reads "today". A task made on the 17th gives 3 days and beats one done on the 18th. A task
  // with no time at all loses to one that has a time, and alone it gives just the name.
  struct Case {
    QList<app::Task> tasks;
    std::optional<QString> line;
  } cases[] = {
      {{}, std::nullopt},
      {{task("t1", "open", "2024-03-10T10:00:00Z", QJsonValue(), "ana")}, std::nullopt},
      {{task("t1", "awaiting_approval", "2024-03-18T10:00:00Z", QJsonValue(), "bo"),
        task("t2", "awaiting_approval", QJsonValue(), "2024-03-17T10:00:00Z", QJsonValue(), "ana")},
       QStringLiteral("Oldest waiting 3 days · Ana Lee")},
      {{task("t1", "awaiting_approval", "2024-03-19T22:00:00Z", QJsonValue(), "bo")},
       QStringLiteral("Oldest waiting 1 day · Bo")},
      {{task("t1", "awaiting_approval", "2024-03-19T23:10:00Z", QJsonValue(), "blank")},
       QStringLiteral("Oldest waiting today · Someone")},
      {{task("t1", "awaiting_approval", QJsonValue(), QJsonValue(), "bo"),
        task("t2", "awaiting_approval", "2024-03-19T23:10:00Z", QJsonValue(), "gone")},
       QStringLiteral("Oldest waiting today · Someone")},
      {{task("t1", "awaiting_approval", QJsonValue(), QJsonValue(), "bo")}, QStringLiteral("Bo")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::oldestAwaitingLine(c.tasks, names, now, t), c.line) << c.line.value_or("(none)").toStdString();
  // The checks above are EXPECTs, so a failing row still gets here and the zone is restored.
  app::OrgClock::setTimezone(zoneBefore);
}

TEST(HomeRules, ToolColumnsFollowTheWidth) {
  // On a phone the number of columns grows with the width but stays between 2 and 4: 300 still
  // gives 2 and 2000 still gives 4. On the desktop it is 5, even at 400.
  struct Case {
    bool desktop;
    double width;
    int columns;
  } cases[] = {{false, 430, 2}, {false, 500, 2}, {false, 700, 3}, {false, 900, 4}, {false, 2000, 4},
               {false, 300, 2}, {true, 1160, 5}, {true, 400, 5}};
  for (const Case& c : cases) EXPECT_EQ(app::toolColumns(c.desktop, c.width), c.columns) << c.width;
  // With the tools at hand the rows stay as few, but share the tools evenly: no tile alone on its row.
  struct Spread {
    // The columns for the width first fix the number of rows, and the tiles are then shared over
    // those rows, rounding up. Seven tiles at 5 columns need 2 rows, so 4 columns, laid out as 4
    // and 3. Six tiles also need 2 rows and get 3 columns, not a row of 5 with one left over. A
    // single tile gets a single column.
    bool desktop;
    double width;
    int tiles, columns;
  } spreads[] = {{true, 640, 6, 3}, {true, 640, 10, 5}, {true, 640, 7, 4}, {true, 640, 4, 4},
                 {false, 900, 5, 3}, {false, 900, 6, 3}, {false, 390, 6, 2}, {false, 390, 1, 1}};
  for (const Spread& c : spreads)
    EXPECT_EQ(app::toolColumns(c.desktop, c.width, c.tiles), c.columns) << c.tiles << " tiles at " << c.width;
}

TEST(HomeRules, HiddenRowsAreCountedOnlyWhileSomethingWaits) {
  const QString today = QStringLiteral("2026-12-17");
  // An entry holds the count at which the row was hidden, the day it was hidden or "always", and
  // whether it is hidden for good.
  const app::NeedsYouHiddenRows hidden = {{"linen", {3, today, false}}, {"awaiting", {3, QStringLiteral("always"), true}},
                                          {"orders", {2, today, false}}};
  // The numbers in shown are positions in rows, not counts, so {1} in the first row means
  // time_off. Linen was hidden at 3: it stays away at 3 or 2 and returns at 4. Awaiting is hidden
  // for good and stays away even at 10. At 0 a hidden row is not counted, and anyAlways stays
  // false too, although the entry for awaiting exists.
  struct Case {
    const char* what;
    QList<QPair<QString, int>> rows;
    QList<int> shown;
    int hiddenCount;
    bool anyAlways;
  } cases[] = {
      {"same count stays hidden", {{"linen", 3}, {"time_off", 1}}, {1}, 1, false},
      {"a higher count comes back", {{"linen", 4}}, {0}, 0, false},
      {"always stays out and says so", {{"awaiting", 10}, {"linen", 2}}, {}, 2, true},
      {"a hidden row at 0 is no hidden row", {{"orders", 0}, {"awaiting", 0}}, {}, 0, false},
  };
  for (const Case& c : cases) {
    const app::NeedsYouShown s = app::applyNeedsYouHidden(hidden, c.rows, today);
    EXPECT_EQ(s.shown, c.shown) << c.what;
    EXPECT_EQ(s.hiddenCount, c.hiddenCount) << c.what;
    EXPECT_EQ(s.anyHiddenAlways, c.anyAlways) << c.what;
  }
}

TEST(HomeRules, TheFirstStepsAreJudgedFromTheTeamsData) {
  const app::AppLocalizations& t = *app::AppLocalizations::current();
  using S = app::StartStep;
  // members includes the founder, so 3 members read as "2 people joined" and 1 means that nobody
  // has come yet. A shared code completes the invite step as well. The next step is the first open
  // one in page order, which is why places still comes next with one step done. An address of
  // blanks is left out of the line, and planning on an earlier day completes the step without
  // giving it a line.
  struct Case {
    const char* what;
    app::StartInputs in;
    int count;
    std::optional<S> next;
    std::optional<QString> placeLine;
    std::optional<QString> inviteLine;
    std::optional<QString> planLine;
  } cases[] = {
      {"a team of one with nothing", {.members = 1}, 0, S::places, {}, {}, {}},
      {"a code shared from this device",
       {.members = 1, .sharedCode = QStringLiteral("K7P2QX")}, 1, S::places, {}, QStringLiteral("Code K7P2QX shared"), {}},
      {"three members and a flat without address",
       {.members = 3, .hasFlats = true, .firstFlatName = QStringLiteral("Loft 1"), .firstFlatAddress = QStringLiteral("  ")},
       2, S::planDay, QStringLiteral("Loft 1"), QStringLiteral("2 people joined"), {}},
      {"tomorrow planned",
       {.members = 2, .hasFlats = true, .firstFlatName = QStringLiteral("Loft 1"), .firstFlatAddress = QStringLiteral("3 Canal Road"),
        .plannedTomorrow = 4},
       3, std::nullopt, QStringLiteral("Loft 1 · 3 Canal Road"), QStringLiteral("1 person joined"),
       QStringLiteral("4 flats planned for tomorrow")},
      {"planned on an earlier day", {.members = 1, .plannedBefore = true}, 1, S::places, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const app::StartProgress p = app::startProgressOf(c.in, t);
    EXPECT_EQ(p.count(), c.count) << c.what;
    EXPECT_EQ(p.next(), c.next) << c.what;
    EXPECT_EQ(p.placeLine, c.placeLine) << c.what;
    EXPECT_EQ(p.inviteLine, c.inviteLine) << c.what;
    EXPECT_EQ(p.planLine, c.planLine) << c.what;
  }
}

TEST(HomeRules, TheAttendanceBarSplitsWorkingPausedAndOff) {
  using Bar = app::RightNowCard::Bar;
  // The bar's parts are working, paused and off. With 5 running, 9 staff and 2 paused that is 5 -
  // 2 = 3, then 2, then 9 - 5 = 4. Twelve running out of 10 would leave -2 off, which is held at
  // 0. With nobody running and no staff figure the off part is 1, so the parts do not add up to
  // zero.
  struct Case {
    std::optional<int> running, staff, paused;
    Bar bar;
  } cases[] = {{5, 9, 2, {3, 2, 4}}, {12, 10, 0, {12, 0, 0}}, {0, std::nullopt, std::nullopt, {0, 0, 1}},
               {std::nullopt, 4, std::nullopt, {0, 0, 4}}};
  for (const Case& c : cases) EXPECT_EQ(app::RightNowCard::barOf(c.running, c.staff, c.paused), c.bar);
}

QString textOf(QWidget* root, const QString& name) {
  auto* text = root->findChild<app::StyledText*>(name);
  return text ? text->text() : QString();
}

TEST(HomeCards, TheNeedsYouCardShowsRowsTheClearLineAndTheHiddenLine) {
  const auto row = [](const char* key, int count) {
    return app::NeedsYouItem{.title = QString::fromLatin1(key), .count = count, .rowKey = QString::fromLatin1(key)};
  };
  int shows = 0;
  // The line saying that nothing waits appears only when the counts are known, since a count still
  // loading may yet bring a row. The third case therefore shows nothing at all. In the last one
  // the hidden rows alone are enough for the card to appear.
  struct Case {
    const char* what;
    QList<app::NeedsYouItem> items;
    bool known;
    int hidden;
    bool always;
    bool anything;
    QStringList views;  // present
    QStringList absent;
  } cases[] = {
      {"rows at 0 are left out", {row("linen", 0), row("orders", 2)}, true, 0, false, true,
       {"needs-you-swipe-orders"}, {"needs-you-swipe-linen", "needs-you-clear", "needs-you-hidden-line"}},
      {"nothing waits and all is known", {row("linen", 0)}, true, 0, false, true, {"needs-you-clear"}, {}},
      {"nothing waits but counts load", {row("linen", 0)}, false, 0, false, false, {}, {"needs-you-clear"}},
      {"all hidden while counts load", {}, false, 2, false, true, {"needs-you-hidden-line"}, {"needs-you-clear"}},
  };
  for (const Case& c : cases) {
    app::NeedsYouCard card({.items = c.items, .allCountsKnown = c.known, .anyHiddenAlways = c.always,
                            .hiddenCount = c.hidden, .onShowHidden = [&] { ++shows; }});
    EXPECT_EQ(card.showsAnything(), c.anything) << c.what;
    for (const QString& v : c.views) EXPECT_NE(card.findChild<QWidget*>(v), nullptr) << c.what << " " << v.toStdString();
    for (const QString& v : c.absent) EXPECT_EQ(card.findChild<QWidget*>(v), nullptr) << c.what << " " << v.toStdString();
  }
  // Rows hidden for the day come back tomorrow, and the line says so. As soon as one of them is
  // hidden for good the promise would be wrong, so the line gives just the number.
  app::NeedsYouCard later({.items = {}, .allCountsKnown = true, .anyHiddenAlways = false, .hiddenCount = 2});
  app::NeedsYouCard always({.items = {}, .allCountsKnown = true, .anyHiddenAlways = true, .hiddenCount = 1});
  // The name belongs to the line's container, so the text is looked up inside it.
  const auto lineOf = [](QWidget* card) {
    QWidget* line = card->findChild<QWidget*>(QStringLiteral("needs-you-hidden-line"));
    return line ? line->findChild<app::StyledText*>()->text() : QString();
  };
  EXPECT_EQ(lineOf(&later), QStringLiteral("2 hidden until tomorrow"));
  EXPECT_EQ(lineOf(&always), QStringLiteral("1 hidden"));
}

TEST(HomeCards, TheRightNowCardShowsUnknownCountsAsDashes) {
  app::RightNowCard known({.running = 5, .staff = 9, .paused = 2, .missed = 1});
  EXPECT_EQ(textOf(&known, "home-running"), QStringLiteral("5"));
  EXPECT_EQ(textOf(&known, "home-of-staff"), QStringLiteral("of 9 staff · 2 on pause"));
  EXPECT_EQ(known.findChild<QWidget*>(QStringLiteral("home-counts-retry")), nullptr);
  EXPECT_EQ(known.findChild<QWidget*>(QStringLiteral("home-live-board")), nullptr) << "no board screen, no pill";
  // Staff and paused are not set here either. The "of 9 staff" part then drops out while the pause
  // count is still written, as 0, and the big figures become dashes.
  app::RightNowCard unknown({.running = std::nullopt, .onLiveBoard = [] {}, .onRetry = [] {}});
  EXPECT_EQ(textOf(&unknown, "home-running"), QStringLiteral("—"));
  EXPECT_EQ(textOf(&unknown, "home-of-staff"), QStringLiteral("0 on pause"));
  EXPECT_EQ(textOf(&unknown, "home-stat-long"), QStringLiteral("—"));
  EXPECT_NE(unknown.findChild<QWidget*>(QStringLiteral("home-counts-retry")), nullptr);
  EXPECT_NE(unknown.findChild<QWidget*>(QStringLiteral("home-live-board")), nullptr);
  // The unfinished figure's chevron stands beside a number, never beside the dash of one unknown.
  for (const std::optional<int> unfinished : {std::optional<int>(3), std::optional<int>()}) {
    // The handler is set in both rounds, so it is the number alone that decides about the chevron.
    app::RightNowCard card({.unfinished = unfinished, .onUnfinished = [] {}});
    EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("home-stat-unfinished-chevron")) != nullptr, unfinished.has_value())
        << unfinished.value_or(-1);
  }
}

TEST(HomeCards, TheThreeFiguresStandBesideOnlyWhenTheyFit) {
  using Fit = app::RightNowCard;
  // Needs 100 + 100 + 100 beside their labels, widest words 60.
  const std::array<double, 3> needs{100, 100, 100}, words{60, 60, 60};
  // The room is the width less 26. Here 330 is 30 more than the three needs together, so each
  // figure gets its 100 and a third of the rest, 110, and the labels keep their size of 12.
  const Fit::StatsFit wide = Fit::fitStats(356, needs, words);  // room 330: 10 to share each
  EXPECT_TRUE(wide.beside);
  EXPECT_DOUBLE_EQ(wide.widths[0], 110);
  EXPECT_DOUBLE_EQ(wide.labelSizes[2], 12);
  // 326 less 26 is 300, just what the figures need, so an exact fit still stands side by side.
  EXPECT_TRUE(Fit::fitStats(326, needs, words).beside) << "exactly the room";
  const Fit::StatsFit narrow = Fit::fitStats(206, needs, words);  // room 180: thirds of 60
  EXPECT_FALSE(narrow.beside);
  EXPECT_DOUBLE_EQ(narrow.widths[1], 60);
  // A third is 60, less 11 leaves 49 for the words. A word 60 wide at size 12 has to shrink by
  // 49/60, to 9.8.
  EXPECT_DOUBLE_EQ(narrow.labelSizes[1], 12 * 49.0 / 60) << "a word wider than a third less 11 shrinks";
  // The middle word is 49 wide and just fits, so it keeps 12 although its neighbour is wider: the
  // sizes are worked out one by one.
  EXPECT_DOUBLE_EQ(Fit::fitStats(206, needs, {40, 49, 60}).labelSizes[1], 12);
  EXPECT_FALSE(Fit::fitStats(0, needs, words).beside) << "no width to compare: stacked";
  for (const double size : Fit::fitStats(0, needs, words).labelSizes)
    EXPECT_EQ(size, 12) << "no width yet: nothing to shrink into, never a size of 0";

  // The card switches as its window narrows and widens again.
  app::RightNowCard card({.running = 3, .staff = 4, .missed = 0, .unfinished = 2, .longShifts = 1, .onUnfinished = [] {}});
  auto* row = card.findChild<QWidget*>(QStringLiteral("home-stats"));
  ASSERT_NE(row, nullptr);
  auto* missed = card.findChild<QWidget*>(QStringLiteral("home-stat-missed"));
  // The second 1000 shows that the card finds its way back after it was stacked, and not just that
  // it starts out right.
  for (const int width : {1000, 200, 1000}) {
    card.resize(width, 400);
    card.show();
    pobitest::settleView();
    const bool beside = width > 500;
    // The figure's y alone would not tell, because the top figure of a stack is at 0 too. The
    // height of its parent does: one line of figures stays under 40.
    EXPECT_EQ(missed->y() == 0 && missed->parentWidget()->height() < 40, beside) << width;
  }
}

struct AskFixture : ::testing::Test {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
};

TEST_F(AskFixture, TheNotificationsQuestionIsDueOnlyOnceTheCountsAreKnownAndTheFlagIsSet) {
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs)}});
  QWidget home;
  home.resize(390, 844);
  home.show();
  app::NotificationsAskHost host(&home, c);
  EXPECT_FALSE(host.due(true)) << "flag absent";
  // Set after the host was made, and the next calls see it, so the host reads the flag when asked
  // and does not remember it from its construction.
  prefs.setBool(app::OnboardingFlags::kNotifCard, true);
  EXPECT_FALSE(host.due(false)) << "counts still loading";
  EXPECT_TRUE(host.due(true));
  home.hide();
  EXPECT_FALSE(host.due(true)) << "a page over the home";
  // The home has to be visible again before the mark is set. Otherwise the last check would pass
  // because of the hidden home and say nothing about the mark.
  home.show();
  // The mark lives in the container and the stored flag is still true, so this is what keeps the
  // question from coming up a second time.
  c.notifier(app::askNotifShownProvider).mark();
  EXPECT_FALSE(host.due(true)) << "asked once per session";
}

TEST(HomeCards, RegisteringOnADeviceWithoutPushFails) {
  // No overrides here, so the action read below is the one the app itself would use.
  pobi::ProviderContainer c;
  const app::AskNotificationsAction registerDevice = c.read(app::askNotificationsProvider);
  bool failed = false;
  // A test body cannot be a coroutine, so the await sits in this lambda. The exception is caught
  // inside, because it would otherwise stay in the task unnoticed. The lambda has a name because
  // the coroutine reaches failed through the closure, which must live as long as the coroutine
  // does.
  auto run = [&]() -> QCoro::Task<void> {
    try {
      (void)co_await registerDevice();
    } catch (...) {
      failed = true;
    }
  };
  auto task = run();
  // The failure may come after run() has returned, so the test gives it up to two seconds.
  pobitest::waitUntil([&] { return failed; }, 2000);
  EXPECT_TRUE(failed) << "the desktop has no push: turning it on must not read as done";
}

// A page of cards as the home stacks them, filled with a team's values.
QWidget* cardsPage(std::initializer_list<QWidget*> cards) {
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(16, 24, 16, 16);
  col->setSpacing(14);
  // addWidget makes the page the parent of the card, so deleting the page deletes the cards with
  // it.
  for (QWidget* c : cards) col->addWidget(c);
  // Takes up the spare height, so the cards keep their own height at the top and are not stretched
  // over the page.
  col->addStretch(1);
  return page;
}

TEST(HomeCards, Screenshots) {
  pobitest::shootVariants(QStringLiteral("home-cards-start"), [](const pobitest::ShotVariant&) {
    // Fetched inside the builder, so the page uses the texts that are current when it is made.
    const app::AppLocalizations& t = *app::AppLocalizations::current();
    const app::StartProgress progress = app::startProgressOf(
        {.members = 1, .hasFlats = true, .firstFlatName = QStringLiteral("Harbour 1"),
         .firstFlatAddress = QStringLiteral("2 Quay Street"), .tomorrow = QDate(2026, 12, 18)}, t);
    return cardsPage({new app::GetStartedCard({.progress = progress,
                                               .openerOf = [](app::StartStep) { return std::function<void()>([] {}); },
                                               .onHide = [] {}}),
                      new app::RightNowCard({.running = 5, .staff = 9, .paused = 2, .missed = 1, .unfinished = 3,
                                             .longShifts = 0, .onRunning = [] {}, .onLiveBoard = [] {},
                                             .onUnfinished = [] {}, .onRetry = [] {}})});
  });
  pobitest::shootVariants(QStringLiteral("home-cards-tools"), [](const pobitest::ShotVariant&) {
    const app::AppLocalizations& t = *app::AppLocalizations::current();
    const auto open = [] {};
    // A mix of tiles: with and without a count, one urgent, and statuses of different lengths. The
    // status keys share the prefix by which the check at the end finds the labels.
    QList<app::ToolTile> tiles = {
        {.glyph = app::LumoGlyph::tasks, .title = t.tileTasks(), .onTap = open, .count = 3, .urgent = true,
         .status = t.homeToolOverdue(), .statusKey = "tool-status-tasks"},
        {.glyph = app::LumoGlyph::stopwatch, .title = t.clockCardTitle(), .onTap = open, .count = 5,
         .status = t.homeToolOnPause(2), .statusKey = "tool-status-clock"},
        {.glyph = app::LumoGlyph::cleaning, .title = t.adminTabCleaning(), .onTap = open, .count = 4,
         .status = t.homeToolPlanTomorrow(), .statusKey = "tool-status-cleaning"},
        {.glyph = app::LumoGlyph::board, .title = t.tileBoard(), .onTap = open, .status = t.homeToolFlatsToday(18),
         .statusKey = "tool-status-board"},
        {.glyph = app::LumoGlyph::dayList, .title = t.tileList(), .onTap = open, .status = t.homeToolReadyToPrint(),
         .statusKey = "tool-status-list"},
        {.glyph = app::LumoGlyph::timesheets, .title = t.tileTimesheets(), .onTap = open,
         .status = t.homeToolHoursAndPay(), .statusKey = "tool-status-timesheets"},
        {.glyph = app::LumoGlyph::stock, .title = t.tileStock(), .onTap = open, .status = t.stockCardPrompt(),
         .statusKey = "tool-status-stock"}};
    QList<app::NeedsYouItem> rows = {
        {.glyph = app::LumoGlyph::bed, .title = t.homeLinenShort(), .count = 1, .onTap = open, .rowKey = "linen"},
        {.glyph = app::LumoGlyph::clipboard, .title = t.homeOrdersToApprove(2), .count = 2,
         .line = t.homeOldestWaiting(t.homeAgeDays(2), QStringLiteral("Hannah")), .rowKey = "orders"}};
    // The 3 is the sum of the rows above, 1 for the linen and 2 for the orders.
    auto* label = new app::SectionLabel(t.homeNeedsYou(), t.homeNeedsYouItems(3));
    return cardsPage({new app::SectionLabel(t.homeTools()), new app::ToolGrid(tiles), label,
                      new app::NeedsYouCard({.items = rows, .allCountsKnown = true, .hiddenCount = 1})});
  }, [](QWidget* page) {
    // A status too long for a phone's half-width tile wraps at its own 12 px and shows whole.
    for (auto* status : page->findChildren<app::StyledText*>()) {
      // The page holds other texts as well, so the prefix picks out the tiles' status lines. Each
      // is measured at the width it was given: a text that was cut off would need more height than
      // its label has, and one pixel is allowed for rounding.
      if (!status->objectName().startsWith(QStringLiteral("tool-status-"))) continue;
      EXPECT_LE(app::measureText(status->style(), status->text(), status->width()).height(), status->height() + 1)
          << status->objectName().toStdString() << " at " << page->width();
    }
  });
}

// A fading page is drawn through its effect, and Qt hands the widgets inside it their pending resize
// with their updates off for that moment: tiles the grid makes then, as it crosses the desktop width,
// must still be painted once the moment is over.
TEST(HomeCards, TilesMadeWhileThePageIsDrawnThroughItsFadeArePainted) {
  // This window has no navigator, so the test has to make the call itself.
  pobi::keepUpdatesFlowing();  // as every navigator does
  QWidget window;
  window.resize(390, 844);
  auto* page = new QWidget(&window);
  page->resize(window.size());
  auto* grid = new app::ToolGrid({{.title = QStringLiteral("Map"), .onTap = [] {}, .statusKey = "tool-status-map"},
                                  {.title = QStringLiteral("Board"), .onTap = [] {}, .statusKey = "tool-status-board"}},
                                 page);
  window.show();
  // Painting needs a window that is really on screen, so the test goes no further without one.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The window grows past the desktop width while the grid is hidden: its resize waits.
  grid->hide();
  // A hidden widget does not get its resize event at once; Qt keeps it pending. That leaves the
  // grid with its phone tiles until the page is next drawn.
  window.resize(1280, 800);
  page->resize(window.size());
  grid->setGeometry(0, 0, 600, 300);
  QPixmap shot(page->size());
  // Stands in for the fade: drawing the page into a pixmap takes the same way through Qt as
  // drawing it for an effect.
  page->render(&shot);
  grid->show();
  pobitest::settleView();
  const QList<app::ToolRow*> tiles = grid->findChildren<app::ToolRow*>();
  ASSERT_EQ(tiles.size(), 2);
  // The tiles are looked up again on each try, so one that has been replaced meanwhile is not
  // touched. Their children are checked too, since a widget carries its own updates flag and a
  // label could stay unpainted inside a tile that is fine.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (app::ToolRow* tile : grid->findChildren<app::ToolRow*>()) {
      if (!tile->updatesEnabled()) return false;
      for (QWidget* w : tile->findChildren<QWidget*>())
        if (!w->updatesEnabled()) return false;
    }
    return true;
  }, 2000)) << "a tile keeps its updates off and is never painted";
}

// Without a briefing to read (no assistant set up, or none written today) the bar promises none.
TEST(HomeCards, TheAssistantBarSaysABriefingIsReadyOnlyWhenTodaysStandsAmongTheConversations) {
  const QDate day(2026, 3, 10);
  // Fills in just what the rule looks at, the kind and the time of the last update, plus an id.
  const auto conversation = [](app::ConversationKind kind, const char* updated) {
    app::AssistantConversation c;
    c.id = QStringLiteral("c1");
    c.kind = kind;
    c.updatedAt = pobi::Instant::fromDateTime(QDateTime::fromString(QString::fromLatin1(updated), Qt::ISODate));
    return c;
  };
  // The day is judged in the organisation's zone. 23:30 UTC on the 9th is 00:30 on the 10th in
  // Berlin, so that briefing counts as today's, while 18:00 on the 9th in London does not. A chat
  // does not count even when it is from today.
  struct Case {
    const char* name;
    QList<app::AssistantConversation> conversations;
    const char* zone;
    bool ready;
  } cases[] = {
      {"no conversations", {}, "Europe/London", false},
      {"a chat of today", {conversation(app::ConversationKind::chat, "2026-03-10T09:00:00Z")}, "Europe/London", false},
      {"yesterday's briefing", {conversation(app::ConversationKind::briefing, "2026-03-09T18:00:00Z")}, "Europe/London",
       false},
      {"today's briefing", {conversation(app::ConversationKind::briefing, "2026-03-10T18:00:00Z")}, "Europe/London", true},
      {"yesterday in UTC, today in the organisation's zone",
       {conversation(app::ConversationKind::briefing, "2026-03-09T23:30:00Z")}, "Europe/Berlin", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const bool ready = app::AssistantHomeBar::briefingReadyOn(k.conversations, day, QTimeZone(k.zone));
    EXPECT_EQ(ready, k.ready);
    // The bar gets the result just worked out, so a row checks the rule and the view together.
    app::AssistantHomeBar bar([] {}, ready);
    EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("home-briefing-ready")) != nullptr, k.ready);
  }
}

TEST(HomeCards, TheAssistantBarOpensTheAssistantAndStepsAsideWhileAToastShows) {
  int opened = 0;
  app::AssistantHomeBar bar([&] { ++opened; }, false);
  auto* press = bar.findChild<app::PressFeedback*>(QStringLiteral("home-assistant-bar"));
  ASSERT_NE(press, nullptr);
  press->activate();
  EXPECT_EQ(opened, 1);
  // The flag is shared by the whole process, and setting it stands in for a real toast. The bar
  // follows at once, so no wait is needed before the check.
  app::AppFeedback::showing().set(true);
  EXPECT_FALSE(press->isEnabled());
  // Puts the shared flag back too, so the bar in the pictures below and the tests after this one
  // do not start out disabled.
  app::AppFeedback::showing().set(false);
  EXPECT_TRUE(press->isEnabled());
  pobitest::shootVariants(QStringLiteral("home-cards-assistant"), [](const pobitest::ShotVariant&) {
    return cardsPage({new app::AssistantHomeBar([] {}, true)});
  });
}

}  // namespace
