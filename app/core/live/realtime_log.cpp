/*
 * Numbers topics from one counter for the whole process; the first suffix is "-1".
 */
#include "app/core/live/realtime_log.h"

namespace app {

namespace {
quint64 gTopicCounter = 0;
}  // namespace

QString liveTopic(const QString& base) { return base + QLatin1Char('-') + QString::number(++gTopicCounter); }

}  // namespace app
