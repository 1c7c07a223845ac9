// How ratings rows and summaries read, the team's ranking, and what the repository asks and sends.
#include "app/core/data/json_row.h"
#include "app/core/domain/ratings/data/ratings_repository.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Gives a complete, valid row in which each test alters just what it is about. Changes go in first
// and dropped keys are removed last, so a key named in both ends up missing.
QJsonObject row(const QJsonObject& changes = {}, const QStringList& dropped = {}) {
  QJsonObject r{{"id", "r1"},
                {"org_id", "o1"},
                {"worker_id", "w1"},
                {"rated_by", "m1"},
                {"stars", 4.9},
                {"note", "Lovely"},
                {"assignment_flat_id", "af1"},
                {"maintenance_job_id", QJsonValue()},
                {"task_id", QJsonValue()},
                {"place", "Rose 4"},
                {"work_date", "2026-03-07"},
                {"created_at", "2026-03-07T10:00:00Z"},
                {"updated_at", "2026-03-07T11:00:00Z"}};
  for (auto it = changes.begin(); it != changes.end(); ++it) r.insert(it.key(), it.value());
  for (const QString& key : dropped) r.remove(key);
  return r;
}

TEST(RatingsData, ARatingRowNeedsItsKeysAndKeepsWholeStars) {
  const WorkRating r = WorkRating::fromJson(row());
  // 4.9 becomes 4 and not 5: the fraction is cut off, not rounded.
  EXPECT_EQ(r.stars, 4) << "the whole part";
  EXPECT_EQ(r.workDate, QDate(2026, 3, 7));
  EXPECT_EQ(r.assignmentFlatId, QStringLiteral("af1"));
  // The work date is optional, so a value of the wrong type reads as no date. The timestamps are
  // stricter, and a bad created_at makes the whole row fail below.
  EXPECT_EQ(WorkRating::fromJson(row({{"work_date", 20260307}})).workDate, std::nullopt) << "a number is no date";
  // Each key is dropped on its own from an otherwise valid row, so the exception can only come
  // from that key.
  for (const char* key : {"id", "org_id", "worker_id", "stars", "created_at", "updated_at"})
    EXPECT_THROW((void)WorkRating::fromJson(row({}, {QString::fromLatin1(key)})), RowFormatError) << key;
  EXPECT_THROW((void)WorkRating::fromJson(row({{"created_at", "yesterday"}})), RowFormatError);
}

TEST(RatingsData, StatsReadForgivinglyAndLatenessRoundsHalfAway) {
  // The average may arrive as text and is still read as a number.
  const RatingStats text = RatingStats::fromJson({{"average", "4.25"}, {"total", 4}, {"s4", 3}, {"s5", 1}});
  EXPECT_DOUBLE_EQ(text.average, 4.25);
  // The star count sits at index stars minus one: s4 = 3 lands at index 3 and s5 = 1 at index 4,
  // while the star keys not sent stay 0.
  EXPECT_EQ(text.counts, (std::array<int, 5>{0, 0, 0, 3, 1})) << "a missing s3 is 0";
  // An unreadable average and a null total do not throw. They give the same value as a person
  // without ratings.
  EXPECT_EQ(RatingStats::fromJson({{"average", "lots"}, {"total", QJsonValue()}}), RatingStats{});
  struct Case {
    int late, total, percent;
  } cases[] = {{1, 3, 33}, {1, 8, 13}, {0, 0, 0}, {3, 10, 30}, {5, 5, 100}};
  // Punctuality takes the total first and the late ones second, the reverse of the table. 1 of 8
  // is 12.5 and becomes 13, 1 of 3 is 33.3 and becomes 33, and 0 of 0 gives 0 instead of a
  // division by zero.
  for (const Case& c : cases)
    EXPECT_EQ((Punctuality{c.total, c.late}.latePercent()), c.percent) << c.late << " of " << c.total;
}

