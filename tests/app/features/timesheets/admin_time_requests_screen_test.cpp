// The office's time requests screen over fixed lists and a fake backend: which tab a request lands on,
// what each card shows, what a decision sends and how a refusal reads; the home's line of the newest
// request; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/domain/admin/logic/home_counts.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/behaviour/focus_reveal.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "platform/prefs/prefs.h"
#include <QTemporaryDir>
#include "app/features/timesheets/ui/admin_time_requests_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/wrap_checks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace app;
using shift_edit_repository::pendingShiftEditsProvider;
using shift_edit_repository::shiftEditRequestsProvider;

// Dereferences the parse result unchecked, so the text must be a valid instant.
pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

// A request by Hannah to move a recorded 09:00 start to 08:00 with the end left at 16:30, in UTC.
// The shift id follows from the request id, so "r1" belongs to shift "s-r1", and tests that need
// two requests on one shift set it themselves.
ShiftEditRequest request(const char* id, ShiftEditStatus status, const char* created = "2026-03-03T10:00:00Z") {
  ShiftEditRequest r;
  r.id = QString::fromLatin1(id);
  r.shiftId = QStringLiteral("s-") + r.id;
  r.requestedBy = QStringLiteral("w1");
  r.requesterName = QStringLiteral("Hannah Reed");
  r.requestedClockInAt = at("2026-03-02T08:00:00Z");
  r.requestedClockOutAt = at("2026-03-02T16:30:00Z");
  r.clockInAt = at("2026-03-02T09:00:00Z");
  r.clockOutAt = at("2026-03-02T16:30:00Z");
  r.status = status;
  r.createdAt = at(created);
  // Approved and declined requests carry who decided and when; a pending one leaves both empty.
  if (status != ShiftEditStatus::pending) {
    r.deciderName = QStringLiteral("Max Field");
    r.decidedAt = at("2026-03-03T12:00:00Z");
  }
  return r;
}

// Takes the list by value, so the coroutine holds its own copy and a later change to the fixture's
// list doesn't reach an answer already given.
QCoro::Task<QList<ShiftEditRequest>> answer(QList<ShiftEditRequest> list) { co_return list; }

// Any visible view of that name: a replaced list waits hidden for its deletion.
bool visible(QWidget* root, const QString& name) {
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (w->isVisibleTo(root)) return true;
  return false;
}

// Runs the event loop until a view of that name and type is visible within root, for at most three
// seconds, and gives nullptr if none turns up. With several visible matches the last one found
// wins. Lists load through coroutines, so a plain findChild right after show() could come too
// early.
template <typename T>
T* shown(QWidget* root, const QString& name) {
  T* found = nullptr;
  pobitest::waitUntil([&] {
    for (T* w : root->findChildren<T*>(name))
      if (w->isVisibleTo(root)) found = w;
    return found != nullptr;
  }, 3000);
  return found;
}

// Empty both when no toast is up and when the toast has no title, so a test can wait for the text
// to become non-empty.
QString toast(QWidget* place) {
  ToastBar* bar = ToastHost::of(place)->current();
  if (!bar) return {};
  auto* title = bar->findChild<StyledText*>(QStringLiteral("toast-title"));
  return title ? title->text() : QString();
}

