// The office's pay overview over a fixed summary: who each viewer sees, the search, the rows' figures
// and the week it opens on, with its screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timesheets/data/payroll_share.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/features/timesheets/ui/admin_workers_screen.h"
#include "app/features/timesheets/ui/payroll_export_row.h"
#include "app/features/timesheets/ui/widgets/tinted_runs.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace app;

// Builds a row of the summary from a profile in JSON. A null name leaves full_name out, and an
// empty pay means that the pay can't be worked out, which is different from a pay of 0.
WorkerPeriodTotal total(const char* id, const char* role, const char* name, qint64 minutes,
                        std::optional<qint64> pay, QJsonObject terms = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"role", role}};
  if (name) row.insert("full_name", name);
  // Inserted after the basic fields, so a term with the same key replaces the basic one.
  for (auto it = terms.begin(); it != terms.end(); ++it) row.insert(it.key(), it.value());
  return WorkerPeriodTotal{.profile = Profile::fromJson(row), .minutes = minutes, .payPence = pay};
}

// Hannah is paid per flat and finished three; Mara is paid by the day; Harry has no hourly rate; the
// unnamed one has left.
QList<WorkerPeriodTotal> team() {
  // 2280 minutes are the 38:00 that her row shows, and 28500 pence its £285.00.
  WorkerPeriodTotal hannah = total("w1", "worker", "Hannah Price", 2280, 28500, {{"pay_basis", "per_flat"}});
  hannah.flats = 3;
  // The day rate is in pounds while the pay is in pence: two days at £120 make 24000.
  WorkerPeriodTotal mara = total("m1", "manager", "Mara Lind", 1200, 24000, {{"pay_basis", "per_day"}, {"day_rate", 120}});
  mara.daysWorked = 2;
  return {hannah, mara, total("w2", "worker", "Harry Cole", 900, std::nullopt),
          total("w3", "worker", nullptr, 0, 0, {{"active", false}, {"pay_basis", "salary"}})};
}

// Keeps the order of the rows, so comparing two lists checks the order as well as who is in them.
QStringList idsOf(const QList<WorkerPeriodTotal>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.profile.id();
  return out;
}