TEST(RatingsData, ADaysRatingsLandUnderEachIdTheyCarry) {
  // The base row already carries the flat af1, so adding a job gives one rating with both ids,
  // which must be found under each of them.
  const WorkRating both = WorkRating::fromJson(row({{"id", "r2"}, {"maintenance_job_id", "j1"}}));
  const WorkRating later = WorkRating::fromJson(row({{"id", "r3"}, {"stars", 2}}));
  const DayRatings day = DayRatings::of({both, later});
  // Both rows have the same timestamps, so later means later in the list. The job j1 keeps r2,
  // because r3 names no job.
  EXPECT_EQ(day.byFlat.value("af1").id, QStringLiteral("r3")) << "a later rating of a flat wins";
  EXPECT_EQ(day.byJob.value("j1").id, QStringLiteral("r2"));
  // No pair at all falls back to flats, whereas a pair with both parts false means nothing can be
  // rated. The first part stands for flats, the second for jobs.
  EXPECT_EQ(ratedWorkOf(std::nullopt), RatedWork::flats);
  EXPECT_EQ(ratedWorkOf(std::pair(true, true)), RatedWork::both);
  EXPECT_EQ(ratedWorkOf(std::pair(false, true)), RatedWork::jobs);
  EXPECT_EQ(ratedWorkOf(std::pair(false, false)), std::nullopt);
}

TEST(RatingsData, RankingPutsRatedFirstThenAverageThenCount) {
  auto stats = [](double average, int total) { return RatingStats{average, total, {}}; };
  // The cases overlap on purpose: "best" leads with only 2 ratings, "many" and "few" share 4.5 and
  // are split by 12 against 3, and "one-star" must still come before those without a rating.
  const QHash<QString, RatingStats> team{{"unrated", stats(0, 0)},   {"one-star", stats(1.0, 1)},
                                         {"few", stats(4.5, 3)},      {"many", stats(4.5, 12)},
                                         {"best", stats(4.9, 2)},     {"also-unrated", stats(0, 0)}};
  const auto ranked = rankByRating(team);
  QStringList ids;
  for (const auto& [id, s] : ranked) ids << id;
  ASSERT_EQ(ids.size(), 6);
  EXPECT_EQ(ids.mid(0, 4), QStringList({"best", "many", "few", "one-star"}));
  // The two unrated entries tie on everything and a QHash has no fixed order, so they are compared
  // as a set.
  EXPECT_TRUE(QSet<QString>(ids.begin() + 4, ids.end()) == QSet<QString>({"unrated", "also-unrated"}));
  EXPECT_EQ(team.size(), 6) << "the map stays";
}

// The members are built in the order they are declared, and each needs the one before: client
// takes the transport, repo the client. Token refresh is off so that no request of its own mixes
// with those the tests count.
struct Repo : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  RatingsRepository repo{&client};

  static pobi::HttpResponse rows(const QJsonArray& a) {
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  }
  // Decodes the query so that expectations can be written in plain text. at() throws if the
  // expected request was never made.
  [[nodiscard]] QString query(size_t i) const {
    return QUrl::fromPercentEncoding(http->requests.at(i).url.query(QUrl::FullyEncoded).toUtf8());
  }
};

TEST_F(Repo, ADaysReadAsksOnlyForTheListsItHas) {
  EXPECT_TRUE(pobitest::run(repo.forDay({}, {})).isEmpty());
  EXPECT_TRUE(http->requests.empty()) << "no request for an empty day";
  // Each list that has ids becomes one in-condition, and a comma joins two of them inside
  // PostgREST's or=(...). An empty list must leave no part behind.
  EXPECT_EQ(RatingsRepository::dayFilter({}, {"j1", "j2"}), QStringLiteral("maintenance_job_id.in.(j1,j2)"));
  EXPECT_EQ(RatingsRepository::dayFilter({"a1"}, {"j1"}),
            QStringLiteral("assignment_flat_id.in.(a1),maintenance_job_id.in.(j1)"));
  http->answer(rows({row()}));
  const QList<WorkRating> got = pobitest::run(repo.forDay({"af1"}, {}));
  ASSERT_EQ(got.size(), 1);
  EXPECT_TRUE(query(0).contains(QStringLiteral("or=(assignment_flat_id.in.(af1))"))) << query(0).toStdString();
}

