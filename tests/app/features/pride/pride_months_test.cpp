// A member's month and the team's highlights as read from the backend, the month helpers, and what
// the month reads ask for.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/json_row.h"
#include "app/core/session/app_providers.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/pride/data/pride_months_repository.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace app {
namespace {

// Text that does not parse gives an empty object, not an error, so a typo in a sample reads like
// "{}": a month without its date.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(PrideMonthRecords, AMonthReadsItsFiguresAndFailsOnWrongTypes) {
  const auto m = PersonMonth::fromJson(obj(R"({"month": "2031-02-01", "days": 19.7, "minutes": 125, "flats": 7,
      "flats_within": 6, "flats_over": 1, "jobs": 2, "late": 1, "on_time": 18, "planned_minutes": 9000,
      "first_month": false,
      "ratings": {"count": 3, "avg": 4.44, "latest": [{"stars": 5, "date": "2031-02-10", "note": "Great", "by": "Ann"}]},
      "prev": {"days": 18, "flats": 5, "within_pct": 80, "avg": 4.4, "late": 3},
      "streaks": {"on_time": {"current": 4, "best": 9}, "five_star": {"current": 2}, "moon": {"current": 1, "best": 1}}})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->month, QDate(2031, 2, 1));
  // 19.7 days read as 19, while a highlight's 40.5 further down becomes 41: the two readers turn
  // fractions into whole numbers differently.
  EXPECT_EQ(m->days, 19) << "truncated";
  // 6 / (6 + 1) is 85.7 percent, hence 86; cutting off the fraction would give 85.
  EXPECT_EQ(m->withinPct(), 86) << "six of seven, halves away from zero";
  EXPECT_EQ(m->ratingCount, 3);
  ASSERT_EQ(m->quotes.size(), 1);
  EXPECT_EQ(m->quotes[0].note, QStringLiteral("Great"));
  EXPECT_FALSE(m->quotes[0].place);
  ASSERT_TRUE(m->previous);
  EXPECT_EQ(m->previous->withinPct, 80);
  EXPECT_FALSE(m->firstMonth);
  EXPECT_EQ(m->plannedMinutes, 9000);
  EXPECT_EQ(m->streaks.size(), 1) << "a streak without best and an unknown kind are dropped";
  EXPECT_EQ(m->streaks.value(StreakKind::onTime).best, 9);

  // The month is the one field a record needs; everything else falls back to a default or stays
  // unset.
  const auto bare = PersonMonth::fromJson(obj(R"({"month": "2031-02-01"})"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->firstMonth) << "a month without the flag is a first month";
  // With no flats within or over there is nothing to divide by, so the percentage is absent. The
  // check is for a missing value, not for zero percent.
  EXPECT_FALSE(bare->withinPct());
  EXPECT_FALSE(bare->previous);
  EXPECT_TRUE(bare->isEmpty());
  // A missing or null month means no record and throws nothing; a month of the wrong type, in the
  // table below, does throw.
  EXPECT_FALSE(PersonMonth::fromJson(obj("{}")));
  EXPECT_FALSE(PersonMonth::fromJson(obj(R"({"month": null, "days": 3})")));

  struct Bad {
    const char* what;
    const char* json;
  };
  // Apart from the first two, each row carries a valid month. Without one the reader could return
  // nothing instead of throwing, and the broken field would go untested.
  for (const Bad& b : std::vector<Bad>{
           {"a month that is not text", R"({"month": 3})"},
           {"a month that is no date", R"({"month": "March"})"},
           {"ratings not a map", R"({"month": "2031-02-01", "ratings": 3})"},
           {"a quote that is not a map", R"({"month": "2031-02-01", "ratings": {"latest": [3]}})"},
           {"a quote without stars", R"({"month": "2031-02-01", "ratings": {"latest": [{"date": "2031-02-01"}]}})"},
           {"a quote's note not text", R"({"month": "2031-02-01", "ratings": {"latest": [{"stars": 5, "date": "2031-02-01", "note": 4}]}})"},
           {"prev not a map", R"({"month": "2031-02-01", "prev": []})"},
           {"first_month not a boolean", R"({"month": "2031-02-01", "first_month": "no"})"},
           {"a count that is text", R"({"month": "2031-02-01", "days": "3"})"},
       }) {
    EXPECT_THROW((void)PersonMonth::fromJson(obj(b.json)), RowFormatError) << b.what;
  }
}

