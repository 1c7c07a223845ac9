// What the pride repository asks the backend and how it reads the answers.
#include "app/core/data/json_row.h"
#include "app/core/domain/pride/data/pride_repository.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace app {
namespace {

// The members depend on each other in declaration order: the client takes the transport and the
// repository keeps a pointer to the client, so they can't be reordered. Automatic token refresh is
// off, so the recorded requests are those the tests cause, and indexes into them stay predictable.
struct PrideRepo : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  PrideRepository repo{&client};

  // A JSON document holds only a list or an object, so a bare value is wrapped in a list and the
  // brackets are cut off again: true becomes [true], then true.
  static pobi::HttpResponse json(const QJsonValue& v) {
    const QByteArray body = v.isArray()    ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                            : v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return pobitest::jsonResponse(200, body);
  }
  [[nodiscard]] QString path(size_t i) const { return http->requests.at(i).url.path(); }
  // A body that is empty or can't be parsed reads as an empty object, so comparing with {} also
  // accepts a request without a body.
  [[nodiscard]] QJsonObject body(size_t i) const { return QJsonDocument::fromJson(http->requests.at(i).body).object(); }
};

TEST_F(PrideRepo, ProgressAsksForTheMembersOwnCountersByTheirOwnProcedure) {
  // Answers are handed out in the order they are queued, so the first belongs to the member's own
  // progress and the second to u2's.
  http->answer(json(QJsonObject{{"days_in", 3}}));
  http->answer(json(QJsonObject{{"flats", 12}}));
  EXPECT_EQ(pobitest::run(repo.progress(QStringLiteral("me"), true))->daysIn, 3);
  EXPECT_EQ(pobitest::run(repo.progress(QStringLiteral("u2"), false))->flats, 12);
  ASSERT_EQ(http->requests.size(), 2u);
  EXPECT_TRUE(path(0).endsWith(QStringLiteral("/rpc/pride_my_progress")));
  // For the member's own progress the id "me" is not sent; only the other procedure takes a user.
  EXPECT_EQ(body(0), QJsonObject{});
  EXPECT_TRUE(path(1).endsWith(QStringLiteral("/rpc/pride_progress_of")));
  EXPECT_EQ(body(1), QJsonObject({{"p_user", "u2"}}));
}

TEST_F(PrideRepo, SeenMarksLatestBadgesAndTheSwitch) {
  // An empty list must not reach the backend. This also keeps the index right: the next call's
  // request is body(0).
  pobitest::run(repo.markSeen({}));
  EXPECT_TRUE(http->requests.empty()) << "nothing to mark, nothing sent";
  http->answer(pobitest::jsonResponse(204, ""));
  pobitest::run(repo.markSeen({QStringLiteral("b1"), QStringLiteral("b2")}));
  EXPECT_EQ(body(0), QJsonObject({{"p_ids", QJsonArray{"b1", "b2"}}}));

  // Two rows of one member: the later one stays, under the member's id.
  const auto badge = [](const char* user, const char* wire) {
    // The id and the day are the same in every row, so only the order of the list can decide which
    // badge stays.
    return QJsonObject{{"id", "x"}, {"user_id", user}, {"badge", wire}, {"earned_on", "2031-02-01"}};
  };
  // The row of u2 has an unknown badge and is dropped, which leaves u2 with no entry at all
  // instead of an empty one.
  http->answer(json(QJsonArray{badge("u1", "first_week"), badge("u1", "one_year"), badge("u2", "nope")}));
  const QHash<QString, EarnedBadge> latest = pobitest::run(repo.latestBadges());
  ASSERT_EQ(latest.size(), 1);
  EXPECT_EQ(latest.value(QStringLiteral("u1")).badge, BadgeKind::oneYear);
  // The id sent was "x". The result carries the member's id in its place, so it can't be used to
  // mark that badge as seen.
  EXPECT_EQ(latest.value(QStringLiteral("u1")).id, QStringLiteral("u1"));
  // A bad row is skipped, but an answer that isn't a list throws, so a failure doesn't pass for
  // nobody having badges.
  http->answer(json(QJsonObject{{"not", "a list"}}));
  EXPECT_THROW((void)pobitest::run(repo.latestBadges()), RowFormatError);

  http->answer(json(true));
  EXPECT_TRUE(pobitest::run(repo.status()));
  http->answer(json(QJsonValue("true")));
  EXPECT_FALSE(pobitest::run(repo.status())) << "only the boolean true";
}

TEST_F(PrideRepo, BirthdaysStreaksAndMilestonesTravelAsTheProceduresSayAndReadTolerantly) {
  // Having no date is sent as an explicit null beside the visibility; leaving the key out would
  // not compare equal below.
  pobitest::run(repo.setMyBirthday(std::nullopt, true));
  EXPECT_TRUE(path(0).endsWith(QStringLiteral("/rpc/pride_set_my_birthday")));
  EXPECT_EQ(body(0), QJsonObject({{"p_date", QJsonValue::Null}, {"p_visible", true}}));
  // Setting someone else's birthday sends no visibility.
  pobitest::run(repo.setBirthdayOf(QStringLiteral("u2"), QDate(1990, 2, 28)));
  EXPECT_EQ(body(1), QJsonObject({{"p_user", "u2"}, {"p_date", "1990-02-28"}}));

  // A user id that is a number and an entry that isn't an object are both skipped here without
  // throwing, so one good row is left of three.
  http->answer(json(QJsonArray{QJsonObject{{"user_id", "u1"}, {"name", "Ann"}}, QJsonObject{{"user_id", 4}, {"name", "Bo"}},
                               QJsonValue(3)}));
  const QList<BirthdayToday> today = pobitest::run(repo.birthdaysToday());
  ASSERT_EQ(today.size(), 1);
  EXPECT_EQ(today[0].name, QStringLiteral("Ann"));
  http->answer(json(QJsonValue(QJsonValue::Null)));
  EXPECT_TRUE(pobitest::run(repo.birthdaysToday()).isEmpty());
  http->answer(json(QJsonObject{{"user_id", "u1"}}));
  EXPECT_THROW((void)pobitest::run(repo.birthdaysToday()), RowFormatError) << "a list or nothing";

  // Two rows of one kind: the later one stands.
  http->answer(json(QJsonArray{QJsonObject{{"kind", "on_time"}, {"current", 1}, {"best", 2}},
                               QJsonObject{{"kind", "on_time"}, {"current", 3}, {"best", 4}}}));
  // Streaks are read from a table with a filter on the member, not through a procedure, so the
  // user is looked for in the query and not in the body.
  const auto streaks = pobitest::run(repo.streaksOf(QStringLiteral("o1"), QStringLiteral("u1")));
  EXPECT_EQ(streaks.value(StreakKind::onTime).current, 3);
  // The last request is taken because several came before it in this test, and a fixed index would
  // shift with each one added.
  const QUrl streakUrl = http->requests.back().url;
  EXPECT_TRUE(streakUrl.path().endsWith(QStringLiteral("/pride_streaks")));
  EXPECT_TRUE(streakUrl.query().contains(QStringLiteral("user_id=eq.u1")));

  http->answer(json(QJsonObject{{"counts", QJsonObject{{"people", 3}}}, {"reached", QJsonArray{}}}));
  // Three people are below the target of 10, so the count comes through uncapped.
  EXPECT_EQ(pobitest::run(repo.orgMilestones())->stepOf(MilestoneKind::people10), 3);
  EXPECT_TRUE(http->requests.back().url.path().endsWith(QStringLiteral("/rpc/pride_org_milestones_v1")));
}

}  // namespace
}  // namespace app
