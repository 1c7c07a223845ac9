#include "app/core/ui/paint/ui_paint.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/focus_ring.h"

#include <QCache>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QTextLayout>
#include <QThread>
#include <QWidget>

#include <array>
#include <cmath>
#include <list>
#include <memory>
#include <vector>

namespace app {

namespace {

QTextOption optionFor(const TextLayoutOptions& o, Qt::LayoutDirection reading) {
  QTextOption opt;
  opt.setWrapMode(o.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  opt.setTextDirection(reading);
  // Lines are laid out from their left edge; drawText places each one by the alignment itself.
  opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  return opt;
}

Qt::LayoutDirection resolved(Qt::LayoutDirection direction, const QPainter* p) {
  if (direction != Qt::LayoutDirectionAuto) return direction;
  return p ? layoutDirectionOf(*p) : QGuiApplication::layoutDirection();
}

TextCutListener& cutListener() {
  static TextCutListener listener;
  return listener;
}

TextPaintListener& paintListener() {
  static TextPaintListener listener;
  return listener;
}

// The texts of the pictures this thread paints now, innermost last.
std::vector<QStringList*>& keptTexts() {
  thread_local std::vector<QStringList*> open;
  return open;
}

// A wrapped line that ends inside a word: the letters on both sides of the break.
bool breaksWord(const QString& text, const QTextLine& line) {
  const qsizetype end = line.textStart() + line.textLength();
  if (end <= 0 || end >= text.size()) return false;
  return text[end - 1].isLetterOrNumber() && text[end].isLetterOrNumber();
}

struct Laid {
  QSizeF size;
  int lines = 0;
  bool cut = false;
};

// Lays `text` out in `layout`; lines stand `style.lineHeight()` apart.
Laid layOut(QTextLayout& layout, const TextStyle& style, double width, const TextLayoutOptions& o) {
  const double lh = style.lineHeight();
  QFontMetricsF fm(style.font);
  const double lead = (lh - fm.height()) / 2;
  layout.beginLayout();
  double y = 0, widest = 0;
  int n = 0;
  bool cut = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    if (o.maxLines > 0 && n == o.maxLines) {
      cut = true;
      line.setNumColumns(0);
      break;
    }
    line.setLineWidth(o.wrap ? width : 1e6);
    line.setPosition(QPointF(0, y + lead));
    widest = std::max(widest, line.naturalTextWidth());
    y += lh;
    ++n;
  }
  layout.endLayout();
  return {QSizeF(o.wrap ? std::min(widest, width) : widest, y), n, cut};
}


// A text layout breaks lines only at line separators: a "\n" in a text would vanish and run the
// lines together.
QString withLineBreaks(const QString& text) {
  if (!text.contains(QLatin1Char('\n'))) return text;
  QString out = text;
  out.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return out;
}

// A range of numbers ("08:00–12:00", "3 – 5") reads as one thing, but its en dash offers a line
// break after it, and a spaced one a break at either space, so a narrow line would leave the start
// and the dash behind. The dash is held to what follows by a word joiner and its spaces made
// no-break ones: the range moves to the next line whole.
QString withRangesKept(QString text) {
  const QChar dash(0x2013);
  const auto digitAt = [&text](qsizetype i) { return i >= 0 && i < text.size() && text[i].isDigit(); };
  for (qsizetype i = text.indexOf(dash); i >= 0; i = text.indexOf(dash, i + 1)) {
    const bool spaced = i > 0 && i + 1 < text.size() && text[i - 1] == QLatin1Char(' ') && text[i + 1] == QLatin1Char(' ');
    if (!digitAt(spaced ? i - 2 : i - 1) || !digitAt(spaced ? i + 2 : i + 1)) continue;
    if (spaced) {
      text[i - 1] = QChar(QChar::Nbsp);
      text[i + 1] = QChar(QChar::Nbsp);
    }
    text.insert(i + 1, QChar(0x2060));
  }
  return text;
}

// A " · " between two parts of a line is held to the part before it: a line that wraps there ends
// on the dot, and the next never starts with one.
QString withSeparatorsKept(QString text) {
  return text.replace(QStringLiteral(" \u00b7 "), QStringLiteral("\u00a0\u00b7 "));
}

// The text a layout is made of: what is painted and measured, and what its lines index.
QString laidOutText(const QString& text) { return withSeparatorsKept(withRangesKept(withLineBreaks(text))); }

// A laid-out text, kept between paints: shaping is most of what painting a text costs, and views
// paint the same texts again on every frame while something moves over or beside them.
struct LaidText {
  QTextLayout layout;
  Laid laid;
  LaidText(const QString& text, const QFont& font) : layout(text, font) {}
};

struct LaidTextKey {
  QString text;
  QFont font;
  double width = 0;  // 0 for a text that does not wrap: its layout does not depend on the box
  double lineHeight = 0;
  int maxLines = 0;
  bool wrap = true;
  bool balanced = false;
  bool noLoneWord = false;
  Qt::LayoutDirection reading = Qt::LeftToRight;
  bool operator==(const LaidTextKey&) const = default;
};

size_t qHash(const LaidTextKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font, k.width, k.lineHeight, k.maxLines, k.wrap, k.balanced, k.noLoneWord,
                    int(k.reading));
}

// Whether a paragraph of the laid-out text ends on a line of one word, after a line of its own.
bool endsOnLoneWord(const QTextLayout& layout) {
  const QString& text = layout.text();
  for (int i = 1; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const qsizetype end = line.textStart() + line.textLength();
    const bool lastOfParagraph = end >= text.size() || text[end - 1] == QChar::LineSeparator;
    if (!lastOfParagraph) continue;
    const QTextLine before = layout.lineAt(i - 1);
    const qsizetype beforeEnd = before.textStart() + before.textLength();
    if (beforeEnd > 0 && text[beforeEnd - 1] == QChar::LineSeparator) continue;  // a paragraph of one line
    const QString words = text.mid(line.textStart(), line.textLength()).trimmed();
    if (!words.isEmpty() && !words.contains(QLatin1Char(' '))) return true;
  }
  return false;
}

// Whether a line that wrapping began (not a paragraph's first) opens with an en dash or a middle dot.
bool startsOnJoiner(const QTextLayout& layout) {
  const QString& text = layout.text();
  for (int i = 1; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    qsizetype at = line.textStart();
    if (at > 0 && text[at - 1] == QChar::LineSeparator) continue;
    const qsizetype end = at + line.textLength();
    // Past no-break spaces, word joiners and direction marks, which a break may leave in front.
    while (at < end && (text[at].isSpace() || text[at].category() == QChar::Other_Format)) ++at;
    if (at < end && (text[at] == QChar(0x2013) || text[at] == QChar(0x00B7))) return true;
  }
  return false;
}

// Laid out again at the narrowest width that keeps the lines as many, whole and uncut, and starts no
// wrapped line with a dash or a dot.
Laid balance(QTextLayout& layout, const TextStyle& style, double width, const TextLayoutOptions& o, Laid laid) {
  if (laid.lines < 2 || laid.cut) return laid;
  const auto holds = [&](const Laid& tried, double w) {
    if (tried.lines != laid.lines || tried.cut) return false;
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      if (line.naturalTextWidth() > w + 0.5 || (i + 1 < layout.lineCount() && breaksWord(layout.text(), line)))
        return false;
    }
    return true;
  };
  double lo = laid.size.width() / laid.lines, hi = width;
  for (int step = 0; step < 12 && hi - lo > 1; ++step) {
    const double mid = (lo + hi) / 2;
    if (holds(layOut(layout, style, mid, o), mid)) hi = mid;
    else lo = mid;
  }
  const Laid narrowest = layOut(layout, style, hi, o);
  if (!startsOnJoiner(layout)) return narrowest;
  // A dash or a dot belongs to the words before it: the next wider balanced lines that keep it there,
  // else the lines as plain wrapping gives them.
  for (double w = std::floor(hi) + 1; w < width; w += 1) {
    const Laid tried = layOut(layout, style, w, o);
    if (holds(tried, w) && !startsOnJoiner(layout)) return tried;
  }
  return layOut(layout, style, width, o);
}