TEST(PrideMonthRecords, HighlightsKeepLinesWithPeopleAndTheirFigureInKindOrder) {
  // Six lines go in and three come out. The second most_improved has no "to", best_rated has
  // nobody with a name, and the last kind is unknown. The lines arrive with the streak first, so
  // the order checked below comes from the reader, not from the input.
  const auto h = TeamHighlights::fromJson(obj(R"({"month": "2031-03-17", "lines": [
      {"kind": "longest_streak", "n": 12, "people": [{"user_id": "u1", "name": "Ann"}]},
      {"kind": "most_improved", "from": 3.8, "to": 4.6, "people": [{"user_id": "u2", "name": "Bo", "full": "Bo Dee"}]},
      {"kind": "most_improved", "from": 3.8, "people": [{"user_id": "u2", "name": "Bo"}]},
      {"kind": "most_flats", "n": 40.5, "people": [{"user_id": "u3", "name": "   "}, {"user_id": "u1", "name": "Ann"}]},
      {"kind": "best_rated", "avg": 4.9, "people": [{"user_id": "u4", "name": "   "}]},
      {"kind": "unknown", "n": 1, "people": [{"user_id": "u1", "name": "Ann"}]}]})"));
  ASSERT_TRUE(h);
  // The 17th is moved back to the first of its month.
  EXPECT_EQ(h->month, QDate(2031, 3, 1));
  // Stops the test here on a wrong count, since the indexing below would otherwise run past the
  // end.
  ASSERT_EQ(h->lines.size(), 3);
  EXPECT_EQ(h->lines[0].kind, HighlightKind::mostFlats);
  EXPECT_EQ(h->lines[0].n, 41) << "rounded half away from zero";
  EXPECT_EQ(h->lines[0].people.size(), 1) << "a blank name is skipped";
  EXPECT_EQ(h->lines[1].kind, HighlightKind::mostImproved);
  EXPECT_EQ(h->lines[1].people[0].full, QStringLiteral("Bo Dee"));
  EXPECT_EQ(h->lines[2].kind, HighlightKind::longestStreak);
  // The average is present here, so the blank name alone is what drops the line.
  EXPECT_FALSE(TeamHighlights::fromJson(
      obj(R"({"month": "2031-03-01", "lines": [{"kind": "best_rated", "avg": 4, "people": [{"user_id": "u", "name": " "}]}]})")))
      << "a month whose lines all drop has no highlights";
  EXPECT_FALSE(TeamHighlights::fromJson(QJsonValue()));
}

TEST(PrideMonthRecords, MonthHelpers) {
  // January has to step back a year as well as a month, and the day always becomes the first.
  EXPECT_EQ(previousMonth(QDate(2025, 1, 15)), QDate(2024, 12, 1));
  // The year is padded to four digits, so 987 gives "0987".
  EXPECT_EQ(monthKey(QDate(987, 6, 20)), QStringLiteral("0987-06-01"));
  EXPECT_EQ(monthKey(QDate(2025, 3, 31)), QStringLiteral("2025-03-01"));
  // 125 minutes are 2 * 60 + 5: minutes take two digits, hours are not padded. Negative time shows
  // as zero, and 6000 minutes stay 100 hours instead of wrapping into days.
  EXPECT_EQ(formatHoursColon(125), QStringLiteral("2:05"));
  EXPECT_EQ(formatHoursColon(-5), QStringLiteral("0:00"));
  EXPECT_EQ(formatHoursColon(6000), QStringLiteral("100:00"));
  struct OnTime {
    int onTime, late;
    const char* text;
  };
  // The share is taken of on-time plus late days: 3 of 4 is 75%, 2 of 3 is 66.7 and rounds to 67%.
  // No days at all give a dash, not 0%.
  for (const OnTime& c : std::vector<OnTime>{{3, 1, "75%"}, {2, 1, "67%"}, {9, 1, "90%"}, {0, 0, "\u2014"}})
    EXPECT_EQ(onTimeText(c.onTime, c.late), QString::fromUtf8(c.text)) << c.onTime << "/" << c.late;
  EXPECT_EQ(averageOneDecimal(4.0), QStringLiteral("4.0"));
  EXPECT_EQ(averageOneDecimal(std::nullopt), QStringLiteral("\u2014"));
  // The total number of flats is left unset on purpose of the check: the percentage comes from
  // within and over alone, 1 / (1 + 1).
  PersonMonth half;
  half.flatsWithin = 1;
  half.flatsOver = 1;
  EXPECT_EQ(half.withinPct(), 50);
}

// Members are built in the order they are declared and destroyed in reverse. The client needs the
// transport and the repository needs the client's address, so this order must stay.
struct MonthsRepo : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Token refresh is off so that no request of the client's own can use up a queued answer or
  // shift the request indexes.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  PrideMonthsRepository repo{&client};

  // Answers are handed out in the order they were queued, so a test queues one for each request it
  // expects.
  void answer(const char* json) { http->answer(pobitest::jsonResponse(200, json)); }
  [[nodiscard]] QString path(size_t i) const { return http->requests.at(i).url.path(); }
  [[nodiscard]] QJsonObject body(size_t i) const { return QJsonDocument::fromJson(http->requests.at(i).body).object(); }
};

