/*
 * Turns the assistant's light Markdown into widgets, also while the answer is still arriving.
 * answerBlocks() splits the text into paragraphs, headings, list items, rules and tables;
 * answerSpansHtml() turns the inline marks of one piece into rich text; AnswerText::rebuild() lays
 * the blocks out in a column, with AnswerTableCard for the tables. The streaming flag travels
 * through all of these and holds back what is not complete yet, such as a half-written table row
 * or an unclosed star. When the stream ends, the same text must be set once more with the flag
 * off, so that what was held back appears.
 */
#include "app/features/assistant/ui/answer_text.h"

#include "app/core/domain/assistant/data/bare_suggestions.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace app {

namespace {


// At most three digits and a space after the mark, so "2024. " and "1.5 hours" stay plain text
// while "12) " opens an item.
const QRegularExpression kNumbered(QStringLiteral("^\\s*(\\d{1,3})[.)]\\s+"));
// The space is required: "-5" and "*word*" are not bullets.
const QRegularExpression kBullet(QStringLiteral("^\\s*[-*•]\\s+"));
const QRegularExpression kHeading(QStringLiteral("^\\s*(#{1,3})\\s+"));
const QRegularExpression kRule(QStringLiteral("^\\s*(-{3,}|\\*{3,}|_{3,})\\s*$"));
const QRegularExpression kBareMark(QStringLiteral("^\\s*(#{1,3}|[-*•])\\s*$"));
// The pipes are optional, so a plain "---" matches as well; answerBlocks() therefore also asks for
// two cells before it takes the line as a table's separator.
const QRegularExpression kTableRule(QStringLiteral("^\\s*\\|?\\s*:?-{2,}:?\\s*(\\|\\s*:?-{2,}:?\\s*)*\\|?\\s*$"));
// Opening stars with no partner yet. Stars right after a letter or digit are left alone, so "3*4"
// keeps its star.
const QRegularExpression kOpenStars(QStringLiteral("(?<![\\p{L}\\p{N}]|\\*)\\*{1,3}(?=\\S|$)"),
                                    QRegularExpression::UseUnicodePropertiesOption);
// Group 1 is ***, 2 is **, 3 is * and 4 is _; the longer marks come first so that ** is not read
// as two single stars. Single marks must not touch a letter or digit on their outer side, which
// keeps snake_case names whole.
const QRegularExpression kInline(
    QStringLiteral("\\*\\*\\*(?=\\S)(.+?)(?<=\\S)\\*\\*\\*|\\*\\*(?=\\S)(.+?)(?<=\\S)\\*\\*|(?<![\\p{L}\\p{N}]|\\*)\\*(?![\\s*])(.+?)(?<!["
                   "\\s*])\\*(?![\\p{L}\\p{N}]|\\*)|(?<![\\p{L}\\p{N}]|_)_(?![\\s_])(.+?)(?<![\\s_])_(?![\\p{L}\\p{N}]|_)"),
    QRegularExpression::UseUnicodePropertiesOption);
// The start of a JSON list of strings at the beginning of a line, with or without a code fence
// before it.
const QRegularExpression kOpenList(QStringLiteral("(?:^|\\n)[ \\t]*(?:```(?:json)?[ \\t]*(?:\\n[ \\t]*)?)?\\[\\s*\""));
// Such a list broken off inside a string or just after a comma, as in ["Yes", "N.
const QRegularExpression kPartialList(
    QStringLiteral("^\\s*(?:```(?:json)?\\s*)?\\[\\s*(?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*,\\s*)*(?:\"(?:[^\"\\\\]|\\\\.)*)?$"));
// Matches cells such as "12%", "£1,250.50", "45 min", "⭐ 4.8" or a lone dash; "12 March" does not
// match, as other words may not follow the number.
const QRegularExpression kFigure(QStringLiteral(
    "^[\\s⭐★]*[-+£$€]?\\d[\\d.,:]*\\s*(%|min|mins|h|m|flats?|ratings?|stars?)?\\s*$|^\\s*[—–-]\\s*$"));
const QRegularExpression kMarks(QStringLiteral("[*_]"));

const QColor kEmphasis(107, 103, 95);
const QColor kNumberMark(169, 120, 58);

QString trimEnd(QString s) {
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}

// Only one outer pipe is taken off each end, so empty cells keep their place: "| a | |" gives "a"
// and an empty cell.
QStringList cells(const QString& line) {
  QString s = line.trimmed();
  if (s.startsWith(QLatin1Char('|'))) s.remove(0, 1);
  if (s.endsWith(QLatin1Char('|'))) s.chop(1);
  QStringList out;
  for (const QString& piece : s.split(QLatin1Char('|'))) out << piece.trimmed();
  return out;
}

// The length check keeps a lone "|" from counting as both its own start and end.
bool pipeEnds(const QString& line) {
  const QString t = line.trimmed();
  return t.size() >= 2 && t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'));
}

// Counts code points without the inline marks, so "**Anna**" is 4 and an emoji outside the basic
// plane is 1, not 2.
int plainLength(const QString& cell) {
  QString s = cell;
  s.remove(kMarks);
  return int(s.toUcs4().size());
}

QString htmlRun(const QString& text) { return text.toHtmlEscaped(); }

// Adds the text as spans and calls itself for the inside of each marked pair, passing the styles
// down: "**b _c_ d** e" gives strong "b ", strong and emphasised "c", strong " d" and plain " e".
// The inner text is shorter each time, so the recursion ends. Inner calls pass streaming as false,
// because their pair is already closed.
void appendSpans(QList<AnswerSpan>& out, const QString& text, bool strong, bool emphasis, bool streaming) {
  int at = 0;
  auto it = kInline.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() > at) out << AnswerSpan{text.mid(at, m.capturedStart() - at), strong, emphasis};
    if (m.capturedStart(1) >= 0 || m.capturedStart(2) >= 0)
      appendSpans(out, m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2), true, emphasis, false);
    else
      appendSpans(out, m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(4), strong, true, false);
    at = int(m.capturedEnd());
  }
  QString tail = text.mid(at);
  if (streaming) {
    // While streaming, "see **12 fl" shows as "see 12 fl" until the closing stars arrive and turn
    // it strong.
    const QRegularExpressionMatch open = kOpenStars.match(tail);
    if (open.hasMatch()) tail.remove(open.capturedStart(), open.capturedLength());
  }
  if (!tail.isEmpty()) out << AnswerSpan{tail, strong, emphasis};
}

}  // namespace