// The most recently used layouts, a few thousand lines of text on screen or just off it.
class LaidTextCache {
 public:
  static constexpr qsizetype kCapacity = 1024;

  std::shared_ptr<const LaidText> get(const LaidTextKey& key, const TextStyle& style, const TextLayoutOptions& o) {
    // Views are painted on the main thread; a measure from another thread lays its text out alone.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return make(key, style, o);
    if (auto it = index_.find(key); it != index_.end()) {
      order_.splice(order_.begin(), order_, *it);
      return order_.front().second;
    }
    auto laid = make(key, style, o);
    order_.emplace_front(key, laid);
    index_.insert(key, order_.begin());
    if (order_.size() > kCapacity) {
      index_.remove(order_.back().first);
      order_.pop_back();
    }
    return laid;
  }

 private:
  using Entry = std::pair<LaidTextKey, std::shared_ptr<const LaidText>>;

  static std::shared_ptr<const LaidText> make(const LaidTextKey& key, const TextStyle& style,
                                              const TextLayoutOptions& o) {
    auto laid = std::make_shared<LaidText>(key.text, key.font);
    laid->layout.setTextOption(optionFor(o, key.reading));
    laid->layout.setCacheEnabled(true);  // keeps the shaped glyphs past the layout, for drawing again
    laid->laid = layOut(laid->layout, style, key.width, o);
    if (key.balanced || (key.noLoneWord && endsOnLoneWord(laid->layout)))
      laid->laid = balance(laid->layout, style, key.width, o, laid->laid);
    return laid;
  }

