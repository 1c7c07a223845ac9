// The payroll file's name and share folder, and the export row: hidden without fonts, dimmed with
// nothing to export, one export at a time, and its look on a phone and a desktop.
#include "app/core/auth/auth_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/features/timesheets/ui/payroll_export_row.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "tests/support/screenshots.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;

namespace payroll_export_tests {

// Tests the payroll file helpers directly, then the export row with the real export swapped for a
// fake. `reportOf` gives the naming tests a fixed week, and the saving tests write small byte
// strings to temporary folders. For the row, the `ExportRow` fixture builds a provider container
// with a chosen role and fonts flag, and `make` must run before a row is created on it. The fake
// counts its starts, stays busy for a moment and can fail, which lets the tests watch the row
// before, during and after a run.
PayrollReport reportOf(bool withPay, QString orgName = {}) {
  PayrollReport r;
  r.orgName = std::move(orgName);
  r.start = QDate(2025, 3, 3);
  r.end = QDate(2025, 3, 9);
  r.withPay = withPay;
  return r;
}

TEST(PayrollFile, NamesJoinTitleWhoAndDatesSafely) {
  struct Case {
    const char* name;
    const char* language;
    PayrollReport report;
    std::optional<QString> person;
    QString expected;
  };
  // In the last case the slash and colon vanish, the spaces around the long dash shrink with it to
  // one hyphen, and the final full stop goes: "A/B: Clean – Co." becomes "AB-Clean-Co". In the
  // second, the person's name takes the place of the organisation's.
  const QList<Case> cases{
      {"hours report without an organisation name", "en", reportOf(false), std::nullopt,
       "Hours-report-3-Mar-9-Mar-2025.pdf"},
      {"one worker's payroll", "en", reportOf(true, "Harbour"), QString("Ann Lee"), "Payroll-Ann-Lee-3-Mar-9-Mar-2025.pdf"},
      {"slashes, colons and dashes", "en", reportOf(true, "A/B: Clean \u2013 Co."), std::nullopt,
       "Payroll-AB-Clean-Co-3-Mar-9-Mar-2025.pdf"},
  };
  for (const Case& c : cases) {
    const auto texts = lookupAppLocalizations(L10nLocale(QString::fromLatin1(c.language)));
    EXPECT_EQ(payroll_share::payrollFileName(*texts, c.report, c.person), c.expected) << c.name;
  }
  // German month names carry full stops; they go.
  const auto german = lookupAppLocalizations(L10nLocale(QStringLiteral("de")));
  const QString name = payroll_share::payrollFileName(*german, reportOf(false, "Haus"));
  // Cutting the last four characters takes off ".pdf", whose own full stop would otherwise fail
  // the check.
  EXPECT_FALSE(name.chopped(4).contains(QLatin1Char('.'))) << name.toStdString();
  EXPECT_TRUE(name.endsWith(".pdf"));
}

// Turns the end of a task into a flag that a plain event loop wait can poll. The flag is shared,
// so it stays valid if the test gives up first, and it stays false if the task throws.
QCoro::Task<void> markDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}

// The desktop saves an export into the Downloads folder and says under which name, also when the
// name was taken and the file got another.
TEST(PayrollFile, TheDesktopShareSavesIntoDownloadsAndNamesTheFile) {
  const QString downloads = pobi::Device::instance().folders().downloads().value_or(QString());
  // Must hold before the next line deletes files. A missing Downloads folder reads as an empty
  // string and stops the test here too.
  ASSERT_TRUE(downloads.startsWith(QDir::tempPath())) << "the run's own folder, never the member's";
  // A leftover file would push the first save on to a numbered name.
  for (const QString& old : QDir(downloads).entryList({QStringLiteral("Payroll-Ann-Lee*")})) QFile::remove(downloads + "/" + old);
  QWidget view;
  view.resize(390, 700);
  ToastHost::install(&view);
  view.show();
  const auto toast = [&] {
    // With no toast showing, `bar` is null and the result is an empty string.
    ToastBar* bar = ToastHost::of(&view)->current();
    QStringList words;
    if (bar)
      for (auto* t : bar->findChildren<StyledText*>()) words << t->text();
    return words.join(QLatin1Char(' '));
  };
  const AppLocalizations& t = *AppLocalizations::current();
  // Both rounds ask for the same name. The first leaves its file behind, so the second has to
  // become "Payroll-Ann-Lee (2).pdf".
  for (const char* expected : {"Payroll-Ann-Lee.pdf", "Payroll-Ann-Lee (2).pdf"}) {
    auto done = std::make_shared<bool>(false);
    [[maybe_unused]] auto sharing = markDone(payroll_share::sharePdfOnDesktop(&view, "%PDF-1.4", "Payroll-Ann-Lee.pdf"), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }, 3000));
    EXPECT_EQ(toast(), t.mediaSavedDownloadsAs(QString::fromUtf8(expected)));
    EXPECT_TRUE(QFile::exists(downloads + "/" + expected)) << expected;
  }
}