TEST_F(MonthsRepo, ReadsAskForTheMonthsFirstDay) {
  // These four answers match the four calls below in order: no month, a month, an empty table, no
  // highlights.
  answer("null");
  answer(R"({"month": "2031-03-01", "days": 2})");
  answer("[]");
  answer("null");
  EXPECT_FALSE(pobitest::run(repo.myMonth(QDate(2031, 3, 1))));
  EXPECT_EQ(pobitest::run(repo.personMonth(QStringLiteral("u2"), QDate(2031, 3, 1)))->days, 2);
  EXPECT_TRUE(pobitest::run(repo.orgMonths(QDate(2031, 3, 1))).isEmpty());
  EXPECT_FALSE(pobitest::run(repo.homeHighlights()));
  // The exact count also shows that each call made a single request, which the indexes below rely
  // on.
  ASSERT_EQ(http->requests.size(), 4u);
  EXPECT_TRUE(path(0).endsWith(QStringLiteral("/rpc/pride_my_month")));
  EXPECT_EQ(body(0), QJsonObject({{"p_month", "2031-03-01"}}));
  EXPECT_EQ(body(1), QJsonObject({{"p_user", "u2"}, {"p_month", "2031-03-01"}}));
  EXPECT_TRUE(path(2).endsWith(QStringLiteral("/rpc/pride_org_months_v1")));
  EXPECT_TRUE(path(3).endsWith(QStringLiteral("/rpc/pride_highlights_home")));
  // An empty request body passes too, because body() turns text it cannot parse into an empty
  // object.
  EXPECT_EQ(body(3), QJsonObject{});
}

TEST_F(MonthsRepo, HighlightsAreSharedOnlyWhenTheOrganisationsRowSaysTrue) {
  struct Case {
    const char* answer;
    bool shared;
  };
  // Only a JSON true shares. No row, null and the text "true" all read as false without an error,
  // unlike first_month, where text throws.
  for (const Case& c : std::vector<Case>{{"[]", false},
                                         {R"([{"org_id": "o1", "share_highlights": true}])", true},
                                         {R"([{"org_id": "o1", "share_highlights": false}])", false},
                                         {R"([{"org_id": "o1", "share_highlights": "true"}])", false},
                                         {R"([{"org_id": "o1", "share_highlights": null}])", false}}) {
    answer(c.answer);
    // Each case gets its own container, so it cannot see a value read for an earlier one. The
    // profile's organisation matches the rows' "o1", and the client override sends the read to the
    // fake transport.
    pobi::ProviderContainer providers({.overrides = {
                                           profileProvider.overrideWithValue(ProfileValue(
                                               Profile::fromJson({{"id", "u1"}, {"org_id", "o1"}, {"role", "owner"}}))),
                                           supabaseClientProvider.overrideWithValue(&client),
                                       }});
    EXPECT_EQ(pobitest::run(providers.future(shareHighlightsProvider)), c.shared) << c.answer;
  }
  EXPECT_TRUE(http->requests.at(0).url.path().endsWith(QStringLiteral("/org_settings")));
}

TEST_F(MonthsRepo, TheTableDropsRowsWithoutAMonthOrMemberAndFailsOnAWrongShape) {
  // u1 and u3 stay. u2 has a null month and the third row has no member; both are skipped without
  // failing the read.
  answer(R"([{"user_id": "u1", "month": "2031-03-01", "days": 4}, {"user_id": "u2", "month": null},
             {"month": "2031-03-01"}, {"user_id": "u3", "month": "2031-03-01", "flats": 12, "jobs": 3}])");
  const QList<OrgMonthRow> rows = pobitest::run(repo.orgMonths(QDate(2031, 3, 1)));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].userId, QStringLiteral("u1"));
  // 12 flats + 3 jobs identify this row as u3's.
  EXPECT_EQ(rows[1].month.flats + rows[1].month.jobs, 15);
  struct Bad {
    const char* what;
    const char* json;
  };
  // A missing member id only drops its row, but one of the wrong type fails the whole read.
  for (const Bad& b : std::vector<Bad>{{"not a list", R"({"a": 1})"},
                                      {"an entry not a map", "[3]"},
                                      {"a member id not text", R"([{"user_id": 4, "month": "2031-03-01"}])"}}) {
    answer(b.json);
    EXPECT_THROW((void)pobitest::run(repo.orgMonths(QDate(2031, 3, 1))), RowFormatError) << b.what;
  }
}

}  // namespace
}  // namespace app