TEST_F(Repo, RatingAgainUpdatesTheStarsAndNoteOnly) {
  // An existing rating: one update by its id; the worker given is not sent.
  http->answer(rows({row()}));
  // Answers are used in the order they are queued: the first serves the look-up, this one the
  // update.
  http->answer(pobitest::jsonResponse(204, ""));
  // The worker w9 differs from the stored w1, so sending it by mistake would show in the body
  // compared below.
  pobitest::run(repo.rate({.assignmentFlatId = QStringLiteral("af1"), .workerId = QStringLiteral("w9")},
                          QStringLiteral("o1"), 5, std::nullopt));
  ASSERT_EQ(http->requests.size(), 2u);
  EXPECT_EQ(http->requests[1].method, "PATCH");
  EXPECT_TRUE(query(1).contains(QStringLiteral("id=eq.r1")));
  // The note goes out as an explicit null. A PATCH leaves columns it does not mention alone, so
  // leaving the key out would keep the old note.
  EXPECT_EQ(QJsonDocument::fromJson(http->requests[1].body).object(),
            QJsonObject({{"stars", 5}, {"note", QJsonValue()}})) << "no note clears the stored one";

  // None yet: one insert with every key; a flat wins over a job in the look-up.
  http->requests.clear();
  // An empty array tells the repository that no rating exists yet, which turns the save into an
  // insert.
  http->answer(rows({}));
  http->answer(pobitest::jsonResponse(201, ""));
  pobitest::run(repo.rate({.assignmentFlatId = QStringLiteral("af2"), .maintenanceJobId = QStringLiteral("j1")},
                          QStringLiteral("o1"), 3, QStringLiteral("Good")));
  ASSERT_EQ(http->requests.size(), 2u);
  EXPECT_TRUE(query(0).contains(QStringLiteral("assignment_flat_id=eq.af2")));
  EXPECT_EQ(http->requests[1].method, "POST");
  const QJsonObject sent = QJsonDocument::fromJson(http->requests[1].body).object();
  // The look-up went by the flat alone, but the insert carries both ids. Comparing the whole
  // object also proves that unused keys are sent as null and that neither the rater nor the place
  // is sent.
  EXPECT_EQ(sent, QJsonObject({{"org_id", "o1"},
                               {"worker_id", "00000000-0000-0000-0000-000000000000"},
                               {"stars", 3},
                               {"note", "Good"},
                               {"assignment_flat_id", "af2"},
                               {"maintenance_job_id", "j1"},
                               {"task_id", QJsonValue()}}));

  // A task share without its worker fails before asking anything.
  http->requests.clear();
  // The exception leaves the coroutine through run. The empty request list below shows that the
  // check comes before the look-up, not just before the insert.
  EXPECT_THROW(pobitest::run(repo.rate({.taskId = QStringLiteral("t1")}, QStringLiteral("o1"), 4, std::nullopt)),
               std::invalid_argument);
  EXPECT_TRUE(http->requests.empty());
  // Two ratings for one flat are a broken read.
  http->answer(rows({row(), row({{"id", "r2"}})}));
  // A flat can have one rating at most, so a second row is an error rather than a reason to pick
  // one.
  EXPECT_THROW((void)pobitest::run(repo.forFlat(QStringLiteral("af1"))), RowFormatError);
}

TEST_F(Repo, PunctualityForgivesAMissingProcedureOnly) {
  struct Case {
    const char* what;
    pobi::HttpResponse answer;
    std::optional<Punctuality> expected;  // none: the failure reaches the caller
  };
  // Replies without a usable row count as zero of zero. PGRST202 is PostgREST's code for a
  // function it cannot find and is forgiven too, while 42501, Postgres's refusal for lack of
  // rights, must reach the caller.
  const std::vector<Case> cases = {
      {"a row", rows({QJsonObject{{"total", 10}, {"late", 3}}}), Punctuality{10, 3}},
      {"no row", rows({}), Punctuality{}},
      {"null", pobitest::jsonResponse(200, "null"), Punctuality{}},
      {"not an object", rows({1}), Punctuality{}},
      {"the procedure is unknown", pobitest::jsonResponse(404, R"({"code":"PGRST202","message":"no"})"), Punctuality{}},
      {"not allowed", pobitest::jsonResponse(403, R"({"code":"42501","message":"no"})"), std::nullopt},
  };
  // The time is close to midnight on purpose. The day sent is the UTC one, 2026-03-07, although a
  // zone one hour ahead already has 8 March.
  const pobi::Instant since = *pobi::Instant::parse(QStringLiteral("2026-03-07T23:30:00Z"));
  for (const Case& c : cases) {
    // Cleared for each case, so that request 0 below is the one this case made.
    http->requests.clear();
    http->answer(c.answer);
    if (c.expected) {
      EXPECT_EQ(pobitest::run(repo.punctuality(QStringLiteral("w1"), since)), *c.expected) << c.what;
    } else {
      EXPECT_THROW((void)pobitest::run(repo.punctuality(QStringLiteral("w1"), since)), pobi::PostgrestException) << c.what;
    }
    // Checked for the failing case as well: the arguments must be right whatever the answer is.
    EXPECT_EQ(QJsonDocument::fromJson(http->requests.at(0).body).object(),
              QJsonObject({{"p_worker", "w1"}, {"p_since", "2026-03-07"}})) << c.what;
  }
}

}  // namespace
