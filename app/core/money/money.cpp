/*
 * Amounts travel as a signed count of hundredths and become text, or come back from it, without
 * floating-point arithmetic on the amount. Formatting splits the unsigned magnitude into whole
 * units and two digits and puts the sign back last. Parsing strips a text down to a plain number
 * and builds the count from its digits; backend texts and fractions take that same path. The one
 * shared state is the currency code, which changes the printed prefix but not how text is read.
 */
#include "app/core/money/money.h"

#include "app/core/money/currency.h"
#include "app/l10n/app_localizations.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace app {

namespace {

QString& orgMoneyCode() {
  static QString code = QStringLiteral("GBP");
  return code;
}

quint64 moneyMagnitude(qint64 v) {
  // Two's complement negation in unsigned arithmetic, so INT64_MIN has a magnitude too.
  return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

QString groupedThousands(quint64 whole) {
  const QString digits = QString::number(whole);
  QString out;
  out.reserve(digits.size() + digits.size() / 3);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: "1234567" gets one
    // at i = 1 (six left) and i = 4 (three left). The i > 0 test keeps "123" from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char(','));
    out.append(digits.at(i));
  }
  return out;
}

QString twoDigitRest(quint64 magnitude) {
  return QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// In a comma-decimal language "12,50" means twelve and a half. Only a single comma with no point
// after it is read that way; points before it are grouping ("1.234,56"). Everything else keeps
// the comma as a thousands separator.
QString commaAsDecimalMark(const QString& text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  // "1,234,567" and "1,234.50" leave here unchanged. A lone "1,234" becomes "1.234", which
  // parsePounds then refuses for its three decimals.
  if (comma < 0 || text.indexOf(QLatin1Char(','), comma + 1) >= 0 ||
      text.indexOf(QLatin1Char('.'), comma + 1) >= 0) {
    return text;
  }
  QString whole = text.left(comma);
  whole.remove(QLatin1Char('.'));
  return whole + QLatin1Char('.') + text.mid(comma + 1);
}

}  // namespace

QString OrgMoney::code() { return orgMoneyCode(); }

void OrgMoney::set(const QString& code) {
  // \z matches only at the very end, where $ would also accept a newline after the three letters.
  static const QRegularExpression threeCapitals(QStringLiteral("^[A-Z]{3}\\z"));
  if (threeCapitals.match(code).hasMatch()) orgMoneyCode() = code;
}

QString OrgMoney::symbol() { return currencySymbol(orgMoneyCode()); }

QString OrgMoney::affix() {
  const QString sym = symbol();
  return sym.size() == 1 ? sym : sym + QLatin1Char(' ');
}

QString formatMoney(qint64 pence) {
  const quint64 magnitude = moneyMagnitude(pence);
  const QString number = groupedThousands(magnitude / 100) + QLatin1Char('.') + twoDigitRest(magnitude);
  const QString sign = pence < 0 ? QStringLiteral("-") : QString();
  const QString affix = OrgMoney::affix();
  // The trailing space from affix() decides where the minus goes: before a one-character symbol,
  // but next to the figure after a longer one.
  return affix.endsWith(QLatin1Char(' ')) ? affix + sign + number : sign + affix + number;
}

QString moneyIn(const AppLocalizations& texts, qint64 pence) {
  const QString amount = formatMoney(pence);
  if (texts.localeName() != QLatin1String("ar")) return amount;
  return QChar(0x2066) + amount + QChar(0x2069);
}

std::optional<qint64> parsePounds(const QString& text) {
  return parsePounds(text, QLocale().decimalPoint() == QStringLiteral(",") ? QChar(u',') : QChar(u'.'));
}

std::optional<qint64> parsePounds(const QString& text, QChar decimalMark) {
  // The two groups keep a minus from either side of the currency text, so "-£5" and "CHF -5" both
  // become "-5". With one on both sides, "--5" remains and amountShape refuses it.
  static const QRegularExpression leadingText(QStringLiteral("^(-?)[^\\d.\\-]+(-?)"));
  static const QRegularExpression trailingText(QStringLiteral("[^\\d.]+\\z"));
  static const QRegularExpression amountShape(QStringLiteral("^-?\\d+(\\.\\d{1,2})?\\z"));

  QString s = text.trimmed();
  // Direction marks around a shown amount (an Arabic screen's isolate, a pasted figure) are not text.
  static const QRegularExpression directionMarks(QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}\\x{2066}-\\x{2069}]"));
  // Left in, a mark before "-£5" would match as the leading text, and the "£" after the minus
  // would stay and spoil the number.
  s.remove(directionMarks);
  s = s.trimmed();
  if (decimalMark == QLatin1Char(',')) s = commaAsDecimalMark(s);
  // Must follow commaAsDecimalMark, or "12,50" would already have become "1250".
  s.remove(QLatin1Char(','));
  const QRegularExpressionMatch lead = leadingText.match(s);
  if (lead.hasMatch()) s.replace(lead.capturedStart(), lead.capturedLength(), lead.captured(1) + lead.captured(2));
  s.remove(trailingText);
  s = s.trimmed();
  if (s.isEmpty() || !amountShape.match(s).hasMatch()) return std::nullopt;