// Walks the lines once, with i as the next unread line. Text lines gather in pending until another
// kind of block, a blank line or the end flushes them as one paragraph, so every branch that adds
// a block must flush first or the order would be wrong.
QList<AnswerBlock> answerBlocks(const QString& text, bool streaming) {
  QStringList lines = text.split(QLatin1Char('\n'));
  // Also takes off a carriage return, so the patterns below need not allow for one.
  for (QString& l : lines) l = trimEnd(l);
  QList<AnswerBlock> blocks;
  QStringList pending;
  auto flush = [&] {
    if (pending.isEmpty()) return;
    blocks << AnswerBlock{.kind = AnswerBlock::Kind::para, .text = pending.join(QLatin1Char(' '))};
    pending.clear();
  };
  // True when the last line is still being written. After a newline, split() leaves an empty last
  // line instead, and every line before it is whole.
  const bool partialLast = streaming && !text.isEmpty() && !text.endsWith(QLatin1Char('\n'));
  const int n = int(lines.size());
  int i = 0;
  while (i < n) {
    const QString& line = lines[i];
    const bool hasNext = i + 1 < n;
    // A header is a line with a pipe whose next line is a separator of at least two cells. With "a
    // | b" above a plain "---", the separator has one cell, so the first line stays text and the
    // second becomes a rule.
    const bool withHeader = line.contains(QLatin1Char('|')) && !kTableRule.match(line).hasMatch() && hasNext &&
                            kTableRule.match(lines[i + 1]).hasMatch() && cells(lines[i + 1]).size() >= 2;
    // Without a separator, two lines in a row that both start and end with a pipe are needed; one
    // alone could be ordinary text.
    const bool withoutHeader = !withHeader && pipeEnds(line) && hasNext && pipeEnds(lines[i + 1]);
    if (withHeader || withoutHeader) {
      flush();
      AnswerBlock table{.kind = AnswerBlock::Kind::table};
      const int start = i;
      if (withHeader) {
        table.header = cells(line);
        i += 2;
      }
      while (i < n) {
        const QString& row = lines[i];
        if (row.trimmed().isEmpty() || !row.contains(QLatin1Char('|')) || kTableRule.match(row).hasMatch()) break;
        // The unfinished last row is left out but still consumed, so its cells do not shift about
        // while they are typed.
        if (!(partialLast && i == n - 1)) table.rows << cells(row);
        ++i;
      }
      // A separator standing first yields no row; move past it all the same.
      if (i == start) ++i;
      const int columns = table.columns();
      if (columns >= 2 && (!table.header.isEmpty() || !table.rows.isEmpty())) {
        // Pads short rows and cuts long ones to the same width; AnswerTableCard indexes r[c] for
        // every column and relies on this.
        for (QStringList& r : table.rows) {
          while (r.size() < columns) r << QString();
          r = r.mid(0, columns);
        }
        blocks << table;
      }
      continue;
    }
    const QString trimmed = line.trimmed();
    // Piped lines at the end of a running answer may be the start of a table. If nothing but such
    // lines or blank ones is left, they are held back: "| Name | Hours |" stays hidden until a
    // further line shows what it is.
    if (streaming && trimmed.startsWith(QLatin1Char('|'))) {
      bool rest = true;
      for (int j = i; j < n && rest; ++j) {
        const QString t = lines[j].trimmed();
        rest = t.isEmpty() || t.startsWith(QLatin1Char('|'));
      }
      if (rest) break;
    }
    // While streaming, a line with just "#" or "-" is skipped, as its text is still to come, and
    // the open paragraph is not ended. In a finished answer the same line is kept as paragraph
    // text.
    QRegularExpressionMatch m;
    if (trimmed.isEmpty()) {
      flush();
    } else if (streaming && kBareMark.match(line).hasMatch()) {
    } else if (kRule.match(line).hasMatch()) {
      flush();
      blocks << AnswerBlock{.kind = AnswerBlock::Kind::rule};
    } else if ((m = kHeading.match(line)).hasMatch()) {
      flush();
      blocks << AnswerBlock{.kind = AnswerBlock::Kind::heading, .text = line.mid(m.capturedEnd()),
                            .level = int(m.capturedLength(1))};
    } else if ((m = kBullet.match(line)).hasMatch()) {
      flush();
      blocks << AnswerBlock{.kind = AnswerBlock::Kind::bullet, .text = line.mid(m.capturedEnd())};
    } else if ((m = kNumbered.match(line)).hasMatch()) {
      flush();
      // The number is kept as it was written, so a list that starts at 3 or is interrupted shows
      // its own numbers.
      blocks << AnswerBlock{.kind = AnswerBlock::Kind::numbered, .text = line.mid(m.capturedEnd()), .number = m.captured(1)};
    } else {
      pending << trimmed;
    }
    ++i;
  }
  // The last paragraph has no line after it to flush it, also when the loop stopped early at a
  // held-back table.
  flush();
  return blocks;
}

