/*
 * Finds a JSON list of strings at the very end of a text, fenced as code or not, then repairs,
 * checks and parses it; any doubt returns the text untouched.
 */
#include "app/core/domain/assistant/data/bare_suggestions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace app {

namespace {

const QRegularExpression& bare() {
  static const QRegularExpression re(QStringLiteral(
      "(?:^|\\n)[ \\t]*(?:```(?:json)?[ \\t]*\\n)?[ \\t]*(\\[\\s*\"(?:[^\"\\\\]|\\\\.)*\"(?:\\s*,\\s*\"(?:[^\"\\\\]|"
      "\\\\.)*\")*\\s*,?\\s*\\])[ \\t]*(?:\\n[ \\t]*```)?\\s*\\z"));
  return re;
}

}  // namespace

BareSplit splitBareSuggestions(const QString& text) {
  const QRegularExpressionMatch m = bare().match(text);
  if (!m.hasMatch()) return {{}, text};
  static const QRegularExpression trailingComma(QStringLiteral(",\\s*\\]$"));
  QString list = m.captured(1);
  // Models may write ["a",], which JSON forbids; this makes it ["a"].
  list.replace(trailingComma, QStringLiteral("]"));
  // Qt's reader lets unknown escapes through; JSON does not.
  static const QRegularExpression badEscape(QStringLiteral("\\\\(?![\"\\\\/bfnrtu])"));
  static const QRegularExpression pairs(QStringLiteral("\\\\\\\\"));
  // Escaped backslashes go first, so a valid \\q is not mistaken for the bad escape \q.
  if (QString(list).remove(pairs).contains(badEscape)) return {{}, text};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(list.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty()) return {{}, text};
  QStringList suggestions;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) return {{}, text};
    // The loop runs on past three, so later entries are still checked.
    if (suggestions.size() < 3) suggestions << v.toString();
  }
  QString before = text.left(m.capturedStart(0));
  qsizetype end = before.size();
  while (end > 0 && before.at(end - 1).isSpace()) --end;
  before.truncate(end);
  return {suggestions, before};
}

}  // namespace app
