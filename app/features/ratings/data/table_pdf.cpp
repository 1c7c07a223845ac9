/*
 * Lays out a table on A4 pages and, if asked, draws it as a PDF. TablePages::run() does both in a
 * single pass from top to bottom: without a painter it only records where each text lands, with
 * one it draws as well, so the recorded layout and the document agree. Positions are in points
 * from the top left of the page; text is shaped on a grid 100 times finer and scaled down when
 * drawn. The table's head appears once, on the first page.
 */
#include "app/features/ratings/data/table_pdf.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <stdexcept>

namespace app::table_pdf {

namespace {

constexpr double kPageW = 595.28;
constexpr double kPageH = 841.89;
constexpr double kMargin = 36;
constexpr double kPadX = 6;
constexpr double kPadY = 5;
constexpr double kDotsPerPoint = 100;
const QColor kGrey(112, 112, 106);
const QColor kLine(235, 230, 220);
const QColor kHeadFill(245, 241, 234);

// Fonts are registered once per process; the same bytes give the same family.
QString familyOf(const QByteArray& data) {
  static QMutex mutex;
  static QHash<QByteArray, QString> known;
  // The lock spans both lookup and registration, so two threads with the same new font can't
  // register it twice.
  QMutexLocker lock(&mutex);
  // A hash as the key spares the map from holding whole font files.
  const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  // Empty or unreadable data ends in the exception below and isn't remembered, so the next call
  // tries again.
  const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) throw std::runtime_error("a PDF font could not be read");
  known.insert(key, families.first());
  return families.first();
}

class TablePages {
 public:
  // The table is held by reference and must outlive this object. All four fonts are resolved here,
  // so one unusable font throws before anything is drawn.
  explicit TablePages(const Table& job) : job_(job) {
    measure_ = QImage(1, 1, QImage::Format_ARGB32);
    // 72 × 100 dots per inch, about 283465 per metre. Text is measured against this image even
    // when a PDF is being drawn, so lines break at the same places either way.
    measure_.setDotsPerMeterX(qRound(72 * kDotsPerPoint / 0.0254));
    measure_.setDotsPerMeterY(qRound(72 * kDotsPerPoint / 0.0254));
    const QString regular = familyOf(job.fonts.regular), semiBold = familyOf(job.fonts.semiBold);
    const QString arabic = familyOf(job.fonts.arabicRegular), arabicBold = familyOf(job.fonts.arabicSemiBold);
    // Each style falls back on the other script's regular face.
    body_ = job.rtl ? QStringList{arabic, regular} : QStringList{regular, arabic};
    bold_ = job.rtl ? QStringList{arabicBold, regular} : QStringList{semiBold, arabic};
  }

  Layout run(QPainter* painter, QPdfWriter* writer) {
    // Emptying the list lets the same object run again without doubled records.
    texts_.clear();
    const double width = kPageW - 2 * kMargin;
    double y = kMargin;
    int page = 0;
    // The box has no height yet; text() returns the height it took, which moves y on.
    y += text(painter, page, QRectF(kMargin, y, width, 0), job_.title, font(true, 18), Qt::black, Align::start);
    if (job_.subtitle) {
      y += 4;
      y += text(painter, page, QRectF(kMargin, y, width, 0), *job_.subtitle, font(false, 10), kGrey, Align::start);
    }
    y += 14;

    // Columns stand left to right in either direction; only the text inside a cell follows it.
    const size_t n = job_.columns.size();
    double fixed = 0, weights = 0;
    for (const Column& c : job_.columns) c.fixed > 0 ? fixed += c.fixed : weights += c.weight;
    // Fixed columns wider than the page leave 0 to share, never a negative width.
    const double flexible = std::max(0.0, width - fixed);
    std::vector<double> lefts(n), widths(n);
    double x = kMargin;
    for (size_t i = 0; i < n; ++i) {
      const Column& c = job_.columns[i];
      // The usable width is 595.28 − 72 = 523.28. With one fixed column of 30 and weights 3, 1 and
      // 1, 493.28 is shared: 295.97 for the first and 98.66 for each of the others.
      widths[i] = c.fixed > 0 ? c.fixed : (weights > 0 ? flexible * c.weight / weights : 0);
      lefts[i] = x;
      x += widths[i];
    }
    // A row with too few cells gets empty ones, and cells beyond the last column are ignored.
    auto cellOf = [](const QStringList& cells, size_t i) { return i < size_t(cells.size()) ? cells[qsizetype(i)] : QString(); };

    // The tallest cell sets the height. Fonts and inner widths must match those in paintRow, or
    // the text would wrap differently from what was measured.
    auto rowHeight = [&](const QStringList& cells, bool head) {
      double h = 0;
      for (size_t i = 0; i < n; ++i)
        h = std::max(h, textHeight(cellOf(cells, i), font(head, head ? 10 : 11), widths[i] - 2 * kPadX));
      return h + 2 * kPadY;
    };
    auto paintRow = [&](const QStringList& cells, bool head, double top, double h, bool lineAbove) {
      if (painter && head) painter->fillRect(QRectF(kMargin, top, width, h), kHeadFill);
      // The line is 1 point thick and starts half a point higher, so it is centred on the edge
      // between the rows.
      if (painter && lineAbove) painter->fillRect(QRectF(kMargin, top - 0.5, width, 1), kLine);
      for (size_t i = 0; i < n; ++i) {
        if (painter && i > 0) painter->fillRect(QRectF(lefts[i] - 0.5, top, 1, h), kLine);
        text(painter, page, QRectF(lefts[i] + kPadX, top + kPadY, widths[i] - 2 * kPadX, h - 2 * kPadY), cellOf(cells, i),
             font(head, head ? 10 : 11), Qt::black, job_.columns[i].align);
      }
    };

    const double headH = rowHeight(job_.head, true);
    paintRow(job_.head, true, y, headH, false);
    y += headH;
    const double bottom = kPageH - kMargin;
    bool firstOnPage = false;
    for (const QStringList& cells : job_.rows) {
      const double h = rowHeight(cells, false);
      // A row is moved whole and not split. The limit is 841.89 − 36 = 805.89: a row 24 high at y
      // = 790 would reach 814, so it starts the next page at 36. Pages are counted without a
      // writer too.
      if (y + h > bottom) {
        ++page;
        if (writer) writer->newPage();
        y = kMargin;
        firstOnPage = true;
      }
      // The first row after a page break has no line above it; the row right below the head does.
      paintRow(cells, false, y, h, !firstOnPage);
      firstOnPage = false;
      y += h;
    }
    Layout out;
    out.pageCount = page + 1;
    out.contentRect = QRectF(kMargin, kMargin, width, kPageH - 2 * kMargin);
    out.texts = texts_;
    return out;
  }

