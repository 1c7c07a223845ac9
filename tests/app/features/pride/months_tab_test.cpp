// The office's months tab with its highlights and PDF, the highlights card's words and layout, and
// the homes' month card and highlights on the days they show; with screenshots and a rendered page.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/domain/ratings/data/table_pdf.h"
#include "app/core/domain/timesheets/data/payroll_share.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/data/months_pdf.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/pride/ui/months/home_month_cards.h"
#include "app/features/pride/ui/months/months_tab.h"
#include "app/features/pride/ui/months/team_highlights_card.h"
#include "app/features/ratings/ui/performance_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace months_tab_test {

using namespace app;

// Goes through the JSON parser, so a test profile is built from the same keys a stored one uses.
// Everyone is a housekeeper unless the last argument says otherwise.
Profile member(const char* id, const char* name, const char* role, bool housekeeper = true) {
  return Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name},
                            {"is_housekeeper", housekeeper}});
}

// The manager stands first because `options` signs in as `kTeam[0]`. The ids "h" and "s" match
// rows in `kRows`; no profile has the id "gone".
const QList<Profile> kTeam{member("m", "Max Field", "manager", false), member("h", "Hannah Reed", "worker"),
                           member("s", "Sam Stone", "worker")};

// The parse result is dereferenced without a check, so the JSON given here must be one that
// `PersonMonth::fromJson` accepts.
OrgMonthRow row(const char* user, const char* json) {
  return {QString::fromLatin1(user), *PersonMonth::fromJson(QJsonDocument::fromJson(json).object())};
}

// Three cases: a full month with flats, jobs, timings and ratings; one with no timed flats and no
// ratings; and one for a user outside `kTeam`, who has to appear without a name of their own.
const QList<OrgMonthRow> kRows{
    row("h", R"({"month": "2031-02-01", "days": 19, "flats": 12, "jobs": 3, "on_time": 9, "late": 1,
                 "ratings": {"count": 4, "avg": 4}})"),
    row("s", R"({"month": "2031-02-01", "days": 4, "flats": 2, "on_time": 0, "late": 0})"),
    row("gone", R"({"month": "2031-02-01", "days": 1, "on_time": 3, "late": 1})"),
};

// Like `row`, this dereferences the parse result unchecked, so it is only for JSON that parses.
TeamHighlights highlights(const char* json) { return *TeamHighlights::fromJson(QJsonDocument::fromJson(json).object()); }

// One line for each shape of figure: a plain count, an average shared by two people, and a rise
// between two averages. The shared line is what the card test uses for its second face and its
// moving figure.
const TeamHighlights kFebHighlights = highlights(R"({"month": "2031-02-01", "lines": [
    {"kind": "most_flats", "n": 84, "people": [{"user_id": "h", "name": "Hannah", "full": "Hannah Reed"}]},
    {"kind": "best_rated", "avg": 4.9, "count": 12, "people": [{"user_id": "h", "name": "Hannah"}, {"user_id": "s", "name": "Sam"}]},
    {"kind": "most_improved", "from": 3.8, "to": 4.6, "people": [{"user_id": "s", "name": "Sam"}]}]})");

// The clock on `day` of March 2031 (in February for the highlights' month of day 28).
pobi::ProviderContainer::Options options(QDate today, std::optional<PersonMonth> lastMonth = std::nullopt,
                                        bool prideOn = true) {
  // Every provider the widgets read here is given a fixed value or a local coroutine. Noon UTC
  // keeps the calendar date the same in zones from twelve hours behind to just under twelve ahead.
  // The home highlights are the February ones whatever `today` is, so in the home tests only the
  // day decides whether they show.
  return {.overrides = {
              profileProvider.overrideWithValue(ProfileValue(kTeam[0])),
              prideOnProvider.overrideWithValue(prideOn),
              allPeopleProvider.overrideWithValue(kTeam),
              orgRatingStatsProvider.overrideWithValue(QHash<QString, RatingStats>{}),
              payroll_share::payrollPdfAvailableProvider.overrideWithValue(true),
              prideClockProvider.overrideWithValue(PrideClock([today] { return QDateTime(today, QTime(12, 0), Qt::UTC); })),
              orgMonthsProvider.overrideWith([](pobi::Ref&, const QDate& d) -> QCoro::Task<QList<OrgMonthRow>> {
                // Any day of February 2031 gives the rows, because the date is first taken to its
                // month's start. Every other month is empty, which the test uses to reach the
                // empty state.
                co_return monthStart(d) == QDate(2031, 2, 1) ? kRows : QList<OrgMonthRow>{};
              }),
              teamHighlightsProvider.overrideWith([](pobi::Ref&, const QDate& d) -> QCoro::Task<std::optional<TeamHighlights>> {
                // The value is wrapped in an optional by hand because the two arms of the
                // conditional need a common type.
                co_return monthStart(d) == QDate(2031, 2, 1) ? std::optional(kFebHighlights) : std::nullopt;
              }),
              homeHighlightsProvider.overrideWithValue(std::optional(kFebHighlights)),
              myMonthProvider.overrideWith([lastMonth](pobi::Ref&, const QDate&) -> QCoro::Task<std::optional<PersonMonth>> {
                co_return lastMonth;
              }),
          }};
}