QList<AnswerSpan> answerSpans(const QString& text, bool streaming) {
  QList<AnswerSpan> out;
  appendSpans(out, text, false, false, streaming);
  return out;
}

// Builds the inner markup for a rich text label. Emphasis is shown by a softer colour, not by
// italics, and the outer span gives the remaining text the base colour.
QString answerSpansHtml(const QString& text, const TextStyle& base, bool streaming) {
  QString html;
  for (const AnswerSpan& s : answerSpans(text, streaming)) {
    QString style;
    if (s.strong) style += QStringLiteral("font-weight:600;");
    if (s.emphasis) style += QStringLiteral("color:%1;").arg(kEmphasis.name());
    // The text is escaped, so a tag in the answer is shown and not interpreted. Both values go
    // into one arg() call, which leaves a "%1" inside the answer's text alone.
    html += style.isEmpty() ? htmlRun(s.text) : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, htmlRun(s.text));
  }
  return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(base.color.name(), html);
}

// The space between two blocks; the first rule that fits wins. Two list items get 4, a heading
// after a table gets 16 and not 14, and a table next to a paragraph gets 14. Next to a rule it is
// 10, to which rebuild() adds 6 on the rule's side.
int answerGap(const AnswerBlock& previous, const AnswerBlock& current) {
  using K = AnswerBlock::Kind;
  const auto item = [](const AnswerBlock& b) { return b.kind == K::bullet || b.kind == K::numbered; };
  if (item(previous) && item(current)) return 4;
  if (current.kind == K::heading) return 16;
  if (previous.kind != K::rule && current.kind != K::rule && (previous.kind == K::table || current.kind == K::table))
    return 14;
  return 10;
}

// Hides a list of suggestions at the end of a running answer, whole or half-written, so its raw
// JSON does not flash up: "Done." followed by a line ["Show flats", "Wh gives "Done.". Only the
// last opening counts, and if what follows it is neither kind of list, the text is returned
// unchanged.
QString withoutTrailingBareList(const QString& text) {
  qsizetype last = -1;
  auto it = kOpenList.globalMatch(text);
  while (it.hasNext()) last = it.next().capturedStart();
  if (last < 0) return text;
  const QString tail = text.mid(last);
  const bool complete = splitBareSuggestions(tail).suggestions.size() > 0;
  if (!kPartialList.match(tail).hasMatch() && !complete) return text;
  return trimEnd(text.left(last));
}

