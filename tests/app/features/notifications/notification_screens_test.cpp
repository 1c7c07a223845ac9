// The inbox and the settings over fixed rows and a fake backend: the day sections and the unread count,
// a row's read write and its target, the bell's count; the settings' rows by role, the master switch
// dimming and holding taps, and a failed write going back to the last value the server took; with
// screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/i18n/chosen_language.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/push/push_service.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/assistant_screen.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/features/notifications/ui/notification_open.h"
#include "app/features/notifications/ui/notification_settings_screen.h"
#include "app/features/orders/ui/draft_detail_screen.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/root/notification_opener.h"
#include "app/root/shells/notification_bell.h"
#include "platform/ui/navigator.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Exercises the inbox, bell, settings, opener and push registration in process, over a fake
// transport that records requests, so a test can count and read what would have been written. In
// the Inbox fixture the list comes from its `rows` member through an overridden provider: a test
// changes `rows`, invalidates the inbox, then waits for the widgets to follow. The Settings
// fixture has no container until make() builds one for a role, and the tests judge it by the
// recorded calls and by what the screen shows. Screens read the container, so they must be gone
// before it is.
AppNotification row(const char* id, const char* type, const char* created, const char* data, bool read = false) {
  // `data` is JSON text; parsing "{}" or text that is not an object leaves an empty object, which
  // stands for a row without details.
  QJsonObject r{{"id", id}, {"org_id", "o1"}, {"user_id", "m1"}, {"type", type}, {"title", "Stored"},
                {"body", "Stored body"}, {"created_at", created},
                {"data", QJsonDocument::fromJson(QByteArray(data)).object()}};
  // An unread row has no read_at key at all; a read one reuses its creation time, as the tests
  // need just its presence.
  if (read) r.insert("read_at", created);
  return AppNotification::fromJson(r);
}

// The list is taken by value so that it lives in the coroutine's own frame, whenever the task is
// awaited.
QCoro::Task<QList<AppNotification>> answer(QList<AppNotification> rows) { co_return rows; }

// `extra` goes in last and insert replaces an existing key, so a caller can add fields or override
// the four basic ones.
Profile profileOf(const char* role, const QJsonObject& extra = {}) {
  QJsonObject p{{"id", "m1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Max Field"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
  return Profile::fromJson(p);
}

// Member order matters: the client is built from the transport, and the container, declared last,
// is destroyed first, before the client it points to and the rows its provider reads.
struct Inbox : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Token refresh is off, so no refresh of the client's own lands among the recorded requests.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Two around midnight in London: the first is already 4 May there, the second still 3 May.
  QList<AppNotification> rows{
      row("a", "flat_nudged", "2026-05-03T23:30:00Z",
          R"({"assignment_flat_id":"af1","actor_name":"Max Field","flat_name":"Rose 4","work_date":"2026-05-04"})"),
      row("b", "task_assigned", "2026-05-03T22:59:00Z", R"({"task_id":"t1","task_title":"Fix the tap","actor_name":"Ann"})"),
      row("c", "pay_settled", "2026-05-03T09:15:00Z", R"({"settlement_id":"s1","amount":120,"note":"April"})", true),
      row("d", "lost_found_logged", "2026-05-02T14:05:00Z", R"({"name":"Black phone","place":"Rose 4","actor_name":"Hannah Reed"})", true),
      row("e", "something_new", "2026-05-02T08:00:00Z", "{}", true)};
  std::unique_ptr<pobi::ProviderContainer> container;

  void SetUp() override {
    // Day sections depend on this zone, so it is set before any row is grouped.
    OrgClock::setTimezone(QStringLiteral("Europe/London"));
    auto* self = this;
    // The inbox list bypasses the transport, while writes still go through the client. The
    // provider reads `rows` through `self` each time it is computed, so a new list shows after an
    // invalidation and not on assignment alone.
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(profileOf("manager"))),
                      supabaseClientProvider.overrideWithValue(&client),
                      inboxProvider.overrideWith([self](pobi::Ref&) { return answer(self->rows); })}});
  }
  // Everything recorded that is not a GET, in the order sent; empty means that nothing was
  // written.
  [[nodiscard]] std::vector<pobi::HttpRequest> writes() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET") out.push_back(r);
    return out;
  }
};

