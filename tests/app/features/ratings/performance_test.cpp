// The performance list's ranks under search and role filters, the export's job and file name, and the
// ratings PDF's pages: what fits where, page breaks, right-to-left cells; with a rendered page.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/domain/timesheets/data/payroll_share.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/ratings/data/ratings_pdf.h"
#include "app/features/ratings/logic/performance_rows.h"
#include "app/features/ratings/ui/performance_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "tests/support/event_wait.h"
#include "tests/support/pdf_maps.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfSelection>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace app;

// Builds a profile through the same JSON reader the app uses. Ownership is a flag beside the role,
// so Olive is an admin and an owner at once, which the owners filter below relies on.
Profile member(const char* id, const char* name, const char* role, bool owner = false) {
  return Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name}, {"is_owner", owner}});
}

// The order matters in two ways: the screen tests sign in as kTeam[2], the manager Max, and the
// list is deliberately not in rank order, so a result in rank order proves the sorting.
const QList<Profile> kTeam{member("a", "Olive Owner", "admin", true), member("h", "Hannah Reed", "worker"),
                           member("m", "Max Field", "manager"), member("j", "Hank Jones", "worker"),
                           member("s", "Sam Stone", "worker")};

// Each entry is average, number of ratings and counts per star. Hank and Sam tie at 4.5, so 12
// ratings against 3 decide between them. Olive and Max have no entry and count as unrated. The id
// "gone" matches no profile and has the best average, so it would push everybody down a rank if it
// were counted.
const QHash<QString, RatingStats> kStats{{"h", {4.8, 5, {}}}, {"j", {4.5, 12, {}}}, {"s", {4.5, 3, {}}},
                                         {"gone", {5.0, 9, {}}}};

// Turns each row into "id:rank", so that one list comparison checks who is shown, in which order
// and with which rank.
QStringList shown(const PerformanceList& l) {
  QStringList out;
  for (const PerformanceRow& r : l.rows) out << QStringLiteral("%1:%2").arg(r.memberId).arg(r.rank);
  return out;
}

// Ranks belong to the whole team and are set regardless of what is shown. With the owners filter
// Olive is the single row left, yet she keeps rank 4, behind the three rated members.
TEST(Performance, RowsKeepTheirOverallRankUnderSearchAndRoles) {
  using S = PerformanceList::State;
  // The two empty results are told apart: noMatch when the search itself finds nobody, noneForRole
  // when it finds someone whom the role filter then removes, as with Hannah the worker under
  // managers.
  struct Case {
    const char* what;
    QString query;
    QList<RoleFilter> roles;
    S state;
    QStringList rows;
  } cases[] = {
      {"everyone", {}, {}, S::rows, {"h:1", "j:2", "s:3", "a:4", "m:5"}},
      {"a search in two names, any case and spaces", QStringLiteral("  HA "), {}, S::rows, {"h:1", "j:2"}},
      {"owners: the unrated owner after every rated one", {}, {RoleFilter::owners}, S::rows, {"a:4"}},
      {"nobody of that name", QStringLiteral("zed"), {}, S::noMatch, {}},
      {"a role that leaves nobody the search found", QStringLiteral("hannah"), {RoleFilter::managers}, S::noneForRole, {}},
  };
  for (const Case& c : cases) {
    const PerformanceList l = performanceList(kTeam, kStats, c.query, c.roles);
    EXPECT_EQ(l.state, c.state) << c.what;
    EXPECT_EQ(shown(l), c.rows) << c.what;
  }
  // Hannah would pass both this search and this filter, so an empty stats map is the one thing
  // that can lead to nobodyRated here.
  EXPECT_EQ(performanceList(kTeam, {}, QStringLiteral("hannah"), {RoleFilter::workers}).state,
            PerformanceList::State::nobodyRated)
      << "nobody rated wins over a search and a filter";
  // The returned stats are checked as well as the rows, since code that reads them directly would
  // otherwise still meet the former member.
  EXPECT_FALSE(performanceList(kTeam, kStats, {}, {}).stats.contains("gone")) << "former members are left out";
}