// Signs in a manager and feeds the screen from two lists held in the fixture, while writes go
// through the client to the fake transport. A test can therefore change the lists for what is
// shown and the transport's handler for how a decision is answered. The order of the members
// matters: the client is built from http, and `all` copies its pending entries from `pending`.
struct TimeRequests : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Oldest first, r1 a day before r2, while `all` below holds the same two newest first among
  // decided ones.
  QList<ShiftEditRequest> pending{request("r1", ShiftEditStatus::pending),
                                  request("r2", ShiftEditStatus::pending, "2026-03-04T10:00:00Z")};
  // The newest 200 hold a pending one too, as the backend sends them.
  QList<ShiftEditRequest> all{pending[1], request("r3", ShiftEditStatus::declined), pending[0],
                              request("r4", ShiftEditStatus::approved)};
  // Declared last and so destroyed first, while the client and the lists that its overrides point
  // to still exist.
  std::unique_ptr<pobi::ProviderContainer> container;

  void SetUp() override {
    // The overrides read the lists through this pointer when a provider runs, not when the
    // container is built. A test may therefore reassign `pending` or `all` before the first read;
    // after that the provider must be invalidated to pick up the change, as Screenshots does.
    auto* self = this;
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                          {{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Field"}}))),
                      supabaseClientProvider.overrideWithValue(&client),
                      pendingShiftEditsProvider.overrideWith([self](pobi::Ref&) { return answer(self->pending); }),
                      shiftEditRequestsProvider.overrideWith([self](pobi::Ref&) { return answer(self->all); })}});
  }
  // Whatever is not a GET counts as a write, so the reads a screen makes don't disturb a count of
  // decisions sent.
  [[nodiscard]] std::vector<pobi::HttpRequest> writes() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET") out.push_back(r);
    return out;
  }
};

// The waiting tab is open at first and takes its cards from the pending list. The decided tab
// takes the newest requests and must leave out those still pending, or r1 and r2 would stand on
// both tabs.
TEST_F(TimeRequests, EachRequestShowsOnItsOwnTabOnce) {
  AdminTimeRequestsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  EXPECT_NE(shown<RequestCardShell>(&screen, "timereq-card-r1"), nullptr);
  EXPECT_NE(shown<GlassSheetButton>(&screen, "timereq-approve-r2"), nullptr);
  EXPECT_FALSE(screen.showsDecided());
  screen.showDecided(true);
  EXPECT_NE(shown<RequestCardShell>(&screen, "timereq-card-r3"), nullptr);
  EXPECT_NE(shown<RequestCardShell>(&screen, "timereq-card-r4"), nullptr);
  // r2 is in both lists, and its card on the waiting tab may still exist as a hidden widget, so
  // the check is for visibility and not for existence.
  EXPECT_FALSE(visible(&screen, "timereq-card-r2")) << "a pending one among the newest stays waiting";
  EXPECT_FALSE(visible(&screen, "timereq-approve-r3")) << "decided once";
}

// On a phone a span of two moments takes two lines, broken between its words as its moments are
// written, and neither line starts with its dash.
TEST_F(TimeRequests, ASpanWrapsBetweenWordsAndNoLineStartsWithItsDash) {
  // 390 wide is the phone layout, where the recorded and the requested span are each too long for
  // one line.
  AdminTimeRequestsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  for (const char* line : {"timereq-recorded-r1-value", "timereq-requested-r1-value"}) {
    SCOPED_TRACE(line);
    auto* value = shown<StyledText>(&screen, QString::fromLatin1(line));
    ASSERT_NE(value, nullptr);
    // The wrap is worked out from the label's width, so the layout has to be final before it is
    // measured.
    pobitest::settleView();
    const QStringList lines = wrappedLines(value->style(), value->text(), value->contentsRect().width());
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    // Joined with a space where they were broken, the lines must read the same as the whole text.
    // Both sides go through the same helper before they are compared.
    EXPECT_EQ(pobitest::asLinesRead(lines.join(QLatin1Char(' '))).toStdString(),
              pobitest::asLinesRead(value->text()).toStdString());
    // U+2013 is the en dash between the two moments; it has to stay at the end of the first line.
    EXPECT_FALSE(lines.last().startsWith(QChar(0x2013))) << lines.join(QLatin1Char('|')).toStdString();
  }
}

