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

#include <cctype>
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

namespace {

// Everything is drawn in dots under one scale that stays set, and the pen changes only with the
// colour: each change of the painter's state costs the file a state of its own around every text.
void inDots(QPainter& painter) {
  static const QTransform dots = QTransform::fromScale(1 / kDotsPerPoint, 1 / kDotsPerPoint);
  if (painter.worldTransform() != dots) painter.setWorldTransform(dots);
}

QRectF dotsOf(const QRectF& points) {
  return QRectF(points.x() * kDotsPerPoint, points.y() * kDotsPerPoint, points.width() * kDotsPerPoint,
                points.height() * kDotsPerPoint);
}

}  // namespace

void paint(QPainter& painter, const QTextLayout& layout, const QPointF& origin, const QColor& colour) {
  inDots(painter);
  if (painter.pen().color() != colour || painter.pen().style() != Qt::SolidLine) painter.setPen(colour);
  layout.draw(&painter, origin * kDotsPerPoint);
}

void fill(QPainter& painter, const QRectF& points, const QColor& colour) {
  inDots(painter);
  painter.fillRect(dotsOf(points), colour);
}

void image(QPainter& painter, const QRectF& points, const QImage& picture) {
  inDots(painter);
  painter.drawImage(dotsOf(points), picture);
}