TEST(Performance, TheExportHoldsTheShownRowsWithDashesForTheUnrated) {
  // The letter "o" finds Olive Owner, Hank Jones and Sam Stone, and the owners filter then leaves
  // Olive alone. The export must follow both conditions and still print her overall rank.
  const PerformanceList l = performanceList(kTeam, kStats, QStringLiteral("o"), {RoleFilter::owners});
  QHash<QString, Profile> byId;
  for (const Profile& p : kTeam) byId.insert(p.id(), p);
  const RatingsPdfJob job = ratingsPdfJobFor(uiTexts(), l, byId, QStringLiteral("7 Mar 2025, 09:30"), QStringLiteral("Max"));
  ASSERT_EQ(job.rows.size(), 1);
  EXPECT_EQ(job.rows[0].rank, QStringLiteral("4"));
  // Olive has no stats entry, so her average is an em dash while her count is a plain 0. A printed
  // 0.00 would read as a very bad rating.
  EXPECT_EQ(job.rows[0].average, QStringLiteral("\u2014"));
  EXPECT_EQ(job.rows[0].count, QStringLiteral("0"));
  EXPECT_EQ(job.madeBy, uiTexts().payrollMadeBy(QStringLiteral("7 Mar 2025, 09:30"), QStringLiteral("Max")));
  // Without search or filter the first row is Hannah, whose 4.8 is written with two decimals as
  // 4.80.
  const PerformanceList all = performanceList(kTeam, kStats, {}, {});
  EXPECT_EQ(ratingsPdfJobFor(uiTexts(), all, byId, {}, {}).rows[0].average, QStringLiteral("4.80"));
  EXPECT_EQ(ratingsPdfFileName(QDate(2025, 3, 7)), QStringLiteral("pobi-ratings-2025-03-07.pdf"));
}

// Makes a job by hand instead of through performanceList, so the layout tests can pick any number
// of rows and either direction without needing a team of that size.
RatingsPdfJob pdfJob(int rows, bool rtl) {
  RatingsPdfJob job;
  job.title = rtl ? QStringLiteral("تقييمات الفريق") : QStringLiteral("Team ratings");
  job.madeBy = QStringLiteral("Made 7 Mar 2025, 09:30 by Max Field");
  // The headings stand in the same order as the values of each row appended below: average, number
  // of ratings, person, rank.
  job.headers = {QStringLiteral("Average"), QStringLiteral("Ratings"), QStringLiteral("Person"), QStringLiteral("#")};
  // Rows 0, 3, 6 and so on get the dash, and odd rows get the Arabic name. Row 0 is therefore a
  // dash with a long Latin name, row 1 is 4.50 with an Arabic one, and both scripts occur in
  // either direction.
  for (int i = 0; i < rows; ++i)
    job.rows.append({i % 3 ? QStringLiteral("4.50") : QStringLiteral("\u2014"), QString::number(i),
                     i % 2 ? QStringLiteral("هنا ريد") : QStringLiteral("Hannah Reed with a rather long family name %1").arg(i),
                     QString::number(i + 1)});
  // Both the Latin and the Arabic fonts go in whatever the direction is, because the names mix the
  // two scripts in every job with at least two rows.
  job.regular = payroll_share::pdfAsset(payroll_share::kInterRegular);
  job.semiBold = payroll_share::pdfAsset(payroll_share::kInterSemiBold);
  job.arabicRegular = payroll_share::pdfAsset(payroll_share::kArabicRegular);
  job.arabicSemiBold = payroll_share::pdfAsset(payroll_share::kArabicSemiBold);
  job.rtl = rtl;
  return job;
}

