// The payroll PDF: its summary cells, its sections and pages, texts that stay inside their boxes in
// English and Arabic, and the document as a PDF reader shows it.
#include "app/core/domain/timesheets/data/payroll_pdf.h"
#include "app/core/domain/timesheets/logic/payroll_report.h"
#include "app/core/money/money.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"
#include "tests/platform/channels/wait_task.h"
#include "tests/support/pdf_maps.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace app;

namespace payroll_pdf_tests {

PayrollPerson person(const QString& name, qint64 minutes, std::optional<qint64> gross = 0, qint64 paid = 0) {
  PayrollPerson p;
  p.name = name;
  p.minutes = minutes;
  p.grossPence = gross;
  p.netPence = gross;
  p.paidPence = paid;
  return p;
}

PayrollDay day(int d, int inH, std::optional<int> outH, qint64 minutes) {
  return PayrollDay{QDate(2025, 3, d), WallTime(2025, 3, d, inH, 0),
                    outH ? std::optional<WallTime>(WallTime(2025, 3, d, *outH, 30)) : std::nullopt, minutes};
}

PayrollReport report(QList<PayrollPerson> people, bool withPay = true) {
  PayrollReport r;
  r.orgName = "Harbour Cleaning Co.";
  r.start = QDate(2025, 3, 3);
  r.end = QDate(2025, 3, 9);
  r.madeAt = WallTime(2025, 3, 10, 9, 15);
  r.madeBy = "Olivia Brown";
  r.withPay = withPay;
  r.people = std::move(people);
  return r;
}

std::unique_ptr<AppLocalizations> texts(const char* language) {
  return lookupAppLocalizations(L10nLocale(QString::fromLatin1(language)));
}

PayrollJob jobFor(const char* language, PayrollReport r) {
  return payroll_share::payrollJobFor(*texts(language), std::move(r));
}

// A full week for a crowd, with long names, titles, notes and a running shift.
PayrollReport busyReport() {
  QList<PayrollPerson> people;
  for (int i = 0; i < 14; ++i) {
    PayrollPerson p = person(i % 3 == 0 ? QStringLiteral("Alexandra Montgomery-Fitzwilliam %1").arg(i)
                                        : QStringLiteral("Sam %1").arg(i),
                             2400 + i * 37, 1234567 + i * 1000, i % 2 ? 500000 : 0);
    if (i % 4 == 0) p.title = "Senior housekeeper and key holder for the harbour buildings";
    p.basis = PayBasis(i % 4);
    p.ratePence = 1250;
    p.bonusesPence = 2000;
    p.bonuses = {PayrollLine{WallTime(QDate(2025, 3, 3)), QStringLiteral("Weekend cover"), 2000}};
    p.deductions = {PayrollLine{WallTime(QDate(2025, 3, 4)), std::nullopt, std::nullopt}};
    p.payments = {PayrollLine{WallTime(2025, 3, 8, 10, 0), QStringLiteral("Bank transfer"), 500000}};
    for (int d = 3; d <= 9; ++d) p.days.append(day(d, 8, d == 9 ? std::nullopt : std::optional<int>(17), 540));
    people.append(p);
  }
  PayrollReport r = report(people);
  r.missingCount = 2;
  return r;
}

bool within(const QRectF& inner, const QRectF& outer, double slack = 0.5) {
  return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack &&
         inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}

QStringList textsOn(const payroll_pdf::PayrollLayout& layout, int page) {
  QStringList out;
  for (const auto& t : layout.texts)
    if (t.page == page) out << t.text;
  return out;
}

TEST(PayrollPdf, HoursReadAsHoursOrAsAClock) {
  struct Case {
    qint64 minutes;
    const char* words;
    const char* clock;
  };
  for (const Case& c : {Case{425, "7h 05m", "7:05"}, Case{480, "8h", "8:00"}, Case{0, "0h", "0:00"},
                        Case{6001, "100h 01m", "100:01"}}) {
    EXPECT_EQ(payroll_pdf::payrollHours(c.minutes, false), c.words);
    EXPECT_EQ(payroll_pdf::payrollHours(c.minutes, true), c.clock);
  }
}

TEST(PayrollPdf, SummaryCellsShowMoneyOnlyInAPayroll) {
  PayrollPerson ahead = person("Ann", 425, 5000, 6000);
  ahead.title = "  ";
  PayrollPerson flats = person("Ben", 60, std::nullopt);
  flats.basis = PayBasis::perFlat;
  flats.flats = 7;
  flats.title = "Handyman";
  const PayrollJob job = jobFor("en", report({ahead, flats}));

  const auto paid = payroll_pdf::payrollSummaryCells(job.report, job.words, "GBP");
  EXPECT_EQ(paid.heads.size(), 10);
  EXPECT_EQ(paid.numeric, (QSet<int>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(paid.rows[0][0], "Ann");  // a blank title adds nothing
  EXPECT_EQ(paid.rows[0][2], "7h 05m");
  EXPECT_EQ(paid.rows[0][9], "£10.00 paid ahead");
  EXPECT_EQ(paid.rows[1][0], "Ben\nHandyman");
  EXPECT_EQ(paid.rows[1][3], "7");
  EXPECT_EQ(paid.rows[1][4], "\u2014");
  EXPECT_EQ(paid.rows[1][9], "\u2014");
  EXPECT_EQ(paid.totals[9], "£10.00 paid ahead");

  PayrollReport hoursOnly = job.report;
  hoursOnly.withPay = false;
  const auto hours = payroll_pdf::payrollSummaryCells(hoursOnly, job.words, "GBP");
  EXPECT_EQ(hours.heads, (QStringList{"Person", "Pay", "Hours", "Days / flats"}));
  EXPECT_EQ(hours.totals, (QStringList{"Total", "", "8h 05m", ""}));
}

TEST(PayrollPdf, SectionsAndPagesFollowThePeople) {
  // Nobody: one summary page with its heading, a totals row of zeros and the paid note.
  const auto empty = payroll_pdf::layoutPayroll(jobFor("en", report({})));
  EXPECT_EQ(empty.pageCount, 1);
  EXPECT_TRUE(textsOn(empty, 0).contains("0h"));
  EXPECT_TRUE(textsOn(empty, 0).contains("Person"));
  EXPECT_TRUE(textsOn(empty, 0).contains(texts("en")->payrollPaidNote()));

  // One person: no summary; the person's page ends with the warning and the note.
  PayrollReport oneReport = report({person("Ann", 0, std::nullopt)});
  oneReport.missingCount = 1;
  const auto one = payroll_pdf::layoutPayroll(jobFor("en", oneReport));
  EXPECT_EQ(one.pageCount, 1);
  const QStringList onePage = textsOn(one, 0);
  EXPECT_FALSE(onePage.contains("Person"));
  EXPECT_TRUE(onePage.contains("No time recorded on these dates."));
  EXPECT_TRUE(onePage.contains("1 person's pay can't be worked out — a rate is missing."));
  EXPECT_TRUE(onePage.contains(texts("en")->payrollPaidNote()));

  // Two people: the summary first, then a page each, counted over the whole document.
  PayrollPerson ann = person("Ann", 540, 10000);
  ann.days = {day(3, 8, 17, 540)};
  ann.bonuses = {PayrollLine{WallTime(QDate(2025, 3, 3)), QStringLiteral("Weekend cover"), 1000},
                 PayrollLine{WallTime(QDate(2025, 3, 4)), std::nullopt, 500}};
  PayrollPerson ben = person("Ben", 240, 4000);
  ben.days = {day(5, 9, std::nullopt, 240)};
  const auto two = payroll_pdf::layoutPayroll(jobFor("en", report({ann, ben})));
  EXPECT_EQ(two.pageCount, 3);
  EXPECT_TRUE(textsOn(two, 0).contains("Person"));
  EXPECT_TRUE(textsOn(two, 2).contains("Page 3 of 3"));
  const QStringList annPage = textsOn(two, 1);
  EXPECT_TRUE(annPage.contains("Bonuses · Mon 3 Mar · Weekend cover"));
  EXPECT_TRUE(annPage.contains("Bonuses · Tue 4 Mar"));
  EXPECT_TRUE(annPage.contains("+£10.00"));
  EXPECT_TRUE(annPage.contains("How the pay was worked out"));
  EXPECT_TRUE(textsOn(two, 2).contains("still in"));

  // An hours report: no working section, no paid note.
  const auto hours = payroll_pdf::layoutPayroll(jobFor("en", report({ann, ben}, false)));
  for (int p = 0; p < hours.pageCount; ++p) {
    EXPECT_FALSE(textsOn(hours, p).contains("How the pay was worked out"));
    EXPECT_FALSE(textsOn(hours, p).contains(texts("en")->payrollPaidNote()));
  }
}

TEST(PayrollPdf, ArabicPagesRunRightToLeftWithClockHours) {
  PayrollPerson ann = person("Ann", 425, 10000);
  ann.days = {day(3, 8, 15, 425)};
  const PayrollJob job = jobFor("ar", report({ann, person("Ben", 480, 4000)}));
  EXPECT_TRUE(job.rtl);
  const auto layout = payroll_pdf::layoutPayroll(job);
  const QStringList summary = textsOn(layout, 0);
  EXPECT_TRUE(summary.contains("7:05"));
  EXPECT_TRUE(summary.contains("8:00"));
  // The first column (the person) sits on the right-hand side of the page.
  for (const auto& t : layout.texts) {
    if (t.page == 0 && t.text == job.words.person) EXPECT_GT(t.box.center().x(), layout.pageRect.center().x());
  }
  // Dates, hours and money all read in the digits 0-9, on the person's page as on the summary.
  bool dated = false;
  for (const auto& t : layout.texts) {
    for (const QChar c : t.text) EXPECT_FALSE(c.isDigit() && c.unicode() > 0x7F) << "page " << t.page << ": " << t.text.toStdString();
    dated |= t.page == 1 && t.text.contains(QStringLiteral("3"));
  }
  EXPECT_TRUE(dated) << "the person's page shows its day";
  EXPECT_FALSE(payroll_share::payrollFileName(*texts("ar"), job.report, std::nullopt).contains(QChar(0x0663)));
}

TEST(PayrollPdf, MoneyTakesTheJobsCurrencyNotTheAppsLatest) {
  OrgMoney::set("GBP");
  PayrollJob job = jobFor("en", report({person("Ann", 60, 12345)}));
  job.currency = "EUR";
  const auto layout = payroll_pdf::layoutPayroll(job);
  EXPECT_TRUE(textsOn(layout, 0).contains("€123.45"));
  EXPECT_EQ(OrgMoney::code(), "GBP");
}

TEST(PayrollPdf, NoTextLeavesItsBoxOrThePage) {
  for (const char* language : {"en", "ar"}) {
    const auto layout = payroll_pdf::layoutPayroll(jobFor(language, busyReport()));
    EXPECT_GT(layout.pageCount, 14) << language;
    for (const auto& t : layout.texts) {
      EXPECT_TRUE(within(t.ink, t.box)) << language << " page " << t.page << ": " << t.text.toStdString() << " ink "
                                        << t.ink.left() << ".." << t.ink.right() << " box " << t.box.left() << ".."
                                        << t.box.right();
      EXPECT_TRUE(within(t.box, layout.contentRect)) << language << " page " << t.page << ": " << t.text.toStdString();
    }
  }
}

TEST(PayrollPdf, TheWorkerMakesAPdfThatAReaderOpens) {
  for (const char* language : {"en", "ar"}) {
    const PayrollJob job = jobFor(language, busyReport());
    const int pages = payroll_pdf::layoutPayroll(job).pageCount;
    const QByteArray bytes = waitTask(payroll_pdf::makePayrollPdf(job));
    ASSERT_TRUE(bytes.startsWith("%PDF")) << language;

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready) << language;
    EXPECT_EQ(pdf.pageCount(), pages) << language;
    for (int page : {0, 1}) {
      const QImage image = pdf.render(page, QSize(1240, 1754));
      ASSERT_FALSE(image.isNull());
      image.save(pobitest::screenshotDir() +
                 QStringLiteral("/payroll-pdf-page%1-%2.png").arg(page + 1).arg(QString::fromLatin1(language)));
    }
  }
}

// A document as a reader opens it.
struct Opened {
  QBuffer buffer;
  QPdfDocument pdf;
  explicit Opened(const QByteArray& bytes) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    pdf.load(&buffer);
  }
};

// What a reader's search and copy find on a page, without the line breaks and direction marks.
QString readBack(QPdfDocument& pdf, int page) {
  QString text = pdf.getAllText(page).text();
  text.remove(QRegularExpression(QStringLiteral("[\\s\u00a0\u2066-\u2069\u200e\u200f]")));
  return text;
}

// In either language. On an English page every text reads back whole: times, ranges, signed sums and
// names. On an Arabic one the reader puts a line's runs of either direction in its own order, but every
// Arabic word reads back in its letters (not the joined forms the page draws), a lam-alef as its two. A
// word written with vowel marks is left out: readers place a mark by where it is drawn, above another
// letter than its own.
TEST(PayrollPdf, ItsTextReadsBackAsThePageShowsIt) {
  static const QRegularExpression kMarks(QStringLiteral("[\\x{064B}-\\x{065F}\\x{0670}]"));
  static const QRegularExpression kArabicWord(
      QStringLiteral("[\\x{0621}-\\x{064A}\\x{0671}-\\x{06D3}\\x{064B}-\\x{065F}\\x{0670}]+"));
  for (const char* language : {"en", "ar"}) {
    const bool arabic = QByteArray(language) == "ar";
    PayrollReport r = busyReport();
    r.madeAt = WallTime(2026, 12, 29, 12, 33);
    r.people[1].deductions = {PayrollLine{WallTime(QDate(2025, 3, 4)), QStringLiteral("Uniform"), 1500}};
    r.people.append(person("Nadia", 0));
    const PayrollJob job = jobFor(language, r);
    const auto layout = payroll_pdf::layoutPayroll(job);
    Opened opened(waitTask(payroll_pdf::makePayrollPdf(job)));
    QPdfDocument& pdf = opened.pdf;
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready) << language;
    ASSERT_EQ(pdf.pageCount(), layout.pageCount) << language;
    if (!arabic) {
      const QString first = pdf.getAllText(0).text();
      EXPECT_TRUE(first.contains(QStringLiteral("12:33"))) << first.toStdString();
      EXPECT_TRUE(first.contains(QStringLiteral("3 Mar \u2013 9 Mar 2025"))) << first.toStdString();
    }
    int words = 0;
    bool lamAlef = false;
    for (int page = 0; page < layout.pageCount; ++page) {
      const QString read = readBack(pdf, page);
      for (const auto& t : layout.texts) {
        if (t.page != page) continue;
        QString shown = t.text;
        shown.remove(QRegularExpression(QStringLiteral("[\\s\u00a0\u2066-\u2069\u200e\u200f]")));
        if (!arabic) {
          EXPECT_TRUE(read.contains(shown)) << "page " << page << " reads back without " << t.text.toStdString();
          continue;
        }
        for (auto it = kArabicWord.globalMatch(t.text); it.hasNext();) {
          const QString word = it.next().captured();
          if (word.contains(kMarks)) continue;
          ++words;
          lamAlef |= word.contains(QStringLiteral("\u0644\u0627"));
          EXPECT_TRUE(read.contains(word)) << "page " << page << " reads back without " << word.toStdString() << " of "
                                           << t.text.toStdString() << "\n" << read.toStdString();
        }
      }
    }
    if (arabic) {
      EXPECT_GT(words, 50);
      EXPECT_TRUE(lamAlef) << "a lam-alef was read";
    }
  }
}