  std::list<Entry> order_;
  QHash<LaidTextKey, std::list<Entry>::iterator> index_;
};

// `text` in `font` laid out as drawText lays it out, read in `reading`.
std::shared_ptr<const LaidText> laidText(const TextStyle& style, const QFont& font, const QString& text, double width,
                                         const TextLayoutOptions& o, Qt::LayoutDirection reading) {
  // Never destroyed: its fonts must not outlive the application at exit.
  static auto* cache = new LaidTextCache;
  const LaidTextKey key{laidOutText(text), font,   o.wrap ? width : 0, style.lineHeight(), o.maxLines, o.wrap,
                        o.wrap && o.balanced, o.wrap && o.noLoneWord, reading};
  return cache->get(key, style, o);
}

}  // namespace

QColor mixColors(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

double textWidth(const TextStyle& style, const QString& text) {
  // Laid out as drawText lays it out: a shaped right-to-left line can be wider than the font's
  // plain advance, and a view sized by the advance would cut it.
  if (text.isEmpty()) return 0;
  TextLayoutOptions o;
  o.wrap = false;
  return measureText(style, text, 1e6, o).width();
}

void setTextCutListener(TextCutListener listener) { cutListener() = std::move(listener); }
void setTextPaintListener(TextPaintListener listener) { paintListener() = std::move(listener); }

QStringList textsPaintedBy(const std::function<void()>& paint) {
  QStringList texts;
  keptTexts().push_back(&texts);
  paint();
  keptTexts().pop_back();
  texts.removeDuplicates();
  return texts;
}

void notePaintedText(const QString& text) {
  if (const TextPaintListener& told = paintListener()) told(text);
  for (QStringList* kept : keptTexts()) kept->append(text);
}

void retellTexts(const QStringList& texts) {
  if (const TextPaintListener& told = paintListener())
    for (const QString& text : texts) told(text);
}

Qt::LayoutDirection readingDirection(const QString& text, Qt::LayoutDirection layout) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t u = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      u = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    const QChar::Direction d = QChar::direction(u);
    if (d == QChar::DirR || d == QChar::DirAL) return Qt::RightToLeft;
    // In a left-to-right layout the first strong letter decides; in a right-to-left one any
    // right-to-left letter makes the paragraph read that way.
    if (d == QChar::DirL && layout != Qt::RightToLeft) return Qt::LeftToRight;
  }
  return Qt::LeftToRight;
}

