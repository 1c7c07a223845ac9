// A place's records over fixed answers: reading, paging, merging and the screen's choices.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/duration_format.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/features/place_history/data/place_history_repository.h"
#include "app/features/place_history/ui/flat_records_screen.h"
#include "app/features/place_history/ui/place_history_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/destination_frame.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// A visit row as the backend sends it. The extra keys are inserted last, so one that repeats
// `kind`, `id` or `day` replaces the value given before it.
QJsonObject visit(const char* kind, const char* id, const char* day, QJsonObject extra = {}) {
  QJsonObject v{{"kind", kind}, {"id", id}, {"day", day}};
  for (auto it = extra.begin(); it != extra.end(); ++it) v.insert(it.key(), it.value());
  return v;
}

// The same row run through the parser, so what a row leaves out, such as its progress, is filled
// in by the app's own defaults and not by the test.
PlaceVisit pv(const char* kind, const char* id, const char* day, QJsonObject extra = {}) {
  return PlaceVisit::fromJson(visit(kind, id, day, extra));
}

// A key is the kind and the id, as in "job-7", so one comparison checks both which visits are
// there and their order.
QStringList keys(const QList<PlaceVisit>& list) {
  QStringList out;
  for (const PlaceVisit& v : list) out << v.key();
  return out;
}

// This returns whatever language is current; the expected texts below are English and hold only
// while that is the current one.
const AppLocalizations& en() { return *AppLocalizations::current(); }

// A flat without a building or an area has no such key in its row at all.
Flat flatRow(const char* id, const char* name, const char* building = nullptr, const char* area = nullptr) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"name", name}};
  if (building) row.insert("building_option_id", building);
  if (area) row.insert("area_option_id", area);
  return Flat::fromJson(row);
}

TEST(PlaceHistoryAnswer, ReadsDefaultsAndFailures) {
  // An empty object is a valid answer: each field falls back to its default, with 400 days kept
  // for both periods and no summary.
  const PlaceHistoryPage bare = PlaceHistoryRepository::answerOf(QJsonObject{});
  EXPECT_EQ(bare.place, QString());
  EXPECT_EQ(bare.keptDays, 400);
  EXPECT_EQ(bare.jobsKeptDays, 400);
  EXPECT_FALSE(bare.summary.has_value());
  EXPECT_TRUE(bare.visits.isEmpty());
  EXPECT_FALSE(bare.more);

  // This answer is odd but readable. The kind is matched by case, so "JOB" is not a job and reads
  // as a clean; 2.7 problems are cut to 2; and a last clean given as text is dropped without
  // failing the page.
  const PlaceHistoryPage p = PlaceHistoryRepository::answerOf(QJsonObject{
      {"place", "Rose 4"}, {"kept_days", 120.0}, {"more", true},
      {"summary", QJsonObject{{"cleans", 3}, {"last_clean", "2026-03-01"}}},
      {"visits", QJsonArray{visit("JOB", "a", "2026-03-09"), visit("job", "b", "2026-03-08", {{"problems", 2.7}})}}});
  EXPECT_EQ(p.keptDays, 120);
  EXPECT_TRUE(p.more);
  ASSERT_TRUE(p.summary.has_value());
  // A summary counts as empty when it has no first day, so the 3 cleans here do not make it a
  // filled one.
  EXPECT_TRUE(p.summary->isEmpty()) << "no first day, whatever the counts";
  EXPECT_FALSE(p.summary->lastClean.has_value()) << "a text is no last visit";
  EXPECT_EQ(p.visits[0].kind, PlaceVisitKind::clean) << "JOB in capitals";
  EXPECT_EQ(p.visits[0].progress, QStringLiteral("not_started"));
  EXPECT_EQ(p.visits[0].problems, 0);
  EXPECT_EQ(p.visits[1].problems, 2);
  // A summary sent as null reads the same as one that is left out.
  EXPECT_FALSE(PlaceHistoryRepository::answerOf(QJsonObject{{"summary", QJsonValue()}}).summary.has_value());

  // The exception is caught by hand because the test also reads the code it carries, which is what
  // lets a screen tell one refusal from another.
  try {
    (void)PlaceHistoryRepository::answerOf(QJsonObject{{"error", "admin_only"}});
    ADD_FAILURE() << "a refusal";
  } catch (const PlaceHistoryRefused& r) {
    EXPECT_EQ(r.error, QStringLiteral("admin_only"));
    EXPECT_STREQ(r.what(), "PlaceHistoryRefused(admin_only)");
  }
  struct Bad {
    const char* what;
    QJsonValue answer;
  };
  // These answers must fail as a whole instead of losing the bad part. Compare the last one with
  // the page above: a fraction is cut to a whole number, but a number sent as text is an error.
  const std::vector<Bad> bad = {
      {"not an object", QJsonArray{}},
      {"a visit that is not an object", QJsonObject{{"visits", QJsonArray{1}}}},
      {"a visit without id", QJsonObject{{"visits", QJsonArray{QJsonObject{{"day", "2026-03-01"}}}}}},
      {"a day that is not a day", QJsonObject{{"visits", QJsonArray{visit("clean", "a", "March")}}}},
      {"a number that is text", QJsonObject{{"visits", QJsonArray{visit("clean", "a", "2026-03-01", {{"problems", "2"}})}}}},
  };
  for (const Bad& b : bad) EXPECT_ANY_THROW((void)PlaceHistoryRepository::answerOf(b.answer)) << b.what;
}

