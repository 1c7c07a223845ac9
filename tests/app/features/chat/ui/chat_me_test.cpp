// The member's own presence: the chat-me sheet's rows follow away or active, the toggle writes the
// other mode and reloads the profile, a refused write shows one error, and the status sheet saves only
// with text; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/ui/chat_me_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace chat_me_test {

using namespace app;

// Builds the member from the same JSON keys the backend would send. Without a status the
// "status_text" key is left out altogether, which is the state in which the status sheet offers
// nothing to clear.
Profile me(const char* mode, std::optional<const char*> status = {}) {
  QJsonObject json{{"id", "me"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Reed"},
                   {"presence_mode", QString::fromLatin1(mode)}};
  if (status) json.insert("status_text", QString::fromLatin1(*status));
  return Profile::fromJson(json);
}

// Reads the title of the toast showing now. No toast, or a toast without a title, gives an empty
// string, so callers test for emptiness before comparing.
QString toastOf(QWidget* place) {
  ToastBar* bar = ToastHost::of(place)->current();
  auto* title = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
  return title ? title->text() : QString();
}

// The fake transport both answers and records the client's requests, so a test can swap the
// handler mid-way and the same client follows it. Members are built in order: the client needs the
// transport above it.
struct ChatMe : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Counts runs of the overridden profile provider across all containers of one test, so compare
  // it with an earlier reading and not with a fixed number.
  int profileLoads = 0;
  void SetUp() override {
    // Signed in as "me": the token answer carries the member.
    http->handler = [](const pobi::HttpRequest& r) {
      if (r.url.toString().contains(QStringLiteral("/auth/v1/token")))
        return pobitest::jsonResponse(200, R"({"access_token":"t","token_type":"bearer","expires_in":3600,)"
                                           R"("refresh_token":"r","user":{"id":"me","email":"me@test"}})");
      return pobitest::jsonResponse(200, "[]");
    };
    pobitest::run(client.auth().signInWithPassword({.email = QStringLiteral("me@test"), .password = QStringLiteral("x")}));
    // Drops the sign-in traffic, so that writes() counts just what the test itself causes.
    http->requests.clear();
  }
  // The container gets a raw pointer to the fixture's client and, when given, to the clock, so
  // both must outlive it. Extra overrides come in through "more"; the profile is copied into its
  // override and returned on each load.
  std::unique_ptr<pobi::ProviderContainer> containerFor(Profile profile, std::vector<pobi::Override> more = {},
                                                       pobi::Clock* clock = nullptr) {
    auto* self = this;
    more.push_back(profileProvider.overrideWith([self, profile](pobi::Ref&) -> QCoro::Task<ProfileValue> {
      ++self->profileLoads;
      co_return ProfileValue(profile);
    }));
    more.push_back(supabaseClientProvider.overrideWithValue(&client));
    return std::make_unique<pobi::ProviderContainer>(
        pobi::ProviderContainer::Options{.overrides = std::move(more), .clock = clock});
  }
  // Everything that is not a GET counts as a write, in the order sent. The requests are copied, so
  // the result stays valid after the recorded list is cleared.
  std::vector<pobi::HttpRequest> writes() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET") out.push_back(r);
    return out;
  }
};

