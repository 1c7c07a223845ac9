/*
 * Turns the raw text of a help article into blocks that the views can draw. parseHelpBody evens
 * out the line ends, cuts what the app does not show, then walks the lines once, gathering plain
 * ones in open until a blank line, a step or a tip ends the paragraph. The words of each block go
 * through parseHelpSpans, which parts labels from plain text.
 */
#include "app/features/help/data/help_body.h"

#include <QRegularExpression>
#include <QStringList>

namespace app {

namespace {

// Without the multiline option ^ matches only at the start of the text, so a later pair of ---
// lines stays in the article.
const QRegularExpression& frontMatter() {
  static const QRegularExpression re(QStringLiteral("^---\\n.*?\\n---\\n"),
                                     QRegularExpression::DotMatchesEverythingOption);
  return re;
}
const QRegularExpression& webOnly() {
  static const QRegularExpression re(QStringLiteral("\\{\\{web-only\\}\\}.*?\\{\\{/web-only\\}\\}"),
                                     QRegularExpression::DotMatchesEverythingOption);
  return re;
}
const QRegularExpression& step() {
  static const QRegularExpression re(QStringLiteral("^([0-9]+)\\. (.*)$"));
  return re;
}

bool isSpace(QChar c) { return c.isSpace() || c == QChar(0xFEFF) || c == QChar(0x85); }

QString trimmed(const QString& s) {
  qsizetype a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.mid(a, b - a);
}

}  // namespace

QList<HelpSpan> parseHelpSpans(const QString& text) {
  QList<HelpSpan> out;
  // Pieces at odd positions stood between two markers: "Tap **Save** now" splits into "Tap ",
  // "Save" and " now", so index 1 becomes the label.
  const QStringList pieces = text.split(QStringLiteral("**"));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (pieces[i].isEmpty()) continue;
    if (i % 2 == 0) out.append(HelpText{pieces[i]});
    else out.append(HelpLabel{pieces[i]});
  }
  return out;
}

QList<HelpBlock> parseHelpBody(const QString& raw) {
  QString text = raw;
  // Has to come first, because the front matter pattern looks for bare \n.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (const QRegularExpressionMatch m = frontMatter().match(text); m.hasMatch()) text.remove(m.capturedStart(), m.capturedLength());
  text.remove(webOnly());
  QList<HelpBlock> blocks;
  QStringList open;
  const auto close = [&] {
    if (open.isEmpty()) return;
    blocks.append(HelpParagraph{parseHelpSpans(open.join(QLatin1Char(' ')))});
    open.clear();
  };
  // Lines are trimmed before the test, so "> Tip:" with nothing after it has lost its last space
  // and stays paragraph text.
  const QString tip = QStringLiteral("> Tip: ");
  for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
    const QString line = trimmed(rawLine);
    if (line.isEmpty()) {
      close();
      continue;
    }
    if (const QRegularExpressionMatch m = step().match(line); m.hasMatch()) {
      bool ok = false;
      const qint64 number = m.captured(1).toLongLong(&ok);
      // A number too large for the step's badge stays paragraph text.
      if (ok) {
        close();
        blocks.append(HelpStep{number, parseHelpSpans(m.captured(2))});
        continue;
      }
    }
    if (line.startsWith(tip)) {
      close();
      blocks.append(HelpTip{parseHelpSpans(line.mid(tip.size()))});
      continue;
    }
    open.append(line);
  }
  close();
  return blocks;
}

}  // namespace app