TEST(PlaceHistoryAnswer, APageAfterAVisitSendsItsDayAndId) {
  // Without a visit to go on from, both parts of the position are sent as explicit nulls, and so
  // is the place that was not chosen. The fake backend below relies on that null to know a first
  // page.
  const QJsonObject first = PlaceHistoryRepository::argsOf(std::nullopt, PlaceHistoryFilter::job, QStringLiteral("f1"), std::nullopt);
  // QJsonObject keeps its keys sorted, so the compact text is the same on each run and can be
  // compared whole.
  EXPECT_EQ(QJsonDocument(first).toJson(QJsonDocument::Compact),
            R"({"p_before":null,"p_before_id":null,"p_building":null,"p_flat":"f1","p_kind":"job","p_limit":30})");
  // The position is the day together with the id, because several visits can fall on one day and
  // the day alone would not say after which of them to go on.
  const QJsonObject next = PlaceHistoryRepository::argsOf(QStringLiteral("b1"), PlaceHistoryFilter::all, std::nullopt,
                                                          pv("clean", "a1", "2025-03-09"));
  EXPECT_EQ(next.value("p_before").toString(), QStringLiteral("2025-03-09"));
  EXPECT_EQ(next.value("p_before_id").toString(), QStringLiteral("a1"));
  EXPECT_EQ(next.value("p_building").toString(), QStringLiteral("b1"));
}