Qt::LayoutDirection layoutDirectionOf(const QPainter& p) {
  if (const QPaintDevice* d = p.device(); d && d->devType() == QInternal::Widget)
    return static_cast<const QWidget*>(d)->layoutDirection();
  // A picture painted for a widget carries the widget's direction on its painter; any other starts
  // with the application's.
  return p.layoutDirection();
}

QSizeF measureText(const TextStyle& style, const QString& text, double width, const TextLayoutOptions& options) {
  return laidText(style, fontFor(style, text), text, width, options,
                  readingDirection(text, resolved(options.direction, nullptr)))
      ->laid.size;
}

QStringList wrappedLines(const TextStyle& style, const QString& text, double width, const TextLayoutOptions& options) {
  const auto laid = laidText(style, fontFor(style, text), text, width, options,
                             readingDirection(text, resolved(options.direction, nullptr)));
  QStringList out;
  for (int i = 0; i < laid->laid.lines; ++i) {
    const QTextLine line = laid->layout.lineAt(i);
    out << laid->layout.text().mid(line.textStart(), line.textLength()).trimmed();
  }
  return out;
}

void drawLeadParagraph(QPainter& p, const QRectF& box, const TextStyle& style, int leadWeight, const QString& lead,
                       const QString& rest, Qt::LayoutDirection direction) {
  const QString text = withLineBreaks(rest.isEmpty() ? lead : lead + QLatin1Char(' ') + rest);
  const Qt::LayoutDirection layoutDir = resolved(direction, &p);
  QTextLayout layout(text, fontFor(style, text));
  QTextLayout::FormatRange bold;
  bold.start = 0;
  bold.length = int(lead.size());
  bold.format.setFontWeight(style.withWeight(leadWeight).standardWeight);
  layout.setFormats({bold});
  QTextOption opt;
  opt.setWrapMode(QTextOption::WordWrap);
  opt.setTextDirection(readingDirection(text, layoutDir));
  opt.setAlignment(QStyle::visualAlignment(layoutDir, Qt::AlignLeading));
  layout.setTextOption(opt);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(box.width());
    line.setPosition(QPointF(0, y + (style.lineHeight() - QFontMetricsF(style.font).height()) / 2));
    y += style.lineHeight();
  }
  layout.endLayout();
  p.save();
  p.setPen(style.color);
  layout.draw(&p, box.topLeft());
  p.restore();
}

