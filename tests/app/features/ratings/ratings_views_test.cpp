// The star row's fills and targets, the summaries, the rate sheet's form and what it saves or
// removes, and the ratings page, over fake answers; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/day_rate_link.h"
#include "app/core/widgets/ratings/rate_line.h"
#include "app/core/widgets/ratings/rate_work_sheet.h"
#include "app/core/widgets/ratings/rating_summaries.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/widgets/tasks/widgets/task_detail_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Checks the rating widgets at two levels: on their own with values built by hand, and over a
// provider container whose backend client speaks to a fake transport. In the second kind a test
// sets a handler that picks its answer from the request's method or a piece of its URL, builds the
// widget on the container, and waits until the answer shows in it. What a widget did is then read
// from its named child widgets or from the requests the transport recorded. The JSON rows made
// here serve both levels, once through WorkRating::fromJson and once as the body of an answer.
QJsonObject ratingRow(const char* id, int stars, const char* place, const char* day,
                      std::optional<const char*> note = std::nullopt) {
  // The flat's id is derived from the row's: r9 belongs to af-r9, so a widget that looks for a
  // flat must be given the id that matches the row. Job and task are null, which makes this a
  // flat's rating until a test overwrites those fields. A missing note becomes JSON null, not an
  // empty string.
  return {{"id", id},          {"org_id", "o1"},        {"worker_id", "w1"},
          {"rated_by", "m1"},  {"stars", stars},        {"note", note ? QJsonValue(*note) : QJsonValue()},
          {"assignment_flat_id", QStringLiteral("af-") + id},
          {"maintenance_job_id", QJsonValue()},         {"task_id", QJsonValue()},
          {"place", place},    {"work_date", day},      {"created_at", "2026-03-07T10:00:00Z"},
          {"updated_at", "2026-03-07T11:00:00Z"}};
}

// Reads the glyphs by their numbered names, so the result runs from the first star to the fifth
// whatever order the children were made in. The row must already hold the five glyphs, since each
// lookup is used at once.
std::vector<double> fills(QWidget* row) {
  std::vector<double> out;
  for (int n = 1; n <= 5; ++n) out.push_back(row->findChild<StarGlyph*>(QStringLiteral("star-fill-%1").arg(n))->fill());
  return out;
}

// Gives a marker for a label that does not exist, so a test can tell a missing label from one with
// empty text. When several labels share the key, the first one found is read.
QString text(QWidget* in, const char* key) {
  auto* s = in->findChild<StyledText*>(QString::fromLatin1(key));
  return s ? s->text() : QStringLiteral("<none>");
}

// Gives the row a star count and an average that disagree, so the fills show which of the two was
// used.
TEST(RatingsViews, StarsFillFromTheAverageWhenOneIsGiven) {
  StarRow half({.stars = 1, .average = 4.5, .size = 16});
  // 4.5 fills four stars and leaves 0.5 for the fifth; the count of 1 would have filled only the
  // first.
  EXPECT_EQ(fills(&half), (std::vector<double>{1, 1, 1, 1, 0.5}));
  // Zero is still a given average and differs from leaving it out: here it empties the row
  // although the count is 3, while the next row, with no average, falls back to its count.
  StarRow noAverage({.stars = 3, .average = 0.0, .size = 16});
  EXPECT_EQ(fills(&noAverage), (std::vector<double>{0, 0, 0, 0, 0})) << "a given average wins";
  StarRow whole({.stars = 3, .size = 16});
  EXPECT_EQ(fills(&whole), (std::vector<double>{1, 1, 1, 0, 0}));
  int tapped = 0;
  // The star is drawn at 12 but its target is 34 wide and at least 44 high, so the area that takes
  // the tap does not shrink with the glyph.
  StarRow picker({.stars = 2, .size = 12, .onTap = [&](int n) { tapped = n; }, .tapWidth = 34});
  for (int n = 1; n <= 5; ++n) {
    auto* target = picker.findChild<QWidget*>(QStringLiteral("star-%1").arg(n));
    ASSERT_NE(target, nullptr);
    EXPECT_GE(target->height(), 44) << "a finger's target whatever the star";
    EXPECT_EQ(target->width(), 34);
  }
  // The row has to be on screen before the click, so that the star has its final place and size
  // when the mouse event reaches it.
  picker.show();
  QTest::mouseClick(picker.findChild<QWidget*>(QStringLiteral("star-4")), Qt::LeftButton);
  EXPECT_EQ(tapped, 4);
}

