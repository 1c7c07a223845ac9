/*
 * Splits a text into plain and link runs by matching broadly, trimming the match and letting QUrl
 * confirm it. The runs cover the text without gaps or overlaps, so joining them gives it back, and
 * an empty text gives no runs.
 */
#include "app/features/chat/logic/links.h"

#include <QRegularExpression>

namespace app {

QList<TextRun> splitLinks(const QString& text) {
  static const QRegularExpression candidate(QStringLiteral("https?://[^\\s<>\"]+"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]]+$"));
  QList<TextRun> runs;
  qsizetype cursor = 0;
  auto it = candidate.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    QString link = m.captured(0);
    const QRegularExpressionMatch tail = trailing.match(link);
    if (tail.hasMatch()) link.truncate(tail.capturedStart(0));
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
      // The cursor stays put, so a rejected candidate becomes part of the next plain run.
      continue;
    }
    const qsizetype start = m.capturedStart(0);
    if (start > cursor) runs.append(TextRun{text.mid(cursor, start - cursor), std::nullopt});
    runs.append(TextRun{link, url});
    // Counts the trimmed link, not the full match, so cut punctuation opens the next plain run.
    cursor = start + link.size();
  }
  if (cursor < text.size()) runs.append(TextRun{text.mid(cursor), std::nullopt});
  return runs;
}

}  // namespace app