// The focused id is looked up in the loaded lists: a decided request opens the decided tab, a
// waiting one stays on the first tab, and an unknown id changes nothing and draws no ring. The
// focus picks the tab a single time, so it must not pull the user back after they choose another.
TEST_F(TimeRequests, TheFocusedRequestChoosesItsTabOnce) {
  const struct {
    const char* what;
    std::optional<QString> focus;
    bool decided;
    const char* ringed;
  } cases[] = {
      {"a waiting one", QStringLiteral("r1"), false, "timereq-focus-r1"},
      {"a declined one", QStringLiteral("r3"), true, "timereq-focus-r3"},
      {"one in neither list", QStringLiteral("gone"), false, nullptr},
  };
  for (const auto& c : cases) {
    AdminTimeRequestsScreen screen(*container, c.focus);
    screen.resize(390, 844);
    screen.show();
    ASSERT_NE(shown<QWidget>(&screen, "timereq-tab-pending"), nullptr) << c.what;
    // The result of the wait isn't used; the expectation after it reports a tab that didn't change
    // within two seconds.
    pobitest::waitUntil([&] { return screen.showsDecided() == c.decided; }, 2000);
    EXPECT_EQ(screen.showsDecided(), c.decided) << c.what;
    // A ring is looked for by the request's id. Where none is expected, no FocusReveal of any
    // request may exist.
    if (c.ringed) EXPECT_NE(shown<QWidget>(&screen, c.ringed), nullptr) << c.what;
    else EXPECT_TRUE(screen.findChildren<FocusReveal*>().isEmpty()) << c.what;
    if (c.decided) {
      // Goes back to the waiting tab while the focused request is still a decided one, the case in
      // which the focus could wrongly win again.
      screen.showDecided(false);
      EXPECT_FALSE(screen.showsDecided()) << c.what << ": the chosen tab wins from then on";
    }
  }
}

TEST_F(TimeRequests, CardsTellRecordedAndAskedTimesInTheOrganisationsDay) {
  // The time zone is one setting shared by the whole process, so the old value is kept here and
  // put back at the end for the tests that follow.
  const QString before = OrgClock::timezone();
  OrgClock::setTimezone(QStringLiteral("Europe/Berlin"));
  // Both the asked and the recorded start fall on Sunday 1 March in UTC but on Monday 2 March in
  // Berlin, so a card that took its day from UTC would fail the "Mon 2 Mar" check.
  ShiftEditRequest late = request("r1", ShiftEditStatus::pending);
  late.requestedClockInAt = at("2026-03-01T23:30:00Z");  // 00:30 on the 2nd in Berlin
  late.clockInAt = at("2026-03-01T23:30:00Z");
  // Still clocked in and without a requester name: the card must be drawn all the same, with the
  // asked times but no recorded line.
  ShiftEditRequest running = request("r2", ShiftEditStatus::pending);
  running.clockOutAt = std::nullopt;
  running.requesterName = std::nullopt;
  // Set before the first screen is built, so the providers answer with these lists on their first
  // read.
  pending = {late, running};
  all = {};
  for (int width : {390, 1280}) {
    AdminTimeRequestsScreen screen(*container);
    screen.resize(width, 800);
    screen.show();
    auto* day = shown<StyledText>(&screen, "timereq-day-r1");
    ASSERT_NE(day, nullptr) << width;
    EXPECT_TRUE(day->text().startsWith("Mon 2 Mar")) << width << ": " << day->text().toStdString();
    // The day is checked at both widths, the separate recorded and requested lines at the phone
    // width alone.
    if (width != 390) continue;
    EXPECT_NE(shown<QWidget>(&screen, "timereq-recorded-r1"), nullptr);
    EXPECT_NE(shown<QWidget>(&screen, "timereq-requested-r2"), nullptr);
    EXPECT_FALSE(visible(&screen, "timereq-recorded-r2")) << "a running shift has no recorded line";
  }
  OrgClock::setTimezone(before);
}