TEST(PlaceHistoryLists, MergingMonthsAndTails) {
  // The number 7 is used by a job and by a clean, so a merge that compared ids alone would lose
  // the clean of 28 February.
  const QList<PlaceVisit> first{pv("clean", "1", "2026-03-30"), pv("job", "7", "2026-03-02")};
  const QList<PlaceVisit> older{pv("job", "7", "2026-03-02"), pv("clean", "7", "2026-02-28")};
  EXPECT_EQ(keys(mergedVisits(first, older)), QStringList({"clean-1", "job-7", "clean-7"}))
      << "job 7 once, in the first page's place; clean 7 is another visit";
  // The merged list is clean 1 and job 7 in March, then clean 7 in February, which makes sections
  // of two and one.
  const QList<QList<PlaceVisit>> months = visitMonths(mergedVisits(first, older));
  ASSERT_EQ(months.size(), 2);
  EXPECT_EQ(months[0].size(), 2);
  EXPECT_EQ(months[1].first().day, QDate(2026, 2, 28));
  // A section is a run of neighbouring visits in one month, not a grouping of the whole list, so
  // the list must already be in day order for each month to get a single section.
  EXPECT_EQ(visitMonths({pv("clean", "a", "2026-03-01"), pv("clean", "b", "2026-02-01"), pv("clean", "c", "2026-03-01")}).size(), 3)
      << "a month that comes back gets a second section";

  // An older page is asked for from the last visit shown, so it still fits after a reload as long
  // as that last visit is the same. A new visit on top leaves job 7 at the end of both pages; with
  // job 7 removed, `b` ends at clean 1 and no longer matches.
  PlaceHistoryPage a, b;
  a.visits = first;
  b.visits = {pv("clean", "new", "2026-04-01"), pv("clean", "1", "2026-03-30"), pv("job", "7", "2026-03-02")};
  EXPECT_TRUE(sameTail(a, b));
  b.visits.removeLast();
  EXPECT_FALSE(sameTail(a, b));
  // An empty page has no last visit, so it cannot match one that has.
  EXPECT_FALSE(sameTail(a, PlaceHistoryPage{}));
}

TEST(PlaceHistoryLists, NamesAndLinesOfVisits) {
  const ProfilesById people(QList<Profile>{Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"},
                                                               {"full_name", "Hannah Reed"}})});
  struct Title {
    const char* what;
    QJsonObject extra;
    const char* title;
  };
  // The name is chosen in steps: the member with that id, then the name sent with the visit,
  // trimmed, then "Someone". With no person at all the progress decides, since work already begun
  // must have been done by somebody. The first row shows that the member's present name wins over
  // the old one sent along.
  const std::vector<Title> titles = {
      {"a member", {{"person_id", "w1"}, {"person", "Old name"}}, "Hannah Reed"},
      {"not a member, the server's name", {{"person_id", "x"}, {"person", " Sam Lee "}}, "Sam Lee"},
      {"a blank name of someone unknown", {{"person_id", "x"}, {"person", "  "}}, "Someone"},
      {"nobody, not started", {{"progress", "not_started"}}, "Nobody yet"},
      {"nobody, in progress", {{"progress", "in_progress"}}, "Someone"},
  };
  for (const Title& c : titles)
    EXPECT_EQ(visitTitle(en(), people, pv("clean", "a", "2026-03-02", c.extra)), QString::fromUtf8(c.title)) << c.what;

  // `tail` is what should follow the day, and `building` says whether the line is for a building's
  // records or for a single flat's.
  struct Line {
    const char* what;
    PlaceVisit v;
    bool building;
    QStringList tail;
  };
  // For a flat, a clean is named by its occupancy: "Out" for a checkout and "Out → In" when none
  // is given. For a building it is just "Cleaning". Known minutes take the place of the word
  // "Finished", and the warnings come last, with one problem worded in the singular.
  const std::vector<Line> lines = {
      {"finished without minutes", pv("clean", "a", "2026-03-02", {{"progress", "finished"}, {"occupancy", "checkout"}}),
       false, {"Out", "Finished"}},
      {"finished in 45 minutes", pv("clean", "a", "2026-03-02", {{"progress", "finished"}, {"took_minutes", 45}}), false,
       {"Out → In", formatDuration(en(), 45, true)}},
      {"a building's clean, with warnings", pv("clean", "a", "2026-03-02", {{"needs_work", true}, {"problems", 2}}), true,
       {"Cleaning", "Not started", "Needs work", "2 problems"}},
      {"a job in progress", pv("job", "a", "2026-03-02", {{"progress", "in_progress"}, {"problems", 1}}), false,
       {"Maintenance", "In progress", "1 problem"}},
  };
  for (const Line& c : lines) {
    QStringList parts = visitLineParts(en(), c.v, c.building);
    // The day is the first part in each case, so it is taken off and checked once, and the rest is
    // compared with `tail`.
    EXPECT_EQ(parts.takeFirst(), QStringLiteral("Mon 2 Mar")) << c.what;
    EXPECT_EQ(parts, c.tail) << c.what;
  }

  // The year passed in is the one the reader is in: a visit of 2025 read in 2025 shows no year,
  // and the same visit read in 2026 does. The person is again found by id among the members.
  const PlaceLast last{QDate(2025, 3, 3), QStringLiteral("w1"), std::nullopt};
  EXPECT_EQ(lastVisitLine(en(), people, last, 2025), QStringLiteral("Last: Mon 3 Mar · Hannah Reed"));
  EXPECT_EQ(lastVisitLine(en(), people, last, 2026), QStringLiteral("Last: Mon 3 Mar 2025 · Hannah Reed"));
  EXPECT_EQ(lastVisitLine(en(), people, std::nullopt, 2026), std::nullopt);
}

