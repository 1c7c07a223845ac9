#pragma once
// Instants written as UTC ISO text, for the time tests.
#include <QDateTime>
#include <QString>

namespace timetest {

inline QDateTime utc(const char* iso) {
  QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
  d.setTimeSpec(Qt::UTC);
  return d;
}

}  // namespace timetest