// Each case sends one decision and is judged by three things: the toast, the single request that
// went out, and the card that is still there. The error code in the body picks the message, PL001
// for a locked period and SH001 for an overlap; a failure without either gets the general one.
TEST_F(TimeRequests, ADecisionIsSentOnceAndARefusalLeavesTheRequestWaiting) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    const char* what;
    bool approve;
    int status;
    QByteArray body;
    QString toast;
  } cases[] = {
      {"approved", true, 204, "", t.reqTimesUpdated()},
      {"declined", false, 204, "", t.reqDeclined()},
      {"locked", true, 400, R"({"code":"PL001","message":"That date is in a locked period."})", t.reqAnswerLocked()},
      {"overlap", true, 400, R"({"code":"SH001","message":"overlap"})", t.punchOverlap()},
      {"anything else", true, 500, R"({"message":"boom"})", t.reqAnswerFailed()},
  };
  for (const Case& c : cases) {
    // Every case shares the transport, so its log is emptied for writes() to count this decision
    // alone.
    http->requests.clear();
    // The handler holds the case by reference and is replaced in the next round, before it could
    // answer for the wrong case.
    http->handler = [&c](const pobi::HttpRequest&) { return pobitest::jsonResponse(c.status, c.body); };
    // Opened with r1 focused, so the test can also see that the focus is dropped once a decision
    // is made.
    AdminTimeRequestsScreen screen(*container, QStringLiteral("r1"));
    screen.resize(390, 844);
    screen.show();
    auto* button = shown<GlassSheetButton>(&screen, c.approve ? "timereq-approve-r1" : "timereq-decline-r1");
    ASSERT_NE(button, nullptr) << c.what;
    button->press()->activate();
    // The answer comes back through the event loop, so the toast isn't there directly after the
    // press.
    ASSERT_TRUE(pobitest::waitUntil([&] { return !toast(&screen).isEmpty(); }, 3000)) << c.what;
    // The message is split as the feedback does it, since the toast's title holds just the first
    // part of a longer text.
    EXPECT_EQ(toast(&screen), AppFeedback::split(c.toast).title) << c.what;
    EXPECT_EQ(screen.focus(), std::nullopt) << c.what << ": the ring is not drawn again";
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_TRUE(sent[0].url.path().endsWith("/rpc/decide_shift_edit_request")) << c.what;
    const QJsonObject args = QJsonDocument::fromJson(sent[0].body).object();
    EXPECT_EQ(args.value("p_request_id").toString(), "r1") << c.what;
    EXPECT_EQ(args.value("p_approve").toBool(), c.approve) << c.what;
    // The note is sent as an explicit JSON null and not left out of the arguments.
    EXPECT_TRUE(args.contains("p_note") && args.value("p_note").isNull()) << c.what;
    // The fixture's pending list still holds r1, so the card stays even after an approval: the
    // screen doesn't take it away on its own.
    EXPECT_NE(shown<RequestCardShell>(&screen, "timereq-card-r1"), nullptr) << c.what << ": lists change only on reload";
  }
}

// The line takes the request with the latest creation time. Its weekday comes from the asked start
// and not from the creation: the newer one was made on Wednesday 4 March but asks for Tuesday 3
// March, hence "Tue".
TEST_F(TimeRequests, TheHomeNamesTheNewestRequestAndItsWeekday) {
  const AppLocalizations& t = uiTexts();
  ShiftEditRequest older = request("r1", ShiftEditStatus::pending, "2026-03-03T10:00:00Z");
  ShiftEditRequest newer = request("r2", ShiftEditStatus::pending, "2026-03-04T10:00:00Z");
  newer.requestedBy = QStringLiteral("w2");
  newer.requestedClockInAt = at("2026-03-03T08:00:00Z");
  // Created at the same moment as `newer` but by w1, so the name in the line tells which of the
  // two was picked.
  ShiftEditRequest sameTime = newer;
  sameTime.requestedBy = QStringLiteral("w1");
  // The name of w2 is a single space, which has to count as no name at all.
  const QHash<QString, QString> names{{"w1", "Hannah Reed"}, {"w2", " "}};
  // Without requests there is no line, rather than an empty one.
  EXPECT_EQ(newestTimeChangeLine({}, names, t), std::nullopt);
  EXPECT_EQ(newestTimeChangeLine({older, newer}, names, t), t.homeWhoWhen(t.homeSomeone(), "Tue"))
      << "a blank name is someone";
  EXPECT_EQ(newestTimeChangeLine({older, sameTime, newer}, names, t), t.homeWhoWhen("Hannah Reed", "Tue"))
      << "on equal times the earlier in the list";
}

