/*
 * Builds the monthly PDF in two stages: month rows become a job of finished strings, and the job
 * becomes a table for the shared PDF code to draw. Names, numbers and dashes are settled in the
 * first stage, so the drawing stage needs neither translations nor profiles. The fonts are a
 * separate step that fills the same job, to be run before rendering. The layout view and the
 * renderer both go through one table builder, so they agree on columns and order.
 */
#include "app/features/pride/data/months_pdf.h"

#include "app/core/domain/ratings/data/table_pdf.h"
#include "app/core/domain/timesheets/data/payroll_share.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <optional>

namespace app {

namespace {

// Cells are placed by position, so the columns, the head and each row must keep one order: name,
// days, flats, on time, rating. The structs declare their fields in another order, which is why
// each cell is named here. With weights 3, 1, 1, 1 and 1, the name column has three of the seven
// shares.
table_pdf::Table monthsTable(const MonthsPdfJob& job) {
  using table_pdf::Align;
  table_pdf::Table t;
  t.title = job.title;
  t.columns = {{.fixed = 0, .weight = 3, .align = Align::start},
               {.fixed = 0, .weight = 1, .align = Align::end},
               {.fixed = 0, .weight = 1, .align = Align::end},
               {.fixed = 0, .weight = 1, .align = Align::end},
               {.fixed = 0, .weight = 1, .align = Align::end}};
  t.head = {job.headers.name, job.headers.days, job.headers.flats, job.headers.onTime, job.headers.rating};
  for (const MonthsPdfRow& r : job.rows) t.rows.append({r.name, r.days, r.flats, r.onTime, r.rating});
  t.fonts = {job.regular, job.semiBold, job.arabicRegular, job.arabicSemiBold};
  t.rtl = job.rtl;
  return t;
}

}  // namespace

MonthsPdfJob monthsPdfJobFor(const AppLocalizations& t, const QDate& month, const QList<OrgMonthRow>& rows,
                             const QHash<QString, Profile>& people) {
  MonthsPdfJob job;
  job.title = t.prideMonthsPdfTitle(prideMonthYear(month, t.localeName()));
  job.headers = {.name = t.tsChangeFieldPerson(),
                 .days = t.prideColDays(),
                 .flats = t.prideColFlats(),
                 .onTime = t.schedOnTime(),
                 .rating = t.prideColRating()};
  for (const OrgMonthRow& r : rows) {
    // The name falls back to the "someone" text both when the person has no profile and when the
    // profile has no name, so a row is never dropped for it.
    const auto found = people.constFind(r.userId);
    const std::optional<QString> name = found != people.constEnd() ? found->name() : std::nullopt;
    job.rows.append({.days = QString::number(r.month.days),
                     .flats = QString::number(r.month.flats + r.month.jobs),
                     .name = name.value_or(t.commonSomeone()),
                     .onTime = onTimeText(r.month.onTime, r.month.late),
                     .rating = averageOneDecimal(r.month.ratingAverage)});
  }
  job.rtl = isRightToLeftLanguage(t.localeName());
  return job;
}

void loadMonthsPdfFonts(MonthsPdfJob& job) {
  job.regular = payroll_share::pdfAsset(payroll_share::kInterRegular);
  job.semiBold = payroll_share::pdfAsset(payroll_share::kInterSemiBold);
  job.arabicRegular = payroll_share::pdfAsset(payroll_share::kArabicRegular);
  job.arabicSemiBold = payroll_share::pdfAsset(payroll_share::kArabicSemiBold);
}

QString monthsPdfFileName(const QDate& month) {
  // The month key is a full day such as 2025-03-01; its first seven characters leave 2025-03.
  return QStringLiteral("pobi-months-") + monthKey(month).left(7) + QStringLiteral(".pdf");
}

table_pdf::Table monthsTableForLayout(const MonthsPdfJob& job) { return monthsTable(job); }

QByteArray renderMonthsPdf(const MonthsPdfJob& job) { return table_pdf::renderTable(monthsTable(job)); }

// The job is taken by value and moved into the worker's function, so the worker owns its texts and
// fonts and does not depend on the caller's copy.
QCoro::Task<QByteArray> makeMonthsPdf(MonthsPdfJob job) {
  auto making = pdf_pages::offThread([job = std::move(job)] { return renderMonthsPdf(job); });
  co_return co_await std::move(making);
}

}  // namespace app