// A view of that key the screen shows (rebuilt pages linger hidden until deleted).
QWidget* shownChild(QWidget* screen, const QString& key) {
  pobitest::settleView();
  // Taking the first match by name could return a hidden leftover, so the search goes on to one
  // that is visible within the screen. Null means that none is shown, which the tests use to check
  // that something is absent.
  for (QWidget* w : screen->findChildren<QWidget*>(key))
    if (w->isVisibleTo(screen)) return w;
  return nullptr;
}

// The screen over a fake backend that pages a flat's visits.
struct HistoryScreen : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Token refresh is off so that the client sends no requests of its own among those the tests
  // count.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Declared after the client because the container holds a plain pointer to it: members are
  // destroyed in reverse order, so the container goes first.
  std::unique_ptr<pobi::ProviderContainer> container;
  // The last clean names its person by member id and the last job by a plain name, so both ways of
  // naming someone are covered.
  QJsonObject summary{{"cleans", 12}, {"jobs", 3}, {"first_day", "2025-11-02"},
                      {"last_clean", QJsonObject{{"day", "2026-03-30"}, {"person_id", "w1"}}},
                      {"last_job", QJsonObject{{"day", "2026-03-02"}, {"person", "Harry Cole"}}}};
  QJsonArray firstPage{visit("clean", "c1", "2026-03-30", {{"progress", "finished"}, {"took_minutes", 52},
                                                           {"occupancy", "turnover"}, {"person_id", "w1"}}),
                       visit("job", "j7", "2026-03-02", {{"progress", "finished"}, {"person", "Harry Cole"},
                                                         {"note", "Dripping tap in the bathroom"}, {"stars", 5}}),
                       visit("clean", "c2", "2026-02-28", {{"needs_work", true}, {"problems", 1},
                                                           {"first_problem", "Kettle limescale"}, {"occupancy", "checkout"}})};
  // The older page begins with job j7, which the first page already has, so merging it must add
  // one visit and not two.
  QJsonArray olderPage{visit("job", "j7", "2026-03-02"), visit("clean", "c3", "2026-02-10", {{"progress", "finished"}})};
  // While this is set, each request is answered with this error code. The status stays 200, as the
  // refusal is in the body and not a failure of the transport.
  std::optional<QString> refusal;
  int olderAsks = 0;
  // Between them the flats cover one with a building and an area, one whose building is inactive,
  // and one with neither. Building b3 is active but has no flats.
  QList<Flat> flats{flatRow("f1", "Rose 4", "b1", "a1"), flatRow("f2", "Harbour 2", "b2"), flatRow("f3", "Mill Cottage")};
  QList<FlatOption> buildings{option("b1", "Rose Court"), option("b2", "Old Harbour", false), option("b3", "Quay House")};
  bool flatsFail = false;

  static FlatOption option(const char* id, const char* label, bool active = true, const char* kind = "building") {
    return FlatOption::fromJson({{"id", id}, {"org_id", "o1"}, {"kind", kind}, {"label", label}, {"active", active}});
  }

  // The handler and the overrides below read the fixture's fields through `self` when they are
  // called, so a test can change the data after setup. An answer the container already holds stays
  // as it was until its provider is invalidated or loaded again.
  void SetUp() override {
    auto* self = this;
    http->handler = [self](const pobi::HttpRequest& r) {
      const QJsonObject args = QJsonDocument::fromJson(r.body).object();
      if (self->refusal) return pobitest::jsonResponse(200, QJsonDocument(QJsonObject{{"error", *self->refusal}}).toJson());
      QJsonObject page{{"place", "Rose 4"}, {"building", false}};
      // Only an explicit null makes this a first page: a key missing from the request is undefined
      // in Qt's JSON, not null, and would be taken for an older page.
      if (args.value("p_before").isNull()) {
        QJsonArray visits;
        // The first page is filtered by kind as asked, so a change of filter shows in the visits
        // that come back.
        for (const QJsonValue& v : self->firstPage)
          if (args.value("p_kind") == QJsonValue("all") || v.toObject().value("kind") == args.value("p_kind")) visits.append(v);
        page.insert("summary", self->summary);
        page.insert("visits", visits);
        // The first page says there is more whatever the filter, and the older page says there is
        // not, so the row for older visits must appear and then go.
        page.insert("more", true);
      } else {
        ++self->olderAsks;
        page.insert("visits", self->olderPage);
        page.insert("more", false);
      }
      return pobitest::jsonResponse(200, QJsonDocument(page).toJson());
    };
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                          {{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Field"}}))),
                      supabaseClientProvider.overrideWithValue(&client),
                      flatsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<Flat>> {
                        if (self->flatsFail) throw std::runtime_error("flats refused");
                        // A copy: co_return moves out of what it is handed.
                        co_return QList<Flat>(self->flats);
                      }),
                      flatOptionsProvider.overrideWith([self](pobi::Ref&, const FlatOptionKind& k) -> QCoro::Task<QList<FlatOption>> {
                        // Any kind of option other than building or area gets an empty list and
                        // not an error.
                        if (k == FlatOptionKind::building) co_return QList<FlatOption>(self->buildings);
                        co_return k == FlatOptionKind::area ? QList<FlatOption>{option("a1", "Old Town", true, "area")}
                                                            : QList<FlatOption>{};
                      }),
                      orgProfilesProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<ProfilesById> {
                        co_return ProfilesById(QList<Profile>{Profile::fromJson(
                            {{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Reed"}})});
                      })}});
  }
};

// The steps build on one another in a single screen: load older visits, filter by the row, go back
// to all, then change the filter while an older page is on its way.
TEST_F(HistoryScreen, OlderPagesMergeOnceAndAFilterChangeDropsThemAndIgnoresALateAnswer) {
  PlaceHistoryScreen screen(*container, QStringLiteral("f1"), std::nullopt);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownVisits().size() == 3; }, 3000));
  pobitest::run(screen.loadOlder());
  // Three visits and two older ones give four, as j7 comes twice and keeps its first place.
  EXPECT_EQ(keys(screen.shownVisits()), QStringList({"clean-c1", "job-j7", "clean-c2", "clean-c3"}));
  EXPECT_EQ(shownChild(&screen, QStringLiteral("place-history-older")), nullptr) << "no more after the older page";

  // The repairs row shows the Maintenance filter and forgets the older visits.
  auto* jobs = shownChild(&screen, QStringLiteral("place-history-jobs"));
  ASSERT_NE(jobs, nullptr);
  static_cast<FrameRow*>(jobs)->press()->activate();
  EXPECT_EQ(screen.filter(), PlaceHistoryFilter::job);
  ASSERT_TRUE(pobitest::waitUntil([&] { return keys(screen.shownVisits()) == QStringList{"job-j7"}; }, 3000));

  // An older page of "all" that comes back after a change of filter is dropped.
  screen.showFilter(PlaceHistoryFilter::all);
  // Three and not four: going back to "all" starts again from the first page, and the older visits
  // loaded before are not brought back.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownVisits().size() == 3; }, 3000));
  // The transport is told to yield before it answers, and the load is started without being
  // awaited, so the filter changes while the request is still open.
  http->yieldFirst = true;
  auto late = screen.loadOlder();
  screen.showFilter(PlaceHistoryFilter::clean);
  pobitest::run(std::move(late));
  // The late page holds c3, which is itself a clean. It would look at home under this filter, so
  // its absence shows that the page was dropped as a whole and not merely filtered.
  ASSERT_TRUE(pobitest::waitUntil([&] { return keys(screen.shownVisits()) == QStringList({"clean-c1", "clean-c2"}); }, 3000));
  EXPECT_NE(shownChild(&screen, QStringLiteral("place-history-older")), nullptr) << "the first page says more";
}