// The three requests share a shift and a creation time, so their place in the list decides: the
// approved one comes first and is passed over, then r5 is taken before r6. The list is expected
// newest first, as the history query asks for it.
TEST_F(TimeRequests, AShiftsOpenRequestIsTheNewestPendingOneOnIt) {
  using shift_edit_repository::myPendingEditForShiftProvider;
  ShiftEditRequest newer = request("r5", ShiftEditStatus::pending);
  newer.shiftId = QStringLiteral("s-x");
  ShiftEditRequest older = newer;
  older.id = QStringLiteral("r6");
  ShiftEditRequest approved = newer;
  approved.id = QStringLiteral("r7");
  approved.status = ShiftEditStatus::approved;
  all = {approved, newer, older};
  // Waits for the list to load before reading the provider for one shift, so an empty answer means
  // that no request was found and not that the list is still on its way.
  const auto value = [&](const char* shift) {
    pobitest::waitUntil([&] { return container->read(shiftEditRequestsProvider).hasValue(); }, 2000);
    return container->read(myPendingEditForShiftProvider(QString::fromLatin1(shift)));
  };
  ASSERT_TRUE(value("s-x"));
  EXPECT_EQ(value("s-x")->id, QStringLiteral("r5")) << "the newest pending, past a decided one";
  EXPECT_EQ(value("s-r3"), std::nullopt) << "a declined request is not open";
  EXPECT_EQ(value("s-none"), std::nullopt);
}

// This container leaves the two request providers as they are, so their own queries reach the fake
// transport and can be read from its log. The waiting list must come whole, since a request cut
// off there would go unanswered, while the history is held to 200.
TEST_F(TimeRequests, WaitingOnesComeOldestFirstAndTheHistoryNewestFirstCapped) {
  pobi::ProviderContainer real{pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}}))),
                    supabaseClientProvider.overrideWithValue(&client)}}};
  (void)real.read(pendingShiftEditsProvider);
  (void)real.read(shiftEditRequestsProvider);
  // Both reads only start their requests; the queries are looked at once the two have arrived.
  ASSERT_TRUE(pobitest::waitUntil([&] { return http->requests.size() >= 2; }, 2000));
  QStringList queries;
  // Percent-decoded, so the checks below can be written in plain text.
  for (const auto& r : http->requests) queries << QUrl::fromPercentEncoding(r.url.query().toUtf8());
  queries.sort();
  ASSERT_EQ(queries.size(), 2);
  // Both queries must bring the shift's recorded times along, as the cards show them beside the
  // asked ones. The select may be written with or without a space after the comma.
  for (const QString& q : queries)
    EXPECT_TRUE(q.contains("shifts(clock_in_at,clock_out_at)") || q.contains("shifts(clock_in_at, clock_out_at)"))
        << q.toStdString();
  // The two requests may come in either order, so each query is recognised by its status filter.
  const QString& history = queries[0].contains("status=eq.pending") ? queries[1] : queries[0];
  const QString& waiting = queries[0].contains("status=eq.pending") ? queries[0] : queries[1];
  EXPECT_TRUE(waiting.contains("order=created_at.asc")) << waiting.toStdString();
  EXPECT_FALSE(waiting.contains("limit=")) << "every waiting request";
  EXPECT_TRUE(history.contains("order=created_at.desc")) << history.toStdString();
  EXPECT_TRUE(history.contains("limit=200")) << history.toStdString();
}

