#pragma once
// A contact picked from the device's address book, and the payload of the contact message it makes.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct PhoneContact {
  QString name;                  // may be empty
  std::optional<QString> phone;  // none without a number

  // {"name", "phone"}; "phone" is null without a number.
  [[nodiscard]] QJsonObject toPayload() const;
  bool operator==(const PhoneContact&) const = default;
};

// The picked contact from its display name and numbers: the first number that is not blank, and that
// number as the name when the contact has none.
[[nodiscard]] PhoneContact phoneContactFrom(const QString& displayName, const QStringList& numbers);

}  // namespace app
