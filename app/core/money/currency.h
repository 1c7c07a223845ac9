#pragma once
// The currencies an organisation can choose, their display symbols, and the guess of a currency
// from a time zone (used when an organisation has not picked one yet).
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace app {

struct Currency {
  QString code;

  friend bool operator==(const Currency&, const Currency&) = default;
};

// Every supported currency, in the order the currency choice lists them. Built on first use.
[[nodiscard]] const QList<Currency>& kCurrencies();

// The display symbol of a code; a code without a symbol of its own shows as itself.
[[nodiscard]] QString currencySymbol(const QString& code);

// The currency's name in a language ("de", "ar", ...): English when that language has none, the code
// when neither has one.
[[nodiscard]] QString currencyName(const QString& code, const QString& language);

// The currency used in an IANA zone, or none for a zone we do not know ("UTC", "Etc/...").
[[nodiscard]] std::optional<QString> currencyForZone(const QString& zone);

// Zone name -> currency code, the whole table behind currencyForZone.
[[nodiscard]] const QHash<QString, QString>& currencyZoneTable();

}  // namespace app