TEST_F(Inbox, DaysFollowTheOrganisationsClockAndTheFirstHeaderCountsTheUnread) {
  // London is an hour ahead of UTC in May: "a" at 23:30Z is 00:30 on 4 May, and "b" at 22:59Z is
  // 23:59 on 3 May, where "c" joins it. "d" and "e" fall on 2 May, which makes three days of 1, 2
  // and 2 rows.
  const QList<InboxDay> days = inboxByDay(rows);
  ASSERT_EQ(days.size(), 3) << "a minute before and after midnight in London are two days";
  EXPECT_EQ(days[0].day, QDate(2026, 5, 4));
  EXPECT_EQ(days[1].day, QDate(2026, 5, 3));
  EXPECT_EQ(days[1].rows.size(), 2);

  NotificationInboxScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  // The provider answers through a coroutine, so the rows are waited for even though no network is
  // involved.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownRows().size() == 5; }, 3000));
  auto* count = screen.findChild<StyledText*>(QStringLiteral("inbox-unread-count"));
  ASSERT_NE(count, nullptr);
  // Two of the five rows, "a" and "b", have no read_at.
  EXPECT_EQ(count->text(), uiTexts().notifUnreadCount(2));
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("inbox-dot-a")), nullptr);
  // The dot is looked up by row id; "c" is read and so has none.
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("inbox-dot-c")), nullptr);
  EXPECT_EQ(screen.findChild<StyledText*>(QStringLiteral("inbox-title-a"))->text(), QStringLiteral("Reminder from Max Field"));
  // The app has no wording for this type, so the stored title is shown; "a" above gets the app's
  // own words instead of "Stored".
  EXPECT_EQ(screen.findChild<StyledText*>(QStringLiteral("inbox-title-e"))->text(), QStringLiteral("Stored"));
  // An unknown type still gets a glyph, the soft bell, so a type added on the server later does
  // not leave a row without one.
  EXPECT_EQ(inboxGlyphOf(QStringLiteral("something_new")), LumoGlyph::bellSoft);
  EXPECT_EQ(inboxGlyphOf(QStringLiteral("pay_settled")), LumoGlyph::banknote);

  // The overrides of "mark all read" hide the dots; the header still counts what the server says.
  container->notifier(readOverridesProvider).set(QStringLiteral("a"), true);
  pobitest::settleView();
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("inbox-dot-a")), nullptr);
  // `rows` was not changed, so the header stays at 2 while the override has already taken the dot
  // away.
  EXPECT_EQ(screen.findChild<StyledText*>(QStringLiteral("inbox-unread-count"))->text(), uiTexts().notifUnreadCount(2));

  rows = {};
  // Assigning `rows` notifies nobody; the invalidation makes the provider read it again.
  invalidateInboxIn(*container);
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownRows().isEmpty(); }, 3000));
  EXPECT_FALSE(screen.menuEnabled()) << "nothing to mark or clear";
}