QString textOf(QWidget* root, const QString& key) {
  auto* t = root->findChild<StyledText*>(key);
  return t ? t->text() : QStringLiteral("<none>");
}

// `findChildren` returns children in the order they were added, so the comparisons below also
// check the column order. Hidden labels are included.
QStringList cellsOf(QWidget* row) {
  QStringList out;
  for (StyledText* t : row->findChildren<StyledText*>()) out << t->text();
  return out;
}

TEST(MonthsTab, OneRowPerPersonInTheBackendsOrderWithServicesAndOnTime) {
  // Declared before the tab, so the tab is destroyed first and never outlives the container it was
  // given.
  pobi::ProviderContainer c(options(QDate(2031, 3, 5)));
  MonthsTab tab(c);
  tab.resize(390, 844);
  tab.show();
  // The rows arrive through a coroutine, so nothing can be read straight after `show`. The wait is
  // for the last entry of `kRows`; the assertion ends the test before the lookups below could
  // dereference a missing row.
  ASSERT_TRUE(pobitest::waitUntil([&] { return tab.findChild<QWidget*>(QStringLiteral("pride-month-row-gone")); }, 3000));
  EXPECT_EQ(tab.selectedMonth(), QDate(2031, 2, 1)) << "the month before the org-local today";
  // Services are flats plus jobs, 12 + 3 = 15. On time is 9 of the 9 + 1 timed ones, 90%. The
  // average 4 is written with one decimal.
  EXPECT_EQ(cellsOf(tab.findChild<QWidget*>(QStringLiteral("pride-month-row-h"))),
            (QStringList{"Hannah Reed", "19", "15", "90%", "4.0"}));
  // With 0 on time and 0 late there is nothing to divide by, so the share is a dash and not 0%.
  // Absent ratings give a dash too, and absent jobs count as none: 2 + 0 = 2.
  EXPECT_EQ(cellsOf(tab.findChild<QWidget*>(QStringLiteral("pride-month-row-s"))),
            (QStringList{"Sam Stone", "4", "2", "\u2014", "\u2014"}));
  // No profile has this id, so the row stays and takes the general word for a person; the count
  // below still includes it.
  EXPECT_EQ(cellsOf(tab.findChild<QWidget*>(QStringLiteral("pride-month-row-gone"))).first(), uiTexts().commonSomeone());
  EXPECT_EQ(textOf(&tab, QStringLiteral("pride-people-count")), uiTexts().taskVisibleToCount(3));
  EXPECT_NE(tab.findChild<QWidget*>(QStringLiteral("home-highlights")), nullptr) << "the month's highlights above";
  EXPECT_EQ(tab.findChild<QWidget*>(QStringLiteral("highlights-open")), nullptr) << "neither open";
  EXPECT_EQ(tab.findChild<QWidget*>(QStringLiteral("highlights-share")), nullptr) << "nor share";

  // January has neither rows nor highlights in the overrides, so the tab must replace the table
  // with the empty text.
  tab.setMonth(QDate(2031, 1, 1));
  ASSERT_TRUE(pobitest::waitUntil([&] { return tab.findChild<QWidget*>(QStringLiteral("pride-months-empty")); }, 3000));
  EXPECT_EQ(textOf(&tab, QStringLiteral("pride-months-empty")), uiTexts().prideNothingTitle(QStringLiteral("January")));
  EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("pride-months-pdf"))->isEnabled()) << "an empty month exports too";

  pobitest::shootVariants(QStringLiteral("pride-months-tab"), [&](const pobitest::ShotVariant&) {
    auto* screen = new PerformanceScreen(c, true);
    return screen;
  });
}