TEST_F(ChatMe, TheToggleWritesTheOtherModeAndARefusalShowsOneError) {
  auto container = containerFor(me("away"));
  sheettest::Window window;
  ProvidersOf::setScope(&window.window, container.get());
  // The sheet's task ends when the sheet closes, so the flag behind "opening" tells later that the
  // tap also closed it.
  auto opening = sheettest::watchVoid(showChatMeSheet(window.base, *container));
  sheettest::finishMotion(window.nav);
  auto* row = window.nav->findChild<GlassDoorRow*>();
  ASSERT_NE(window.nav->findChild<QWidget*>(QStringLiteral("chat-me-away")), nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(window.nav->findChild<QWidget*>(QStringLiteral("chat-me-translate")), nullptr);
  // Taken after the sheet is open, so loads caused by opening it are not mistaken for the reload
  // after the write.
  const int loadsBefore = profileLoads;
  // The member starts as "away", so this tap must write "auto".
  sheettest::tap(window.nav->findChild<QWidget*>(QStringLiteral("chat-me-away")));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return *opening; }));
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_TRUE(writes()[0].url.toString().contains(QStringLiteral("profiles")));
  EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("presence_mode").toString(), QStringLiteral("auto"));
  (void)container->read(profileProvider);
  // The read above asks for the profile again after the write; a value still cached would leave
  // the count at loadsBefore.
  EXPECT_GT(profileLoads, loadsBefore) << "the profile reloads";

  // From here on each request is refused, whatever its address.
  http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(403, R"({"code":"42501","message":"no"})"); };
  // Calls the shared write path directly, without a sheet: the callback makes the request, and the
  // result turns the refusal into false plus a toast.
  const bool ok = pobitest::run(writePresence(window.base, *container, [&]() {
    return container->read(presenceRepositoryProvider)->clearStatus();
  }));
  EXPECT_FALSE(ok);
  const QString shown = toastOf(window.base);
  // Needed beside the next check, because startsWith is true for an empty string and would pass
  // with no toast at all.
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(uiTexts().chatPresenceSaveFailed().startsWith(shown)) << "the toast's title is the message's first part";
  ProvidersOf::setScope(&window.window, nullptr);
}

TEST_F(ChatMe, TheStatusSheetSavesOnlyWithText) {
  auto container = containerFor(me("auto"));
  sheettest::Window window;
  ProvidersOf::setScope(&window.window, container.get());
  auto opening = sheettest::watchVoid(showStatusSheet(window.base, *container));
  sheettest::finishMotion(window.nav);
  auto* save = window.nav->findChild<GlassSheetButton*>(QStringLiteral("chat-status-save"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(window.nav->findChild<QWidget*>(QStringLiteral("chat-status-clear")), nullptr) << "no status to clear";
  // The first text box found is taken as the emoji field and any other as the text, so the order
  // of the boxes in the sheet matters here.
  auto* emoji = window.nav->findChild<GlassTextBox*>();
  ASSERT_NE(emoji, nullptr);
  emoji->setText(QStringLiteral("🤒"));
  sheettest::tap(save);
  EXPECT_TRUE(writes().empty()) << "an emoji alone cannot be saved";
  // The spaces around the text are deliberate: "  Out sick " must arrive in the request as "Out
  // sick".
  for (GlassTextBox* box : window.nav->findChildren<GlassTextBox*>())
    if (box != emoji) box->setText(QStringLiteral("  Out sick "));
  sheettest::tap(save);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return *opening; }));
  ASSERT_EQ(writes().size(), 1u);
  const QJsonObject body = QJsonDocument::fromJson(writes()[0].body).object();
  EXPECT_EQ(body.value("status_text").toString(), QStringLiteral("Out sick"));
  EXPECT_EQ(body.value("status_emoji").toString(), QStringLiteral("🤒"));
  EXPECT_FALSE(body.value("status_clear_at").isNull()) << "today by default";
  ProvidersOf::setScope(&window.window, nullptr);
}

// Whether a clear-after chip shows as the chosen one.
bool chosen(QWidget* chip) {
  // The selected state is read from the accessibility interface of the chip's press area. A
  // missing chip, press area or interface counts as not chosen.
  auto* press = chip ? chip->findChild<PressFeedback*>() : nullptr;
  QAccessibleInterface* a11y = press ? QAccessible::queryAccessibleInterface(press) : nullptr;
  return a11y && a11y->state().selected;
}