TEST(PayrollFile, TheShareFolderKeepsOnlyTheLatestExport) {
  QTemporaryDir cache;
  const QString first = payroll_share::writePayrollShareFile(cache.path(), "%PDF one", "Payroll-one.pdf");
  EXPECT_TRUE(QFile::exists(first));
  const QString second = payroll_share::writePayrollShareFile(cache.path(), "%PDF two", "Payroll-two.pdf");
  // Listing the whole folder shows that writing the second file removed the first.
  EXPECT_EQ(QDir(cache.path() + "/share").entryList(QDir::Files), QStringList{"Payroll-two.pdf"});
  QFile written(second);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "%PDF two");
}

Profile viewer(const char* role) {
  return Profile::fromJson({{"id", "me"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Olivia Brown"}});
}

// The id doubles as the full name, which is enough to tell the rows apart.
WorkerPeriodTotal periodRow(const char* id) {
  return WorkerPeriodTotal{Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"full_name", id}}), 60, std::nullopt,
                           std::nullopt, std::nullopt, 1000};
}

// The test framework builds a new fixture for each test, so the counter, the failure switch and
// the container start fresh.
struct ExportRow : ::testing::Test {
  int runs = 0;
  bool fail = false;
  std::unique_ptr<pobi::ProviderContainer> container;

  // Replaces any earlier container, so a test can change role or fonts by calling it again and
  // building a new row.
  void make(const char* role, bool fontsThere = true) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(viewer(role))),
                      payroll_share::payrollPdfAvailableProvider.overrideWithValue(fontsThere),
                      payrollExportRunProvider.overrideWithValue(
                          PayrollExportRun([this](QWidget*, pobi::ProviderContainer&, QList<WorkerPeriodTotal>, QDate,
                                                  QDate, std::optional<QString>) -> QCoro::Task<void> {
                            // Counted before the first wait, so a test can read it right after
                            // `make()` without running the event loop.
                            ++runs;
                            QTimer timer;
                            // Keeps the run open for 150 ms, long enough to see the busy state and
                            // try a second tap.
                            timer.start(150);
                            co_await timer;
                            // Read after the wait, so the failure reaches a row that is already
                            // busy, and the switch's value at that moment decides.
                            if (fail) throw std::runtime_error("disk full");
                          }))}});
  }

  // The defaults describe a row that can export; each test changes just the input it is about.
  // Zero rows gives an empty list.
  PayrollExportRow::Inputs inputs(bool ready = true, int rows = 2) {
    PayrollExportRow::Inputs in;
    for (int i = 0; i < rows; ++i) in.rows.append(periodRow(i ? "b" : "a"));
    in.start = QDate(2025, 3, 3);
    in.end = QDate(2025, 3, 9);
    in.ready = ready;
    in.insets = QMargins(16, 8, 16, 8);
    return in;
  }

  static QStringList textsIn(QWidget* w) {
    QStringList out;
    for (auto* t : w->findChildren<StyledText*>()) out << t->text();
    return out;
  }
  static double opacityOf(PayrollExportRow& row) {
    // Returns from the first effect found. A row with no opacity effect counts as fully opaque.
    for (auto* effect : row.findChildren<QGraphicsOpacityEffect*>()) return effect->opacity();
    return 1;
  }
};