QSizeF drawText(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text,
                const TextLayoutOptions& options) {
  if (text.isEmpty()) return {};
  notePaintedText(text);
  const Qt::LayoutDirection layoutDir = resolved(options.direction, &p);
  const Qt::LayoutDirection reading = readingDirection(text, layoutDir);
  const QFont font = fontFor(style, text);
  const std::shared_ptr<const LaidText> laidText = app::laidText(style, font, text, box.width(), options, reading);
  const QTextLayout& layout = laidText->layout;
  const Laid& laid = laidText->laid;
  const double lh = style.lineHeight();
  const QFontMetricsF fm(font);
  double top = box.top();
  if (options.align & Qt::AlignVCenter) top = box.center().y() - laid.size.height() / 2;
  if (options.align & Qt::AlignBottom) top = box.bottom() - laid.size.height();
  // Start and end follow the layout, whatever the text's own direction.
  const Qt::Alignment h = QStyle::visualAlignment(layoutDir, options.align & Qt::AlignHorizontal_Mask);
  auto xFor = [&](double w) {
    if (h & Qt::AlignHCenter) return box.left() + (box.width() - w) / 2;
    if (h & Qt::AlignRight) return box.right() - w;
    return box.left();
  };
  const TextCutListener& listen = cutListener();
  const QWidget* view = nullptr;
  if (const QPaintDevice* d = p.device(); d && d->devType() == QInternal::Widget) view = static_cast<const QWidget*>(d);
  auto report = [&](const QString& why) {
    if (listen) listen(view, text, why);
  };
  p.save();
  p.setPen(style.color);
  p.setFont(style.font);
  // A cut layout holds one line past the last shown, the start of what did not fit: never painted.
  for (int i = 0; i < laid.lines; ++i) {
    QTextLine line = layout.lineAt(i);
    const bool last = i == laid.lines - 1;
    const bool elide = (laid.cut && last) || (!options.wrap && line.naturalTextWidth() > box.width() + 0.5);
    if (listen) {
      if (elide) {
        if (!options.quietCut) report(QStringLiteral("cut with an ellipsis"));
      } else if (line.naturalTextWidth() > box.width() + 0.5) report(QStringLiteral("wider than its box"));
      else if (!last && breaksWord(layout.text(), line)) report(QStringLiteral("a word broken across lines"));
      if (view) {
        // Outside the view the line is clipped (a little slack for the line height's lead).
        const double w = elide ? box.width() : line.naturalTextWidth();
        const QRectF drawn = p.transform().mapRect(QRectF(xFor(w), top + i * lh, w, lh));
        const QRectF room = QRectF(view->rect()).adjusted(-1, -lh / 4, 1, lh / 4);
        if (!room.contains(drawn)) report(QStringLiteral("outside its view"));
      }
    }
    if (elide) {
      // The rest of the text cut to the box with an ellipsis, read in the paragraph's direction.
      const QString shown = fm.elidedText(layout.text().mid(line.textStart()).simplified(), Qt::ElideRight, box.width());
      TextLayoutOptions one;
      one.wrap = false;
      const std::shared_ptr<const LaidText> cut = app::laidText(style, font, shown, box.width(), one, reading);
      if (cut->layout.lineCount() > 0)
        cut->layout.draw(&p, QPointF(xFor(cut->layout.lineAt(0).naturalTextWidth()), top + i * lh));
    } else {
      line.draw(&p, QPointF(xFor(line.naturalTextWidth()) - line.x(), top));
    }
  }
  p.restore();
  return laid.size;
}

bool keepsTextAsText(const QPainter& p) {
  const QPaintEngine* engine = p.paintEngine();
  if (!engine) return false;
  switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::Picture:
    case QPaintEngine::SVG:
    case QPaintEngine::MacPrinter:
      return true;
    default:
      return engine->type() >= QPaintEngine::User;
  }
}

void drawPixmapInBands(QPainter& p, const QRectF& target, const QPixmap& pixmap, const QRectF& source) {
  // Lines per band, in the pixmap's pixels: under the height from which the painter splits the work.
  constexpr double kBand = 64;
  if (source.height() <= kBand || target.height() <= 0) {
    p.drawPixmap(target, pixmap, source);
    return;
  }
  const double perLine = target.height() / source.height();
  for (double y = 0; y < source.height(); y += kBand) {
    const double h = std::min(kBand, source.height() - y);
    p.drawPixmap(QRectF(target.left(), target.top() + y * perLine, target.width(), h * perLine), pixmap,
                 QRectF(source.left(), source.top() + y, source.width(), h));
  }
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

void strokeRounded(QPainter& p, const QRectF& r, double radius, const QColor& color, double width) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, width));
  p.setBrush(Qt::NoBrush);
  const double h = width / 2;
  p.drawRoundedRect(r.adjusted(h, h, -h, -h), std::max(0.0, radius - h), std::max(0.0, radius - h));
  p.restore();
}