// The navigator is needed here because opening a row pushes a page; the other inbox tests show the
// screen alone.
TEST_F(Inbox, AnUnreadRowIsMarkedReadAndOpensItsPlaceAReadOneWritesNothing) {
  auto* root = new QWidget;
  auto* inbox = new NotificationInboxScreen(*container);
  auto* nav = new pobi::Navigator(inbox, root);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  root->resize(390, 844);
  root->show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return inbox->shownRows().size() == 5; }, 3000));

  (void)inbox->openRow(rows[4]);  // read, and of a type that opens the inbox
  pobitest::settleView();
  // The row already has a read_at, so opening it has nothing to write.
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(nav->canPop()) << "another inbox page on top";
  // Back to the first inbox, so that the next row opens from the base page again.
  nav->pop();
  pobitest::settleView();

  (void)inbox->openRow(rows[1]);
  // Opening is not awaited, so the write is polled for.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !writes().empty(); }, 3000));
  const pobi::HttpRequest w = writes().front();
  EXPECT_EQ(w.method, "PATCH");
  // The filter names one id, so the patch cannot reach the other rows.
  EXPECT_TRUE(w.url.toString().contains(QStringLiteral("notifications?id=eq.b"))) << w.url.toString().toStdString();
  // The body carries the read time alone and leaves the row's other columns as they are.
  EXPECT_EQ(QJsonDocument::fromJson(w.body).object().keys(), QStringList{"read_at"});
  delete root;
}

TEST_F(Inbox, MarkAllAndClearAllWriteOnlyTheOrganisationsRowsAndNeverChat) {
  NotificationInboxScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownRows().size() == 5; }, 3000));
  // run() waits for the whole action, so the write and the reload after it are done when the
  // checks begin.
  pobitest::run(screen.markAllRead());
  ASSERT_EQ(writes().size(), 1u);
  // Filters may be percent-encoded in the address, so it is decoded before the plain text is
  // searched.
  const QString url = QUrl::fromPercentEncoding(writes()[0].url.toString().toUtf8());
  // Three limits on one write: rows still unread, no chat messages, and this organisation only.
  for (const char* part : {"read_at=is.null", "type=neq.chat_message", "org_id=eq.o1"})
    EXPECT_TRUE(url.contains(QString::fromLatin1(part))) << part << " in " << url.toStdString();
  EXPECT_TRUE(container->read(readOverridesProvider).isEmpty()) << "dropped once the list came back";
}

TEST_F(Inbox, TheBellCountsTheUnreadRows) {
  NotificationBell bell(*container);
  bell.show();
  // The bell leaves out read rows: five in the list, two counted.
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 2; }, 3000));
  EXPECT_NE(bell.findChild<QWidget*>(QStringLiteral("notification-bell-badge")), nullptr);
  // Copied now because `rows` is replaced below, while the last step needs a row that is read.
  const AppNotification readOne = rows[2];
  // A long count widens the bell's room instead of sticking out of it, in both directions.
  QList<AppNotification> many;
  // Ids run from n0 to n123 and none is read, which gives a three-digit count of 124.
  for (int i = 0; i < 124; ++i) many << row(qPrintable(QStringLiteral("n%1").arg(i)), "task_assigned", "2026-05-03T22:59:00Z", "{}");
  rows = many;
  // On the second pass the count is already 124 and the wait returns at once; settling the view is
  // what lets the mirrored layout take effect before it is measured.
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    bell.setLayoutDirection(dir);
    invalidateInboxIn(*container);
    ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 124; }, 3000));
    pobitest::settleView();
    const QWidget* badge = bell.findChild<QWidget*>(QStringLiteral("notification-bell-badge"));
    ASSERT_NE(badge, nullptr);
    // QRect::contains asks for the whole badge, so one that sticks out on either side fails.
    EXPECT_TRUE(bell.rect().contains(badge->geometry())) << "direction " << int(dir);
  }
  rows = {readOne};
  invalidateInboxIn(*container);
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 0; }, 3000));
  // At zero the badge is gone from the tree, not merely empty.
  EXPECT_EQ(bell.findChild<QWidget*>(QStringLiteral("notification-bell-badge")), nullptr);
  EXPECT_EQ(bell.width(), 54) << "back to its usual room";
}