TEST(AdminWorkers, EachViewerSeesTheirPeopleAndTheSearchIgnoresCaseAndSpaces) {
  struct Case {
    const char* what;
    std::optional<bool> admin;
    const char* query;
    QStringList ids;
  } cases[] = {
      {"an admin sees everyone", true, "", {"w1", "m1", "w2", "w3"}},
      {"a manager sees workers only", false, "", {"w1", "w2", "w3"}},
      {"while the viewer loads no one is dropped", std::nullopt, "", {"w1", "m1", "w2", "w3"}},
      {"the search is a part of the name", true, "ha", {"w1", "w2"}},
      {"a member without a name is Unnamed", true, "name", {"w3"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(idsOf(AdminWorkersScreen::rowsFor(team(), c.admin, QString::fromLatin1(c.query))), c.ids) << c.what;
}

// Holds a container in which every figure the screen reads is fixed: the period's summary, the pay
// overview and the balances. The viewer's role is the one thing that varies. A test calls make()
// first, since screen() uses the container it creates.
struct Workers : ::testing::Test {
  std::unique_ptr<pobi::ProviderContainer> container;
  // Replaces the container with one whose viewer has the given role; the team and the money are
  // the same for each role, so what differs on screen is the screen's own doing.
  void make(const char* role) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(
                          Profile::fromJson({{"id", "v1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Viewer"}}))),
                      payroll_share::payrollPdfAvailableProvider.overrideWithValue(true),
                      orgPeriodSummaryProvider.overrideWith(
                          [](pobi::Ref&, const DateRange&) -> QCoro::Task<OrgPeriodSummary> {
                            OrgPeriodSummary s;
                            s.rows = team();
                            // The sum over team(): 2280 + 1200 + 900 + 0 minutes, shown as 73:00.
                            // The totals are written out by hand, so a change to the team has to
                            // be carried over here.
                            s.totalMinutes = 4380;
                            // 28500 for Hannah and 24000 for Mara. Harry's unknown pay adds
                            // nothing here and is counted in unknownPayCount instead.
                            s.totalPayPence = 52500;
                            s.totalUnapprovedPence = 30000;
                            s.unknownPayCount = 1;
                            co_return s;
                          }),
                      orgPayOverviewProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<OrgPayOverview> {
                        co_return overview();
                      }),
                      periodBalancesProvider.overrideWith(
                          [](pobi::Ref&, const DateRange& r) -> QCoro::Task<QList<PeriodBalance>> {
                            // Hannah's week is approved with part paid; an older period is not in the range.
                            co_return QList<PeriodBalance>{
                                {.workerId = "w1", .startDate = r.start, .endDate = r.end, .owed = 28500, .paid = 20000, .remaining = 8500},
                                {.workerId = "w1", .startDate = r.start.addDays(-14), .endDate = r.start.addDays(-8), .owed = 1000, .paid = 0, .remaining = 1000}};
                          })}});
  }
  // Hannah: paid through last week and owed; Harry: the week before this one waits.
  static OrgPayOverview overview() {
    // Counted from today's week, so the dates fit the week the screen opens on, whatever day the
    // test runs.
    const QDate monday = startOfWeek(OrgClock::today(), 1);
    OrgPayOverview o;
    // The 9500 owed are the 8500 left for this range and the 1000 left from the older period in
    // the balances above.
    o.workers.insert("w1", WorkerPayOverview{.cadence = PayCadence(PayCycle::weeks, 2, monday.addDays(-7)),
                                             .paidThrough = monday.addDays(-1),
                                             .balance = WorkerPayBalance{.owed = 9500, .paid = 0}});
    // Exactly one pending period, last Monday to last Sunday, which gives the row its count of 1
    // and makes Harry the match for the earlier-periods notice.
    o.workers.insert("w2", WorkerPayOverview{.cadence = PayCadence(PayCycle::weeks, 1, monday),
                                             .pending = {{monday.addDays(-7), monday.addDays(-1)}}});
    return o;
  }
  // The screen has no parent, so whoever calls this owns it. The container is passed to the
  // constructor and also set as the widget's scope, for lookups through ProvidersOf.
  AdminWorkersScreen* screen() {
    auto* s = new AdminWorkersScreen(*container);
    ProvidersOf::setScope(s, container.get());
    return s;
  }
  // An admin's screen on a phone, its rows loaded.
  std::unique_ptr<AdminWorkersScreen> adminOnAPhone() {
    make("admin");
    std::unique_ptr<AdminWorkersScreen> s(screen());
    s->resize(390, 844);
    s->show();
    // The rows come from coroutines and need a few turns of the event loop. The loop stops as soon
    // as there are rows and gives up after six turns, so a caller may still get an empty list.
    for (int i = 0; i < 6 && s->shownRows().isEmpty(); ++i) QCoreApplication::processEvents();
    return s;
  }
};