// A search for "Hannah Price" or a copy of her row finds her, and one for an Arabic word finds it: the
// space of either font (the Arabic one sets the Arabic words) reads as a space, never as a tab, and an
// Arabic glyph as its letters, never as a joined form; and the file stays whole for every reader.
TEST(PayrollPdf, ItsGlyphsReadAsTheirCharactersInEitherFont) {
  for (const char* language : {"en", "ar"}) {
    const QByteArray bytes =
        waitTask(payroll_pdf::makePayrollPdf(jobFor(language, report({person("Hannah Price", 540, 10000)}))));
    const QList<QByteArray> codes = pobitest::pdfReadsAs(bytes);
    EXPECT_FALSE(codes.isEmpty()) << language;
    // The maps rewritten, every stream still ends where its length says.
    const QStringList cut = pobitest::pdfStreamsOutOfLength(bytes);
    EXPECT_TRUE(cut.isEmpty()) << language << ": " << cut.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(codes.contains("<0009>")) << language << ": a glyph reads as a tab";
    EXPECT_TRUE(codes.contains("<0020>")) << language << ": the space reads as one";
    for (const QByteArray& code : codes)
      EXPECT_FALSE(pobitest::isJoinedForm(code)) << language << ": a glyph reads as a joined form " << code.toStdString();
  }
  // "No time recorded" begins with a lam-alef: its letters are written last first, as readers turn a
  // right-to-left run round glyph by glyph and its letters with it.
  const QByteArray noTime = waitTask(payroll_pdf::makePayrollPdf(jobFor("ar", report({person("Nadia", 0)}))));
  EXPECT_TRUE(pobitest::pdfReadsAs(noTime).contains("<06270644>"));
}