// Stars are dropped first, so a strong "**12%**" still counts as a figure.
bool AnswerTableCard::isFigure(const QString& cell) {
  QString s = cell;
  s.remove(QLatin1Char('*'));
  return kFigure.match(s).hasMatch();
}

// A grid needs at most three columns and no cell, header included, above 22 visible characters;
// one longer cell turns the whole table into records.
bool AnswerTableCard::asGrid(const AnswerBlock& table) {
  if (table.columns() > 3) return false;
  for (const QString& c : table.header)
    if (plainLength(c) >= 23) return false;
  for (const QStringList& r : table.rows)
    for (const QString& c : r)
      if (plainLength(c) >= 23) return false;
  return true;
}

namespace {

QLabel* richLabel(const QString& html, const TextStyle& style, QWidget* parent = nullptr) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setFont(fontFor(style, html));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, style.color);
  l->setPalette(p);
  // The html goes in last, so percent signs in it are not taken for places to fill. A height of
  // 1.5 becomes a line-height of 150%.
  l->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(int(style.height * 100)).arg(html));
  l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return l;
}

class AnswerHairline : public QWidget {
 public:
  explicit AnswerHairline(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::colors().hairline); }
};

TextStyle labelStyle() { return AppType::style(600, 13, QColor(150, 147, 138), 1.35, 0.2); }

}  // namespace