  const bool negative = s.startsWith(QLatin1Char('-'));
  if (negative) s.remove(0, 1);
  const qsizetype point = s.indexOf(QLatin1Char('.'));
  bool ok = false;
  const qint64 whole = (point < 0 ? s : s.left(point)).toLongLong(&ok);
  if (!ok) return std::nullopt;  // more digits than 64 bits hold
  qint64 hundredths = 0;
  if (point >= 0) {
    // Padding makes a single decimal count as tenths: "5.5" gives "50", so 550 in all.
    QString fraction = s.mid(point + 1);
    while (fraction.size() < 2) fraction.append(QLatin1Char('0'));
    hundredths = fraction.toLongLong();
  }
  // The bound is rearranged so that the check itself cannot overflow. 92233720368547758.07 is the
  // largest amount that passes; the sign is applied afterwards, so INT64_MIN, one hundredth
  // further out, is refused too.
  if (whole > (std::numeric_limits<qint64>::max() - hundredths) / 100) return std::nullopt;
  const qint64 amount = whole * 100 + hundredths;
  return negative ? -amount : amount;
}

std::optional<qint64> penceFromDb(const QJsonValue& value) {
  if (value.isString()) return parsePounds(value.toString(), QLatin1Char('.'));
  if (!value.isDouble()) return std::nullopt;
  constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 100;
  constexpr qint64 kNotWhole = std::numeric_limits<qint64>::min();
  // The default marks a number that is not whole. A genuine INT64_MIN also lands in the branch for
  // reals, where parsePounds finds it too large and gives none, just as the limit check would.
  const qint64 whole = value.toInteger(kNotWhole);
  if (whole != kNotWhole) {
    if (whole > kLimit || whole < -kLimit) return std::nullopt;
    return whole * 100;
  }
  const double real = value.toDouble();
  if (!std::isfinite(real)) return std::nullopt;
  // Qt's fixed-point form rounds an exact half away from zero, like the backend's own formatting.
  return parsePounds(QString::number(real, 'f', 2), QLatin1Char('.'));
}

QString penceToDecimalString(qint64 pence) {
  const quint64 magnitude = moneyMagnitude(pence);
  // The sign is kept apart because whole units alone can lose it: -5 has 0 units and must still
  // give "-0.05".
  const QString sign = pence < 0 ? QStringLiteral("-") : QString();
  return sign + QString::number(magnitude / 100) + QLatin1Char('.') + twoDigitRest(magnitude);
}

qint64 divRoundHalfUp(qint64 n, qint64 d) {
  if (d == 0) throw std::invalid_argument("Invalid argument (denominator): must not be zero: 0");
  const quint64 an = moneyMagnitude(n);
  const quint64 ad = moneyMagnitude(d);
  quint64 q = an / ad;
  const quint64 r = an % ad;
  // For -7 / 2 the magnitudes give q = 3 and r = 1; 1 >= 2 - 1 lifts q to 4, and the result is -4.
  // For 7 / 3, 1 >= 2 fails and q stays 2.
  if (r >= ad - r) ++q;  // 2r >= |d| without overflowing
  const bool negative = (n < 0) != (d < 0);
  constexpr quint64 kMaxPositive = quint64(std::numeric_limits<qint64>::max());
  if (negative) {
    if (q > kMaxPositive + 1) throw std::overflow_error("divRoundHalfUp: quotient out of range");
    // A magnitude of 2^63 fits only as a negative result, and negating it as a qint64 is
    // impossible, so INT64_MIN is returned directly.
    return q == kMaxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(q);
  }
  if (q > kMaxPositive) throw std::overflow_error("divRoundHalfUp: quotient out of range");
  return qint64(q);
}

}  // namespace app