// Checks the layout as plain rectangles first, which needs no PDF reader, and then the finished
// files through QPdfDocument.
TEST(RatingsPdf, PagesBreakBetweenRowsAndNothingSpillsOut) {
  const ratings_pdf::RatingsPdfLayout empty = ratings_pdf::layoutRatingsPdf(pdfJob(0, false));
  EXPECT_EQ(empty.pageCount, 1);
  // A job without rows still gives one page with six texts: the title, the made-by line and four
  // headings.
  EXPECT_EQ(empty.texts.size(), 2 + 4) << "title, made-by and the heading row";

  const ratings_pdf::RatingsPdfLayout long_ = ratings_pdf::layoutRatingsPdf(pdfJob(90, false));
  EXPECT_GE(long_.pageCount, 3);
  int headings = 0;
  // The texts of all pages stand in one list and are held against the same contentRect, so their
  // positions count from the corner of their own page. The half unit of slack allows for ink that
  // slightly passes its box.
  for (const auto& placed : long_.texts) {
    // The comparison is with the whole text, so a person's name in a row cannot be counted as a
    // heading.
    headings += placed.text == QStringLiteral("Person");
    EXPECT_TRUE(long_.contentRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(placed.ink))
        << placed.text.toStdString() << " leaves the page's margins on page " << placed.page;
    EXPECT_TRUE(placed.box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(placed.ink))
        << placed.text.toStdString() << " overflows its cell";
  }
  EXPECT_EQ(headings, 1) << "the heading row stands once";

  // Right to left: numbers stand at the left of their cells, the rank column stays leftmost.
  const ratings_pdf::RatingsPdfLayout rtl = ratings_pdf::layoutRatingsPdf(pdfJob(3, true));
  // Three rows are enough here: rows 1 and 2 carry 4.50, and the rank heading shows where its
  // column begins.
  for (const auto& placed : rtl.texts) {
    if (placed.text == QStringLiteral("4.50")) EXPECT_LT(placed.ink.left() - placed.box.left(), 2);
    if (placed.text == QStringLiteral("#")) EXPECT_LT(placed.box.left(), 80);
  }

  // Two exports side by side give two whole documents; a page renders for a look.
  auto first = ratings_pdf::makeRatingsPdf(pdfJob(40, false));
  // Both exports are created before either is waited for, so a state shared between them would
  // show up as a broken or mixed document.
  auto second = ratings_pdf::makeRatingsPdf(pdfJob(40, true));
  const QByteArray a = pobitest::run(std::move(first));
  const QByteArray b = pobitest::run(std::move(second));
  ASSERT_TRUE(a.startsWith("%PDF") && b.startsWith("%PDF"));
  QStringList firstPages;
  for (const auto& [bytes, name] : {std::pair(a, "ratings-pdf-en"), std::pair(b, "ratings-pdf-ar")}) {
    // The buffer is declared before the document that reads from it, so it is destroyed after it.
    // Its data must be set before it is opened, as QBuffer ignores setData on an open buffer.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    ASSERT_EQ(doc.status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(doc.metaData(QPdfDocument::MetaDataField::Title).toString().isEmpty(), false);
    // The picture is saved for a person to look at and is not compared with anything. Only a page
    // that fails to render ends the test here.
    const QImage page = doc.render(0, QSize(1191, 1684));
    ASSERT_FALSE(page.isNull());
    page.save(pobitest::screenshotDir() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    // The loop order fixes the places used below: index 0 is the English first page, index 1 the
    // Arabic one.
    firstPages << doc.getAllText(0).text();
  }
  // A search or a copy of the export finds what its page shows: the time of the made-by line whole.
  const QString& text = firstPages[0];
  EXPECT_TRUE(text.contains(QStringLiteral("Made 7 Mar 2025, 09:30 by Max Field"))) << text.left(200).toStdString();
  // Row 0 is a dash row, so the first page is certain to hold one.
  EXPECT_TRUE(text.contains(QStringLiteral("\u2014"))) << "the dash of the unrated";
  // Arabic reads back in its letters, not in the joined forms the page draws.
  for (const QByteArray& code : pobitest::pdfReadsAs(b))
    EXPECT_FALSE(pobitest::isJoinedForm(code)) << "a glyph reads as a joined form " << code.toStdString();
  // The title and the name must be found in their ordinary letters and reading order, as someone
  // searching the PDF would type them.
  const QString& arabicText = firstPages[1];
  EXPECT_TRUE(arabicText.contains(QStringLiteral("تقييمات الفريق"))) << arabicText.left(200).toStdString();
  EXPECT_TRUE(arabicText.contains(QStringLiteral("هنا ريد"))) << arabicText.left(200).toStdString();
}

TEST(Performance, TheScreenRanksTheTeam) {
  // Fixed values stand in for the profile, the people and the stats, so the screen ranks the known
  // team without a backend.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(kTeam[2])),
                    allPeopleProvider.overrideWithValue(kTeam),
                    orgRatingStatsProvider.overrideWithValue(kStats),
                    payroll_share::payrollPdfAvailableProvider.overrideWithValue(true)}});
  PerformanceScreen screen(c);
  screen.resize(390, 844);
  screen.show();
  // The providers' values reach the screen through the event loop, so the widgets can be looked up
  // only after the list has reached its rows state.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shown().state == PerformanceList::State::rows; }, 3000));
  // The count is 5 because the unrated Olive and Max are listed too.
  EXPECT_EQ(screen.findChild<StyledText*>(QStringLiteral("performance-count"))->text(),
            uiTexts().reportPeople().toUpper() + QStringLiteral(" · 5"));
  EXPECT_EQ(screen.findChild<StyledText*>(QStringLiteral("performance-rank-s"))->text(), QStringLiteral("3"));
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("performance-average-a")), nullptr) << "no average unrated";
  // Hannah is a worker, so managers plus this search gives noneForRole. The screen then offers a
  // way back to everyone, and does so at once, without another wait.
  screen.setRoles({RoleFilter::managers});
  screen.setQuery(QStringLiteral("hannah"));
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("performance-show-everyone")), nullptr);
  // Each variant gets a new screen on the same container, so the search and filter set above do
  // not appear in the pictures.
  pobitest::shootVariants(QStringLiteral("performance"), [&](const pobitest::ShotVariant&) {
    return new PerformanceScreen(c);
  });
}

