#include "app/features/ratings/data/ratings_pdf.h"

#include "app/core/util/pdf_pages.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace app {

namespace ratings_pdf {

namespace {

using pdf_pages::Align;
using pdf_pages::kDotsPerPoint;
constexpr double kPageW = pdf_pages::kA4Width;
constexpr double kPageH = pdf_pages::kA4Height;
constexpr double kMargin = 36;
constexpr double kRankWidth = 30;
constexpr double kPadX = 6;
constexpr double kPadY = 5;
const QColor kGrey(112, 112, 106);
const QColor kLine(235, 230, 220);
const QColor kHeadFill(245, 241, 234);

class RatingsPages {
 public:
  explicit RatingsPages(const RatingsPdfJob& job) : job_(job), measure_(pdf_pages::measuringImage()) {
    const QString regular = pdf_pages::fontFamily(job.regular), semiBold = pdf_pages::fontFamily(job.semiBold);
    const QString arabic = pdf_pages::fontFamily(job.arabicRegular);
    const QString arabicBold = pdf_pages::fontFamily(job.arabicSemiBold);
    // Each style falls back on the other script's regular face.
    body_ = job.rtl ? QStringList{arabic, regular} : QStringList{regular, arabic};
    bold_ = job.rtl ? QStringList{arabicBold, regular} : QStringList{semiBold, arabic};
  }

  RatingsPdfLayout run(QPainter* painter, QPdfWriter* writer) {
    texts_.clear();
    const double width = kPageW - 2 * kMargin;
    double y = kMargin;
    int page = 0;
    y += text(painter, page, QRectF(kMargin, y, width, 0), job_.title, font(true, 18), Qt::black, Align::start);
    y += 4;
    y += text(painter, page, QRectF(kMargin, y, width, 0), job_.madeBy, font(false, 10), kGrey, Align::start);
    y += 14;

    const double flexible = width - kRankWidth;
    const double lefts[4] = {kMargin, kMargin + kRankWidth, kMargin + kRankWidth + flexible * 3 / 5,
                             kMargin + kRankWidth + flexible * 4 / 5};
    const double widths[4] = {kRankWidth, flexible * 3 / 5, flexible / 5, flexible / 5};
    const Align aligns[4] = {Align::start, Align::start, Align::end, Align::end};

    auto rowHeight = [&](const QStringList& cells, bool head) {
      double h = 0;
      for (int i = 0; i < 4; ++i) h = std::max(h, textHeight(cells[i], font(head, head ? 10 : 11), widths[i] - 2 * kPadX));
      return h + 2 * kPadY;
    };
    auto paintRow = [&](const QStringList& cells, bool head, double top, double h, bool lineAbove) {
      if (painter && head) painter->fillRect(QRectF(kMargin, top, width, h), kHeadFill);
      if (painter && lineAbove) painter->fillRect(QRectF(kMargin, top - 0.5, width, 1), kLine);
      for (int i = 0; i < 4; ++i) {
        if (painter && i > 0) painter->fillRect(QRectF(lefts[i] - 0.5, top, 1, h), kLine);
        text(painter, page, QRectF(lefts[i] + kPadX, top + kPadY, widths[i] - 2 * kPadX, h - 2 * kPadY), cells[i],
             font(head, head ? 10 : 11), Qt::black, aligns[i]);
      }
    };

    const QStringList head{job_.headers.rank, job_.headers.name, job_.headers.average, job_.headers.count};
    const double headH = rowHeight(head, true);
    paintRow(head, true, y, headH, false);
    y += headH;
    const double bottom = kPageH - kMargin;
    bool firstOnPage = false;
    for (const RatingsPdfRow& r : job_.rows) {
      const QStringList cells{r.rank, r.name, r.average, r.count};
      const double h = rowHeight(cells, false);
      if (y + h > bottom) {
        ++page;
        if (writer) writer->newPage();
        y = kMargin;
        firstOnPage = true;
      }
      paintRow(cells, false, y, h, !firstOnPage);
      firstOnPage = false;
      y += h;
    }
    RatingsPdfLayout out;
    out.pageCount = page + 1;
    out.contentRect = QRectF(kMargin, kMargin, width, kPageH - 2 * kMargin);
    out.texts = texts_;
    return out;
  }

 private:
  [[nodiscard]] QFont font(bool bold, double points) const {
    QFont f;
    f.setFamilies(bold ? bold_ : body_);
    f.setPixelSize(qRound(points * kDotsPerPoint));
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  }

  void layOut(QTextLayout& layout, const QString& text, const QFont& font, double width, Align align) const {
    pdf_pages::layOut(layout, text, font, width, align, job_.rtl ? Qt::RightToLeft : Qt::LeftToRight);
  }

  [[nodiscard]] double textHeight(const QString& text, const QFont& font, double width) const {
    QTextLayout layout(QString(), font, const_cast<QImage*>(&measure_));
    layOut(layout, text, font, width, Align::start);
    return layout.boundingRect().height() / kDotsPerPoint;
  }

  // Draws a text at the top of its box; answers the height its lines take.
  double text(QPainter* painter, int page, const QRectF& box, const QString& text, const QFont& font,
              const QColor& colour, Align align) {
    QTextLayout layout(QString(), font, const_cast<QImage*>(&measure_));
    layOut(layout, text, font, box.width(), align);
    const double height = layout.boundingRect().height() / kDotsPerPoint;
    texts_.append(PlacedText{page, QRectF(box.x(), box.y(), box.width(), std::max(box.height(), height)),
                             pdf_pages::inkOf(layout).translated(box.topLeft()), text});
    if (painter) pdf_pages::paint(*painter, layout, box.topLeft(), colour);
    return height;
  }

  const RatingsPdfJob& job_;
  QImage measure_;
  QStringList body_, bold_;
  QList<PlacedText> texts_;
};

}  // namespace

RatingsPdfLayout layoutRatingsPdf(const RatingsPdfJob& job) {
  RatingsPages pages(job);
  return pages.run(nullptr, nullptr);
}

QByteArray renderRatingsPdf(const RatingsPdfJob& job) {
  RatingsPages pages(job);
  return pdf_pages::writeA4(job.title, [&](QPainter& painter, QPdfWriter& writer) { pages.run(&painter, &writer); });
}

QCoro::Task<QByteArray> makeRatingsPdf(RatingsPdfJob job) {
  auto making = pdf_pages::offThread([job = std::move(job)] { return renderRatingsPdf(job); });
  co_return co_await std::move(making);
}

}  // namespace ratings_pdf

}  // namespace app
