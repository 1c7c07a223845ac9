#include "app/core/util/bidi_isolate.h"

namespace app {

bool isRightToLeftLanguage(QStringView localeName) {
  return localeName == u"ar" || localeName.startsWith(u"ar_");
}

QString isolatedRun(QStringView localeName, const QString& text) {
  if (text.isEmpty() || !isRightToLeftLanguage(localeName)) return text;
  return QChar(0x2068) + text + QChar(0x2069);
}

QString joinIsolated(QStringView localeName, const QStringList& parts, const QString& separator) {
  QStringList runs;
  runs.reserve(parts.size());
  for (const QString& part : parts) runs << isolatedRun(localeName, part);
  return runs.join(separator);
}

}  // namespace app