TEST(MonthsTab, ThePerformancePageOffersItOnlyWithPrideOn) {
  for (bool on : {true, false}) {
    pobi::ProviderContainer c(options(QDate(2031, 3, 5), std::nullopt, on));
    PerformanceScreen screen(c, true);
    screen.resize(390, 844);
    screen.show();
    // The result is ignored on purpose. With pride on the wait ends once the tab exists; with it
    // off it normally runs its full 300 ms, giving a tab that should not appear the time to do so
    // before its absence is checked.
    pobitest::waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("pride-months-tab")) != nullptr; }, on ? 3000 : 300);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("performance-tab-months")) != nullptr, on) << on;
    auto* months = screen.findChild<QWidget*>(QStringLiteral("pride-months-tab"));
    // Pride off passes both when the tab was never built and when it exists but is hidden.
    EXPECT_EQ(months && months->isVisibleTo(&screen), on) << "opened on the months tab, shown only with pride on";
  }
}

TEST(MonthsPdf, TheJobHoldsTheTablesRowsAndTheDocumentRenders) {
  QHash<QString, Profile> people;
  for (const Profile& p : kTeam) people.insert(p.id(), p);
  // The profiles are keyed by id for the name lookup, and "gone" has no entry, which leads to the
  // "Someone" row below.
  MonthsPdfJob job = monthsPdfJobFor(uiTexts(), QDate(2031, 2, 1), kRows, people);
  EXPECT_EQ(job.title, uiTexts().prideMonthsPdfTitle(QStringLiteral("February 2031")));
  ASSERT_EQ(job.rows.size(), 3);
  struct Case {
    int at;
    const char* name;
    const char* flats;
    const char* onTime;
    const char* rating;
  };
  // The same figures as in the tab, now checked by index, so the job must keep the order of
  // `kRows`. The last row has 3 of 4 on time, 75%, and no flats or jobs, which is written 0 and
  // not a dash.
  for (const Case& c : std::vector<Case>{{0, "Hannah Reed", "15", "90%", "4.0"},
                                         {1, "Sam Stone", "2", "\u2014", "\u2014"},
                                         {2, "Someone", "0", "75%", "\u2014"}}) {
    const MonthsPdfRow& r = job.rows[c.at];
    EXPECT_EQ(r.name, QString::fromUtf8(c.name)) << c.at;
    EXPECT_EQ(r.flats, QString::fromUtf8(c.flats)) << c.at;
    EXPECT_EQ(r.onTime, QString::fromUtf8(c.onTime)) << c.at;
    EXPECT_EQ(r.rating, QString::fromUtf8(c.rating)) << c.at;
  }
  // The day is dropped and the month padded to two digits: 17 March 2025 gives 2025-03.
  EXPECT_EQ(monthsPdfFileName(QDate(2025, 3, 17)), QStringLiteral("pobi-months-2025-03.pdf"));
  EXPECT_EQ(monthsPdfJobFor(uiTexts(), QDate(2031, 1, 1), {}, people).rows.size(), 0);

  // The job's fonts are loaded before the document is made from it. The right-to-left document
  // below reuses the same job without loading them again.
  loadMonthsPdfFonts(job);
  auto making = makeMonthsPdf(job);
  const QByteArray bytes = pobitest::run(std::move(making));
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  QBuffer buffer;
  // `setData` has no effect on an open buffer, so the bytes go in before `open`. The buffer is
  // declared before the document that reads from it and so outlives it.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  ASSERT_EQ(doc.status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(doc.metaData(QPdfDocument::MetaDataField::Title).toString(), job.title);
  const QImage page = doc.render(0, QSize(1191, 1684));
  ASSERT_FALSE(page.isNull());
  page.save(pobitest::screenshotDir() + QStringLiteral("/pride-months-pdf-en.png"));

  // Right to left: the name column stays leftmost, the figures stand at their cells' left.
  job.rtl = true;
  // Checks the placement on the layout itself, since positions can't be read back from the
  // rendered picture.
  const table_pdf::Layout rtl = table_pdf::layoutTable(monthsTableForLayout(job));
  for (const table_pdf::PlacedText& placed : rtl.texts) {
    if (placed.text == QStringLiteral("Hannah Reed")) EXPECT_LT(placed.box.left(), 60);
    // `box` is the cell and `ink` the text drawn in it. A gap under 2 at the left means the figure
    // starts at the cell's left edge; aligned to the right, a short figure would leave a wider
    // one.
    if (placed.text == QStringLiteral("90%")) EXPECT_LT(placed.ink.left() - placed.box.left(), 2);
  }
  // Only the direction has changed since the first document; the strings are still those the job
  // was built with.
  auto makingRtl = makeMonthsPdf(job);
  const QByteArray rtlBytes = pobitest::run(std::move(makingRtl));
  QBuffer rtlBuffer;
  rtlBuffer.setData(rtlBytes);
  rtlBuffer.open(QIODevice::ReadOnly);
  QPdfDocument rtlDoc;
  rtlDoc.load(&rtlBuffer);
  ASSERT_EQ(rtlDoc.status(), QPdfDocument::Status::Ready);
  rtlDoc.render(0, QSize(1191, 1684)).save(pobitest::screenshotDir() + QStringLiteral("/pride-months-pdf-ar.png"));
}