TEST_F(HistoryScreen, ARefusalIsWordedAndNotAskedAgain) {
  struct Case {
    const char* code;
    QString text;
  };
  for (const Case& c : {Case{"admin_only", en().placeHistoryOfficeOnly()}, Case{"gone", en().placeHistoryGone()}}) {
    refusal = QString::fromLatin1(c.code);
    // The answer kept from the round before is thrown away, and the flat's id differs for each
    // code too, so each screen has to ask for itself.
    container->invalidate(placeHistoryProvider);
    // Cleared so that the count below covers this screen's requests only.
    http->requests.clear();
    PlaceHistoryScreen screen(*container, QStringLiteral("f-") + QString::fromLatin1(c.code), std::nullopt);
    screen.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("place-history-refused")); }, 3000))
        << c.code;
    // The refusal is already on screen here; the extra wait gives a retry time to be sent, since
    // checking at once would pass even if one were due.
    QTest::qWait(1200);
    EXPECT_EQ(http->requests.size(), 1u) << c.code << ": a refusal is not retried";
  }
}

TEST_F(HistoryScreen, Screenshots) {
  const auto build = [this](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new PlaceHistoryScreen(*container, QStringLiteral("f1"), std::nullopt));
    return root;
  };
  // The picture waits for a row that comes from the backend's answer, so it does not catch the
  // screen while it is loading.
  pobitest::shootVariants(QStringLiteral("place-history"), build, [](QWidget* root) {
    pobitest::waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("place-visit-job-j7")) != nullptr; }, 3000);
  });
  // With no first day the summary counts as empty, and with no visits either the screen shows its
  // empty state.
  summary = QJsonObject{{"cleans", 0}, {"jobs", 0}};
  firstPage = {};
  // The container still holds the answer used for the pictures above and would show it again.
  container->invalidate(placeHistoryProvider);
  pobitest::shootVariants(QStringLiteral("place-history-empty"), build, [](QWidget* root) {
    pobitest::waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("place-history-empty")) != nullptr; }, 3000);
  });
}

