#pragma once
// What the app's PDF documents share: fonts read from bytes, texts laid out at a hundred dots to the
// point and painted in points, the A4 writer, and making the file on a worker thread.

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class QColor;
class QFont;
class QPainter;
class QPdfWriter;
class QTextLayout;

namespace app::pdf_pages {

constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
// Fonts snap to whole dots: measured at a hundred dots to the point, 8.5 points stay 8.5.
constexpr double kDotsPerPoint = 100;

enum class Align { start, end };

// One text as laid out: the box it was given and the ink its lines take, in points on its page.
struct PlacedText {
  int page = 0;  // from 0
  QRectF box;
  QRectF ink;
  QString text;
};

// The family of a font given as bytes, registered once per process; throws when the bytes are no font.
[[nodiscard]] QString fontFamily(const QByteArray& data);

// An image to measure texts on, at a hundred dots to the point.
[[nodiscard]] QImage measuringImage();

// Lays `text` out in lines `width` points wide, aligned to the start or the end of `direction`.
void layOut(QTextLayout& layout, const QString& text, const QFont& font, double width, Align align,
            Qt::LayoutDirection direction, bool wrap = true);

// The ink of the laid-out lines, in points from the layout's origin.
[[nodiscard]] QRectF inkOf(const QTextLayout& layout);

// Paints a laid-out text with its origin at `origin`, in points. A document's pages are drawn only
// through these three, which keep the painter in the dots they set.
void paint(QPainter& painter, const QTextLayout& layout, const QPointF& origin, const QColor& colour);
// A rectangle of one colour, in points.
void fill(QPainter& painter, const QRectF& points, const QColor& colour);
// A picture scaled into a box, in points.
void image(QPainter& painter, const QRectF& points, const QImage& picture);

// An A4 portrait document without page margins, at 72 dots an inch; `draw` paints its pages.
[[nodiscard]] QByteArray writeA4(const QString& title, const std::function<void(QPainter&, QPdfWriter&)>& draw);

// The file `make` gives, made on a worker thread; its failure is raised here.
QCoro::Task<QByteArray> offThread(std::function<QByteArray()> make);

}  // namespace app::pdf_pages