TEST(HighlightsCard, WordsNamesAndWhereTheFigureGoes) {
  const AppLocalizations& t = uiTexts();
  // All share one user id and have no full name, so only the short names can affect the result.
  const auto people = [](std::initializer_list<const char*> names) {
    QList<HighlightPerson> out;
    for (const char* n : names) out.append({QStringLiteral("u"), QString::fromLatin1(n), std::nullopt});
    return out;
  };
  EXPECT_EQ(highlightNames(t, people({"Ann"})), QStringLiteral("Ann"));
  EXPECT_EQ(highlightNames(t, people({"Ann", "Bo"})), t.prideNamesTwo(QStringLiteral("Ann"), QStringLiteral("Bo")));
  // From three names on, all but the last are joined by commas and the translated two-name phrase
  // adds the last: "Ann, Bo" and "Cy".
  EXPECT_EQ(highlightNames(t, people({"Ann", "Bo", "Cy"})), t.prideNamesTwo(QStringLiteral("Ann, Bo"), QStringLiteral("Cy")));
  HighlightLine improved{.kind = HighlightKind::mostImproved, .from = 3.8, .to = 4.6};
  EXPECT_EQ(highlightValue(t, improved), t.prideValueImproved(QStringLiteral("3.8"), QStringLiteral("4.6")));
  {
    // Looked up directly, so the current language stays as it is for the rest of the test.
    const auto ar = lookupAppLocalizations(L10nLocale(QStringLiteral("ar")));
    const QString value = highlightValue(*ar, improved);
    EXPECT_TRUE(value.contains(QStringLiteral(" \u2190 "))) << "the Arabic arrow points to the later figure";
    EXPECT_EQ(readingDirection(value, Qt::RightToLeft), Qt::RightToLeft) << "the earlier figure is read first";
  }
  improved.to.reset();
  // `from` is still 3.8, but without `to` there is no pair to show, so the value falls back to the
  // rise, with 0.75 rounded to 0.8.
  improved.rise = 0.75;
  EXPECT_EQ(highlightValue(t, improved), t.prideValueRise(QStringLiteral("0.8")));
  EXPECT_EQ(highlightsFileName(QDate(2025, 3, 1)), QStringLiteral("pobi-highlights-2025-03.png"));

  TeamHighlightsCard card(kFebHighlights, {});
  card.resize(390, 400);
  card.show();
  // Lets the pending layout events run; before that the lines don't yet have the sizes that decide
  // where the figure goes.
  QCoreApplication::processEvents();
  auto* rated = card.findChild<QWidget*>(QStringLiteral("highlight-best_rated"));
  ASSERT_NE(rated, nullptr);
  EXPECT_NE(rated->findChild<QWidget*>(QStringLiteral("highlight-face-second")), nullptr) << "two people, two faces";
  auto* flats = card.findChild<QWidget*>(QStringLiteral("highlight-most_flats"));
  EXPECT_EQ(flats->findChild<QWidget*>(QStringLiteral("highlight-face-second")), nullptr);
  // At a narrow width a long figure goes under the names; at a wide one it stays at the row's end.
  const auto valueAtEnd = [](QWidget* line) {
    // A line with this layout holds two labels of the same name, and the second is the one at the
    // row's end. Moving the figure means switching which is visible, so the visibility is tested,
    // not the position. The size check guards the index.
    const auto values = line->findChildren<StyledText*>(QStringLiteral("highlight-value"));
    return values.size() == 2 && values[1]->isVisibleTo(line);
  };
  EXPECT_TRUE(valueAtEnd(rated));
  card.resize(220, 400);
  QCoreApplication::processEvents();
  EXPECT_FALSE(valueAtEnd(rated));
}

