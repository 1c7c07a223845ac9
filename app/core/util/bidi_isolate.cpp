/*
 * Isolates runs by the locale's language, but widens separators by the letters found in the text
 * itself.
 */
#include "app/core/util/bidi_isolate.h"

#include <algorithm>

namespace app {

bool isRightToLeftLanguage(QStringView localeName) {
  // The underscore keeps other codes that begin alike out: "ar_EG" matches, "arn" does not.
  return localeName == u"ar" || localeName.startsWith(u"ar_");
}

QString isolatedRun(QStringView localeName, const QString& text) {
  if (text.isEmpty() || !isRightToLeftLanguage(localeName)) return text;
  return QChar(0x2068) + text + QChar(0x2069);
}

QString spacedSeparators(const QString& text) {
  const bool arabic = std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
  if (!arabic) return text;
  QString out = text;
  // Only a dot with a plain space on both sides changes; each space becomes an en space.
  return out.replace(QStringLiteral(" \u00b7 "), QStringLiteral("\u2002\u00b7\u2002"));
}

QString joinIsolated(QStringView localeName, const QStringList& parts, const QString& separator) {
  QStringList runs;
  runs.reserve(parts.size());
  for (const QString& part : parts) runs << isolatedRun(localeName, part);
  return runs.join(separator);
}

}  // namespace app