// Covers both sides of the summaries: zero ratings, where the stars, the list and its link stay
// away, and ten, where the figures are worked out.
TEST(RatingsViews, SummariesWithoutRatingsSayNothingYet) {
  const RatingStats none{};
  RatingAverage average(none);
  EXPECT_EQ(average.findChildren<StarRow*>().size(), 0);
  const QList<WorkRating> list{WorkRating::fromJson(ratingRow("r1", 5, "Rose 4", "2026-03-07"))};
  // The list holds r1 while the stats count nothing, and the card goes by the stats: it shows the
  // empty text and leaves r1 out.
  RatingSummaryCard empty(none, list, [] {});
  EXPECT_EQ(text(&empty, "ratings-none"), uiTexts().profileNoRatings());
  EXPECT_EQ(empty.findChild<QWidget*>(QStringLiteral("ratings-see-all")), nullptr);
  EXPECT_EQ(empty.findChild<QWidget*>(QStringLiteral("rating-entry-r1")), nullptr) << "even with a list";

  // The counts run from one star to five, so the last is the fives. They would average 4.5 (3 + 12
  // + 30 over 10), not 4.25: the average is taken as given and not worked out from them.
  RatingStats ten{4.25, 10, {0, 0, 1, 3, 6}};
  // 4.25 lies exactly halfway between two tenths and goes up; a whole number keeps its decimal.
  EXPECT_EQ(averageText(ten.average), QStringLiteral("4.3"));
  EXPECT_EQ(averageText(5), QStringLiteral("5.0"));
  // A bar is that star's share of the total: 6 fives out of 10 give 0.6, and no ones give 0.
  EXPECT_DOUBLE_EQ(RatingAverage::barFill(ten, 5), 0.6);
  EXPECT_DOUBLE_EQ(RatingAverage::barFill(ten, 1), 0.0);
  // A copy, so that the row in the list keeps its place and date for the checks below.
  WorkRating bare = list[0];
  bare.place.reset();
  bare.workDate.reset();
  // With neither place nor date the line is empty, without a lone separator left in it.
  EXPECT_EQ(ratingPlaceLine(bare, QStringLiteral("en")), QString());
  EXPECT_EQ(ratingPlaceLine(list[0], QStringLiteral("en")), QStringLiteral("Rose 4 · Sat 7 Mar"));
  RatingSummaryCard card(ten, list, [] {});
  EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("ratings-see-all")), nullptr);
  EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("rating-entry-note")), nullptr) << "no note, no second line";
}

