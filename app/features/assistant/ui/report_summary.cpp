/*
 * Recognises a day report in the text of an answer and shows it as a card. parseReport turns the
 * outline into an optional title and a list of sections with items, or returns nothing when the
 * text lacks that shape. ReportSummaryCard builds one block per section from the result. Its
 * paintEvent later finds those blocks by object name and places the head's tint and the dividing
 * lines by their positions.
 */
#include "app/features/assistant/ui/report_summary.h"

#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/assistant/ui/answer_text.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace app {

namespace {

// Needs white space after the mark, so "- Linen" loses its dash while "-5 degrees" keeps it.
const QRegularExpression kBulletMark(QStringLiteral("^[-*•]\\s+"));
const QColor kRedDot(166, 58, 40);
const QColor kTanDot(201, 176, 138);

// Makes a wrapping label whose text can be selected with the mouse. Titles and items share it, so
// inline formatting is treated alike in both.
QLabel* reportRuns(const QString& text, const TextStyle& style) {
  auto* l = new QLabel;
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setFont(fontFor(style, text));
  // QLabel has no setting for line spacing, so it goes into the HTML as a percentage: a height of
  // 1.3 becomes 130. The text is filled in last, so a percent sign followed by a digit in it is
  // not taken for a placeholder.
  l->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                 .arg(int(style.height * 100))
                 .arg(answerSpansHtml(text, style)));
  return l;
}

class ReportDot : public QWidget {
 public:
  explicit ReportDot(QColor c) : colour_(c) { setFixedSize(16, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    // The dot is 6 wide in a widget of 16, which leaves a gap of 10 before the text. Its centre is
    // at y 11, so with the widget aligned to the top it stays beside the first line of an item
    // that wraps.
    p.drawEllipse(QRectF(0, 8, 6, 6));
  }

 private:
  QColor colour_;
};

class ReportWell : public QWidget {
 public:
  explicit ReportWell(LumoGlyph g) : glyph_(g) { setFixedSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, AppTheme::alpha(AppTheme::colors().accent, 0.12));
    LumoIcon::paint(p, QRectF(rect()), glyph_, AppTheme::colors().accent, 15, {}, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
};

}  // namespace

// Works on trimmed lines without the blank ones. "# Monday", "## Done", "- Linen", "## Open" gives
// the title Monday, the section Done with the item Linen, and the section Open with no items.
std::optional<ReportSummary> parseReport(const QString& text) {
  QStringList lines;
  for (const QString& l : text.split(QLatin1Char('\n'))) {
    const QString t = l.trimmed();
    if (!t.isEmpty()) lines << t;
  }
  // A bare "# " is trimmed to "#": an outline without a title.
  if (lines.isEmpty() || (!lines[0].startsWith(QStringLiteral("# ")) && lines[0] != QStringLiteral("#")))
    return std::nullopt;
  ReportSummary summary;
  // For a bare "#" this is empty, and the title stays unset.
  const QString title = lines[0].mid(2).trimmed();
  if (!title.isEmpty()) summary.title = title;
  // The section being filled. It is stored when the next heading arrives, and once more after the
  // loop for the last one. Lines before the first section heading belong to none and are dropped.
  std::optional<ReportSection> open;
  for (int i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.startsWith(QStringLiteral("## "))) {
      if (open) summary.sections << *open;
      open = ReportSection{line.mid(3).trimmed(), {}};
    } else if (open) {
      QString item = line;
      const QRegularExpressionMatch m = kBulletMark.match(item);
      if (m.hasMatch()) item.remove(m.capturedStart(), m.capturedLength());
      open->items << item;
    }
  }
  if (open) summary.sections << *open;
  // A heading with fewer than two sections does not count as a report.
  if (summary.sections.size() < 2) return std::nullopt;
  return summary;
}

ReportSummaryCard::ReportSummaryCard(const ReportSummary& summary, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-report-card"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* head = new QWidget;
  auto* hv = new QVBoxLayout(head);
  hv->setContentsMargins(18, 16, 18, 14);
  hv->setSpacing(6);
  auto* kind = new QLabel(t.assistantKindReport().toUpper());
  kind->setFont(AppType::style(600, 11, {}, 1.3, 1.54).font);
  QPalette kp = kind->palette();
  kp.setColor(QPalette::WindowText, AppTheme::colors().accent);
  kind->setPalette(kp);
  hv->addWidget(kind);
  if (summary.title) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new LumoIcon(LumoGlyph::calendar, 18, AppTheme::colors().accent), 0, Qt::AlignTop);
    row->addWidget(reportRuns(*summary.title, AppType::style(600, 19, AppTheme::colors().inkText, 1.3, -0.38)), 1);
    hv->addLayout(row);
  }
  col->addWidget(head);
  const TextStyle body = AppType::style(400, 14.5, AppTheme::colors().inkText, 1.45);
  for (int s = 0; s < summary.sections.size(); ++s) {
    const ReportSection& section = summary.sections[s];
    auto* block = new QWidget;
    // paintEvent looks the blocks up by this name among the card's direct children. Renaming them
    // or wrapping them in another widget would lose the tint and the lines.
    block->setObjectName(QStringLiteral("assistant-report-section"));
    auto* bv = new QVBoxLayout(block);
    bv->setContentsMargins(18, 14, 18, 12);
    bv->setSpacing(4);
    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(8);
    // The look follows the position, not the title: the first section gets the tick, the second
    // the cycle glyph and red dots, later ones the eye. The order of sections in the text
    // therefore matters.
    headRow->addWidget(new ReportWell(s == 0 ? LumoGlyph::tickLight : s == 1 ? LumoGlyph::cycle : LumoGlyph::eyeWide));
    headRow->addWidget(reportRuns(section.title, AppType::style(600, 13, AppTheme::colors().inkText, 1.3, 0.26)), 1);
    auto* count = new QLabel(QString::number(section.items.size()));
    count->setFont(AppType::style(400, 12).font);
    QPalette cp = count->palette();
    cp.setColor(QPalette::WindowText, AppTheme::colors().faint);
    count->setPalette(cp);
    headRow->addWidget(count);
    bv->addLayout(headRow);
    for (const QString& item : section.items) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 7, 0, 7);
      row->setSpacing(0);
      row->addWidget(new ReportDot(s == 1 ? kRedDot : kTanDot), 0, Qt::AlignTop);
      row->addWidget(reportRuns(item, body), 1);
      bv->addLayout(row);
    }
    col->addWidget(block);
  }
}

void ReportSummaryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  p.fillPath(card, AppTheme::colors().surface);
  p.setClipPath(card);
  // Children are listed in the order they were added, so the first block is the top section and
  // its y is where the head ends.
  const QList<QWidget*> blocks = findChildren<QWidget*>(QStringLiteral("assistant-report-section"), Qt::FindDirectChildrenOnly);
  if (!blocks.isEmpty()) {
    const QRectF headBox(0, 0, width(), blocks.first()->y());
    QLinearGradient warm(headBox.topLeft(), headBox.bottomRight());
    warm.setColorAt(0, QColor(251, 246, 236));
    warm.setColorAt(1, QColor(247, 240, 226));
    p.fillRect(headBox, warm);
  }
  // Draws a line along the top edge of each section, the first included. The blocks paint no
  // background of their own, so it shows through.
  for (QWidget* b : blocks) p.fillRect(QRectF(0, b->y(), width(), 1), AppTheme::colors().hairline);
  // The clip kept the fills inside the rounded corners; the outline needs it off, or its outer
  // half would be cut away.
  p.setClipping(false);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(card);
}

}  // namespace app