void paintFocusRing(QPainter& p, const QWidget* view, const QRectF& r, double radius, const QWidget* focusOf) {
  FocusRing::paint(p, view, r, radius, focusOf);
}

namespace {

// The radii of three box blurs whose run comes close to a Gaussian of `sigma`: their widths straddle
// the ideal one so that the variances add up to sigma squared.
std::array<int, 3> boxRadii(double sigma) {
  const double ideal = std::sqrt(4 * sigma * sigma + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const int wide = int(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
  std::array<int, 3> radii{};
  for (int i = 0; i < 3; ++i) radii[size_t(i)] = ((i < wide ? lower : upper) - 1) / 2;
  return radii;
}

// One box blur of radius `r` along a line of `n` pixels of `channels` bytes, `step` bytes apart.
// Each channel is copied once with its edges already extended (clamped or mirrored), so the running
// sum needs no test per pixel: a board of cards blurs thousands of lines.
void blurLine(uchar* line, int n, qsizetype step, int channels, int r, bool mirror, std::vector<int>& held) {
  const auto at = [n, mirror](int i) {
    if (!mirror) return std::clamp(i, 0, n - 1);
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
  };
  const int span = n + 2 * r + 1;
  if (held.size() < size_t(span)) held.resize(size_t(span));
  int* const ext = held.data();
  const int width = 2 * r + 1;
  for (int c = 0; c < channels; ++c) {
    uchar* const px = line + c;
    // ext[k] is the pixel at k - r, for k in [0, n + 2r].
    for (int k = 0; k < r; ++k) ext[k] = px[at(k - r) * step];
    for (int i = 0; i < n; ++i) ext[r + i] = px[i * step];
    for (int k = r + n; k < span; ++k) ext[k] = px[at(k - r) * step];
    int sum = 0;
    for (int k = 0; k < width; ++k) sum += ext[k];
    for (int i = 0; i < n; ++i) {
      px[i * step] = uchar((sum + width / 2) / width);
      sum += ext[i + width] - ext[i];
    }
  }
}

}  // namespace

int boxBlurReach(double sigma) {
  if (sigma <= 0.3) return 0;
  const auto r = boxRadii(sigma);
  return r[0] + r[1] + r[2];
}

void boxBlur(QImage& image, double sigma, bool mirrorEdges) {
  if (sigma <= 0.3 || image.isNull()) return;
  const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
  if (channels == 4 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  const qsizetype stride = image.bytesPerLine();
  std::vector<int> held(size_t(std::max(w, h) * channels));
  uchar* bits = image.bits();
  const auto radii = boxRadii(sigma);
  for (const int r : radii) {
    if (r <= 0) continue;
    for (int y = 0; y < h; ++y) blurLine(bits + y * stride, w, channels, channels, r, mirrorEdges, held);
  }
  for (const int r : radii) {
    if (r <= 0) continue;
    for (int x = 0; x < w; ++x) blurLine(bits + x * channels, h, stride, channels, r, mirrorEdges, held);
  }
}

namespace {
double sigmaOf(double blur) { return blur * 0.57735 + 0.5; }
}  // namespace

namespace {

// Along one axis, a blurred rounded rectangle's picture repeats one line of pixels wherever the
// blur sees only the shape's straight side. Its patch keeps `kBand` of those lines and drops the
// rest, so a long shadow blurs no more than a short one, and shadows of all lengths share a patch.
constexpr int kBand = 8;

struct PatchAxis {
  int full = 0;  // pixels of the whole picture
  int mid = 0;   // [mid, end) of the whole picture are copies of its line `mid`...
  int end = 0;
  int cut = 0;   // ...and the patch drops `cut` of them: its pixels from mid + kBand are the whole one's from end
};

// `length` and `radius` (clamped as the painter clamps it) in pixels, the shape starting at `margin`.
PatchAxis patchAxis(double length, double radius, int margin, int reach) {
  PatchAxis a;
  a.full = int(std::ceil(length)) + 2 * margin;
  // Pixels [lo, hi) of the shape lie wholly on its straight sides; a line of the blur sees `reach` beyond.
  const int lo = int(std::ceil(margin + radius)), hi = int(std::floor(margin + length - radius));
  a.mid = lo + reach;
  a.end = hi - reach;
  if (a.end - a.mid <= kBand) {
    a.mid = a.end = a.full;
    return a;
  }
  a.cut = a.end - a.mid - kBand;
  return a;
}

// The patch of a blurred rounded rectangle, tinted, at the device's pixel ratio: shadows of every
// card size alike share one.
QImage shadowPatch(const PatchAxis& ax, const PatchAxis& ay, double width, double height, double radius, double sigma,
                   int margin, const QColor& color, double dpr) {
  const auto exact = [](double v) { return QString::number(v, 'g', 17); };
  const QString key = QStringLiteral("%1x%2-%3x%4-%5-%6-%7-%8-%9")
                          .arg(ax.full - ax.cut).arg(ay.full - ay.cut).arg(exact(width - ax.cut), exact(height - ay.cut),
                                                                           exact(radius), exact(sigma), exact(dpr))
                          .arg(margin).arg(color.rgba(), 0, 16);
  // Bounded by bytes: a patch is some hundred kilobytes at most.
  static QCache<QString, QImage> cache(8 << 20);
  if (const QImage* hit = cache.object(key)) return *hit;
  QImage mask(ax.full - ax.cut, ay.full - ay.cut, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(margin, margin, width - ax.cut, height - ay.cut), radius, radius);
  }
  boxBlur(mask, sigma, false);
  auto* tinted = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
  tinted->fill(color);
  {
    QPainter tp(tinted);
    tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tp.drawImage(0, 0, mask);
  }
  tinted->setDevicePixelRatio(dpr);
  const QImage out = *tinted;
  cache.insert(key, tinted, int(std::min<qsizetype>(tinted->sizeInBytes(), 8 << 20)));
  return out;
}

// Pieces of one axis: [at, at + length) of the whole picture drawn from the patch's [from, from + source).
struct PatchSpan {
  int at, length, from, source;
};

std::array<PatchSpan, 3> patchSpans(const PatchAxis& a) {
  return {{{0, a.mid, 0, a.mid}, {a.mid, a.end - a.mid, a.mid, kBand}, {a.end, a.full - a.end, a.mid + kBand, a.full - a.end}}};
}

// Draws the whole picture from its patch at `origin` (logical), where drawing the whole picture
// would put its pixels; false when the painter's transform leaves that place uncertain.
bool drawPatched(QPainter& p, const QImage& patch, const PatchAxis& ax, const PatchAxis& ay, QPointF origin,
                 double dpr, const QPainterPath* skipInside) {
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() != dpr || t.m22() != dpr) return false;
  // The painter puts an unscaled picture at the rounded device pixel; a scaled one lands exactly only
  // on a whole pixel.
  const QPointF device = t.map(origin);
  const QPoint at(qRound(device.x()), qRound(device.y()));
  if (dpr != 1 && (std::abs(device.x() - at.x()) > 1e-6 || std::abs(device.y() - at.y()) > 1e-6)) return false;
  const auto logical = [&](int x, int y) { return QPointF((at.x() + x - t.dx()) / dpr, (at.y() + y - t.dy()) / dpr); };
  const auto xs = patchSpans(ax), ys = patchSpans(ay);
  p.save();
  // The bands are stretched: every line of a band is alike, so the nearest one is exact.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (size_t j = 0; j < ys.size(); ++j) {
    const PatchSpan& y = ys[j];
    if (y.length <= 0) continue;
    for (size_t i = 0; i < xs.size(); ++i) {
      const PatchSpan& x = xs[i];
      if (x.length <= 0) continue;
      const QRectF target(logical(x.at, y.at), QSizeF(x.length / dpr, y.length / dpr));
      // The flat middle, one colour, where the shape hides it anyway.
      if (i == 1 && j == 1 && skipInside && skipInside->contains(target)) continue;
      p.drawImage(target, patch, QRectF(x.from, y.from, x.source, y.source));
    }
  }
  p.restore();
  return true;
}

}  // namespace

