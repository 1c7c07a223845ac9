#pragma once
// The payroll or hours report laid out as an A4 PDF: a header and a footer on every page, a summary of
// everyone, then a section per person. The layout runs on a worker thread, so everything it needs
// (texts already in the member's language, fonts, wordmark, locale, currency) travels in the job.

#include "app/core/domain/timesheets/logic/payroll_report.h"
#include "app/core/util/pdf_pages.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

class AppLocalizations;

struct PayrollWords {
  QString title;
  QString madeBy;
  QString pageOfTemplate;  // page 900001 of 900002
  QString person;
  QString basis;
  QString hours;
  QString daysFlats;
  QString gross;
  QString bonuses;
  QString deductions;
  QString net;
  QString paid;
  QString owed;
  QString total;
  std::optional<QString> missing;
  QString paidNote;
  QString day;
  QString in;
  QString out;
  QString working;
  QString rate;
  QString paidAheadTemplate;  // with the amount "§AMOUNT§"
  QString noTime;
  QString stillIn;
  QString dash = QStringLiteral("\u2014");
  QHash<QString, QString> basisLabels;  // "hourly", "perDay", "perFlat", "salary"
  bool rtl = false;

  // On the UI thread: the worker cannot reach the catalogue.
  [[nodiscard]] static PayrollWords of(const AppLocalizations& texts, const PayrollReport& report,
                                       const QString& madeAtText);
  [[nodiscard]] QString pageOf(int page, int count) const;
  [[nodiscard]] QString paidAhead(const QString& amount) const;
  [[nodiscard]] QString basisLabel(PayBasis basis) const;
};

struct PayrollJob {
  QByteArray logo;  // PNG
  PayrollReport report;
  PayrollWords words;
  QByteArray interRegular;
  QByteArray interSemiBold;
  QByteArray arabicRegular;
  QByteArray arabicSemiBold;
  bool rtl = false;
  QString localeName;
  QString currency;  // three letters
};

namespace payroll_pdf {

// 425 minutes: "7h 05m", or "7:05" in the clock form right-to-left pages use; 480: "8h" or "8:00".
[[nodiscard]] QString payrollHours(qint64 minutes, bool clock);
// Grouped with "," and "." whatever the language, in the job's currency, so the UI thread's setting
// never leaks into a document.
[[nodiscard]] QString payrollMoney(qint64 pence, const QString& currency);

struct SummaryCells {
  QStringList heads;
  QSet<int> numeric;
  QList<QStringList> rows;
  QStringList totals;
};
[[nodiscard]] SummaryCells payrollSummaryCells(const PayrollReport& report, const PayrollWords& words,
                                               const QString& currency);

// One text as laid out: the box it was given and the ink its lines take, in points on its page.
using PlacedText = pdf_pages::PlacedText;

struct PayrollLayout {
  int pageCount = 0;
  QRectF pageRect;     // the A4 page
  QRectF contentRect;  // inside the margins
  QList<PlacedText> texts;
};

// The pages without the PDF: what lands where. Runs on any thread.
[[nodiscard]] PayrollLayout layoutPayroll(const PayrollJob& job);
// The document's bytes. Runs on any thread.
[[nodiscard]] QByteArray renderPayrollPdf(const PayrollJob& job);
// The same on a worker thread; a failure there is raised here.
QCoro::Task<QByteArray> makePayrollPdf(PayrollJob job);

}  // namespace payroll_pdf

}  // namespace app