// The device's zone for a scope; the one before comes back after.
class DeviceZone {
 public:
  // Whether TZ was set is kept apart from its value, because qgetenv returns an empty array both
  // for an unset and for an empty variable. Both are read before the body overwrites them.
  explicit DeviceZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), before_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    // The C library keeps its own parsed copy of the zone, and tzset makes it read TZ again.
    tzset();
  }
  ~DeviceZone() {
    if (had_) qputenv("TZ", before_);
    else qunsetenv("TZ");
    tzset();
  }
  // A copy would put the old zone back a second time, possibly in the middle of another object's
  // scope.
  DeviceZone(const DeviceZone&) = delete;
  DeviceZone& operator=(const DeviceZone&) = delete;

 private:
  bool had_;
  QByteArray before_;
};

// The export's made-by line and its file's day are the organisation's day and time of making on the
// 24-hour clock with no zone, also when the device's clock and the maker's own are half a world away.
TEST(Performance, TheExportsMadeLineNamesNoZone) {
  // In the first case 20:15 UTC on 9 March is 09:15 on 10 March in Auckland, but still 9 March in
  // London and Los Angeles, so even the date betrays a wrong zone. In the second London stays at
  // 23:40 on 31 December while Auckland is already at 12:40 on 1 January.
  const struct Case {
    const char* org;
    const char* device;
    const char* maker;
    const char* now;
    const char* made;
    const char* file;
  } cases[] = {
      {"Pacific/Auckland", "Europe/London", "America/Los_Angeles", "2025-03-09T20:15:00Z",
       "Made 10 Mar 2025, 09:15 by Max Field", "pobi-ratings-2025-03-10.pdf"},
      {"Europe/London", "Pacific/Auckland", "Pacific/Auckland", "2025-12-31T23:40:00Z",
       "Made 31 Dec 2025, 23:40 by Max Field", "pobi-ratings-2025-12-31.pdf"},
  };
  // The organisation's zone is static state shared by the whole process, so the value found here
  // is put back after the last case.
  const QString zoneBefore = OrgClock::timezone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    OrgClock::setTimezone(QString::fromLatin1(c.org));
    const DeviceZone device(c.device);
    const QDateTime at = pobi::Instant::parse(QString::fromLatin1(c.now))->toDateTime();
    // Guards the case itself: if device and organisation showed the same hour, a right result
    // would prove nothing. The hours are 20 against 9, then 12 against 23.
    ASSERT_NE(at.toLocalTime().time().hour(), OrgClock::local(at).time().hour()) << "the device keeps another clock";
    // The container keeps a pointer to this clock, so the clock is declared first and outlives it.
    pobi::FakeClock clock(at);
    const Profile maker = Profile::fromJson({{"id", "m"}, {"org_id", "o1"}, {"role", "manager"},
                                             {"full_name", "Max Field"}, {"timezone", c.maker}});
    // The share callback below writes the PDF and its name here instead of opening a share dialog.
    // Callback and test hold the pair together, so it lives as long as either needs it.
    auto shared = std::make_shared<std::pair<QByteArray, QString>>();
    pobi::ProviderContainer container(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(maker)), allPeopleProvider.overrideWithValue(kTeam),
                      orgRatingStatsProvider.overrideWithValue(kStats),
                      payroll_share::payrollPdfAvailableProvider.overrideWithValue(true),
                      payroll_share::payrollShareProvider.overrideWithValue(payroll_share::SharePdf(
                          [shared](QWidget*, QByteArray bytes, QString name) -> QCoro::Task<void> {
                            *shared = {bytes, name};
                            // This makes the lambda a coroutine, which its Task return type
                            // requires although it waits for nothing.
                            co_return;
                          }))},
        .clock = &clock});
    PerformanceScreen screen(container);
    screen.resize(390, 844);
    screen.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shown().state == PerformanceList::State::rows; }, 3000));
    // Waits for the whole export, so the callback has filled the shared pair before it is read.
    pobitest::run(screen.exportPdf());
    ASSERT_TRUE(shared->first.startsWith("%PDF"));
    EXPECT_EQ(shared->second.toStdString(), c.file);
    // The buffer works directly on the shared bytes without a copy, so they must stay unchanged
    // while the document is open.
    QBuffer buffer(&shared->first);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    ASSERT_EQ(doc.status(), QPdfDocument::Status::Ready);
    const QString text = doc.getAllText(0).text();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.made))) << text.left(200).toStdString();
    // None of the three zones may be named on the page, neither the organisation's, whose time is
    // printed, nor the two that must have no influence.
    for (const char* zone : {c.org, c.device, c.maker}) {
      const QString city = shortZoneName(QString::fromLatin1(zone));
      EXPECT_FALSE(text.contains(city)) << city.toStdString() << ": " << text.left(200).toStdString();
    }
  }
  OrgClock::setTimezone(zoneBefore);
}