// The same team is looked at twice, first as an admin and then as a manager. The admin gets terms,
// pay and the warning about missing rates; the manager gets hours and counts of work with no money
// and no other manager.
TEST_F(Workers, OpensOnThisMondayToSundayAndShowsMoneyToAdminsOnly) {
  make("admin");
  std::unique_ptr<AdminWorkersScreen> s(screen());
  s->resize(390, 844);
  s->show();
  for (int i = 0; i < 6 && s->shownRows().isEmpty(); ++i) QCoreApplication::processEvents();
  // Qt counts Monday as 1, so with the end six days later the range is Monday to Sunday, and today
  // must lie inside it.
  EXPECT_EQ(s->start().dayOfWeek(), 1);
  EXPECT_EQ(s->end(), s->start().addDays(6));
  EXPECT_LE(s->start(), OrgClock::today());
  EXPECT_GE(s->end(), OrgClock::today());
  auto* range = s->findChild<QWidget*>(QStringLiteral("period-range"));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->accessibleName(), PeriodNavigator::rangeText(s->start(), s->end())) << "the bare range, no caption";
  // A row's text by its key, and whether it is drawn red.
  struct Shown {
    QString text;
    bool red = false;
  };
  // Looks inside the one member's row and gives nothing when the row or the line is missing, so a
  // test can tell an absent figure from an empty one. Red means the theme's danger colour.
  auto shown = [&](AdminWorkersScreen* screen, const char* id, const char* what) -> std::optional<Shown> {
    auto* row = screen->findChild<QWidget*>(QStringLiteral("worker-row-") + id);
    auto* line = row ? row->findChild<StyledText*>(QString::fromLatin1(what) + id) : nullptr;
    if (!line) return std::nullopt;
    return Shown{line->text(), line->style().color == AppTheme::colors().danger};
  };
  const AppLocalizations& t = *AppLocalizations::current();
  // Harry's unknown pay is a red dash, while the pay of 0 for w3 is a plain £0.00: red marks
  // something missing, not a small figure. The terms of both are red, as neither has a rate or
  // salary set.
  const struct {
    const char* id;
    const char* what;
    QString text;
    bool red;
  } rows[] = {
      {"w1", "worker-hours-", "38:00", false},
      {"w1", "worker-terms-", t.profilePayBasisPerFlat(), false},
      {"w1", "worker-work-", t.notifRoundFlats(3) + QStringLiteral(" · £285.00"), false},
      {"m1", "worker-terms-", t.ratePerDay(QStringLiteral("£120.00")), false},
      {"m1", "worker-work-", t.homeAgeDays(2) + QStringLiteral(" · £240.00"), false},
      {"w2", "worker-terms-", t.workersNoRate(), true},
      {"w2", "worker-work-", QStringLiteral("—"), true},
      {"w3", "worker-terms-", t.workersNoSalary(), true},
      {"w3", "worker-work-", QStringLiteral("£0.00"), false},
  };
  for (const auto& r : rows) {
    const std::optional<Shown> got = shown(s.get(), r.id, r.what);
    ASSERT_TRUE(got) << r.what << r.id;
    EXPECT_EQ(got->text, r.text) << r.what << r.id;
    EXPECT_EQ(got->red, r.red) << r.what << r.id;
  }
  EXPECT_FALSE(shown(s.get(), "w3", "worker-hours-")) << "no hours, no figure";
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("worker-inactive-w3")));
  EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("worker-inactive-w1")));
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("missing-pay-notice")));
  // A new container for the manager's view, with a screen of its own below.
  make("manager");
  std::unique_ptr<AdminWorkersScreen> m(screen());
  m->resize(390, 844);
  m->show();
  for (int i = 0; i < 6 && m->shownRows().isEmpty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(shown(m.get(), "w1", "worker-hours-")->text, "38:00");
  EXPECT_EQ(shown(m.get(), "w1", "worker-work-")->text, t.notifRoundFlats(3)) << "a manager sees no money";
  EXPECT_FALSE(shown(m.get(), "w1", "worker-terms-"));
  // Harry has no flats or days to tell of, so without money his row comes down to the hours.
  auto* harry = m->findChild<QWidget*>(QStringLiteral("worker-row-w2"));
  ASSERT_TRUE(harry);
  EXPECT_FALSE(harry->findChild<QWidget*>(QStringLiteral("frame-row-line"))) << "hours only: no terms line";
  EXPECT_FALSE(m->findChild<QWidget*>(QStringLiteral("worker-row-m1")));
  // The rates never reach a manager, so the pay they can't work out is no sign of a missing rate.
  EXPECT_FALSE(m->findChild<QWidget*>(QStringLiteral("missing-pay-notice")));
  EXPECT_TRUE(m->findChild<QWidget*>(QStringLiteral("period-total-hours")));
}

