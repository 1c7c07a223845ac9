/*
 * Lays a titled table out over A4 pages and, given a painter, draws it in the same pass. Measuring
 * and rendering share that one routine, so page breaks and text positions are worked out alike for
 * both. Positions are in points from the top left of the page, and a running y moves down past the
 * title, the head and each row. Each text placed is also recorded with its page, box and ink,
 * whether or not it is drawn.
 */
#include "app/core/domain/ratings/data/table_pdf.h"

#include "app/core/util/pdf_pages.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace app::table_pdf {

namespace {

using pdf_pages::kDotsPerPoint;
constexpr double kPageW = pdf_pages::kA4Width;
constexpr double kPageH = pdf_pages::kA4Height;
constexpr double kMargin = 36;
constexpr double kPadX = 6;
constexpr double kPadY = 5;
const QColor kGrey(112, 112, 106);
const QColor kLine(235, 230, 220);
const QColor kHeadFill(245, 241, 234);

// Keeps a reference to the table, which must outlive this object; both callers below use it within
// a single call.
class TablePages {
 public:
  explicit TablePages(const Table& job) : job_(job), measure_(pdf_pages::measuringImage()) {
    const QString regular = pdf_pages::fontFamily(job.fonts.regular);
    const QString semiBold = pdf_pages::fontFamily(job.fonts.semiBold);
    const QString arabic = pdf_pages::fontFamily(job.fonts.arabicRegular);
    const QString arabicBold = pdf_pages::fontFamily(job.fonts.arabicSemiBold);
    // Each style falls back on the other script's regular face.
    body_ = job.rtl ? QStringList{arabic, regular} : QStringList{regular, arabic};
    bold_ = job.rtl ? QStringList{arabicBold, regular} : QStringList{semiBold, arabic};
  }

  // Both pointers may be null: without a painter nothing is drawn, and without a writer page
  // breaks are only counted.
  Layout run(QPainter* painter, QPdfWriter* writer) {
    texts_.clear();
    const double width = kPageW - 2 * kMargin;
    double y = kMargin;
    int page = 0;
    // The box has no height yet; text() returns what the wrapped lines took, and y advances by
    // that.
    y += text(painter, page, QRectF(kMargin, y, width, 0), job_.title, font(true, 18), Qt::black, Align::start);
    if (job_.subtitle) {
      y += 4;
      y += text(painter, page, QRectF(kMargin, y, width, 0), *job_.subtitle, font(false, 10), kGrey, Align::start);
    }
    y += 14;

    // Columns stand left to right in either direction; only the text inside a cell follows it.
    const size_t n = job_.columns.size();
    double fixed = 0, weights = 0;
    // A column with a fixed width above 0 takes exactly that, and the others share the rest by
    // weight. With 500 points to fill, one column fixed at 100 and weights of 1 and 3, the widths
    // are 100, 100 and 300.
    for (const Column& c : job_.columns) c.fixed > 0 ? fixed += c.fixed : weights += c.weight;
    // Fixed columns wider than the page leave 0 for the weighted ones, not a negative width.
    const double flexible = std::max(0.0, width - fixed);
    std::vector<double> lefts(n), widths(n);
    double x = kMargin;
    for (size_t i = 0; i < n; ++i) {
      const Column& c = job_.columns[i];
      widths[i] = c.fixed > 0 ? c.fixed : (weights > 0 ? flexible * c.weight / weights : 0);
      lefts[i] = x;
      x += widths[i];
    }
    // A row shorter than the column list gets blank cells at its end; cells beyond the last column
    // are ignored.
    auto cellOf = [](const QStringList& cells, size_t i) { return i < size_t(cells.size()) ? cells[qsizetype(i)] : QString(); };

    // The tallest cell sets the row's height: 14 points of text give 14 + 2 × 5 = 24. The font and
    // inner width must match those in paintRow, or the text would wrap differently from what was
    // measured.
    auto rowHeight = [&](const QStringList& cells, bool head) {
      double h = 0;
      for (size_t i = 0; i < n; ++i)
        h = std::max(h, textHeight(cellOf(cells, i), font(head, head ? 10 : 11), widths[i] - 2 * kPadX));
      return h + 2 * kPadY;
    };
    // The head's fill comes first, since it would cover lines or text painted before it. Lines are
    // 1 point thick and start half a point early, so they centre on the edge.
    auto paintRow = [&](const QStringList& cells, bool head, double top, double h, bool lineAbove) {
      if (painter && head) pdf_pages::fill(*painter, QRectF(kMargin, top, width, h), kHeadFill);
      if (painter && lineAbove) pdf_pages::fill(*painter, QRectF(kMargin, top - 0.5, width, 1), kLine);
      for (size_t i = 0; i < n; ++i) {
        if (painter && i > 0) pdf_pages::fill(*painter, QRectF(lefts[i] - 0.5, top, 1, h), kLine);
        text(painter, page, QRectF(lefts[i] + kPadX, top + kPadY, widths[i] - 2 * kPadX, h - 2 * kPadY), cellOf(cells, i),
             font(head, head ? 10 : 11), Qt::black, job_.columns[i].align);
      }
    };

    const double headH = rowHeight(job_.head, true);
    // The head is painted once, so later pages begin directly with a row.
    paintRow(job_.head, true, y, headH, false);
    y += headH;
    const double bottom = kPageH - kMargin;
    bool firstOnPage = false;
    for (const QStringList& cells : job_.rows) {
      const double h = rowHeight(cells, false);
      // A row is not split: if it would pass the bottom margin, it moves whole to the next page.
      if (y + h > bottom) {
        ++page;
        if (writer) writer->newPage();
        y = kMargin;
        firstOnPage = true;
      }
      // The first row after a page break has no line above it; the row right below the head does
      // have one.
      paintRow(cells, false, y, h, !firstOnPage);
      firstOnPage = false;
      y += h;
    }
    Layout out;
    // Pages are numbered from 0, so a table that never breaks counts as one page.
    out.pageCount = page + 1;
    out.contentRect = QRectF(kMargin, kMargin, width, kPageH - 2 * kMargin);
    out.texts = texts_;
    return out;
  }

 private:
  [[nodiscard]] QFont font(bool bold, double points) const {
    QFont f;
    f.setFamilies(bold ? bold_ : body_);
    // A pixel size, unlike a point size, does not depend on the device's resolution, so text
    // measured on the image keeps its size in the PDF.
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
    // The recorded box grows to the text's height, which matters for the title and subtitle,
    // passed in with a height of 0. Blank cells are recorded too.
    texts_.append(PlacedText{page, QRectF(box.x(), box.y(), box.width(), std::max(box.height(), height)),
                             pdf_pages::inkOf(layout).translated(box.topLeft()), text});
    if (painter) pdf_pages::paint(*painter, layout, box.topLeft(), colour);
    return height;
  }

  const Table& job_;
  QImage measure_;
  QStringList body_, bold_;
  QList<PlacedText> texts_;
};

}  // namespace

Layout layoutTable(const Table& table) {
  TablePages pages(table);
  return pages.run(nullptr, nullptr);
}

QByteArray renderTable(const Table& table) {
  TablePages pages(table);
  // The Layout that run() returns is dropped here; layoutTable is the way to get it.
  return pdf_pages::writeA4(table.title, [&](QPainter& painter, QPdfWriter& writer) { pages.run(&painter, &writer); });
}

}  // namespace app::table_pdf
