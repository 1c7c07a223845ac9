/*
 * Builds the exception's text once, in the constructor, so that what() can return a pointer into
 * it.
 */
#include "platform/async/timeout.h"

namespace pobi {

QString formatTimeoutDuration(qint64 ms)
{
    const bool negative = ms < 0;
    const qint64 abs = negative ? -ms : ms;
    const qint64 hours = abs / 3600000;
    const qint64 minutes = (abs / 60000) % 60;
    const qint64 seconds = (abs / 1000) % 60;
    // Scaled to fill six digits: 3723045 ms reads 1:02:03.045000, and -1500 ms reads
    // -0:00:01.500000.
    const qint64 micros = (abs % 1000) * 1000;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

TimeoutException::TimeoutException(qint64 durationMs, QString message)
    : durationMs_(durationMs), message_(std::move(message))
{
    QString t = QStringLiteral("TimeoutException after ") + formatTimeoutDuration(durationMs_);
    // An empty message drops the colon as well.
    if (!message_.isEmpty())
        t += QStringLiteral(": ") + message_;
    text_ = t.toStdString();
}

} // namespace pobi