TEST(FlatRecordsLists, MatchesLinesAndTheEmptyOrganisation) {
  // The third flat points to a building that is not among the options, as if that option no longer
  // existed.
  const QList<Flat> flats{flatRow("f1", "Rose 4", "b1", "a1"), flatRow("f2", "Harbour 2", "b2"),
                          flatRow("f3", "Mill Cottage", "gone")};
  const QList<FlatOption> buildings{{.id = "b1", .label = "Rose Court"}, {.id = "b2", .label = "Old Harbour", .active = false},
                                    {.id = "b3", .label = " "}};
  const QHash<QString, QString> areas{{"a1", "Old Town"}};
  const QHash<QString, QString> buildingLabels{{"b1", "Rose Court"}, {"b2", "Old Harbour"}, {"b3", " "}};
  // The line joins the building's label and the area's. A flat with only one of them shows that
  // one alone, and a flat with neither gets no line at all.
  EXPECT_EQ(flatRecordsLine(flats[0], buildingLabels, areas), QStringLiteral("Rose Court · Old Town"));
  EXPECT_EQ(flatRecordsLine(flats[1], buildingLabels, areas), QStringLiteral("Old Harbour")) << "an inactive building still names it";
  EXPECT_EQ(flatRecordsLine(flats[2], buildingLabels, areas), std::nullopt) << "an unknown building";

  struct Case {
    const char* what;
    QString query;
    QList<Flat> flats;
    QStringList buildings, flatIds;
    bool none;
  };
  // A flat is found by its name, its building's label or its area, while a building is found by
  // its label only and must be active. `none` means that there is nothing to list in the first
  // place, so a search without matches leaves it false, and one active building is enough to do so
  // even without flats.
  const std::vector<Case> cases = {
      {"everything, inactive buildings left out", "", flats, {"b1", "b3"}, {"f1", "f2", "f3"}, false},
      {"a flat through its building's label", "rose", flats, {"b1"}, {"f1"}, false},
      {"a flat through its area", "old town", flats, {}, {"f1"}, false},
      {"an inactive building is not listed, its flat is", "harbour", flats, {}, {"f2"}, false},
      {"nothing matches", "zzz", flats, {}, {}, false},
      {"no flats but an active building", "", {}, {"b1", "b3"}, {}, false},
  };
  for (const Case& c : cases) {
    const FlatRecordsMatches m = flatRecordsMatches(c.query, c.flats, buildings, areas);
    QStringList b, f;
    for (const FlatOption& o : m.buildings) b << o.id;
    for (const Flat& x : m.flats) f << x.id();
    EXPECT_EQ(b, c.buildings) << c.what;
    EXPECT_EQ(f, c.flatIds) << c.what;
    EXPECT_EQ(m.none, c.none) << c.what;
  }
  // The count is kept by building id; f1 is the only flat in b1.
  EXPECT_EQ(flatRecordsMatches("", flats, buildings, areas).flatCount.value("b1"), 1);
  EXPECT_TRUE(flatRecordsMatches("", {}, {{.id = "b2", .label = "Old Harbour", .active = false}}, {}).none)
      << "only inactive buildings and no flats";
}

