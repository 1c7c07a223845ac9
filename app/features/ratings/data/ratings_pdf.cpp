#include "app/features/ratings/data/ratings_pdf.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

namespace app {

namespace ratings_pdf {

namespace {

constexpr double kRankWidth = 30;

table_pdf::Table tableOf(const RatingsPdfJob& job) {
  table_pdf::Table t;
  t.title = job.title;
  t.subtitle = job.madeBy;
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

struct Made {
  QByteArray bytes;
  std::optional<QString> failure;
};

}  // namespace

RatingsPdfLayout layoutRatingsPdf(const RatingsPdfJob& job) { return table_pdf::layoutTable(tableOf(job)); }

QByteArray renderRatingsPdf(const RatingsPdfJob& job) { return table_pdf::renderTable(tableOf(job)); }

QCoro::Task<QByteArray> makeRatingsPdf(RatingsPdfJob job) {
  QFuture<Made> making = QtConcurrent::run([job = std::move(job)]() {
    try {
      return Made{renderRatingsPdf(job), std::nullopt};
    } catch (const std::exception& e) {
      return Made{{}, QString::fromUtf8(e.what())};
    }
  });
  const Made made = co_await making;
  if (made.failure) throw std::runtime_error(made.failure->toStdString());
  co_return made.bytes;
}

}  // namespace ratings_pdf

}  // namespace app