namespace {

bool needsRewrite(uint code) {
  return code == 0x09 || (code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFE);
}

QByteArray hex4(uint value) { return QByteArray::number(value, 16).rightJustified(4, '0').toUpper(); }

// What a glyph reads as, given the character the writer found for it: the writer gives each glyph the
// first character of the font's map that leads to it. A tab leads to the space glyph of a font without
// one of its own, and Arabic's joined forms are reached only through their presentation forms
// (U+FB50-U+FDFF, U+FE70-U+FEFF), which no search or copy matches: a joined form reads as its letter,
// a ligature as its letters. Readers turn a right-to-left run round glyph by glyph and a ligature's
// letters with it, so those are given last first and come out in the order they are written.
QByteArray readsAs(const QByteArray& hex) {
  if (hex.size() != 4) return hex;
  bool ok = false;
  const uint code = hex.toUInt(&ok, 16);
  if (!ok) return hex;
  if (!needsRewrite(code)) return hex;
  if (code == 0x09) return QByteArrayLiteral("0020");
  const QString letters = QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
  if (letters.isEmpty() || letters == QString(QChar(char16_t(code)))) return hex;
  QByteArray out;
  for (qsizetype i = letters.size() - 1; i >= 0; --i) out += hex4(letters.at(i).unicode());
  return out;
}

// A character map's ranges and singles with every glyph read as above; a range that steps through
// codes needing another reading is written out glyph by glyph.
QByteArray rewrittenMap(const QByteArray& map) {
  QByteArray out;
  out.reserve(map.size() + map.size() / 4);
  qsizetype at = 0;
  for (const auto& [open, close] : {std::pair{QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange")},
                                    std::pair{QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar")}}) {
    const bool ranges = open == "beginbfrange";
    for (qsizetype from = map.indexOf(open, at); from >= 0; from = map.indexOf(open, at)) {
      const qsizetype body = map.indexOf('\n', from) + 1;
      const qsizetype end = map.indexOf(close, body);
      if (body <= 0 || end < 0) break;
      out += map.mid(at, body - at);
      for (const QByteArray& line : map.mid(body, end - body).split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        // "<src> <dst>", "<lo> <hi> <dst>" or "<lo> <hi> [<dst> ...]".
        QList<QByteArray> codes;
        for (qsizetype i = line.indexOf('<'); i >= 0; i = line.indexOf('<', i + 1)) {
          const qsizetype j = line.indexOf('>', i);
          if (j < 0) break;
          codes << line.mid(i + 1, j - i - 1);
        }
        const bool array = line.contains('[');
        if (!ranges && codes.size() == 2) {
          out += '<' + codes[0] + "> <" + readsAs(codes[1]) + ">\n";
        } else if (ranges && codes.size() >= 3 && array) {
          out += '<' + codes[0] + "> <" + codes[1] + "> [";
          for (qsizetype i = 2; i < codes.size(); ++i) out += '<' + readsAs(codes[i]) + "> ";
          out += "]\n";
        } else if (ranges && codes.size() == 3) {
          const uint lo = codes[0].toUInt(nullptr, 16), hi = codes[1].toUInt(nullptr, 16);
          const uint first = codes[2].toUInt(nullptr, 16);
          bool plain = true;
          for (uint g = lo; g <= hi && plain; ++g) plain = !needsRewrite(first + (g - lo));
          if (plain) {
            out += line + '\n';
          } else {
            out += '<' + codes[0] + "> <" + codes[1] + "> [";
            for (uint g = lo; g <= hi; ++g) out += '<' + readsAs(hex4(first + (g - lo))) + "> ";
            out += "]\n";
          }
        } else {
          out += line + '\n';
        }
      }
      at = end;
    }
  }
  out += map.mid(at);
  return out;
}

// The file's character maps (written plainly, each its own stream) take the readings above; the
// streams' lengths and the cross-reference table follow the bytes that moved.
void glyphsReadAsTheirLetters(QByteArray& pdf) {
  struct Edit {
    qsizetype from;
    qsizetype length;
    QByteArray with;
  };
  QList<Edit> edits;
  static const QByteArray kMap = QByteArrayLiteral("begincmap");
  static const QByteArray kStream = QByteArrayLiteral("stream\n");
  static const QByteArray kLength = QByteArrayLiteral("/Length ");
  for (qsizetype hit = pdf.indexOf(kMap); hit >= 0; hit = pdf.indexOf(kMap, hit + kMap.size())) {
    const qsizetype content = pdf.lastIndexOf(kStream, hit) + kStream.size();
    const qsizetype length = pdf.lastIndexOf(kLength, content);
    const qsizetype dictionary = pdf.lastIndexOf("<<", content);
    if (content < kStream.size() || length < 0 || length < dictionary) continue;
    // A filtered stream is not read here.
    if (pdf.mid(dictionary, content - dictionary).contains("/Filter")) continue;
    qsizetype digits = length + kLength.size();
    while (digits < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf[digits]))) ++digits;
    const qsizetype size = pdf.mid(length + kLength.size(), digits - length - kLength.size()).toLongLong();
    const QByteArray map = pdf.mid(content, size);
    const QByteArray mapped = rewrittenMap(map);
    if (mapped == map) continue;
    edits.append({length + kLength.size(), digits - length - kLength.size(), QByteArray::number(mapped.size())});
    edits.append({content, size, mapped});
    hit = content + size;
  }
  if (edits.isEmpty()) return;
  const auto moved = [&edits](qsizetype offset) {
    qsizetype by = 0;
    for (const Edit& e : edits)
      if (e.from < offset) by += e.with.size() - e.length;
    return offset + by;
  };
  QByteArray out;
  out.reserve(pdf.size() + 4096);
  qsizetype at = 0;
  for (const Edit& e : edits) {
    out.append(pdf.constData() + at, e.from - at);
    out += e.with;
    at = e.from + e.length;
  }
  out.append(pdf.constData() + at, pdf.size() - at);
  // The table of offsets: "xref", "0 N", then N lines of ten digits, and the offset of the table.
  const qsizetype xref = out.lastIndexOf("\nxref\n");
  const qsizetype startxref = out.lastIndexOf("startxref\n");
  if (xref < 0 || startxref < 0) {
    pdf = out;
    return;
  }
  qsizetype line = out.indexOf('\n', xref + 6) + 1;
  while (line > 0 && line + 20 <= startxref && std::isdigit(static_cast<unsigned char>(out[line]))) {
    if (out.mid(line + 17, 1) == "n") {
      const QByteArray shifted = QByteArray::number(moved(out.mid(line, 10).toLongLong())).rightJustified(10, '0');
      out.replace(line, 10, shifted);
    }
    line += 20;
  }
  const qsizetype number = startxref + 10;
  qsizetype numberEnd = number;
  while (numberEnd < out.size() && std::isdigit(static_cast<unsigned char>(out[numberEnd]))) ++numberEnd;
  out.replace(number, numberEnd - number, QByteArray::number(moved(out.mid(number, numberEnd - number).toLongLong())));
  pdf = out;
}

}  // namespace

QByteArray writeA4(const QString& title, const std::function<void(QPainter&, QPdfWriter&)>& draw) {
  // The writer sends its file in many small pieces: room for a long document from the start.
  QByteArray bytes;
  bytes.reserve(1 << 20);
  QBuffer buffer(&bytes);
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
  glyphsReadAsTheirLetters(pdf);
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
