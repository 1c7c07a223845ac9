#pragma once
// The small Markdown subset the assistant writes: paragraphs, headings, bullet and numbered items,
// rules, pipe tables and strong or emphasised runs. While an answer streams, half-written constructs
// (an opening star run, a table still without its rows, a lone list mark) stay hidden.

#include "app/core/theme/app_type.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace app {

struct AnswerBlock {
  enum class Kind { para, heading, bullet, numbered, rule, table };
  Kind kind = Kind::para;
  QString text;
  int level = 0;          // headings: 1 to 3
  QString number;         // numbered items: the digits as written
  QStringList header;     // tables: empty without a header line
  QList<QStringList> rows;

  // Tables: the header's length, else the first row's.
  [[nodiscard]] int columns() const { return !header.isEmpty() ? int(header.size()) : rows.isEmpty() ? 0 : int(rows[0].size()); }
  bool operator==(const AnswerBlock&) const = default;
};

[[nodiscard]] QList<AnswerBlock> answerBlocks(const QString& text, bool streaming);

struct AnswerSpan {
  QString text;
  bool strong = false;
  bool emphasis = false;
  bool operator==(const AnswerSpan&) const = default;
};

// Inline runs; nested runs inherit the strong or emphasised look of the run around them.
[[nodiscard]] QList<AnswerSpan> answerSpans(const QString& text, bool streaming = false);
// The runs as rich text over `base`: strong at weight 600, emphasis in the muted warm grey.
[[nodiscard]] QString answerSpansHtml(const QString& text, const TextStyle& base, bool streaming = false);
// Space above `current` when `previous` stands before it.
[[nodiscard]] int answerGap(const AnswerBlock& previous, const AnswerBlock& current);
// The text without a trailing list of suggestions, finished or still being written.
[[nodiscard]] QString withoutTrailingBareList(const QString& text);
// A table of an answer on a white card: a grid of short cells, else one record per row, its figures
// aligned to the end.
class AnswerTableCard : public QWidget {
  Q_OBJECT
 public:
  // `table` has rows.
  AnswerTableCard(const AnswerBlock& table, const TextStyle& base, bool streaming, QWidget* parent = nullptr);
  // Whether a table cell reads as a number, an amount, a duration, a count or a dash.
  [[nodiscard]] static bool isFigure(const QString& cell);
  // Small tables of short cells are a grid; wider ones a list of records.
  [[nodiscard]] static bool asGrid(const AnswerBlock& table);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A formatted answer: one column of blocks, its text selectable.
class AnswerText : public QWidget {
  Q_OBJECT
 public:
  AnswerText(const QString& text, bool streaming, QWidget* parent = nullptr);
  void setText(const QString& text, bool streaming);
  [[nodiscard]] static TextStyle baseStyle();

 private:
  void rebuild();
  QString text_;
  bool streaming_ = false;
};

}  // namespace app
