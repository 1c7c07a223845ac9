/*
 * Turns a ratings job into a general table and leaves measuring and drawing to table_pdf. The
 * layout and the document both start from tableOf(), so they describe the same table.
 */
#include "app/features/ratings/data/ratings_pdf.h"

namespace app {

namespace ratings_pdf {

namespace {

constexpr double kRankWidth = 30;

table_pdf::Table tableOf(const RatingsPdfJob& job) {
  table_pdf::Table t;
  t.title = job.title;
  t.subtitle = job.madeBy;
  // Columns, head and row cells are matched by position: rank, name, average, count. A change of
  // order must be made in all three. The name takes three fifths of the width left beside the
  // rank.
  t.columns = {{.fixed = kRankWidth, .weight = 0, .align = table_pdf::Align::start},
               {.fixed = 0, .weight = 3, .align = table_pdf::Align::start},
               {.fixed = 0, .weight = 1, .align = table_pdf::Align::end},
               {.fixed = 0, .weight = 1, .align = table_pdf::Align::end}};
  t.head = {job.headers.rank, job.headers.name, job.headers.average, job.headers.count};
  for (const RatingsPdfRow& r : job.rows) t.rows.append({r.rank, r.name, r.average, r.count});
  t.fonts = {job.regular, job.semiBold, job.arabicRegular, job.arabicSemiBold};
  t.rtl = job.rtl;
  return t;
}

}  // namespace

RatingsPdfLayout layoutRatingsPdf(const RatingsPdfJob& job) { return table_pdf::layoutTable(tableOf(job)); }

QByteArray renderRatingsPdf(const RatingsPdfJob& job) { return table_pdf::renderTable(tableOf(job)); }

QCoro::Task<QByteArray> makeRatingsPdf(RatingsPdfJob job) {
  // The job moves into the closure, so the worker has its own data and doesn't depend on the
  // caller's.
  auto making = pdf_pages::offThread([job = std::move(job)] { return renderRatingsPdf(job); });
  co_return co_await std::move(making);
}

}  // namespace ratings_pdf

}  // namespace app
