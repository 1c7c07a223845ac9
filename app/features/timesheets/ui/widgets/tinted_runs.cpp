/*
 * Draws several coloured pieces of text as one wrapped paragraph. laidRuns joins the pieces into a
 * single string with a format range for each, and both heightForWidth and paintEvent go through
 * it, so the height asked for matches the lines drawn. Nothing is cached: the style function is
 * called again for each measurement and each paint.
 */
#include "app/features/timesheets/ui/widgets/tinted_runs.h"

#include "app/core/ui/paint/ui_paint.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace app {

namespace {

// The runs laid out in `width`, lines a style's line height apart, at most `maxLines` of them.
std::unique_ptr<QTextLayout> laidRuns(const QList<TintedRuns::Run>& runs, const TextStyle& style, double width,
                                      int maxLines, Qt::LayoutDirection direction, int* lines) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const TintedRuns::Run& r : runs) {
    QTextLayout::FormatRange range;
    // The start is taken before the text is appended. A first run of 7 characters and a second of
    // 4 give the ranges 0 to 7 and 7 to 11.
    range.start = int(text.size());
    range.length = int(r.text.size());
    range.format.setForeground(r.colour);
    if (r.weight > 0) range.format.setFontWeight(r.weight);
    formats << range;
    text += r.text;
  }
  auto layout = std::make_unique<QTextLayout>(text, fontFor(style, text));
  layout->setFormats(formats);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WordWrap);
  opt.setTextDirection(readingDirection(text, direction));
  // The alignment follows the widget's direction, while the reading direction above also takes the
  // text into account.
  opt.setAlignment(QStyle::visualAlignment(direction, Qt::AlignLeading));
  layout->setTextOption(opt);
  // Half the spare line height goes above the glyphs: a line height of 20 over a font height of 16
  // moves each line down by 2.
  const double lead = (style.lineHeight() - QFontMetricsF(style.font).height()) / 2;
  layout->beginLayout();
  int n = 0;
  // At the limit, one more line has already been created but is neither placed nor counted.
  // Callers must therefore go by the returned count, not by the layout's own line count.
  for (QTextLine line = layout->createLine(); line.isValid() && n < maxLines; line = layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, n * style.lineHeight() + lead));
    ++n;
  }
  layout->endLayout();
  *lines = n;
  return layout;
}

}  // namespace

TintedRuns::TintedRuns(QList<Run> runs, std::function<TextStyle()> style, int maxLines, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), style_(std::move(style)), maxLines_(maxLines) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  // Clicks pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString TintedRuns::text() const {
  QString out;
  for (const Run& r : runs_) out += r.text;
  return out;
}

int TintedRuns::heightForWidth(int width) const {
  int lines = 0;
  // Only the line count is wanted here; the layout itself is dropped.
  laidRuns(runs_, style_(), std::max(1, width), maxLines_, layoutDirection(), &lines);
  // Empty text still takes the height of one line.
  return int(std::ceil(std::max(1, lines) * style_().lineHeight()));
}

QSize TintedRuns::sizeHint() const {
  const TextStyle s = style_();
  // The hint is for a single unwrapped line, rounded up with one pixel to spare.
  return {int(std::ceil(textWidth(s, text()))) + 1, int(std::ceil(s.lineHeight()))};
}

QSize TintedRuns::minimumSizeHint() const { return {0, int(std::ceil(style_().lineHeight()))}; }

void TintedRuns::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int lines = 0;
  const auto layout = laidRuns(runs_, style_(), width(), maxLines_, layoutDirection(), &lines);
  p.setPen(style_().color);
  // laidRuns has already placed the lines, so they are drawn from the origin.
  for (int i = 0; i < lines; ++i) layout->lineAt(i).draw(&p, QPointF(0, 0));
}

void TintedRuns::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(e);
}

}  // namespace app