TEST_F(HistoryScreen, FlatRecordsOpenAPlaceBesideTheListMarkItsRowAndRetryAFailure) {
  // Set before the screen exists, so that its very first load fails.
  flatsFail = true;
  auto* screen = new FlatRecordsScreen(*container);
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(*container, QSize(1280, 800), en().guideFlatRecords(), screen));
  frame->resize(1280, 800);
  frame->show();
  // A failed load says so; its retry loads again.
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(screen, QStringLiteral("error-state-retry")) != nullptr; }, 3000));
  // The flats must load again before the retry is pressed, or the retry would only bring back the
  // same error.
  flatsFail = false;
  // The press is called by name through Qt's meta-object system, so the test needs only a QObject
  // and not the type of the button.
  QMetaObject::invokeMethod(shownChild(screen, QStringLiteral("error-state-retry"))->findChild<QObject*>(QStringLiteral("state-action-press")),
                            "activate");
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(screen, QStringLiteral("flat-records-flat-f1")) != nullptr; }, 3000));
  // An active building is listed even though no flat belongs to it.
  EXPECT_NE(shownChild(screen, QStringLiteral("flat-records-building-b3")), nullptr);
  EXPECT_EQ(shownChild(screen, QStringLiteral("flat-records-building-b2")), nullptr) << "an inactive building";
  EXPECT_EQ(shownChild(screen, QStringLiteral("flat-records-empty")), nullptr);

  static_cast<FrameRow*>(shownChild(screen, QStringLiteral("flat-records-flat-f1")))->press()->activate();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen->host()->findChild<PlaceHistoryScreen*>() != nullptr; }, 3000))
      << "the records open beside the list";
  EXPECT_TRUE(screen->host()->split());
  // The mark's key is the kind and the id, so a flat and a building with the same id could not be
  // marked for each other. Only the row that was opened carries it, not the building the flat is
  // in.
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(screen, QStringLiteral("selected-row-flat:f1")) != nullptr; }, 3000));
  EXPECT_EQ(shownChild(screen, QStringLiteral("selected-row-building:b1")), nullptr);

  // A search for a building that has none of its own matches shows the flats card only.
  QTest::keyClicks(screen->findChild<QLineEdit*>(), QStringLiteral("harbour"));
  // The flat that does not match must go first: until then the list may still be the one from
  // before the search, and the checks that follow would be read too early.
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(screen, QStringLiteral("flat-records-flat-f1")) == nullptr; }, 3000));
  EXPECT_EQ(shownChild(screen, QStringLiteral("flat-records-buildings")), nullptr);
  EXPECT_NE(shownChild(screen, QStringLiteral("flat-records-flat-f2")), nullptr);
  // keyClicks adds to the text already in the field, so the last search is cleared before the next
  // one is typed.
  screen->findChild<QLineEdit*>()->clear();
  QTest::keyClicks(screen->findChild<QLineEdit*>(), QStringLiteral("zzz"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(screen, QStringLiteral("flat-records-no-match")) != nullptr; }, 3000));

}