TEST(HomeMonthCards, ShowOnTheirDaysOfTheMonth) {
  // Has jobs but no flats and no timings, so the month card must show without an on-time share.
  const PersonMonth jobsOnly = *PersonMonth::fromJson(QJsonDocument::fromJson(
      R"({"month": "2031-02-01", "days": 3, "jobs": 2, "ratings": {"count": 2, "avg": 4.26}})").object());
  struct Case {
    QDate today;
    bool monthCard;
    bool highlights;
  };
  // Both sides of each limit: the month card's last day is the 7th, the highlights' last day is
  // the 8th, and the highlights come back on the 28th.
  for (const Case& c : std::vector<Case>{{QDate(2031, 3, 7), true, true},
                                         {QDate(2031, 3, 8), false, true},
                                         {QDate(2031, 3, 9), false, false},
                                         {QDate(2031, 3, 27), false, false},
                                         {QDate(2031, 3, 28), false, true}}) {
    pobi::ProviderContainer cont(options(c.today, jobsOnly));
    MonthCard month(cont);
    HomeHighlights worker(cont, false, QMargins(0, 0, 0, 14));
    HomeHighlights office(cont, true, QMargins(0, 26, 0, 0));
    // The casts give the three different types the common one that the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(&month), static_cast<QWidget*>(&worker), static_cast<QWidget*>(&office)}) {
      w->resize(390, 300);
      w->show();
    }
    // Ends early only when both cards are there. On the other days it runs out after 400 ms, and
    // the checks for absence then come after the cards had time to load. The result is therefore
    // ignored.
    pobitest::waitUntil([&] { return month.findChild<QWidget*>(QStringLiteral("home-month-card")) &&
                                     worker.findChild<QWidget*>(QStringLiteral("home-highlights")); }, 400);
    const QString day = c.today.toString(Qt::ISODate);
    EXPECT_EQ(month.findChild<QWidget*>(QStringLiteral("home-month-card")) != nullptr, c.monthCard) << day.toStdString();
    EXPECT_EQ(worker.findChild<QWidget*>(QStringLiteral("home-highlights")) != nullptr, c.highlights) << day.toStdString();
    if (c.highlights) {
      EXPECT_NE(worker.findChild<QWidget*>(QStringLiteral("highlights-share")), nullptr) << "the worker shares";
      // The pill is white on the white card, so the button keeps no gap of its own above it.
      QWidget* card = worker.findChild<QWidget*>(QStringLiteral("home-highlights"));
      QWidget* share = worker.findChild<QWidget*>(QStringLiteral("highlights-share"));
      int linesEnd = 0;
      // Only direct children count: faces and values inside a line share the prefix, but their
      // geometry is relative to that line. "highlights-share" doesn't match, as an "s" stands
      // before its hyphen. `bottom()` is the last row inside a widget, so one is added: at y 10
      // with height 20 it gives 29, and the next free row is 30.
      for (QWidget* w : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->objectName().startsWith(QStringLiteral("highlight-"))) linesEnd = std::max(linesEnd, w->geometry().bottom() + 1);
      EXPECT_EQ(share->y(), linesEnd) << day.toStdString();
      EXPECT_EQ(worker.findChild<QWidget*>(QStringLiteral("highlights-open")), nullptr);
      EXPECT_NE(office.findChild<QWidget*>(QStringLiteral("highlights-open")), nullptr) << "the office opens the tab";
      EXPECT_EQ(office.findChild<QWidget*>(QStringLiteral("highlights-share")), nullptr);
    }
    if (c.monthCard) {
      QStringList texts;
      for (StyledText* t : month.findChildren<StyledText*>()) texts << t->text();
      // The average 4.26 is rounded to one decimal.
      EXPECT_TRUE(texts.contains(QStringLiteral("4.3"))) << texts.join(QLatin1Char('|')).toStdString();
      EXPECT_TRUE(texts.contains(QStringLiteral("\u2014"))) << "no timed flats: no within share";
      // Reached only on the 7th, the one case where both cards show. The layout makes them
      // children of the page, so they are deleted with it.
      pobitest::shootVariants(QStringLiteral("pride-home-month-cards"), [&](const pobitest::ShotVariant&) {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(16, 16, 16, 16);
        col->addWidget(new MonthCard(cont));
        col->addWidget(new HomeHighlights(cont, false, QMargins(0, 0, 0, 14)));
        col->addStretch(1);
        return page;
      });
    }
  }
}