// Compares a sheet opened on an existing rating with one opened on nothing; the same keys are
// looked up in both, so each difference comes from the rating and the names passed in.
TEST(RatingsViews, TheSheetStartsFromTheRatingItChanges) {
  const WorkRating existing = WorkRating::fromJson(ratingRow("r1", 4, "Rose 4", "2026-03-07", "Tidy"));
  // The name is given with spaces around it on purpose: the line that says who sees the note must
  // come out with the trimmed name.
  RateWorkSheet sheet(QStringLiteral("Rose 4"), QStringLiteral("Sat 7 Mar · Hannah"), std::nullopt,
                      QStringLiteral("  Hannah "), existing);
  const AppLocalizations& t = uiTexts();
  EXPECT_EQ(sheet.stars(), 4);
  EXPECT_EQ(text(&sheet, "rate-out-of"), t.rateOutOfFive(4));
  EXPECT_EQ(sheet.findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("Tidy"));
  EXPECT_EQ(sheet.findChild<GlassSheetButton*>(QStringLiteral("rate-save"))->options().label, t.rateChange());
  EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("rate-remove")), nullptr);
  EXPECT_EQ(text(&sheet, "rate-seen-by"), t.rateNoteSeenBy(QStringLiteral("Hannah")));
  sheet.setNote(QStringLiteral("ok 🇬🇧"));
  // The flag is two code points and four UTF-16 units, so the string's own size would be 7.
  // Counted as a reader sees it, it is three characters plus one flag, which makes 4.
  EXPECT_EQ(text(&sheet, "rate-count"), QStringLiteral("4/300")) << "a flag is one character";

  // With no rating, name or meta line given, the sheet has to fall back to its general wording and
  // leave out what it has no data for.
  RateWorkSheet fresh(QStringLiteral("Rose 4"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(text(&fresh, "rate-out-of"), t.rateTapAStar());
  // The save button is switched off by having no callback at all, so code that presses it must
  // choose a star first.
  EXPECT_FALSE(fresh.findChild<GlassSheetButton*>(QStringLiteral("rate-save"))->options().onPressed)
      << "no stars, no save";
  EXPECT_EQ(fresh.findChild<QWidget*>(QStringLiteral("rate-remove")), nullptr);
  EXPECT_EQ(text(&fresh, "rate-seen-by"), t.rateNoteSeenByWorker());
  EXPECT_EQ(text(&fresh, "rate-meta"), QStringLiteral("<none>"));
  // A name of blanks counts as no name; with no time either, there is no line to show, and the
  // result is nullopt rather than an empty string.
  EXPECT_EQ(rateMetaLine(std::nullopt, QStringLiteral("  "), QStringLiteral("UTC"), QStringLiteral("en")), std::nullopt);
}

// Holds a signed-in manager, a real backend client over the fake transport, and the container the
// widgets read from. The container's overrides keep a pointer to the client, so the client is
// declared first: members are destroyed in reverse order, and the container goes before it.
struct RateFlow : ::testing::Test {
  // Shared with the client, so the test can set the handler and read the recorded requests while
  // the client uses the same object.
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Token refresh is off, so the client adds no refresh requests of its own to the ones a test
  // counts.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> c;
  // SetUp reads this when it builds the profile. Changing it later has no effect until SetUp is
  // called again.
  std::string role = "manager";

  void SetUp() override {
    // The id m1 is also the rated_by of the rows above, so this person's name appears as the one
    // who gave the ratings.
    const Profile max = Profile::fromJson(
        {{"id", "m1"}, {"org_id", "o1"}, {"role", QString::fromStdString(role)}, {"full_name", "Max Field"}});
    const Profile hannah = Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"},
                                              {"full_name", "Hannah Reed"}, {"username", "hannah"}});
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(max)),
                      supabaseClientProvider.overrideWithValue(&client),
                      orgProfilesProvider.overrideWithValue(ProfilesById({max, hannah}))}});
  }
  // The manager's container with Hannah in the people list, for her profile page.
  std::unique_ptr<pobi::ProviderContainer> hannahsPeople() {
    const Profile hannah = Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"},
                                              {"full_name", "Hannah Reed"}, {"username", "hannah"}});
    // A second container over the same client, so its requests land in the same record. The
    // signed-in profile is read from the first container, which must still exist at this point.
    // The caller owns the result and has to keep it longer than the screens built on it.
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(c->read(profileProvider).value()),
                      supabaseClientProvider.overrideWithValue(&client),
                      allPeopleProvider.overrideWithValue(QList<Profile>{hannah})}});
  }
  // Picks out what was sent to change something, in the order it was sent, so the first entry is
  // the earliest write. It is worked out anew from the record on each call; a size kept from
  // before can therefore be compared with a later one.
  [[nodiscard]] std::vector<pobi::HttpRequest> writes() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET") out.push_back(r);
    return out;
  }
  // Presses the widget as its kind needs and lets the sheet's motion end, so the next press meets
  // a settled window.
  void press(sheettest::Window& w, const QString& key) {
    QWidget* target = nullptr;
    // Several widgets can carry the same key, one of them perhaps hidden. Hidden ones are passed
    // over, and of the visible ones the last found is pressed.
    for (QWidget* candidate : w.window.findChildren<QWidget*>(key))
      if (candidate->isVisible()) target = candidate;
    // A failed assertion leaves only this helper; the calling test goes on to its next line.
    ASSERT_NE(target, nullptr) << key.toStdString();
    // The first two kinds are triggered through their own callbacks, with no mouse event. A sheet
    // button's callback is called directly, so it must be set: rate-save has none before a star is
    // chosen.
    if (auto* p = qobject_cast<PressFeedback*>(target)) p->activate();
    else if (auto* b = qobject_cast<GlassSheetButton*>(target)) b->options().onPressed();
    else sheettest::tap(target);
    sheettest::finishMotion(w.nav);
  }
};

