#pragma once
// Money is a signed count of hundredths of the organisation's currency ("pence", whatever the
// currency; 1 yen is 100). Nothing here uses a floating type for an amount.
#include <QChar>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// The organisation's currency: "GBP" until the organisation's settings say otherwise.
class OrgMoney {
 public:
  [[nodiscard]] static QString code();
  // Takes exactly three capital letters; anything else is ignored and the previous code stays.
  static void set(const QString& code);
  [[nodiscard]] static QString symbol();
  // What goes before the number: a one-character symbol as is, a longer one followed by a space.
  [[nodiscard]] static QString affix();
};

// "-£1,234.50", "CHF -1,234.50": always "," grouping and "." decimals, whatever the language.
[[nodiscard]] QString formatMoney(qint64 pence);
// The amount as a screen in the language of `texts` shows it: in Arabic formatMoney's text stands in
// a left-to-right isolate (U+2066 ... U+2069), or the symbol would leave its figure inside an Arabic
// sentence ("45.00£"); in every other language it is formatMoney's text as it is.
[[nodiscard]] QString moneyIn(const AppLocalizations& texts, qint64 pence);

// What a person typed, or none when it is not an amount. Currency text around the number and
// thousands commas are tolerated; at most two decimals. The decimal mark of the interface
// language (QLocale()) is honoured, so "12,50" is 1250 where the comma is the decimal mark.
[[nodiscard]] std::optional<qint64> parsePounds(const QString& text);
[[nodiscard]] std::optional<qint64> parsePounds(const QString& text, QChar decimalMark);

// An amount as the backend sends it: a whole number is units, a real number is rounded to two
// decimals, a text is read with "." as the decimal mark. Anything else is none; never throws.
[[nodiscard]] std::optional<qint64> penceFromDb(const QJsonValue& value);

// "1234.56", "-0.05", "0.00": the form the backend's functions take.
[[nodiscard]] QString penceToDecimalString(qint64 pence);

// n / d rounded to the nearest integer, halves away from zero. Throws std::invalid_argument for
// d == 0 and std::overflow_error when the quotient does not fit (only INT64_MIN / -1).
[[nodiscard]] qint64 divRoundHalfUp(qint64 n, qint64 d);

}  // namespace app