// Lays the table out as a grid when asGrid() allows it, else as one record per row. The rows must
// all have table.columns() cells, as answerBlocks() leaves them.
AnswerTableCard::AnswerTableCard(const AnswerBlock& table, const TextStyle& base, bool streaming, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("answer-table"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const TextStyle strong = base.withWeight(600);
  const int columns = table.columns();
  if (asGrid(table)) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("answer-table-grid"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(14, 0, 14, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(0);
    QList<bool> figure;
    for (int c = 0; c < columns; ++c) {
      // A column is aligned as figures when each of its cells is a figure or blank; the header
      // does not count, but is aligned with its column.
      bool all = true;
      int longest = c < table.header.size() ? plainLength(table.header[c]) : 0;
      for (const QStringList& r : table.rows) {
        all = all && (r[c].trimmed().isEmpty() || isFigure(r[c]));
        longest = std::max(longest, plainLength(r[c]));
      }
      figure << all;
      // Width shares follow the longest cell within limits: up to 8 characters give 10, 12 give
      // 15, and 18 or more give 22, so one long cell cannot starve the others.
      g->setColumnStretch(c, int(std::clamp(std::max(longest, 1) / 8.0, 1.0, 2.2) * 10));
    }
    int row = 0;
    auto addRow = [&](const QStringList& cellsOf, bool header) {
      // The line takes a grid row of its own, so row moves on by two for each table row after the
      // first.
      if (row > 0) g->addWidget(new AnswerHairline, row++, 0, 1, columns);
      for (int c = 0; c < columns; ++c) {
        const TextStyle s = header ? labelStyle() : c == 0 ? strong : base;
        QLabel* l = richLabel(answerSpansHtml(cellsOf[c], s, streaming), s);
        l->setAlignment((figure[c] ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
        l->setContentsMargins(0, 9, 0, 9);
        g->addWidget(l, row, c);
      }
      ++row;
    };
    if (!table.header.isEmpty()) addRow(table.header, true);
    for (const QStringList& r : table.rows) addRow(r, false);
    col->addWidget(grid);
    return;
  }
  auto* records = new QWidget;
  records->setObjectName(QStringLiteral("answer-table-records"));
  auto* rl = new QVBoxLayout(records);
  rl->setContentsMargins(14, 0, 14, 0);
  rl->setSpacing(0);
  bool first = true;
  // Each record is headed by its first cell; the other cells follow below, with the column's
  // header as a label if there is one. The first column's header is not shown, and blank cells are
  // left out.
  for (const QStringList& r : table.rows) {
    if (!first) rl->addWidget(new AnswerHairline);
    first = false;
    auto* rec = new QWidget;
    auto* v = new QVBoxLayout(rec);
    v->setContentsMargins(0, 10, 0, 10);
    v->setSpacing(4);
    v->addWidget(richLabel(answerSpansHtml(r[0], strong, streaming), strong));
    for (int c = 1; c < columns; ++c) {
      if (r[c].trimmed().isEmpty()) continue;
      if (table.header.isEmpty()) {
        v->addWidget(richLabel(answerSpansHtml(r[c], base, streaming), base));
        continue;
      }
      auto* line = new QHBoxLayout;
      line->setSpacing(8);
      QLabel* label = richLabel(answerSpansHtml(table.header[c], labelStyle(), streaming), labelStyle());
      label->setFixedWidth(96);
      line->addWidget(label, 0, Qt::AlignTop);
      line->addWidget(richLabel(answerSpansHtml(r[c], base, streaming), base), 1);
      v->addLayout(line);
    }
    rl->addWidget(rec);
  }
  col->addWidget(records);
}

void AnswerTableCard::paintEvent(QPaintEvent*) {
  // A white card with a thin border around the table.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Inset by half a pixel so that the one-pixel border falls inside the widget and is not clipped
  // at the edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(path, AppTheme::colors().surface);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.drawPath(path);
}

namespace {

class AnswerDot : public QWidget {
 public:
  // The width of 16 holds the 6-wide dot and the gap to the text, so the row itself needs no
  // spacing.
  AnswerDot(double top, QWidget* parent = nullptr) : QWidget(parent), top_(top) { setFixedWidth(16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().inkText);
    p.drawEllipse(QRectF(0, top_, 6, 6));
  }

 private:
  double top_;
};

}  // namespace

TextStyle AnswerText::baseStyle() { return AppType::style(400, 15.5, AppTheme::colors().inkText, 1.5); }

AnswerText::AnswerText(const QString& text, bool streaming, QWidget* parent)
    : QWidget(parent), text_(text), streaming_(streaming) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  rebuild();
}

void AnswerText::setText(const QString& text, bool streaming) {
  // The flag is compared too: at the end of a stream the text may be the same, yet held-back parts
  // must now appear.
  if (text == text_ && streaming == streaming_) return;
  text_ = text;
  streaming_ = streaming;
  rebuild();
}

// Parses the whole text again on every change, because a new line can alter what earlier ones
// mean, as when a separator turns the line above it into a header.
void AnswerText::rebuild() {
  // The cast relies on the constructor, which installs a QVBoxLayout before its first call here.
  auto* col = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = col->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const TextStyle base = baseStyle();
  const QString shown = streaming_ ? withoutTrailingBareList(text_) : text_;
  const QList<AnswerBlock> blocks = answerBlocks(shown, streaming_);
  using K = AnswerBlock::Kind;
  for (int i = 0; i < blocks.size(); ++i) {
    const AnswerBlock& b = blocks[i];
    if (i > 0) col->addSpacing(answerGap(blocks[i - 1], b));
    switch (b.kind) {
      case K::table:
        // A table still without rows takes its place and shows nothing.
        col->addWidget(b.rows.isEmpty() ? new QWidget : new AnswerTableCard(b, base, streaming_));
        break;
      case K::rule: {
        auto* rule = new AnswerHairline;
        rule->setObjectName(QStringLiteral("answer-rule"));
        col->addSpacing(6);
        col->addWidget(rule);
        col->addSpacing(6);
        break;
      }
      case K::heading: {
        TextStyle h = base.withWeight(600);
        // Levels 1 and 2 share the size 18; level 3 gets 16, just above the body's 15.5.
        h = AppType::style(600, b.level <= 2 ? 18 : 16, base.color, 1.35);
        col->addWidget(richLabel(answerSpansHtml(b.text, h, streaming_), h));
        break;
      }
      case K::bullet:
      case K::numbered: {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        if (b.kind == K::bullet) {
          // Starts the dot about 8.5 below the top of the row (15.5 × 0.55), which sets it beside
          // the first line even when the item wraps.
          row->addWidget(new AnswerDot(base.size * 0.55), 0);
        } else {
          const TextStyle mark = base.withWeight(600).withColor(kNumberMark);
          QLabel* number = richLabel((b.number + QLatin1Char('.')).toHtmlEscaped(), mark);
          // The number keeps to one line and its own width, at least 16, so "12." is not broken
          // while the item's text takes the rest.
          number->setWordWrap(false);
          number->setMinimumWidth(16);
          number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
          row->addWidget(number, 0, Qt::AlignTop);
          row->addSpacing(6);
        }
        row->addWidget(richLabel(answerSpansHtml(b.text, base, streaming_), base), 1);
        col->addLayout(row);
        break;
      }
      case K::para:
        col->addWidget(richLabel(answerSpansHtml(b.text, base, streaming_), base));
        break;
    }
  }
}

}  // namespace app