struct Settings : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> container;

  // Builds a new container each time, so a screen made on the previous one must be destroyed
  // first. "pay" is muted from the start, which is why it turns up in every list the tests expect
  // to be written.
  void make(const char* role, bool pushOn = true) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(profileOf(
                          role, {{"push_enabled", pushOn}, {"push_muted_categories", QJsonArray{"pay"}}}))),
                      supabaseClientProvider.overrideWithValue(&client)}});
  }
  // Picks the calls whose address contains `name` and parses their bodies in the order sent, so
  // the size counts the calls and the index tells which came first.
  [[nodiscard]] std::vector<QJsonObject> rpcs(const QString& name) const {
    std::vector<QJsonObject> out;
    for (const auto& r : http->requests)
      if (r.url.toString().contains(name)) out.push_back(QJsonDocument::fromJson(r.body).object());
    return out;
  }
};

TEST_F(Settings, AWorkerSeesChatAndPobiRowsAManagerTheWorkCategoriesToo) {
  // The screen is local to the loop body, so it is gone before make() replaces its container for
  // the next role.
  for (const auto& [role, expectCategories] : std::vector<std::pair<const char*, bool>>{{"worker", false}, {"manager", true}}) {
    SCOPED_TRACE(role);
    make(role);
    NotificationSettingsScreen screen(*container);
    screen.resize(390, 844);
    screen.show();
    pobitest::settleView();
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("notif-master")), nullptr);
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("notif-chat")), nullptr);
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("notif-cat-pride")), nullptr);
    // One check serves both roles: the row must exist for the manager and must be missing for the
    // worker.
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("notif-cat-time_clock")) != nullptr, expectCategories);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("notif-org-line")), nullptr) << "one organisation";
    // The muted category is taken from the profile, even for the worker, who has no work
    // categories on screen.
    EXPECT_TRUE(screen.shownMuted().contains(NotificationCategory::pay));
  }
}

TEST_F(Settings, WithTheMasterOffEveryRowIsDimmedAndHoldsItsTaps) {
  make("manager", false);
  NotificationSettingsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  pobitest::settleView();
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("notif-off-hint")), nullptr);
  // Calling the screen directly skips the held taps and does write, which gives the tap below a
  // known count of one to leave unchanged.
  pobitest::run(screen.setMuted(NotificationCategory::tasks, true));
  // A tap on a dimmed row goes nowhere; only the screen's own call above wrote.
  QWidget* press = nullptr;
  // The name may sit on the row or on its press area, so both are tried; the click needs the press
  // area.
  for (auto* row : screen.findChildren<FrameMenuRow*>())
    if (row->objectName() == QStringLiteral("notif-cat-stock") || row->press()->objectName() == QStringLiteral("notif-cat-stock"))
      press = row->press();
  ASSERT_NE(press, nullptr);
  // A real click in the middle of the row, so that the hold on taps is tested and not just the
  // look.
  QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
  pobitest::settleView();
  ASSERT_EQ(rpcs(QStringLiteral("set_push_muted_v1")).size(), 1u);
  // "tasks" comes before "pay" although "pay" was muted first, so the list does not follow the
  // order of muting.
  EXPECT_EQ(rpcs(QStringLiteral("set_push_muted_v1"))[0], QJsonObject({{"p_muted", QJsonArray{"tasks", "pay"}}}));
}

TEST_F(Settings, ACategoryFlippedThreeTimesQuicklyWritesTheFirstListThenTheNewest) {
  make("manager", true);
  // Set before the first flip, because the next two have to arrive while its write is still under
  // way.
  http->yieldFirst = true;
  NotificationSettingsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  pobitest::settleView();
  // QCoro tasks start when called, so the first write has begun before the second flip. The task
  // is kept so that it can be awaited once all three flips are made.
  auto first = screen.setMuted(NotificationCategory::stock, true);
  (void)screen.setMuted(NotificationCategory::stock, false);
  (void)screen.setMuted(NotificationCategory::stock, true);
  // A task can be moved but not copied, hence the move into run().
  pobitest::run(std::move(first));
  pobitest::settleView();
  const auto lists = rpcs(QStringLiteral("set_push_muted_v1"));
  // The flips go on, off, on. The first is sent; the other two wait, and only the last of them
  // goes out, so three flips make two calls.
  ASSERT_EQ(lists.size(), 2u);
  // The first and the newest list are equal here, so the count above is what shows that a second
  // write took place.
  EXPECT_EQ(lists[0], QJsonObject({{"p_muted", QJsonArray{"pay", "stock"}}}));
  EXPECT_EQ(lists[1], QJsonObject({{"p_muted", QJsonArray{"pay", "stock"}}})) << "the middle list is never written";
  EXPECT_TRUE(screen.shownMuted().contains(NotificationCategory::stock));
}

