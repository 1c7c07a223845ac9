/*
 * Reduces a picked contact to one trimmed name and at most one phone number, and writes the pair
 * as JSON.
 */
#include "app/features/chat/logic/contact_picker.h"

#include <QJsonValue>

namespace app {

QJsonObject PhoneContact::toPayload() const {
  return QJsonObject{{QStringLiteral("name"), name},
                     {QStringLiteral("phone"), phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null)}};
}

PhoneContact phoneContactFrom(const QString& displayName, const QStringList& numbers) {
  PhoneContact contact{displayName.trimmed(), std::nullopt};
  for (const QString& number : numbers) {
    const QString trimmed = number.trimmed();
    if (!trimmed.isEmpty()) {
      contact.phone = trimmed;
      break;
    }
  }
  // Runs after the numbers are searched; with neither a name nor a number, the name stays empty.
  if (contact.name.isEmpty() && contact.phone) contact.name = *contact.phone;
  return contact;
}

}  // namespace app