// Follows one rating from the empty line through the sheet to the backend and back to the line,
// then opens the sheet again and backs out of removing it.
TEST_F(RateFlow, AManagerRatesAFlatFromItsLineAndTheLineFollows) {
  sheettest::Window w;
  ProvidersOf::setScope(&w.window, c.get());
  // Stands for the table: a save replaces its content and later reads are answered from it, so the
  // line can show the new stars only by reading again.
  QList<QJsonObject> stored;
  http->handler = [&](const pobi::HttpRequest& r) {
    if (r.method == "POST") {
      QJsonObject row = QJsonDocument::fromJson(r.body).object();
      // Only the stars are taken from the sent body. The row id r9 gives the flat af-r9, the one
      // the line below is for.
      stored = {ratingRow("r9", row.value("stars").toInt(), "Rose 4", "2026-03-07")};
      // The answer to the save has no body, so the saved row cannot be learned from it.
      return pobitest::jsonResponse(201, "");
    }
    QJsonArray a;
    for (const QJsonObject& o : stored) a.append(o);
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  };
  auto* line = new RateLine(*c, {.orgId = QStringLiteral("o1"),
                                 .title = QStringLiteral("Rose 4"),
                                 .target = {.assignmentFlatId = QStringLiteral("af-r9")},
                                 .key = QStringLiteral("rate-flat-af-r9")});
  (new QVBoxLayout(w.base))->addWidget(line);
  // This label shows that the first read has come back empty; pressing earlier would open the
  // sheet before the line knows whether a rating exists.
  ASSERT_TRUE(pobitest::waitUntil([&] { return text(line, "rate-line-label") == uiTexts().rateButton(); }, 3000));

  pobitest::settleView();
  press(w, QStringLiteral("rate-line-tap"));
  auto* sheet = w.window.findChild<RateWorkSheet*>();
  ASSERT_NE(sheet, nullptr);
  press(w, QStringLiteral("star-5"));
  // Spaces alone, to show that the note is trimmed and then sent as null rather than as an empty
  // string.
  sheet->setNote(QStringLiteral("   "));
  press(w, QStringLiteral("rate-save"));
  // The save runs asynchronously, so the request may not be recorded yet when the press returns.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !writes().empty(); }, 3000));
  const QJsonObject sent = QJsonDocument::fromJson(writes()[0].body).object();
  EXPECT_EQ(sent.value("stars"), 5);
  EXPECT_TRUE(sent.value("note").isNull()) << "spaces are no note";
  ASSERT_TRUE(pobitest::waitUntil([&] { return text(line, "rate-line-label") == uiTexts().rateChange(); }, 3000))
      << "the line reads again after a save";
  EXPECT_EQ(fills(line->findChild<StarRow*>()), (std::vector<double>{1, 1, 1, 1, 1}));

  // Removing asks first; a cancelled question leaves the rating.
  const size_t before = writes().size();
  press(w, QStringLiteral("rate-line-tap"));
  press(w, QStringLiteral("rate-remove"));
  sheettest::finishMotion(w.nav);
  // Escape goes to whichever widget holds the focus, as a real key would, or to the window when
  // none does.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.window, Qt::Key_Escape);
  sheettest::finishMotion(w.nav);
  // Gives a removal that was wrongly started the time to reach the transport; without this the
  // count could match simply because it was taken too early.
  pobitest::settleView();
  EXPECT_EQ(writes().size(), before) << "nothing removed without a yes";
}

// The screen around a rate line renders again while the sheet is open (the outbox or the proofs
// changed): the line that opened the sheet is gone, and the stars chosen are saved all the same.
TEST_F(RateFlow, AStarChosenAfterTheOpeningLineWasRebuiltIsStillSaved) {
  sheettest::Window w;
  ProvidersOf::setScope(&w.window, c.get());
  http->handler = [&](const pobi::HttpRequest& r) {
    // Reads answer an empty list even after the save, since this test looks only at what is sent.
    return pobitest::jsonResponse(r.method == "POST" ? 201 : 200, r.method == "POST" ? "" : "[]");
  };
  auto* line = new RateLine(*c, {.orgId = QStringLiteral("o1"),
                                 .title = QStringLiteral("Rose 4"),
                                 .target = {.assignmentFlatId = QStringLiteral("af-r9")},
                                 .key = QStringLiteral("rate-flat-af-r9")});
  (new QVBoxLayout(w.base))->addWidget(line);
  ASSERT_TRUE(pobitest::waitUntil([&] { return text(line, "rate-line-label") == uiTexts().rateButton(); }, 3000));
  pobitest::settleView();
  press(w, QStringLiteral("rate-line-tap"));
  // The sheet is looked up under the window. It has to live there and not inside the line, or
  // deleting the line would take it away too.
  ASSERT_NE(w.window.findChild<RateWorkSheet*>(), nullptr);
  // Deleted at once while its sheet is open, so a save that still went through the line would have
  // nothing to go through.
  delete line;  // the render that replaced it
  press(w, QStringLiteral("star-4"));
  press(w, QStringLiteral("rate-save"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return !writes().empty(); }, 3000)) << "the rating was dropped";
  EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("stars"), 4);
}