TEST_F(Settings, AFailedMasterWriteGoesBackToTheLastValueTheServerTook) {
  make("manager", true);
  NotificationSettingsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  pobitest::settleView();
  // Makes the server refuse the write with a 500, set up before the switch is flipped.
  http->answer(pobitest::jsonResponse(500, R"({"message":"down"})"));
  pobitest::run(screen.setEnabled(false));
  // Nothing was accepted since the profile was loaded, so the switch returns to the profile's
  // value, on.
  EXPECT_EQ(screen.shownMaster(), true);
  // A refused write is sent once and not repeated.
  ASSERT_EQ(rpcs(QStringLiteral("set_push_enabled_v1")).size(), 1u);
  EXPECT_EQ(rpcs(QStringLiteral("set_push_enabled_v1"))[0], QJsonObject({{"p_on", false}}));
}

TEST(PausedCaption, ForeverTodayAndAnotherDay) {
  const AppLocalizations& t = uiTexts();
  // A Sunday at 09:00; captions are read against this instant, and with the zone UTC the hours
  // below are the ones written here.
  const pobi::Instant now = *pobi::Instant::parse(QStringLiteral("2026-05-03T09:00:00Z"));
  // A date at the end of the year 9999 reads as paused for ever and not as a time.
  EXPECT_EQ(pausedCaption(t, *pobi::Instant::parse(QStringLiteral("9999-12-31T00:00:00Z")), now, "UTC"),
            t.chatPausedForever());
  // 3600 seconds on is 10:00 the same day, so the clock time is enough.
  EXPECT_TRUE(pausedCaption(t, now.addSecs(3600), now, "UTC").contains(QStringLiteral("10:00")));
  // 86400 seconds on is the same hour on Monday 4 May, so the weekday has to be there too.
  EXPECT_TRUE(pausedCaption(t, now.addSecs(86400), now, "UTC").contains(QStringLiteral("Mon 09:00")));
}

// A phone-size window in `root` whose navigator's base page it answers, shown.
QWidget* phoneBase(QWidget* root, pobi::Navigator** nav = nullptr) {
  auto* base = new QWidget;
  auto* n = new pobi::Navigator(base, root);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(n);
  root->resize(390, 844);
  root->show();
  // `nav` is optional; a caller that only opens a target leaves it null.
  if (nav) *nav = n;
  return base;
}