// Checks the totals card against the fixed figures, then uses its two notices as filters on the
// list.
TEST_F(Workers, TheTotalsCardFiltersTheListAndEachRowShowsWhereItsPayStands) {
  make("admin");
  std::unique_ptr<AdminWorkersScreen> s(screen());
  s->resize(390, 844);
  s->show();
  for (int i = 0; i < 6 && s->shownRows().isEmpty(); ++i) QCoreApplication::processEvents();
  const auto text = [&](const QString& key) {
    auto* t = s->findChild<StyledText*>(key);
    return t ? t->text() : QStringLiteral("<none>");
  };
  const AppLocalizations& t = *AppLocalizations::current();
  EXPECT_EQ(text("period-total-hours"), "73:00");
  EXPECT_EQ(text("period-total-money"), QStringLiteral("£525.00"));
  // Hannah's 20000 pence. The second balance lies wholly before the range and must not be added to
  // the remaining £85.00 either.
  EXPECT_EQ(text("period-paid"), QStringLiteral("£200.00")) << "only the balance inside the range";
  EXPECT_EQ(text("period-remaining"), QStringLiteral("£85.00"));
  EXPECT_EQ(text("period-not-approved"), QStringLiteral("£300.00"));
  EXPECT_EQ(text("period-remaining-other"), QStringLiteral("£10.00")) << "Hannah's £95.00 owed less this range's £85.00";
  // A filled circle, U+25CF, stands before the count of waiting periods.
  EXPECT_EQ(text("worker-pay-line-w2"), QStringLiteral("\u25CF ") + t.workersPending(1));
  EXPECT_TRUE(text("worker-pay-line-w1").endsWith(t.balOwed(QStringLiteral("£95.00"))));
  // The paid line: what was paid in green, what is left in amber.
  auto* paid = s->findChild<TintedRuns*>(QStringLiteral("worker-paid-line-w1"));
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(paid->text(), t.balPaidTotal() + QStringLiteral(" £200.00 · ") + t.tsRemaining() + QStringLiteral(" £85.00"));
  const AppColorRoles& colours = AppTheme::colors();
  // The two coloured parts are the first and the last run; the one between them isn't checked for
  // its colour.
  ASSERT_EQ(paid->runs().size(), 3);
  EXPECT_EQ(paid->runs()[0].colour, colours.confirmGreen);
  EXPECT_EQ(paid->runs()[2].colour, colours.amber);
  EXPECT_TRUE(s->findChild<PayrollExportRow*>("workers-export"));

  // Both notices lead to Harry, for different reasons: he has no rate, and his last week is still
  // waiting.
  const struct {
    const char* notice;
    QStringList ids;
  } filters[] = {{"missing-pay-notice", {"w2"}}, {"earlier-notice", {"w2"}}};
  for (const auto& f : filters) {
    // The notice works as a switch: the first press narrows the list to the matching members and
    // the second brings back the four rows. It is looked up anew for each press.
    s->findChild<PressFeedback*>(f.notice)->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(s->shownRows()), f.ids) << f.notice;
    s->findChild<PressFeedback*>(f.notice)->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(s->shownRows().size(), 4) << f.notice << " off again";
  }
}

// Whether each pound sign of `text`, laid out in `direction`, stands before the figure it leads: the
// caret after the sign lies left of the caret after the figure's first digit.
bool signsLeadTheirFigures(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  // Lays the text out on its own, apart from the label, so the order of the characters can be read
  // from caret positions. Text without a pound sign passes.
  QTextLayout layout(text, font);
  QTextOption o;
  // Set by hand, as the direction changes where the sign lands beside its digits.
  o.setTextDirection(direction);
  layout.setTextOption(o);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Far wider than the text needs, so it stays on the one line that is created and the positions
  // can be compared.
  line.setLineWidth(100000);
  layout.endLayout();
  // For a sign at index 4 the carets at 5 and 6 are compared, after the sign and after the first
  // digit. This relies on a digit following the sign directly.
  for (qsizetype at = text.indexOf(QChar(0x00A3)); at >= 0; at = text.indexOf(QChar(0x00A3), at + 1)) {
    if (line.cursorToX(int(at) + 1) > line.cursorToX(int(at) + 2)) return false;
  }
  return true;
}