double shadowReach(const Shadows& shadows) {
  double reach = 0;
  for (const BoxShadow& s : shadows) {
    const double blur = s.blur > 0 ? 3 * sigmaOf(s.blur) : 0;
    reach = std::max(reach, blur + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())) + s.spread);
  }
  return reach;
}

void paintShadows(QPainter& p, const QRectF& shape, double radius, const Shadows& shadows, bool outsideOnly) {
  if (shadows.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath inside;
  if (outsideOnly) {
    // The clip reaches past the whole shadow, or its blur would end in a square edge.
    const double reach = shadowReach(shadows) + 2;
    QPainterPath outer;
    outer.addRect(shape.adjusted(-reach, -reach, reach, reach));
    inside.addRoundedRect(shape, radius, radius);
    p.setClipPath(outer.subtracted(inside), Qt::IntersectClip);
  }
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  for (const BoxShadow& s : shadows) {
    const QRectF r = shape.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
    const double rr = std::max(0.0, radius + s.spread);
    if (s.blur <= 0) {
      fillRounded(p, r, rr, s.color);
      continue;
    }
    // In device pixels: the blurred shape's picture is clear for a margin around the shape, so the
    // blur fades out inside it and shows no square edge.
    const double sigma = sigmaOf(s.blur) * dpr, w = r.width() * dpr, h = r.height() * dpr;
    const int reach = boxBlurReach(sigma);
    const int margin = std::max(int(std::ceil(sigma * 3)), reach) + 1;
    // The painter rounds no corner past half a side.
    const PatchAxis ax = patchAxis(w, std::min(rr * dpr, w / 2), margin, reach);
    const PatchAxis ay = patchAxis(h, std::min(rr * dpr, h / 2), margin, reach);
    const QImage patch = shadowPatch(ax, ay, w, h, rr * dpr, sigma, margin, s.color, dpr);
    // Where the whole picture stands: its margin is taken from its width on both axes.
    const double edge = (ax.full / dpr - r.width()) / 2;
    const QPointF origin(r.left() - edge, r.top() - edge);
    if (drawPatched(p, patch, ax, ay, origin, dpr, outsideOnly ? &inside : nullptr)) continue;
    // A turned or scaled painter: the whole picture, put down as it stands.
    const auto whole = [](const PatchAxis& a) { return PatchAxis{a.full, a.full, a.full, 0}; };
    p.drawImage(origin, ax.cut || ay.cut ? shadowPatch(whole(ax), whole(ay), w, h, rr * dpr, sigma, margin, s.color, dpr)
                                         : patch);
  }
  p.restore();
}

namespace {

class PaintBehindFilter : public QObject {
 public:
  PaintBehindFilter(QWidget* w, std::function<void(QPainter&, QWidget&)> paint) : QObject(w), paint_(std::move(paint)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* widget = static_cast<QWidget*>(o);
      QPainter p(widget);
      p.setRenderHint(QPainter::Antialiasing);
      paint_(p, *widget);
    }
    return false;
  }

 private:
  std::function<void(QPainter&, QWidget&)> paint_;
};

}  // namespace

void paintBehind(QWidget* w, std::function<void(QPainter&, QWidget&)> paint) {
  w->installEventFilter(new PaintBehindFilter(w, std::move(paint)));
}

}  // namespace app