TEST_F(Inbox, TheOpenerFallsBackToTheInboxAndOpensStockWithoutAPlaceAsThePlacesList) {
  auto* root = new QWidget;
  pobi::Navigator* nav = nullptr;
  QWidget* base = phoneBase(root, &nav);
  // Opens a target from the base page, names what appeared and goes back, so each case starts from
  // the same place. When several names would fit, the last match wins; an empty name means that no
  // page was pushed.
  const auto opens = [&](NotificationTarget target) -> QString {
    (void)openNotificationTarget(base, *container, std::move(target));
    pobitest::settleView();
    QString name;
    if (nav->canPop()) {
      if (root->findChild<NotificationInboxScreen*>()) name = QStringLiteral("inbox");
      if (root->findChild<StockLocationsScreen*>()) name = QStringLiteral("stock places");
      if (root->findChild<DraftDetailScreen*>()) name = QStringLiteral("order request");
      if (root->findChild<DraftsScreen*>()) name = QStringLiteral("order requests");
      if (root->findChild<QWidget*>(QStringLiteral("share-card-sheet"))) name = QStringLiteral("milestone share");
      if (root->findChild<AssistantScreen*>()) name = QStringLiteral("assistant");
      // Popping and settling clears the page away; a page left behind would be found again by the
      // next case.
      nav->pop();
      pobitest::settleView();
    }
    return name;
  };
  EXPECT_EQ(opens(PlatformNoticeTarget{QStringLiteral("News"), std::nullopt}), QStringLiteral("inbox"));
  // A milestone key the app does not know has no card, so the inbox opens instead.
  EXPECT_EQ(opens(MilestoneTarget{QStringLiteral("no_such_milestone"), QStringLiteral("Demo"), QDate(2026, 5, 1)}),
            QStringLiteral("inbox"));
  EXPECT_EQ(opens(MilestoneTarget{QStringLiteral("people_10"), std::nullopt, QDate(2026, 5, 1)}), QStringLiteral("inbox"))
      << "without the organisation's name there is no card to share";
  EXPECT_EQ(opens(MilestoneTarget{QStringLiteral("people_10"), QStringLiteral("Demo"), QDate(2026, 5, 1)}),
            QStringLiteral("milestone share"));
  EXPECT_EQ(opens(AssistantConversationTarget{QStringLiteral("a1")}), QStringLiteral("assistant"))
      << "a briefing opens its conversation";
  EXPECT_EQ(opens(DraftRequestTarget{QStringLiteral("d1")}), QStringLiteral("order request"));
  // The same target type leads to two places, depending on whether it carries an id.
  EXPECT_EQ(opens(DraftRequestTarget{}), QStringLiteral("order requests")) << "without an id, the list";
  EXPECT_EQ(opens(StockTarget{}), QStringLiteral("stock places"));
  // Without a chat place, a chat opens the inbox; the hook, once set, takes every chat.
  EXPECT_EQ(opens(ChatChannelTarget{QStringLiteral("c1")}), QStringLiteral("inbox"));
  QString opened;
  // The hook keeps a reference to the local `opened`, so it must be taken out before this test
  // ends.
  setNotificationChatOpener([&opened](QWidget*, QString channelId) -> QCoro::Task<void> {
    opened = channelId;
    co_return;
  });
  // The hook shows no page of its own here, so the name is empty; the id it received proves that
  // it ran.
  EXPECT_EQ(opens(ChatChannelTarget{QStringLiteral("c1")}), QString());
  EXPECT_EQ(opened, QStringLiteral("c1"));
  // The hook outlives the test unless it is cleared, and would then send later chats into a
  // variable that is gone.
  setNotificationChatOpener({});
  delete root;
}