// Each label keeps its style's size on at most two lines broken between words; one that needs more
// ends with an ellipsis. German and Spanish have the longest labels.
TEST(HomeMonthCards, ALabelKeepsItsSizeOnTwoLinesAndEndsWithAnEllipsisWhereItNeedsMore) {
  const PersonMonth month = *PersonMonth::fromJson(QJsonDocument::fromJson(
      R"({"month": "2031-02-01", "days": 19, "flats": 12, "on_time": 9, "late": 1, "ratings": {"count": 4, "avg": 4.26}})").object());
  // The labels are held as member function pointers, so each is read from the catalogue of its own
  // language after the switch. `whole` tells whether it fits on two lines uncut.
  const struct {
    const char* language;
    QString (AppLocalizations::*label)() const;
    bool whole;
  } cases[] = {{"de", &AppLocalizations::prideAverageRating, false},
               {"de", &AppLocalizations::prideDaysWorked, true},
               {"de", &AppLocalizations::prideWithinUsual, false},
               {"es", &AppLocalizations::prideWithinUsual, false},
               {"es", &AppLocalizations::prideFlatsCleaned, true}};
  // The catalogue and the default locale are kept before the loop changes the language;
  // `QLocale()` copies the default of this moment.
  const auto catalogue = AppLocalizations::current();
  const QLocale locale;
  pobi::ProviderContainer cont(options(QDate(2031, 3, 3), month));
  for (const auto& k : cases) {
    // Comes before the card is built, so that its labels are made in this language.
    pobitest::useAppLanguage(QString::fromLatin1(k.language));
    const AppLocalizations& t = uiTexts();
    const QString label = (t.*k.label)();
    SCOPED_TRACE(label.toStdString());
    QWidget page;
    auto* col = new QVBoxLayout(&page);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(new MonthCard(cont));
    col->addStretch(1);
    page.resize(390, 844);
    page.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return page.findChild<QWidget*>(QStringLiteral("home-month-card")); }, 1000));
    pobitest::settleView();
    QWidget* view = nullptr;
    // The view is found by its accessible name, which holds the full label even where the painted
    // text is cut short.
    for (QWidget* w : page.findChildren<QWidget*>())
      if (w->accessibleName() == label && w->isVisible()) view = w;
    ASSERT_NE(view, nullptr);
    QStringList painted;
    QImage image(view->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Set only around this one `render`, so that no other widget's text is collected. It is
    // cleared straight after because it refers to `painted`, which ends with this pass of the
    // loop.
    setTextPaintListener([&painted](const QString& text) { painted << text; });
    view->render(&image);
    setTextPaintListener({});
    QRect ink;
    // Uniting the dark pixels gives the box around the drawn text. Pixels of 200 or lighter are
    // left out, so faint edges from smoothing don't enlarge it.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 200) ink |= QRect(x, y, 1, 1);
    const TextStyle style = AppType::style(500, 11.5);
    // At size 11.5 the limit is int(8.05), so 8 pixels; text shrunk to fit the width would fall
    // below it.
    EXPECT_GE(ink.height(), int(style.size * 0.7)) << "drawn at its style's size, not scaled down";
    // Rounded up because a widget's height is whole pixels while two line heights may not be.
    EXPECT_LE(view->height(), int(std::ceil(style.lineHeight() * 2))) << "two lines at most";
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_LE(painted.size(), 2);
    // Each line is painted as a string of its own, without the space where it was broken, so
    // joining with one space restores the label.
    const QString shown = painted.join(QLatin1Char(' '));
    if (k.whole) {
      EXPECT_EQ(shown.toStdString(), label.toStdString());
    } else {
      ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      // Without the ellipsis the rest must be the label's own beginning, so words are lost only at
      // the end. The assertion above makes sure that the one character removed is the ellipsis.
      EXPECT_TRUE(label.startsWith(shown.chopped(1))) << shown.toStdString();
    }
  }
  // Restores the saved locale and catalogue, so tests that run later in this process don't get the
  // last language of the loop.
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  AppLocalizations::setCurrent(catalogue);
}

}  // namespace months_tab_test