// The same press as on the wide window, but at 390 wide there is no room beside the list, so the
// records must be found in the frame and not in the screen's own host.
TEST_F(HistoryScreen, OnAPhoneABuildingsRecordsOpenAsAPage) {
  auto* screen = new FlatRecordsScreen(*container);
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(*container, QSize(390, 844), en().guideFlatRecords(), screen));
  frame->resize(390, 844);
  frame->show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return shownChild(screen, QStringLiteral("flat-records-building-b1")) != nullptr; }, 3000));
  static_cast<FrameRow*>(shownChild(screen, QStringLiteral("flat-records-building-b1")))->press()->activate();
  ASSERT_TRUE(pobitest::waitUntil([&] { return frame->findChild<PlaceHistoryScreen*>() != nullptr; }, 3000));
  EXPECT_FALSE(screen->host()->split());
  EXPECT_EQ(screen->host()->findChild<PlaceHistoryScreen*>(), nullptr) << "a page of its own, not beside the list";
  // The last request sent is the one made by the page just opened. It names the building and sends
  // the flat as null, so the answer covers the whole building.
  const QJsonObject asked = QJsonDocument::fromJson(http->requests.back().body).object();
  EXPECT_EQ(asked.value("p_building").toString(), QStringLiteral("b1"));
  EXPECT_TRUE(asked.value("p_flat").isNull());
}

TEST_F(HistoryScreen, FlatRecordsScreenshots) {
  pobitest::shootVariants(QStringLiteral("flat-records"), [this](const pobitest::ShotVariant& v) {
    return pobitest::destinationFrame(*container, v.size, AppLocalizations::current()->guideFlatRecords(),
                                      new FlatRecordsScreen(*container));
  }, [](QWidget* root) {
    pobitest::waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("flat-records-flat-f1")) != nullptr; }, 3000);
    auto* screen = root->findChild<FlatRecordsScreen*>();
    // Sizes that do not split are pictured with the list alone; on the others a flat is opened
    // first, so the picture shows the list and the records side by side.
    if (!screen->host()->split()) return;
    static_cast<FrameRow*>(shownChild(screen, QStringLiteral("flat-records-flat-f1")))->press()->activate();
    // The marked row is there before the records have loaded, so the picture waits for one of the
    // visits.
    pobitest::waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("place-visit-job-j7")) != nullptr; }, 3000);
  });
}

}  // namespace