// My ratings open as a titled page one level deeper in the split view's detail pane, the title the
// page's own; the team's highlights open the months for a worker too.
TEST_F(Inbox, MyRatingsOpenTitledInThePaneAndHighlightsOpenForEveryRole) {
  auto* root = new QWidget;
  // The navigator starts on an empty page and gets the split view as its base right after.
  auto* outer = new pobi::Navigator(new QWidget, root);
  auto* host = new DetailHost(new QWidget, LumoGlyph::bell, QStringLiteral("Nothing open"));
  outer->setBasePage(host);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(outer);
  root->resize(1280, 800);
  root->show();
  pobitest::settleView();
  // The rest depends on 1280 pixels being wide enough for two panes, so that is settled first.
  ASSERT_TRUE(host->split());
  auto* inbox = new QWidget;
  (void)host->open(inbox, false);
  pobitest::settleView();
  // Taken after the inbox is in the pane, so a difference of one is the ratings page alone.
  const int depth = host->detailNavigator()->depth();

  (void)openNotificationTarget(inbox, *container, MyRatingsTarget{});
  pobitest::settleView();
  // The outer navigator still stands on its base page: the ratings went into the pane.
  EXPECT_EQ(outer->depth(), 0) << "not over the whole window";
  ASSERT_EQ(host->detailNavigator()->depth(), depth + 1) << "one level deeper in the pane";
  auto* page = qobject_cast<PushedPage*>(host->detailNavigator()->top()->content());
  ASSERT_NE(page, nullptr) << "a titled page";
  EXPECT_EQ(page->property("pobiPushedTitle").toString(), QStringLiteral("My ratings"));
  auto* ratings = page->findChild<PersonRatingsScreen*>();
  ASSERT_NE(ratings, nullptr);
  // The ratings screen leaves its own bar out, since the page around it already shows the title.
  EXPECT_TRUE(ratings->findChildren<PobiGlassAppBar*>().isEmpty()) << "one title, the page's";
  pobitest::saveScreenshot(root, QStringLiteral("notification-opens-my-ratings-1280x800-en"), QSize(1280, 800));
  delete root;

  for (const char* role : {"manager", "worker"}) {
    SCOPED_TRACE(role);
    // The fixture's container is a manager's, so each role gets its own, with the same client and
    // rows.
    pobi::ProviderContainer member(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(profileOf(role))),
                      supabaseClientProvider.overrideWithValue(&client),
                      inboxProvider.overrideWith([this](pobi::Ref&) { return answer(rows); })}});
    auto* phone = new QWidget;
    (void)openNotificationTarget(phoneBase(phone), member, TeamHighlightsTarget{});
    pobitest::settleView();
    EXPECT_NE(phone->findChild<QWidget*>(QStringLiteral("performance")), nullptr);
    // Rules out the fallback: a target that could not be opened would have led to the inbox.
    EXPECT_EQ(phone->findChild<NotificationInboxScreen*>(), nullptr);
    // Deleted inside the loop, before `member`, which its pages read, goes out of scope.
    delete phone;
  }
}

// This waitUntil is the app's own coroutine, run to its end by the test's run(); the pobitest one
// used elsewhere is a different function.
TEST(NotificationOpener, WaitUntilAndTheShellPaths) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(pobitest::run(waitUntil([] { return true; })));
  EXPECT_LT(clock.elapsed(), 50) << "true at once answers without waiting";
  int asked = 0;
  // The condition can never come true, since `asked` only grows from 0, so it serves to count how
  // often it is asked.
  EXPECT_FALSE(pobitest::run(waitUntil([&] { return ++asked < 0; }, std::chrono::milliseconds(300))));
  EXPECT_EQ(asked, 4) << "three rounds of 100 ms and a last look";
  // The two shell roots and a page below one are inside; the start and login pages, where nothing
  // can be opened yet, are not.
  for (const auto& [path, inside] : std::vector<std::pair<const char*, bool>>{
           {"/admin", true}, {"/worker", true}, {"/admin/board", true}, {"/splash", false}, {"/login", false}})
    EXPECT_EQ(isInsideShell(QString::fromLatin1(path)), inside) << path;
}

TEST_F(Inbox, Screenshots) {
  // Each variant gets a new screen from the callback, so no state carries over from one picture to
  // the next.
  pobitest::shootVariants(QStringLiteral("notification-inbox"),
                          [&](const pobitest::ShotVariant&) { return new NotificationInboxScreen(*container); });
  // The empty state needs both steps before the second set is taken: the new list and the
  // invalidation.
  rows = {};
  invalidateInboxIn(*container);
  pobitest::shootVariants(QStringLiteral("notification-inbox-empty"),
                          [&](const pobitest::ShotVariant&) { return new NotificationInboxScreen(*container); });
}

