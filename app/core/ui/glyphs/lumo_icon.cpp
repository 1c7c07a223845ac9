#include "app/core/ui/glyphs/lumo_icon.h"

#include "app/core/theme/app_theme.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QTimer>

#include <zlib.h>

#include <memory>
#include <unordered_map>

namespace app {

namespace {

struct GlyphEntry {
  const char* name;
  const char* body;
  double width;
  bool joins, mirrored, filled, fillAndStroke;
};

constexpr GlyphEntry kGlyphs[] = {
#define G(name, body, width, joins, mirrored, filled, both) {#name, body, width, joins, mirrored, filled, both},
#include "app/core/ui/glyphs/lumo_glyphs.inc"
#undef G
};

const GlyphEntry& entryOf(LumoGlyph g) { return kGlyphs[static_cast<int>(g)]; }

// A decimal with at least one digit after the point: 2.2, 2.0.
QString widthText(double w) {
  QString s = QString::number(w, 'g', 6);
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s;
}

constexpr double kGrid = 24;
// The colour glyphs are recorded in; painting tints them (opaque black).
constexpr quint32 kRecordedInk = 0xff000000u;

// A recording is a kilobyte or two and repeats its header, pen and brush for every stroke. At the
// fastest level, with a window and hash table sized for it, it packs to about a quarter without the
// quarter megabyte of state zlib's defaults allocate and clear for each of the warmed pictures.
constexpr int kWindowBits = 11;
constexpr int kMemLevel = 4;

struct Packed {
  QByteArray bytes;
  uint rawSize = 0;  // 0: `bytes` holds the recording as it is
};

Packed pack(const char* data, uint size) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return {QByteArray(data, qsizetype(size))};
  QByteArray out(qsizetype(deflateBound(&z, size)), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = size;
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out < size;
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  if (!done) return {QByteArray(data, qsizetype(size))};
  out.squeeze();
  return {std::move(out), size};
}

QByteArray unpack(const Packed& p) {
  if (p.rawSize == 0) return p.bytes;
  QByteArray out(qsizetype(p.rawSize), Qt::Uninitialized);
  z_stream z{};
  if (inflateInit2(&z, -kWindowBits) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p.bytes.constData()));
  z.avail_in = uInt(p.bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = p.rawSize;
  const bool done = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == p.rawSize;
  inflateEnd(&z);
  return done ? out : QByteArray();
}

struct Compiled {
  // By SVG text, then by colour, so that each text is kept once for all its colours; each picture
  // as its recorded bytes alone, packed: the warmed pictures stay for the whole run.
  std::unordered_map<QString, std::unordered_map<quint32, Packed>> bySvg;
  int count = 0;
  int compiles = 0;
};

QPicture pictureOf(const Packed& packed) {
  const QByteArray bytes = unpack(packed);
  QPicture picture;
  picture.setData(bytes.constData(), uint(bytes.size()));
  return picture;
}
Compiled& compiled() {
  static Compiled c;
  return c;
}

}  // namespace

QString toString(LumoGlyph glyph) { return QStringLiteral("LumoGlyph.") + QLatin1String(entryOf(glyph).name); }
int lumoGlyphCount() { return int(std::size(kGlyphs)); }

std::optional<LumoGlyph> lumoGlyphNamed(const QString& name) {
  for (int i = 0; i < lumoGlyphCount(); ++i)
    if (name == QLatin1String(kGlyphs[i].name)) return static_cast<LumoGlyph>(i);
  return std::nullopt;
}

QString LumoIcon::svgOf(LumoGlyph glyph, std::optional<double> strokeWidth) {
  const GlyphEntry& s = entryOf(glyph);
  const bool stroked = !s.filled || s.fillAndStroke;
  QStringList parts{QStringLiteral("svg"), QStringLiteral("xmlns=\"http://www.w3.org/2000/svg\""),
                    QStringLiteral("viewBox=\"0 0 24 24\"")};
  parts << ((s.filled || s.fillAndStroke) ? QStringLiteral("fill=\"currentColor\"") : QStringLiteral("fill=\"none\""));
  if (stroked) {
    parts << QStringLiteral("stroke=\"currentColor\"")
          << QStringLiteral("stroke-width=\"%1\"").arg(widthText(strokeWidth.value_or(s.width)))
          << QStringLiteral("stroke-linecap=\"round\"");
    if (s.joins) parts << QStringLiteral("stroke-linejoin=\"round\"");
  }
  return QLatin1Char('<') + parts.join(QLatin1Char(' ')) + QLatin1Char('>') + QLatin1String(s.body) +
         QStringLiteral("</svg>");
}

bool LumoIcon::isMirrored(LumoGlyph glyph) { return entryOf(glyph).mirrored; }

QPicture LumoGlyphLoader::compile() const { return compile(svg_, argb_); }

QPicture LumoGlyphLoader::compile(const QString& svg, quint32 argb) {
  Compiled& c = compiled();
  if (auto text = c.bySvg.find(svg); text != c.bySvg.end())
    if (auto it = text->second.find(argb); it != text->second.end()) return pictureOf(it->second);
  if (c.count >= kMaxEntries) {
    c.bySvg.clear();
    c.count = 0;
  }
  // The renderer draws the colour itself; its alpha is applied when the picture is painted.
  QString text = svg;
  text.replace(QStringLiteral("currentColor"), QColor::fromRgb(argb).name(QColor::HexRgb));
  // Only the recorded drawing is kept: a parsed document costs some kilobytes a glyph.
  QSvgRenderer renderer(text.toUtf8());
  QPicture picture;
  QPainter recorder(&picture);
  renderer.render(&recorder, QRectF(0, 0, kGrid, kGrid));
  recorder.end();
  ++c.compiles;
  ++c.count;
  c.bySvg[svg].emplace(argb, pack(picture.data(), picture.size()));
  return picture;
}

int LumoGlyphLoader::cachedCount() { return compiled().count; }
int LumoGlyphLoader::compileCount() { return compiled().compiles; }

void LumoIcon::paint(QPainter& p, const QRectF& box, LumoGlyph glyph, const QColor& color, double size,
                     std::optional<double> strokeWidth, Qt::LayoutDirection direction) {
  if (size <= 0 || color.alpha() == 0) return;
  paintSvg(p, box, svgOf(glyph, strokeWidth),
           QStringLiteral("lumo:%1:%2").arg(int(glyph)).arg(strokeWidth ? *strokeWidth : -1.0), color, size,
           direction == Qt::RightToLeft && isMirrored(glyph));
}

void LumoIcon::paintSvg(QPainter& p, const QRectF& box, const QString& svg, const QString& name, const QColor& color,
                        double size, bool flipped) {
  if (size <= 0 || color.alpha() == 0) return;
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const quint32 argb = color.rgba();
  const int px = qMax(1, qRound(size * dpr));
  const QString key = name + QStringLiteral(":%1:%2").arg(color.rgb(), 0, 16).arg(px);
  QPixmap pm;
  if (!QPixmapCache::find(key, &pm)) {
    pm = QPixmap(px, px);
    pm.fill(Qt::transparent);
    QPainter pp(&pm);
    pp.setRenderHint(QPainter::Antialiasing);
    pp.scale(px / kGrid, px / kGrid);
    // Every glyph is drawn in the one current colour: its recording is kept in black alone and
    // tinted here, so one recording serves every colour it is painted in.
    pp.drawPicture(0, 0, LumoGlyphLoader(svg, kRecordedInk).compile());
    pp.resetTransform();
    pp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    pp.fillRect(pm.rect(), QColor::fromRgb(argb | 0xff000000u));
    pp.end();
    QPixmapCache::insert(key, pm);
  }
  pm.setDevicePixelRatio(dpr);
  const QRectF target(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
  p.save();
  if (color.alpha() < 255) p.setOpacity(p.opacity() * color.alphaF());
  if (flipped) {
    p.translate(target.center());
    p.scale(-1, 1);
    p.translate(-target.center());
  }
  p.drawPixmap(target.topLeft(), pm);
  p.restore();
}

void LumoIcon::warm() {
  static bool started = false;
  if (started) return;
  started = true;
  auto pairs = std::make_shared<std::vector<std::pair<QString, quint32>>>();
  for (int g = 0; g < lumoGlyphCount(); ++g) pairs->emplace_back(svgOf(LumoGlyph(g)), kRecordedInk);
  auto next = std::make_shared<std::function<void(size_t)>>();
  *next = [pairs, next](size_t from) {
    const size_t to = std::min(from + 8, pairs->size());
    for (size_t i = from; i < to; ++i) (void)LumoGlyphLoader::compile((*pairs)[i].first, (*pairs)[i].second);
    if (to < pairs->size()) QTimer::singleShot(0, [next, to] { (*next)(to); });
    else *next = nullptr;  // breaks the self-reference once done
  };
  QTimer::singleShot(0, [next] { (*next)(0); });
}

LumoIcon::LumoIcon(LumoGlyph glyph, double size, std::optional<QColor> color, std::optional<double> strokeWidth,
                   QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(color), strokeWidth_(strokeWidth) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void LumoIcon::setGlyph(LumoGlyph glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  update();
}
void LumoIcon::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}
void LumoIcon::setStrokeWidth(std::optional<double> width) {
  strokeWidth_ = width;
  update();
}

QSize LumoIcon::sizeHint() const { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

void LumoIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, rect(), glyph_, color_.value_or(palette().color(QPalette::WindowText)), size_, strokeWidth_,
        layoutDirection());
}

DirectionalChevron::DirectionalChevron(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(16, 16);
}

LumoGlyph DirectionalChevron::shownGlyph() const {
  return layoutDirection() == Qt::RightToLeft ? LumoGlyph::chevronBack : LumoGlyph::chevronNext;
}

void DirectionalChevron::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The glyph itself says which way; no mirroring on top of it.
  LumoIcon::paint(p, rect(), shownGlyph(), AppTheme::colors().faint, 16);
}

}  // namespace app