// A status for this week clears when the organisation's week starts again, Monday while its settings
// are not there: chosen on the week start (Wednesday here) it clears seven days later at 00:00, the
// day before it clears the next day.
TEST_F(ChatMe, AStatusForThisWeekClearsWhenTheOrganisationsWeekStarts) {
  // Starts the settings load in a container of its own and waits until it has ended, in a value or
  // an error, before reading the week start derived from it.
  const auto weekStartWith = [](std::vector<pobi::Override> overrides) {
    pobi::ProviderContainer c({.overrides = std::move(overrides)});
    auto settings = c.future(orgSettingsProvider);
    pobitest::waitUntil([&] { return !c.read(orgSettingsProvider).isLoading(); }, 2000);
    return c.read(chatWeekStartProvider);
  };
  EXPECT_EQ(weekStartWith({orgSettingsProvider.overrideWithValue(OrgSettings::fromJson(
                QJsonObject{{"org_id", "o1"}, {"week_start", 3}, {"currency", QJsonValue::Null}}))}),
            3);
  // The co_return after the throw is never reached, but it makes the lambda a coroutine, so the
  // error travels through the task as a failed load would.
  EXPECT_EQ(weekStartWith({orgSettingsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<OrgSettings> {
              throw std::runtime_error("offline");
              co_return OrgSettings::fromJson(QJsonObject{{"org_id", "o1"}});
            })}),
            1);

  // With the week starting on day 3 and Monday as 1, Tuesday is 3 - 2 = 1 day before it. Wednesday
  // gives 3 - 3 = 0, which must count as a full 7 days.
  const struct {
    const char* now;
    const char* clearsAt;
  } days[] = {
      {"2027-01-05T10:00:00Z", "2027-01-06T00:00:00.000000+00:00"},  // Tuesday: the next day
      {"2027-01-06T10:00:00Z", "2027-01-13T00:00:00.000000+00:00"},  // Wednesday: a week on
  };
  for (const auto& d : days) {
    // The transport is shared by both passes; without this the second would find two writes.
    http->requests.clear();
    // Declared before the container, so it is destroyed after it.
    pobi::FakeClock clock(pobi::Instant::parse(QString::fromLatin1(d.now))->epochMillis());
    auto container = containerFor(me("auto"), {chatWeekStartProvider.overrideWithValue(3)}, &clock);
    sheettest::Window window;
    ProvidersOf::setScope(&window.window, container.get());
    auto opening = sheettest::watchVoid(showStatusSheet(window.base, *container));
    sheettest::finishMotion(window.nav);
    auto* emoji = window.nav->findChild<GlassTextBox*>();
    // The emoji box stays empty: text alone is enough to save.
    for (GlassTextBox* box : window.nav->findChildren<GlassTextBox*>())
      if (box != emoji) box->setText(QStringLiteral("Away this week"));
    // Looks the chip up afresh on each call, since a tap replaces the chips and a kept pointer
    // could go stale.
    const auto chip = [&](const char* key) {
      return window.nav->findChild<QWidget*>(QStringLiteral("chat-status-clear-") + QString::fromLatin1(key));
    };
    EXPECT_TRUE(chosen(chip("today"))) << "today until another is chosen";
    sheettest::tap(chip("week"));
    // Replaced chips wait for deferred deletion and keep their names until then, so a lookup could
    // still find an old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the chips chosen before
    ASSERT_TRUE(chosen(chip("week"))) << d.now;
    EXPECT_FALSE(chosen(chip("today")));
    sheettest::tap(window.nav->findChild<GlassSheetButton*>(QStringLiteral("chat-status-save")));
    ASSERT_TRUE(sheettest::pumpUntil([&] { return *opening; }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("status_clear_at").toString(),
              QString::fromLatin1(d.clearsAt))
        << d.now;
    ProvidersOf::setScope(&window.window, nullptr);
  }
}

TEST_F(ChatMe, Screenshots) {
  auto container = containerFor(me("auto", "On holiday"));
  const auto shoot = [&](const QString& name, std::function<QCoro::Task<void>(QWidget*)> open) {
    pobitest::shootVariants(name, [&](const pobitest::ShotVariant&) {
      auto* root = new QWidget;
      ProvidersOf::setScope(root, container.get());
      auto* nav = new pobi::Navigator(new ChatMeButton(*container), root);
      // The second callback receives just the root widget and finds the navigator by this name.
      nav->setObjectName(QStringLiteral("shot-nav"));
      auto* l = new QVBoxLayout(root);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(nav);
      return root;
    }, [&](QWidget* root) {
      // The sheet's task is dropped and not awaited, because nothing closes the sheet during a
      // shot. Finishing the motion first lets the picture show the sheet at rest.
      auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
      (void)open(nav->basePage());
      sheettest::finishMotion(nav);
    });
  };
  shoot(QStringLiteral("chat-me-sheet"), [&](QWidget* at) { return showChatMeSheet(at, *container); });
  shoot(QStringLiteral("chat-status-sheet"), [&](QWidget* at) { return showStatusSheet(at, *container); });
}

}  // namespace chat_me_test