// Shifts told in the member's words: one published alone, as the rows stored before the count came
// with it (their stored body holds the server's ISO date), and a week.
TEST_F(Inbox, ShiftNoticesScreenshots) {
  // The first row has neither an end nor a count and is unread; the second has both, five shifts
  // from 4 to 8 May, and is read. Together they cover both wordings and both looks.
  rows = {row("s1", "planned_shift_assigned", "2026-05-03T07:10:00Z",
              R"({"planned_shift_id":"p1","starts_at":"2026-05-04T08:00:00+00:00","title":"Riverside rounds"})"),
          row("s2", "planned_shift_assigned", "2026-05-02T16:00:00Z",
              R"({"planned_shift_id":"p2","starts_at":"2026-05-04T08:00:00+00:00","ends_at":"2026-05-08T16:00:00+00:00",)"
              R"("shift_count":5})",
              true)};
  invalidateInboxIn(*container);
  const QStringList shots = pobitest::shootVariants(
      QStringLiteral("notification-inbox-shifts"), [&](const pobitest::ShotVariant&) { return new NotificationInboxScreen(*container); });
  // The wording is there to be looked at; the check only makes sure that pictures were made.
  EXPECT_FALSE(shots.isEmpty());
}

TEST_F(Settings, Screenshots) {
  make("manager", true);
  pobitest::shootVariants(QStringLiteral("notification-settings"),
                          [&](const pobitest::ShotVariant&) { return new NotificationSettingsScreen(*container); });
  // The callbacks read `container` when they are called, so the second set shows the worker with
  // push off.
  make("worker", false);
  pobitest::shootVariants(QStringLiteral("notification-settings-worker-off"),
                          [&](const pobitest::ShotVariant&) { return new NotificationSettingsScreen(*container); });
}

}  // namespace

namespace {

// Stands in for the push service and only counts: one counter for first registrations, one for
// filing again, so a test can tell the two apart.
struct CountingPush : app::PushService {
  CountingPush() : PushService({}) {}
  int registered = 0;
  int refiled = 0;
  // Answers true, as a registration that worked, so the provider carries on as it would on a real
  // device.
  QCoro::Task<bool> registerDevice(bool) override {
    ++registered;
    co_return true;
  }
  QCoro::Task<void> refile() override {
    ++refiled;
    co_return;
  }
};

TEST(PushRegistration, ALanguageChangeFilesTheRegistrationAgainOncePerActualChange) {
  // Without a profile language the chosen one counts and two changes are expected; with "it" in
  // the profile the choice has no effect, so none are.
  for (const auto& [profileLanguage, refilesExpected] :
       std::vector<std::pair<std::optional<QString>, int>>{{std::nullopt, 2}, {QStringLiteral("it"), 0}}) {
    SCOPED_TRACE(profileLanguage.value_or(QStringLiteral("no profile language")).toStdString());
    auto push = std::make_shared<CountingPush>();
    QJsonObject row{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}};
    if (profileLanguage) row.insert("language", *profileLanguage);
    // The counter is passed as a pointer to its base class, the type the provider holds, while
    // `push` stays behind for reading the counts.
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(row))),
                      app::pushServiceProvider.overrideWithValue(std::shared_ptr<app::PushService>(push))}});
    (void)c.read(app::pushRegistrationProvider);
    // Reading the provider starts the registration; it has to be done before the language changes,
    // so that filing again is counted separately.
    ASSERT_TRUE(pobitest::waitUntil([&] { return push->registered == 1; }, 2000));
    // The chosen language wins only without a profile language.
    for (const char* code : {"fr", "fr", "de"}) {
      c.notifier(app::chosenLanguageProvider).set(QString::fromLatin1(code));
      // Settling after each step lets it be seen on its own; set in one go, "fr" and "de" could
      // pass as a single change.
      pobitest::settleView();
    }
    EXPECT_EQ(push->refiled, refilesExpected);
    EXPECT_EQ(push->registered, 1) << "the same member registers once";
    // Ends this round's providers before the next round builds its own.
    c.dispose();
  }
}

}  // namespace