 private:
  [[nodiscard]] QFont font(bool bold, double points) const {
    QFont f;
    f.setFamilies(bold ? bold_ : body_);
    // The size is in dots of the fine grid, so 11 points become 1100.
    f.setPixelSize(qRound(points * kDotsPerPoint));
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  }

  void layOut(QTextLayout& layout, const QString& text, const QFont& font, double width, Align align) const {
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTextDirection(job_.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Start is the left side in left-to-right text and the right side in right-to-left; end is the
    // reverse.
    const bool left = (align == Align::start) != job_.rtl;
    option.setAlignment(left ? Qt::AlignLeft : Qt::AlignRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const double dots = std::max(width, 0.01) * kDotsPerPoint;
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(dots);
      line.setPosition(QPointF(0, y));
      const QRectF ink = line.naturalTextRect();
      // Text that sticks out on the right is moved back, but never past the left edge. With 1000
      // dots and ink from 20 to 1015 it moves by 15; with ink from 10 it moves only by 10.
      if (ink.right() > dots) line.setPosition(QPointF(std::max(dots - ink.right(), -ink.left()), y));
      y += line.height();
    }
    layout.endLayout();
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
    QRectF ink;
    for (int i = 0; i < layout.lineCount(); ++i) ink |= layout.lineAt(i).naturalTextRect();
    // Ink is measured in dots from the box's corner: an x of 250 in a box at 42 lands at 44.5
    // points.
    const QRectF inkPoints(box.x() + ink.x() / kDotsPerPoint, box.y() + ink.y() / kDotsPerPoint,
                           ink.width() / kDotsPerPoint, ink.height() / kDotsPerPoint);
    texts_.append(PlacedText{page, QRectF(box.x(), box.y(), box.width(), std::max(box.height(), height)), inkPoints, text});
    if (painter) {
      painter->save();
      painter->setPen(colour);
      // Translate comes before scale, as the box is in points; the other way round its offset
      // would shrink a hundredfold too.
      painter->translate(box.topLeft());
      painter->scale(1 / kDotsPerPoint, 1 / kDotsPerPoint);
      layout.draw(painter, QPointF());
      painter->restore();
    }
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
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // At 72 dots per inch one painter unit is one point, the unit run() uses. The page margins are
    // zero because run() adds its own.
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    writer.setTitle(table.title);
    writer.setCreator(QStringLiteral("Pobi"));
    QPainter painter(&writer);
    if (!painter.isActive()) throw std::runtime_error("the PDF could not be started");
    painter.setRenderHint(QPainter::Antialiasing);
    pages.run(&painter, &writer);
    // Ending the painter completes the document, so the buffer may be read only after this.
    painter.end();
  }
  return buffer.data();
}

}  // namespace app::table_pdf