// Shows that the link gets its stars from one read over the day's work, with the flats of that
// day's rounds in the filter, and not from a read for its own target.
TEST_F(RateFlow, TheBoardsLinkReadsTheDaysRatings) {
  http->handler = [](const pobi::HttpRequest& r) {
    QJsonArray a;
    // The row r1 carries the flat af-r1, which is both the flat in the round below and the link's
    // target.
    if (r.url.toString().contains(QStringLiteral("work_ratings"))) a.append(ratingRow("r1", 4, "Rose 4", "2026-03-07"));
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  };
  const QDate day(2026, 3, 7);
  DailyAssignment round;
  round.housekeeperId = QStringLiteral("w1");
  AssignmentFlat flat;
  flat.id = QStringLiteral("af-r1");
  round.flats << flat;
  // The day's rounds and jobs are overridden here, so the ratings are the only part that goes to
  // the transport. The profile is carried over from the fixture's container.
  pobi::ProviderContainer board(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(c->read(profileProvider).value()),
                    supabaseClientProvider.overrideWithValue(&client),
                    dayAssignmentsProvider.overrideWith(
                        [round](pobi::Ref&, const QDate&) -> QCoro::Task<QList<DailyAssignment>> { co_return {round}; }),
                    maintenanceDayProvider.overrideWith(
                        [](pobi::Ref&, const QDate&) -> QCoro::Task<QList<MaintenanceJob>> { co_return {}; })}});
  // Declared after the container, so it is destroyed first, and the link with it; the link holds a
  // plain pointer to that container.
  QWidget holder;
  auto* link = new DayRateLink({.day = day, .orgId = QStringLiteral("o1"), .title = QStringLiteral("Rose 4"),
                                .target = {.assignmentFlatId = QStringLiteral("af-r1")}, .key = QStringLiteral("rate-flat-af-r1"),
                                .providers = &board});
  (new QHBoxLayout(&holder))->addWidget(link);
  holder.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return text(link, "rate-link-label") == QStringLiteral("4"); }, 3000))
      << text(link, "rate-link-label").toStdString();
  // Visibility and width are read only after the layout has caught up with the loaded stars.
  pobitest::settleView();
  EXPECT_TRUE(link->isVisible());
  EXPECT_GT(link->width(), 0);
  // The URLs are percent-decoded before they are kept, so the filter can be compared in its
  // readable form, brackets and all.
  QStringList reads;
  for (const auto& r : http->requests)
    if (r.url.toString().contains(QStringLiteral("work_ratings"))) reads << QUrl::fromPercentEncoding(r.url.toString().toUtf8());
  ASSERT_EQ(reads.size(), 1) << "one read for the whole day";
  EXPECT_TRUE(reads[0].contains(QStringLiteral("assignment_flat_id.in.(af-r1)")));
}

// Runs the same check twice, without stars and with four, to show that a rating is sent only when
// stars were chosen, and then after the check itself.
TEST_F(RateFlow, TheCheckSheetsStarsAreSavedAfterTheCheck) {
  AssignmentFlat flat;
  flat.id = QStringLiteral("af-r1");
  flat.orgId = QStringLiteral("o1");
  flat.progress = Progress::finished;
  flat.startedAt = *pobi::Instant::parse(QStringLiteral("2026-03-07T09:00:00Z"));
  // 2400 seconds make a clean of forty minutes, from 09:00 to 09:40.
  flat.finishedAt = flat.startedAt->addSecs(2400);
  flat.flat = Flat::fromJson({{"id", "f1"}, {"org_id", "o1"}, {"name", "Rose 4"}});
  http->handler = [](const pobi::HttpRequest& r) {
    if (r.method == "GET") return pobitest::jsonResponse(200, "[]");
    // The two writes are told apart by URL: the check is answered with a count of one flat, the
    // rating with an empty 201.
    return r.url.toString().contains(QStringLiteral("check_flats_v1")) ? pobitest::jsonResponse(200, "1")
                                                                        : pobitest::jsonResponse(201, "");
  };
  for (int stars : {0, 4}) {
    // The record is shared by both rounds of the loop, so it is emptied first; otherwise the
    // second round would count the first one's check as well.
    http->requests.clear();
    sheettest::Window w;
    ProvidersOf::setScope(&w.window, c.get());
    // What the coroutine needs is passed as arguments and not captured: the closure is a temporary
    // that is gone after this statement, while the arguments are kept in the coroutine's frame
    // across its wait.
    auto done = sheettest::watchVoid([](QWidget* at, pobi::ProviderContainer& p, AssignmentFlat f) -> QCoro::Task<void> {
      auto showing = showCheckCleanSheet(at, p, f, {f.id}, QStringLiteral("Hannah Reed"));
      (void)co_await std::move(showing);
    }(w.base, *c, flat));
    sheettest::finishMotion(w.nav);
    auto* sheet = w.window.findChild<CheckCleanSheet*>();
    ASSERT_NE(sheet, nullptr);
    if (stars > 0) {
      auto* picker = sheet->findChild<StarRow*>(QStringLiteral("check-stars"));
      ASSERT_NE(picker, nullptr);
      sheettest::tap(picker->findChild<QWidget*>(QStringLiteral("star-%1").arg(stars)));
      pobitest::settleView();
    }
    // Fetched again after the tap rather than relying on the pointer from before it, so the
    // sign-off goes to the sheet the window holds now.
    sheet = w.window.findChild<CheckCleanSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->signOff();
    sheettest::finishMotion(w.nav);
    // The flag turns true once the coroutine has ended, which is after the sheet has closed and
    // its work is done; only then is the record complete.
    ASSERT_TRUE(pobitest::waitUntil([&] { return *done; }, 3000));
    // Reduced to the last segment of each path, the name of the function or table written to, in
    // the order sent.
    QStringList writes;
    for (const auto& r : http->requests)
      if (r.method != "GET") writes << r.url.path().section(QLatin1Char('/'), -1);
    if (stars == 0) {
      EXPECT_FALSE(writes.contains(QStringLiteral("work_ratings"))) << "no stars, no rating";
    } else {
      // Exactly two writes, so a repeated check or rating would fail here too. The body is then
      // read from the very last request, which must be the rating.
      ASSERT_EQ(writes.size(), 2) << writes.join(QLatin1Char(' ')).toStdString();
      EXPECT_EQ(writes.last(), QStringLiteral("work_ratings")) << "after the check";
      EXPECT_EQ(QJsonDocument::fromJson(http->requests.back().body).object().value("stars"), 4);
    }
  }
}