// A report with a shift clocked in London for an organisation on Auckland: its made-by line gives
// Auckland's day and time of making on the 24-hour clock and names no zone, in either direction, and
// the shift's times are Auckland's. Made in the morning, the afternoon and just after midnight.
TEST(PayrollPdf, TheMadeTimeNamesNoZone) {
  const struct Case {
    const char* now;
    const char* madeBy;
    const char* time;
  } cases[] = {
      {"2025-03-09T20:15:00Z", "Made 10 Mar 09:15 by Olivia Brown", "09:15"},
      {"2025-03-10T04:05:00Z", "Made 10 Mar 17:05 by Olivia Brown", "17:05"},
      {"2025-03-10T11:20:00Z", "Made 11 Mar 00:20 by Olivia Brown", "00:20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    PayrollInputs in;
    in.rows = {WorkerPeriodTotal{Profile::fromJson({{"id", "w"}, {"org_id", "o"}, {"full_name", "Hannah Price"}}), 482,
                                 std::nullopt, std::nullopt, std::nullopt, 10000}};
    QJsonObject shift = paytest::clocked("2025-03-04T11:56:00Z", "2025-03-04T19:58:00Z").toJson();
    shift.insert("tz", "Europe/London");
    in.shifts = {Shift::fromJson(shift)};
    in.start = QDate(2025, 3, 3);
    in.end = QDate(2025, 3, 9);
    in.timeZone = QStringLiteral("Pacific/Auckland");
    in.withPay = true;
    in.madeBy = "Olivia Brown";
    in.nameOf = [](const Profile& p) { return p.displayName(); };
    in.now = *pobi::Instant::parse(QString::fromLatin1(c.now));
    const PayrollReport r = payroll_report::buildPayrollReport(in);
    EXPECT_EQ(jobFor("en", r).words.madeBy.toStdString(), c.madeBy);
    for (const char* language : {"en", "ar"}) {
      Opened opened(waitTask(payroll_pdf::makePayrollPdf(jobFor(language, r))));
      ASSERT_EQ(opened.pdf.status(), QPdfDocument::Status::Ready) << language;
      if (&c == cases)
        opened.pdf.render(0, QSize(1240, 1754))
            .save(pobitest::screenshotDir() +
                  QStringLiteral("/payroll-pdf-made-%1.png").arg(QString::fromLatin1(language)));
      const QString text = readBack(opened.pdf, 0);
      EXPECT_TRUE(text.contains(QString::fromLatin1(c.time))) << language << ": " << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("Auckland")) || text.contains(QStringLiteral("London")))
          << language << ": " << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("00:56"))) << language << ": " << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("08:58"))) << language << ": " << text.toStdString();
    }
  }
}

}  // namespace payroll_pdf_tests