TEST_F(ExportRow, HiddenWithoutTheFontsAndDimmedWithNothingToExport) {
  make("admin", false);
  // These inputs are ready and have rows, so the missing fonts alone hide it.
  PayrollExportRow hidden(*container, inputs());
  EXPECT_FALSE(hidden.shown());
  // A hidden row must take no height, or it would leave a gap in the list.
  EXPECT_EQ(hidden.height(), 0);

  make("admin");
  struct Case {
    const char* name;
    bool ready;
    int rows;
    bool enabled;
  };
  // The first two cases each take away one condition, data ready or rows present, and either one
  // alone must disable the row.
  for (const Case& c : {Case{"loading", false, 2, false}, Case{"nobody listed", true, 0, false},
                        Case{"ready", true, 2, true}}) {
    PayrollExportRow row(*container, inputs(c.ready, c.rows));
    EXPECT_TRUE(row.shown()) << c.name;
    EXPECT_EQ(row.actionEnabled(), c.enabled) << c.name;
    EXPECT_DOUBLE_EQ(opacityOf(row), c.enabled ? 1.0 : 0.5) << c.name;
    (void)row.make();
  }
  EXPECT_EQ(runs, 1);  // only the ready one ran
}

TEST_F(ExportRow, SubtitleTellsAdminsOfPayAndOthersOfHours) {
  make("manager");
  PayrollExportRow manager(*container, inputs());
  // The list compares whole texts, so the dates and the wording must both match exactly.
  EXPECT_TRUE(textsIn(&manager).contains("3 Mar – 9 Mar · hours for each worker"));
  make("admin");
  PayrollExportRow admin(*container, inputs());
  EXPECT_TRUE(textsIn(&admin).contains("3 Mar – 9 Mar · a summary and a page for each person"));
}

TEST_F(ExportRow, OneExportAtATimeAndUsableAgainAfterAFailure) {
  make("admin");
  for (bool failing : {false, true}) {
    fail = failing;
    // Reset for each round, because the check below expects exactly one start.
    runs = 0;
    PayrollExportRow row(*container, inputs());
    row.show();
    (void)row.make();
    // The call runs up to the fake's timer before it returns, so the busy state is already visible
    // here.
    EXPECT_TRUE(row.busy());
    EXPECT_NE(row.findChild<QWidget*>("payroll-export-busy"), nullptr);
    (void)row.make();  // the second tap while it turns
    EXPECT_EQ(runs, 1);
    // Waiting runs the event loop, which the fake's timer needs to fire. In the failing round this
    // also shows that an exception still ends the busy state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row.busy(); }, 3000));
    EXPECT_TRUE(row.actionEnabled());
    EXPECT_EQ(row.findChild<QWidget*>("payroll-export-busy"), nullptr);
  }
  // Leaving while the PDF is being made: nothing fails when it ends.
  auto* gone = new PayrollExportRow(*container, inputs());
  (void)gone->make();
  // The fake is still inside its 150 ms wait, so the run now outlives its row.
  delete gone;
  // Outlasts the fake, so the run ends while the fixture it uses still exists. `fail` is still
  // true from the last round, so this run ends by throwing.
  QTest::qWait(300);
}

TEST_F(ExportRow, LooksRightAsARowAndAsAPill) {
  make("admin");
  pobitest::shootVariants(QStringLiteral("payroll-export-row"), [&](const pobitest::ShotVariant& v) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, AppTheme::colors().page);
    page->setPalette(palette);
    auto* col = new QVBoxLayout(page);
    // No side margins here, since the inputs already carry 16 on the left and right for the list
    // rows.
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(16);
    PayrollExportRow::Inputs listRow = inputs();
    col->addWidget(new PayrollExportRow(*container, listRow));
    PayrollExportRow::Inputs dimmed = inputs(false);
    col->addWidget(new PayrollExportRow(*container, dimmed));
    PayrollExportRow::Inputs pill = inputs();
    pill.compact = true;
    PayrollExportRow::Inputs dimmedPill = inputs(false);
    dimmedPill.compact = true;
    auto* pillHolder = new QWidget;
    auto* pillRow = new QVBoxLayout(pillHolder);
    // The pills get their side space from this holder instead of the outer column.
    pillRow->setContentsMargins(16, 0, 16, 0);
    pillRow->setSpacing(16);
    pillRow->addWidget(new PayrollExportRow(*container, pill));
    pillRow->addWidget(new PayrollExportRow(*container, dimmedPill));
    col->addWidget(pillHolder);
    // Takes up the spare height, so the rows stay at the top at their own size.
    col->addStretch(1);
    (void)v;
    return page;
  });
}

}  // namespace payroll_export_tests
