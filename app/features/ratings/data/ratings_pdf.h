#pragma once
// The team's ratings as an A4 PDF: a title, who made it and when, and a table of people in ranking
// order with their average and number of ratings. Everything it needs (texts in the member's language,
// the four fonts) travels in the job, so the document is made off the UI thread.

#include "app/core/domain/ratings/data/table_pdf.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QRectF>
#include <QString>

namespace app {

struct RatingsPdfRow {
  QString average;
  QString count;
  QString name;
  QString rank;
};

struct RatingsPdfHeaders {
  QString average;
  QString count;
  QString name;
  QString rank;
};

struct RatingsPdfJob {
  QString title;
  QString madeBy;
  RatingsPdfHeaders headers;
  QList<RatingsPdfRow> rows;
  QByteArray regular;
  QByteArray semiBold;
  QByteArray arabicRegular;
  QByteArray arabicSemiBold;
  bool rtl = false;
};

namespace ratings_pdf {

using PlacedText = table_pdf::PlacedText;
using RatingsPdfLayout = table_pdf::Layout;

// Where everything lands, without the PDF. Runs on any thread; throws on unusable fonts.
[[nodiscard]] RatingsPdfLayout layoutRatingsPdf(const RatingsPdfJob& job);
// The document's bytes. Runs on any thread.
[[nodiscard]] QByteArray renderRatingsPdf(const RatingsPdfJob& job);
// The same on a worker thread of its own; a failure there is raised here.
QCoro::Task<QByteArray> makeRatingsPdf(RatingsPdfJob job);

}  // namespace ratings_pdf

}  // namespace app
