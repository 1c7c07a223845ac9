/*
 * Answers the time zone request from the environment first and the system second, reading both
 * afresh on each call.
 */
#include "host/system_channels.h"

#include "platform/channels/channels.h"

#include <QTimeZone>

namespace host {

void registerTimezoneChannel(pobi::Channels& channels) {
  channels.setSyncMethodHandler(QString::fromLatin1(pobi::channel::kTimezone), QStringLiteral("get"),
                                [](const QVariant&) -> QVariant {
                                  // Trimming makes a value of spaces alone count as not given.
                                  const QString given = qEnvironmentVariable(kDeviceZoneVariable).trimmed();
                                  if (!given.isEmpty()) return given;
                                  const QByteArray id = QTimeZone::systemTimeZoneId();
                                  // An invalid QVariant is the channel's null.
                                  if (id.isEmpty()) return {};
                                  return QString::fromUtf8(id);
                                });
}

}  // namespace host