// F5 reads the stats and the people again; the ranked list stays on screen while they load.
TEST(Performance, TheRefreshKeyReadsTheStatsAndThePeopleAgain) {
  // The counters are shared with the provider functions below, so the test sees each run of them
  // while the container keeps the functions.
  auto statsReads = std::make_shared<int>(0);
  auto peopleReads = std::make_shared<int>(0);
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(kTeam[2])),
                    allPeopleProvider.overrideWith([peopleReads](pobi::Ref&) -> QCoro::Task<QList<Profile>> {
                      // Counts runs of the provider's body. A widget that is handed an already
                      // loaded value does not raise the number.
                      ++*peopleReads;
                      co_return kTeam;
                    }),
                    orgRatingStatsProvider.overrideWith(
                        [statsReads](pobi::Ref&) -> QCoro::Task<QHash<QString, RatingStats>> {
                          ++*statsReads;
                          co_return kStats;
                        }),
                    payroll_share::payrollPdfAvailableProvider.overrideWithValue(false)}});
  PerformanceScreen screen(c);
  screen.resize(1280, 800);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shown().state == PerformanceList::State::rows; }, 3000));
  // Taken after the first load, because what counts is the increase and not how many reads opening
  // the screen needs.
  const int stats = *statsReads, people = *peopleReads;
  // Ctrl+R is sent right after F5. The check asks for more reads than before and not for an exact
  // number, so it leaves open whether two quick presses share one reload.
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_F5, Qt::NoModifier}, std::pair{Qt::Key_R, Qt::ControlModifier}}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&screen, &press);
  }
  EXPECT_TRUE(pobitest::waitUntil([&] { return *statsReads > stats && *peopleReads > people; }, 3000));
  // Looked up as soon as the new reads have begun, so a screen that swapped its list for a loading
  // view would fail here.
  EXPECT_NE(screen.findChild<StyledText*>(QStringLiteral("performance-count")), nullptr);
}

}  // namespace