// Makes pictures only and asserts nothing itself; the flat is the same finished one as in the
// check test, built straight into a form with no sheet around it.
TEST_F(RateFlow, TheCheckSheetFormShowsItsStars) {
  AssignmentFlat flat;
  flat.id = QStringLiteral("af-r1");
  flat.orgId = QStringLiteral("o1");
  flat.progress = Progress::finished;
  flat.startedAt = *pobi::Instant::parse(QStringLiteral("2026-03-07T09:00:00Z"));
  flat.finishedAt = flat.startedAt->addSecs(2400);
  flat.flat = Flat::fromJson({{"id", "f1"}, {"org_id", "o1"}, {"name", "Rose 4"}});
  pobitest::shootVariants(QStringLiteral("ratings-check-sheet"), [&](const pobitest::ShotVariant&) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(20, 20, 20, 20);
    l->addWidget(new CheckCleanSheet(*c, flat, QStringLiteral("Hannah Reed"), true));
    // The stretch takes up the spare height, so the form keeps its own height at the top.
    l->addStretch(1);
    return holder;
  });
}

// Two people did the same task and are rated apart: the target names the worker beside the task,
// and only the first of them has a rating.
TEST_F(RateFlow, ADoneTasksPeopleCarryTheirRatingLines) {
  http->handler = [](const pobi::HttpRequest& r) {
    QJsonArray a;
    // The worker filter in the URL decides the answer, so Hannah's line gets a row and Harry's
    // gets an empty list.
    if (r.url.toString().contains(QStringLiteral("worker_id=eq.w1"))) {
      QJsonObject row = ratingRow("r1", 3, "Fix the gate", "2026-03-07");
      // Turns the flat's row into a task's: the flat is set to null and the task filled in, so the
      // rating hangs on one piece of work.
      row["assignment_flat_id"] = QJsonValue();
      row["task_id"] = "t1";
      a.append(row);
    }
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  };
  pobitest::shootVariants(QStringLiteral("ratings-task-people"), [&](const pobitest::ShotVariant&) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(16, 16, 16, 16);
    QList<QWidget*> rows;
    // The worker's id ends each line's key, which keeps the two lines apart and lets the wait
    // below find the first one.
    for (const char* who : {"w1", "w2"})
      rows << detailPersonRow(QString::fromLatin1(who) == QLatin1String("w1") ? QStringLiteral("Hannah Reed") : QStringLiteral("Harry Cole"),
                              detailStampCheck(QStringLiteral("7 Mar, 10:00")),
                              new RateLine(*c, {.orgId = QStringLiteral("o1"), .title = QStringLiteral("Fix the gate"),
                                                .target = {.taskId = QStringLiteral("t1"), .workerId = QString::fromLatin1(who)},
                                                .key = QStringLiteral("rate-task-t1-") + who}));
    l->addWidget(new DetailListCard(rows));
    l->addStretch(1);
    return holder;
  }, [](QWidget* w) {
    // Holds the picture back until Hannah's stars are loaded. Harry's line is not waited for, as
    // it will have no rating to show.
    ASSERT_TRUE(pobitest::waitUntil([&] {
      auto* line = w->findChild<RateLine*>(QStringLiteral("rate-task-t1-w1"));
      return line && line->rating().has_value();
    }, 3000));
  });
}

TEST_F(RateFlow, WorkersSeeNoRatingLines) {
  // The manager's container is dropped and SetUp run again, because the role is read only when the
  // profile is built. The client and the transport stay the same, and nothing has been requested
  // through them yet.
  c.reset();
  role = "worker";
  SetUp();
  RateLine line(*c, {.orgId = QStringLiteral("o1"), .title = QStringLiteral("Rose 4"),
                     .target = {.assignmentFlatId = QStringLiteral("af1")}});
  RatedByLine by(*c, QStringLiteral("af1"), std::nullopt);
  // Lets work that was put off at construction run, so the empty record below means that no read
  // was started and not that it was still waiting.
  pobitest::settleView();
  EXPECT_FALSE(line.shown());
  EXPECT_EQ(line.findChild<StarRow*>(), nullptr);
  EXPECT_EQ(by.findChild<StyledText*>(QStringLiteral("rated-by-line")), nullptr);
  EXPECT_TRUE(http->requests.empty()) << "not even a read";
}