// One money form across the screen in Arabic: the rows' sentences and the totals card alike write
// the sign before the figure, as the amount is written in English.
TEST_F(Workers, InArabicEveryAmountReadsAsInTheTotalsCard) {
  // The catalogue and the default locale are settings of the whole process, which switching the
  // language changes, so both are kept here and restored at the end.
  const auto catalogue = AppLocalizations::current();
  const QLocale locale;
  pobitest::useAppLanguage(QStringLiteral("ar"));
  std::unique_ptr<AdminWorkersScreen> s = adminOnAPhone();
  int amounts = 0;
  for (StyledText* text : s->findChildren<StyledText*>()) {
    // Labels without a pound sign have no order to check and aren't counted.
    if (!text->text().contains(QChar(0x00A3))) continue;
    ++amounts;
    EXPECT_TRUE(signsLeadTheirFigures(text->text(), text->style().font, Qt::RightToLeft))
        << text->objectName().toStdString() << ": " << text->text().toStdString();
  }
  // Guards against an empty pass: if the rows hadn't loaded or had no money, the loop would have
  // checked nothing.
  EXPECT_GE(amounts, 6) << "the totals and the rows";
  // Arabic also turns the application's layout right to left, so the direction is put back along
  // with the locale and the catalogue.
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  AppLocalizations::setCurrent(catalogue);
}

// On a phone the missing-rate warning's action word ends its sentence, so the sentence keeps its
// width: three lines in English, not four.
TEST_F(Workers, TheMissingRateWarningTakesThreeLinesOnAPhone) {
  std::unique_ptr<AdminWorkersScreen> s = adminOnAPhone();
  // The height depends on how the sentence wraps, so the layout must be final before it is read.
  pobitest::settleView();
  auto* notice = s->findChild<QWidget*>(QStringLiteral("missing-pay-notice"));
  ASSERT_TRUE(notice);
  const double line = AppType::style(500, 14).lineHeight();
  // 12 is the row's padding and 1 leaves room for rounding. A fourth line would add a whole line
  // height, well beyond that.
  EXPECT_LE(notice->height(), std::ceil(3 * line) + 12 + 1) << "three lines and the row's padding";
}

// On a desktop the list stands in a column beside the chosen person: the period is the plain row
// there, and the export pill beside it keeps its words on one line at their size, in each language.
TEST_F(Workers, OnADesktopTheExportPillKeepsItsWordsOnOneLineBesideThePeriod) {
  make("admin");
  for (const char* language : {"en", "ar", "de"}) {
    SCOPED_TRACE(language);
    // Set before the screen is built, so its texts and layout are made in this language.
    pobitest::useAppLanguage(QString::fromLatin1(language));
    std::unique_ptr<AdminWorkersScreen> s(screen());
    s->resize(1280, 800);
    s->show();
    pobitest::settleView();
    ASSERT_NE(s->findChild<QWidget*>(QStringLiteral("period-plain")), nullptr) << "the plain row on a desktop";
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("period-pill")), nullptr);
    auto* pill = s->findChild<QWidget*>(QStringLiteral("payroll-export"));
    ASSERT_NE(pill, nullptr);
    // The pill can hold several labels; the right one is found by its text in the current
    // language.
    StyledText* words = nullptr;
    for (StyledText* t : pill->findChildren<StyledText*>())
      if (t->text() == uiTexts().payrollExport()) words = t;
    ASSERT_NE(words, nullptr);
    // One line is about one line height and two lines are two, so 1.5 tells them apart without
    // depending on exact pixels.
    EXPECT_LT(words->height(), 1.5 * words->style().lineHeight()) << "one line";
    // A label narrower than its size hint would have been squeezed; one pixel is allowed for
    // rounding.
    EXPECT_GE(words->width(), words->sizeHint().width() - 1) << "at its size";
  }
  // Back to English for the tests that run after this one.
  pobitest::useAppLanguage(QStringLiteral("en"));
}

// Each variant gets a screen of its own from the one admin container.
TEST_F(Workers, Looks) {
  make("admin");
  pobitest::shootVariants(QStringLiteral("admin-workers"), [&](const pobitest::ShotVariant&) { return screen(); });
}

}  // namespace
