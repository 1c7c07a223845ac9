#include "app/features/ratings/data/ratings_pdf.h"

#include <QBuffer>
#include <QCoroFuture>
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
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

namespace ratings_pdf {

namespace {

constexpr double kPageW = 595.28;
constexpr double kPageH = 841.89;
constexpr double kMargin = 36;
constexpr double kRankWidth = 30;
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
  QMutexLocker lock(&mutex);
  const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) throw std::runtime_error("a PDF font could not be read");
  known.insert(key, families.first());
  return families.first();
}

enum class Align { start, end };

class RatingsPages {
 public:
  explicit RatingsPages(const RatingsPdfJob& job) : job_(job) {
    measure_ = QImage(1, 1, QImage::Format_ARGB32);
    measure_.setDotsPerMeterX(qRound(72 * kDotsPerPoint / 0.0254));
    measure_.setDotsPerMeterY(qRound(72 * kDotsPerPoint / 0.0254));
    const QString regular = familyOf(job.regular), semiBold = familyOf(job.semiBold);
    const QString arabic = familyOf(job.arabicRegular), arabicBold = familyOf(job.arabicSemiBold);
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
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTextDirection(job_.rtl ? Qt::RightToLeft : Qt::LeftToRight);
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
    const QRectF inkPoints(box.x() + ink.x() / kDotsPerPoint, box.y() + ink.y() / kDotsPerPoint,
                           ink.width() / kDotsPerPoint, ink.height() / kDotsPerPoint);
    texts_.append(PlacedText{page, QRectF(box.x(), box.y(), box.width(), std::max(box.height(), height)), inkPoints, text});
    if (painter) {
      painter->save();
      painter->setPen(colour);
      painter->translate(box.topLeft());
      painter->scale(1 / kDotsPerPoint, 1 / kDotsPerPoint);
      layout.draw(painter, QPointF());
      painter->restore();
    }
    return height;
  }

  const RatingsPdfJob& job_;
  QImage measure_;
  QStringList body_, bold_;
  QList<PlacedText> texts_;
};

struct Made {
  QByteArray bytes;
  std::optional<QString> failure;
};

}  // namespace

RatingsPdfLayout layoutRatingsPdf(const RatingsPdfJob& job) {
  RatingsPages pages(job);
  return pages.run(nullptr, nullptr);
}

QByteArray renderRatingsPdf(const RatingsPdfJob& job) {
  RatingsPages pages(job);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    writer.setTitle(job.title);
    writer.setCreator(QStringLiteral("Pobi"));
    QPainter painter(&writer);
    if (!painter.isActive()) throw std::runtime_error("the PDF could not be started");
    painter.setRenderHint(QPainter::Antialiasing);
    pages.run(&painter, &writer);
    painter.end();
  }
  return buffer.data();
}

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