// Feeds the page from three sources, punctuality, stats and the ratings themselves, and checks the
// figures derived from them before the pictures are made.
TEST_F(RateFlow, ThePersonsRatingsPageShowsOnTimeAverageAndRows) {
  http->handler = [](const pobi::HttpRequest& r) {
    const QString url = r.url.toString();
    QJsonArray a;
    // Ten rounds with three late leave seven on time and make 30 percent late. The average comes
    // as text here and as a number in later tests, so both forms must be read; two fours and a
    // five give 13 over 3, or 4.33.
    if (url.contains(QStringLiteral("worker_punctuality"))) a.append(QJsonObject{{"total", 10}, {"late", 3}});
    else if (url.contains(QStringLiteral("worker_rating_stats")))
      a.append(QJsonObject{{"worker_id", "w1"}, {"average", "4.33"}, {"total", 3}, {"s4", 2}, {"s5", 1}});
    else if (url.contains(QStringLiteral("work_ratings"))) {
      a.append(ratingRow("r1", 5, "Rose 4", "2026-03-07", "Spotless, thank you"));
      a.append(ratingRow("r2", 4, "Harbour House 12", "2026-03-05"));
      // With its flat set to null this rating points at no work at all, neither flat, job nor
      // task, so its row is shown and counted but gets no chevron.
      QJsonObject none = ratingRow("r3", 4, "Mill 2", "2026-03-04");
      none["assignment_flat_id"] = QJsonValue();
      a.append(none);
    }
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  };
  PersonRatingsScreen page(*c, QStringLiteral("w1"));
  page.resize(390, 844);
  page.show();
  // The average appears only after the answers have arrived, so the texts below are not read from
  // a page that is still loading.
  ASSERT_TRUE(pobitest::waitUntil([&] { return page.findChild<QWidget*>(QStringLiteral("ratings-average")); }, 3000));
  EXPECT_EQ(text(&page, "ratings-on-time-count"), QStringLiteral("7"));
  EXPECT_EQ(text(&page, "ratings-late-short"), uiTexts().ratingsLateShort(3, 30));
  EXPECT_EQ(text(&page, "ratings-list-count"), QStringLiteral("3"));
  EXPECT_EQ(text(&page, "ratings-person-handle"), QStringLiteral("hannah"));
  EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("rating-chevron-r1")), nullptr);
  EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("rating-chevron-r3")), nullptr) << "no work, no way in";
  // The rows hold only the id of whoever rated; the name comes from the people in the container,
  // where m1 is Max Field.
  EXPECT_TRUE(text(&page, "rating-when").contains(uiTexts().ratingsByName(QStringLiteral("Max Field"))));

  pobitest::shootVariants(QStringLiteral("ratings-person"), [&](const pobitest::ShotVariant&) {
    return new PersonRatingsScreen(*c, QStringLiteral("w1"));
  });
  pobitest::shootVariants(QStringLiteral("ratings-sheet"), [&](const pobitest::ShotVariant&) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(20, 20, 20, 20);
    const WorkRating existing = WorkRating::fromJson(ratingRow("r1", 4, "Rose 4", "2026-03-07", "Spotless, thank you"));
    l->addWidget(new RateWorkSheet(QStringLiteral("Rose 4"), QStringLiteral("Sat 7 Mar · Hannah Reed"),
                                   uiTexts().rateRatedBy(QStringLiteral("Max Field"), QStringLiteral("7 Mar, 11:00")),
                                   QStringLiteral("Hannah Reed"), existing));
    l->addStretch(1);
    return holder;
  });
}