// The home reads far more than the requests, so this container also fixes the team, settings,
// shifts and day counts; the requests are then the one thing waiting. The fixture's own container
// isn't used here.
TEST_F(TimeRequests, TheHomeCountsTheWaitingRequestsAndOpensThem) {
  // Declared before the preferences, which use its path, and so removed after them.
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  pobi::ProviderContainer home{pobi::ProviderContainer::Options{
      .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                    profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                        {{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Field"}}))),
                    supabaseClientProvider.overrideWithValue(&client),
                    pendingShiftEditsProvider.overrideWith([this](pobi::Ref&) { return answer(pending); }),
                    shiftEditRequestsProvider.overrideWith([this](pobi::Ref&) { return answer(all); }),
                    // The day's counts as a team has them, so the hero above shows its figures.
                    orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{
                        Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Field"}}),
                        Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Reed"}})})),
                    orgSettingsProvider.overrideWithValue(OrgSettings::defaultsFor(QStringLiteral("o1"))),
                    orgTodayShiftsProvider.overrideWith(
                        [](pobi::Ref&, const QDate&) -> QCoro::Task<QList<Shift>> { co_return QList<Shift>{}; }),
                    homeDayCountsProvider.overrideWith([](pobi::Ref&, const QDate&) -> QCoro::Task<DayCounts> { co_return DayCounts{}; }),
                    homeJobCountProvider.overrideWith([](pobi::Ref&, const QDate&) -> QCoro::Task<int> { co_return 0; }),
                    missedTodayProvider.overrideWithValue(0),
                    unfinishedPastFlatsProvider.overrideWithValue(QList<UnfinishedFlat>{}),
                    unfinishedPastJobsProvider.overrideWithValue(QList<UnfinishedJob>{})}}};
  // The registry of shell screens is shared by the process. The screen is added just when it is
  // missing and taken out again at the end, so other tests find the registry as it was.
  const bool registered = ShellScreens::has(ShellKind::manager, QStringLiteral("time-requests"));
  if (!registered)
    ShellScreens::add(ShellKind::manager, QStringLiteral("time-requests"),
                      [](pobi::ProviderContainer& c) -> QWidget* { return new AdminTimeRequestsScreen(c); });
  AdminHomeScreen screen(home);
  screen.resize(390, 844);
  screen.show();
  auto* count = shown<StyledText>(&screen, "needs-you-count-time_requests");
  ASSERT_NE(count, nullptr);
  // r1 and r2 from the pending list; the two decided requests in `all` don't count.
  EXPECT_EQ(count->text(), "2");
  EXPECT_NE(shown<QWidget>(&screen, "needs-you-swipe-time_requests"), nullptr);
  pobitest::shootVariants(
      QStringLiteral("needs-you-time-requests"), [&](const pobitest::ShotVariant&) { return new AdminHomeScreen(home); },
      [](QWidget* w) {
        // Called for its wait: the row loads after the screen is built, and the picture should
        // have it.
        shown<QWidget>(w, "needs-you-swipe-time_requests");
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("home-counts-retry")), nullptr) << "the hero shows its figures";
      });
  if (!registered) ShellScreens::remove(ShellKind::manager, QStringLiteral("time-requests"));
}

// Three sets of pictures: the waiting tab, the decided tab reached by focusing r4, and the screen
// with no request waiting.
TEST_F(TimeRequests, Screenshots) {
  pobitest::shootVariants(QStringLiteral("admin-time-requests"), [&](const pobitest::ShotVariant&) {
    return new AdminTimeRequestsScreen(*container);
  });
  pobitest::shootVariants(
      QStringLiteral("admin-time-requests-decided"),
      [&](const pobitest::ShotVariant&) { return new AdminTimeRequestsScreen(*container, QStringLiteral("r4")); },
      [](QWidget* screen) {
        // Presses r4's row if it has something to press, then lets the view settle so the picture
        // shows the result. A missing row is passed over without a failure.
        auto* row = shown<RequestCardShell>(screen, "timereq-row-r4");
        if (row && row->findChild<PressFeedback*>()) row->findChild<PressFeedback*>()->activate();
        pobitest::settleView();
      });
  pending = {};
  // The container has already answered with the two waiting requests for the pictures above, so
  // emptying the list isn't enough: the provider has to run again.
  container->invalidate(pendingShiftEditsProvider);
  pobitest::shootVariants(QStringLiteral("admin-time-requests-empty"), [&](const pobitest::ShotVariant&) {
    return new AdminTimeRequestsScreen(*container);
  });
}

}  // namespace
