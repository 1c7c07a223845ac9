#include "app/core/util/pdf_pages.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

namespace app::pdf_pages {

QString fontFamily(const QByteArray& data) {
  // The same bytes give the same family, however many documents are made.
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

QImage measuringImage() {
  QImage image(1, 1, QImage::Format_ARGB32);
  image.setDotsPerMeterX(qRound(72 * kDotsPerPoint / 0.0254));
  image.setDotsPerMeterY(qRound(72 * kDotsPerPoint / 0.0254));
  return image;
}

namespace {

// The glyphs a face's character map leads to. The PDF writer gives a glyph its text through that
// map alone, so a glyph only a font feature reaches (Inter's colon raised between figures, its dash
// and minus between capitals and figures) is painted but reads back as nothing.
bool namesEveryGlyph(const QTextLayout& layout) {
  static QMutex mutex;
  static QHash<QString, QSet<quint32>> named;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont face = run.rawFont();
    const QString key = face.familyName() + u'\n' + face.styleName() + u'\n' + QString::number(face.weight()) +
                        u'\n' + QString::number(int(face.style()));
    QMutexLocker lock(&mutex);
    auto it = named.find(key);
    if (it == named.end()) {
      QString every;
      every.reserve(0x10000);
      for (char32_t u = 1; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF) every.append(QChar(char16_t(u)));
      const QList<quint32> glyphs = face.glyphIndexesForString(every);
      it = named.insert(key, QSet<quint32>(glyphs.begin(), glyphs.end()));
    }
    for (const quint32 glyph : run.glyphIndexes())
      if (glyph != 0 && !it->contains(glyph)) return false;
  }
  return true;
}

void layOutOnce(QTextLayout& layout, const QString& text, const QFont& font, double width, Align align,
                Qt::LayoutDirection direction, bool wrap) {
  layout.setText(text);
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  option.setTextDirection(direction);
  const bool left = (align == Align::start) != (direction == Qt::RightToLeft);
  option.setAlignment(left ? Qt::AlignLeft : Qt::AlignRight);
  layout.setTextOption(option);
  layout.beginLayout();
  // In the measuring image's dots.
  const double dots = std::max(width, 0.01) * kDotsPerPoint;
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(dots);
    line.setPosition(QPointF(0, y));
    // Right-aligned right-to-left lines come out a hair past their width; keep them inside.
    const QRectF ink = line.naturalTextRect();
    if (ink.right() > dots) line.setPosition(QPointF(std::max(dots - ink.right(), -ink.left()), y));
    y += line.height();
  }
  layout.endLayout();
}

}  // namespace

void layOut(QTextLayout& layout, const QString& text, const QFont& font, double width, Align align,
            Qt::LayoutDirection direction, bool wrap) {
  layOutOnce(layout, text, font, width, align, direction, wrap);
  if (namesEveryGlyph(layout)) return;
  // A text that would read back short is set with each character's own glyph: a search or a copy
  // of the document finds "12:33" where the page shows it. Scripts that need their forms (Arabic)
  // keep them.
  QFont plain = font;
  plain.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  layOutOnce(layout, text, plain, width, align, direction, wrap);
}

QRectF inkOf(const QTextLayout& layout) {
  QRectF ink;
  for (int i = 0; i < layout.lineCount(); ++i) ink |= layout.lineAt(i).naturalTextRect();
  return QRectF(ink.x() / kDotsPerPoint, ink.y() / kDotsPerPoint, ink.width() / kDotsPerPoint,
                ink.height() / kDotsPerPoint);
}

void paint(QPainter& painter, const QTextLayout& layout, const QPointF& origin, const QColor& colour) {
  painter.save();
  painter.setPen(colour);
  painter.translate(origin);
  painter.scale(1 / kDotsPerPoint, 1 / kDotsPerPoint);
  layout.draw(&painter, QPointF());
  painter.restore();
}

namespace {

// The writer gives each glyph the first character that leads to it, and the font engine leads a tab
// to the space glyph of a font without one of its own: every space of the document would copy and
// search as a tab. Its character maps are written plainly, so the tab is put back to a space in
// place, as many bytes for as many, and no offset of the file moves.
void spacesReadAsSpaces(QByteArray& pdf) {
  static const QByteArray tab = QByteArrayLiteral("<0009>");
  static const QByteArray space = QByteArrayLiteral("<0020>");
  for (const auto& [open, close] : {std::pair{QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange")},
                                    std::pair{QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar")}}) {
    for (qsizetype at = pdf.indexOf(open); at >= 0; at = pdf.indexOf(open, at)) {
      const qsizetype end = pdf.indexOf(close, at);
      if (end < 0) break;
      for (qsizetype line = pdf.indexOf('\n', at) + 1; line > 0 && line < end;) {
        qsizetype next = pdf.indexOf('\n', line);
        if (next < 0 || next > end) next = end;
        // A line names the glyphs first (two for a range, one for a single), then what they read as.
        qsizetype token = line;
        for (int names = open.startsWith("beginbfrange") ? 2 : 1; names > 0 && token >= 0 && token < next; --names)
          token = pdf.indexOf('>', token) + 1;
        for (qsizetype hit = pdf.indexOf(tab, token); token > 0 && hit >= 0 && hit < next; hit = pdf.indexOf(tab, hit))
          pdf.replace(hit, tab.size(), space);
        line = next + 1;
      }
      at = end;
    }
  }
}

}  // namespace

QByteArray writeA4(const QString& title, const std::function<void(QPainter&, QPdfWriter&)>& draw) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Pobi"));
    QPainter painter(&writer);
    if (!painter.isActive()) throw std::runtime_error("the PDF could not be started");
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, writer);
    painter.end();
  }
  QByteArray pdf = buffer.data();
  spacesReadAsSpaces(pdf);
  return pdf;
}

namespace {

struct Made {
  QByteArray bytes;
  std::optional<QString> failure;
};

}  // namespace

QCoro::Task<QByteArray> offThread(std::function<QByteArray()> make) {
  QFuture<Made> making = QtConcurrent::run([make = std::move(make)]() {
    try {
      return Made{make(), std::nullopt};
    } catch (const std::exception& e) {
      return Made{{}, QString::fromUtf8(e.what())};
    }
  });
  const Made made = co_await making;
  if (made.failure) throw std::runtime_error(made.failure->toStdString());
  co_return made.bytes;
}

}  // namespace app::pdf_pages
