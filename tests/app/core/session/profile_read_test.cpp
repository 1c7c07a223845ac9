// The profile read gives up after 12 s and then falls back to the same member's cached row only.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A backend that never answers.
class SilentTransport : public pobi::HttpTransport {
 public:
  explicit SilentTransport(pobi::Clock& clock) : clock_(clock) {}
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // Counted before the sleep, so a request shows up as soon as it is sent. The sleep of one hour
    // on the fake clock lies far beyond the 12 s bound, so the empty response never comes into
    // play here.
    ++sent;
    co_await clock_.sleep(3'600'000);
    co_return pobi::HttpResponse{};
  }
  int sent = 0;

 private:
  pobi::Clock& clock_;
};

TEST(ProfileRead, AfterTwelveSecondsOnlyTheSameMembersCachedRowStandsIn) {
  struct Case {
    const char* name;
    QString cachedFor;
    bool wantCached;
  };
  const Case cases[] = {{"same member cached", "u1", true}, {"another member cached", "u2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pobi::FakeClock clock;
    QTemporaryDir dir;
    pobi::Prefs prefs(dir.path());
    // Writing for u2 also makes u2 the member whose rows a plain cache read returns. The second
    // case therefore puts a foreign profile exactly where a read that ignores the member would
    // find it.
    app::RowCache(prefs).write(c.cachedFor, "own_profile",
                               {QJsonObject{{"id", c.cachedFor}, {"org_id", "o1"}, {"role", "manager"}}});
    auto transport = std::make_shared<SilentTransport>(clock);
    pobi::BackendClient client("http://127.0.0.1:9", "anon", transport);
    pobi::ProviderContainer container(
        {.overrides = {app::supabaseClientProvider.overrideWithValue(&client),
                       app::sharedPreferencesProvider.overrideWithValue(&prefs),
                       app::currentUserIdProvider.overrideWithValue(std::optional<QString>("u1"))},
         .clock = &clock});
    // Held to the end of the case, so the provider stays listened to while the clock moves.
    auto keep = container.listen(app::profileProvider, [] {});

    // One millisecond short of 12,000: still loading, with a single request sent. The next advance
    // of 1 ms reaches the bound.
    clock.advance(11'999);
    EXPECT_TRUE(container.read(app::profileProvider).isLoading());
    EXPECT_EQ(transport->sent, 1);
    clock.advance(1);
    const auto state = container.read(app::profileProvider);
    ASSERT_FALSE(state.isLoading());
    if (c.wantCached) {
      ASSERT_TRUE(state.hasValue() && state.value().has_value()) << state.errorText().toStdString();
      EXPECT_EQ(state.value()->id(), "u1");
      EXPECT_EQ(state.value()->role(), app::AppRole::manager);
    } else {
      // u2's row is not used, so the timeout itself becomes the provider's error.
      EXPECT_TRUE(state.hasError());
      EXPECT_TRUE(state.errorText().contains("TimeoutException")) << state.errorText().toStdString();
    }
  }
}

}  // namespace
