#pragma once
// Painting helpers shared by the kit's views: styled text with the type scale's line height, box
// shadows, rounded rectangles.

#include "app/core/theme/app_type.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

class QImage;
class QPainter;
class QPixmap;

namespace app {

// fontFor and fieldFont (app_type.h): the fonts a view that paints text itself, or a field, sets.

// The colour a fraction `t` of the way from `a` to `b`, alpha included (for eased looks).
[[nodiscard]] QColor mixColors(const QColor& a, const QColor& b, double t);

// One drop shadow: colour, offset, blur radius and spread, in logical pixels.
struct BoxShadow {
  QColor color;
  QPointF offset;
  double blur = 0;
  double spread = 0;
  bool operator==(const BoxShadow&) const = default;
};
using Shadows = std::vector<BoxShadow>;

// Text laid out with the style's line height. `maxLines` 0 means unlimited; the last line is
// elided when lines are cut. Returns the laid-out size.
// Leading and trailing name the edges of the layout `direction` (by default the painted widget's,
// else the app's), never of the text's own direction: a Latin name or a number in a right-to-left
// layout still starts at the right.
struct TextLayoutOptions {
  Qt::Alignment align = Qt::AlignLeading | Qt::AlignTop;
  int maxLines = 0;
  bool wrap = true;
  Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
  // The view's own rule cuts this text to its lines where room is short (a name in a narrow
  // column): its ellipsis is not reported as a text that does not fit.
  bool quietCut = false;
  // Wrapped lines of about one length, as narrow as the same number of lines allows: a title never
  // leaves its last word alone on a line of its own. No wrapped line starts with "–" or "·" (where
  // every balanced break would, the lines stay as plain wrapping gives them).
  bool balanced = false;
  // Balanced only where a paragraph would end on a line of one word ("in.", "11:35"); lines that
  // end otherwise keep their breaks. Views of wrapped text (StyledText) ask for it.
  bool noLoneWord = false;
};
QSizeF drawText(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text,
                const TextLayoutOptions& options = {});
[[nodiscard]] QSizeF measureText(const TextStyle& style, const QString& text, double width,
                                 const TextLayoutOptions& options = {});
// The lines drawText breaks `text` into at `width`, each without its trailing space.
[[nodiscard]] QStringList wrappedLines(const TextStyle& style, const QString& text, double width,
                                       const TextLayoutOptions& options = {});
// Told of every text drawText cannot show whole: lines cut with an ellipsis, a line wider than its
// box, a word broken inside, a line outside the painted view (`view`, null when painting off screen).
// Screenshot checks listen, so a translation that does not fit fails a test; nothing else does.
using TextCutListener = std::function<void(const QWidget* view, const QString& text, const QString& why)>;
void setTextCutListener(TextCutListener listener);
// Told of every text drawText paints: a check of what a window says (after a change of language,
// nothing of the old one) listens while the window is rendered.
using TextPaintListener = std::function<void(const QString& text)>;
void setTextPaintListener(TextPaintListener listener);
// A view that keeps a painted picture of itself keeps its words with it: `paint` runs, and the texts
// drawText painted meanwhile are returned. Put down again, the picture tells them to a listening
// check (`retellTexts`), so what a window says is read from what it shows, not from what it would
// paint afresh.
[[nodiscard]] QStringList textsPaintedBy(const std::function<void()>& paint);
void retellTexts(const QStringList& texts);
// What drawText does with every text it paints, for a view that paints one by other means.
void notePaintedText(const QString& text);
// The direction `text` reads in within a `layout`: right to left when the layout is and the text
// holds any right-to-left letter, else the text's first strong letter's, left to right when it has
// none (numbers and phone numbers keep their order in every layout).
[[nodiscard]] Qt::LayoutDirection readingDirection(const QString& text, Qt::LayoutDirection layout);
// The layout direction text painted by `p` follows: the painted widget's, else the painter's own (the
// application's unless set).
[[nodiscard]] Qt::LayoutDirection layoutDirectionOf(const QPainter& p);
// One wrapped paragraph of `lead`, a space and `rest`, the lead at `leadWeight`, in the style's
// colour and line height, from the start edge of the layout `direction`.
void drawLeadParagraph(QPainter& p, const QRectF& box, const TextStyle& style, int leadWeight, const QString& lead,
                       const QString& rest, Qt::LayoutDirection direction);
// Width of one line of `text` without wrapping.
[[nodiscard]] double textWidth(const TextStyle& style, const QString& text);

// Paints `shadows` around the rounded rectangle `shape` (blur as a Gaussian of sigma blur * 0.57735
// + 0.5). With `outsideOnly` nothing is painted inside the shape (for translucent surfaces).
void paintShadows(QPainter& p, const QRectF& shape, double radius, const Shadows& shadows, bool outsideOnly = false);
// How far past their shape `shadows` still show: three sigmas of blur beyond the offset and spread.
[[nodiscard]] double shadowReach(const Shadows& shadows);

// Blurs `image` (alpha only, or premultiplied colour) with three box blurs close to a Gaussian of
// `sigma` pixels; past its edges the picture repeats its last pixels, or mirrors itself.
void boxBlur(QImage& image, double sigma, bool mirrorEdges);
// How far, in pixels, that blur carries a pixel.
[[nodiscard]] int boxBlurReach(double sigma);

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill);
// `source` of `pixmap` (its pixels) put down over `target` in bands a few dozen lines tall. The
// raster painter hands a taller area to its threads and waits for the last of them, so on a busy
// machine a frame waits on threads that are not running; bands this low it paints on its own.
void drawPixmapInBands(QPainter& p, const QRectF& target, const QPixmap& pixmap, const QRectF& source);
// Whether `p` keeps what it is given as drawing (a PDF, a recorded picture, a device that reads the
// words back) rather than turning it into pixels: a view that keeps a painted picture of itself
// paints itself afresh there, so its words reach the page as words, not as an image of them.
[[nodiscard]] bool keepsTextAsText(const QPainter& p);
void strokeRounded(QPainter& p, const QRectF& r, double radius, const QColor& color, double width);

// Paints behind `w`'s own painting on every repaint (antialiased), for plain container views.
void paintBehind(QWidget* w, std::function<void(QPainter&, QWidget&)> paint);

// The focus ring of `view` (or of the view it paints for, `focusOf`) inside `r`, when keyboard
// focus is shown on it (focus_ring.h).
void paintFocusRing(QPainter& p, const QWidget* view, const QRectF& r, double radius, const QWidget* focusOf = nullptr);

}  // namespace app