// The header's star line first says there are no ratings; once they load it says their average
// alone, under the name and clear of it.
TEST_F(RateFlow, TheProfileHeaderShowsOneRatingLineOnceTheRatingsLoad) {
  http->yieldFirst = true;  // the page is built while the ratings still load
  http->handler = [](const pobi::HttpRequest& r) {
    QJsonArray a;
    if (r.url.toString().contains(QStringLiteral("worker_rating_stats")))
      a.append(QJsonObject{{"worker_id", "w1"}, {"average", 4.5}, {"total", 2}, {"s4", 1}, {"s5", 1}});
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  };
  // The owner is declared before the page, so the page is destroyed while its container still
  // exists.
  auto peopleOwner = hannahsPeople();
  pobi::ProviderContainer& people = *peopleOwner;
  PersonProfileScreen page(people, QStringLiteral("w1"));
  ProvidersOf::setScope(&page, &people);
  page.resize(390, 844);
  page.show();
  // Visibility is asked relative to the page, so a label hidden on purpose is left out while one
  // still drawn is counted, even if another covers it.
  const auto shownLines = [&] {
    QList<StyledText*> out;
    for (auto* line : page.findChildren<StyledText*>(QStringLiteral("profile-rating-text")))
      if (line->isVisibleTo(&page)) out << line;
    return out;
  };
  // Waits for the text with the average and not just for a label, since the line that says there
  // are no ratings carries the same key.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (StyledText* line : shownLines())
      if (line->text() == QStringLiteral("4.5 \u00b7 2 ratings")) return true;
    return false;
  }, 3000));
  pobitest::settleView();
  // Collected afresh after settling, so an earlier line that was never hidden would make the count
  // two.
  const QList<StyledText*> lines = shownLines();
  ASSERT_EQ(lines.size(), 1) << "no ratings yet stays drawn under the average";
  auto* name = page.findChild<StyledText*>(QStringLiteral("profile-name"));
  ASSERT_NE(name, nullptr);
  // Both boxes are brought into the page's coordinates; the labels' own positions are relative to
  // their parents and could not be compared.
  const QRect nameBox(name->mapTo(&page, QPoint(0, 0)), name->size());
  const QRect lineBox(lines[0]->mapTo(&page, QPoint(0, 0)), lines[0]->size());
  EXPECT_FALSE(nameBox.intersects(lineBox));
  // QRect's bottom is the last row inside it, so a box that begins right below passes: a name from
  // 100 with height 20 ends at 119, and the line may start at 120.
  EXPECT_GE(lineBox.top(), nameBox.bottom());
}

// Makes pictures of the ratings in two places outside their own page: the card at the head of a
// flat's checklist and the person's profile.
TEST_F(RateFlow, TheLeadCardAndTheProfileCarryTheRatings) {
  http->handler = [](const pobi::HttpRequest& r) {
    const QString url = r.url.toString();
    QJsonArray a;
    if (url.contains(QStringLiteral("worker_rating_stats")))
      a.append(QJsonObject{{"worker_id", "w1"}, {"average", 4.5}, {"total", 2}, {"s4", 1}, {"s5", 1}});
    else if (url.contains(QStringLiteral("work_ratings"))) {
      a.append(ratingRow("r1", 5, "Rose 4", "2026-03-07", "Spotless, thank you"));
      // A read that names the flat column in its URL gets r1 alone; one that does not gets r2 as
      // well, so one handler serves both the card and the profile.
      if (!url.contains(QStringLiteral("assignment_flat_id"))) a.append(ratingRow("r2", 4, "Harbour House 12", "2026-03-05"));
    }
    return pobitest::jsonResponse(200, QJsonDocument(a).toJson(QJsonDocument::Compact));
  };
  pobitest::shootVariants(QStringLiteral("ratings-lead-card"), [&](const pobitest::ShotVariant&) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(16, 16, 16, 16);
    LeadFacts facts;
    facts.progress = Progress::finished;
    facts.startedAt = *pobi::Instant::parse(QStringLiteral("2026-03-07T09:00:00Z"));
    facts.finishedAt = *pobi::Instant::parse(QStringLiteral("2026-03-07T09:40:00Z"));
    facts.finishedBy = QStringLiteral("w1");
    // The plain pointer is copied into the callback, so the callback does not hold the fixture.
    // The container outlives the card.
    pobi::ProviderContainer* providers = c.get();
    facts.ratingRow = [providers] {
      // The app:: is needed: the JSON helper in this namespace has the same name and would be
      // found first.
      return app::ratingRow(*providers, uiTexts().checklistRateClean(),
                       {.orgId = QStringLiteral("o1"), .title = QStringLiteral("Rose 4"),
                        .target = {.assignmentFlatId = QStringLiteral("af-r1")}, .key = QStringLiteral("rate-flat-af-r1")});
    };
    l->addWidget(new ChecklistLeadCard(facts, nullptr, QStringLiteral("Europe/London")));
    l->addStretch(1);
    return holder;
  }, [](QWidget* w) {
    // The line with the rater's name needs the loaded rating, so its presence marks the card as
    // ready for the picture.
    ASSERT_TRUE(pobitest::waitUntil([&] { return w->findChild<QWidget*>(QStringLiteral("rated-by-line")); }, 3000));
  });

  auto peopleOwner = hannahsPeople();
  pobi::ProviderContainer& people = *peopleOwner;
  pobitest::shootVariants(QStringLiteral("ratings-person-profile"), [&](const pobitest::ShotVariant&) {
    auto* page = new PersonProfileScreen(people, QStringLiteral("w1"));
    ProvidersOf::setScope(page, &people);
    return page;
  }, [](QWidget* w) {
    // Waits for the newest rating's row, which shows that the profile's list has loaded, before
    // the picture is taken.
    ASSERT_TRUE(pobitest::waitUntil([&] { return w->findChild<QWidget*>(QStringLiteral("rating-entry-r1")); }, 3000));
  });
}

}  // namespace
