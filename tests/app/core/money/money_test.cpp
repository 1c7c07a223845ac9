/*
 * Tests the money arithmetic and texts, where an amount is a signed 64-bit count of hundredths.
 * Typed text and backend values are read into that count, and formatMoney and penceToDecimalString
 * write it out again, so several tests send a value round both ways. Reading depends on the
 * default locale and writing on the organisation's currency, and both are shared by the whole
 * process. Tests that change either one use the fixture that resets them. Input that cannot be
 * read exactly or does not fit gives an empty optional, whereas the rounding division throws.
 */
#include "app/core/money/money.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using app::OrgMoney;
// The two ends of the range appear throughout, because negating, doubling or adding before a
// division overflows there first.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The organisation's code and the default locale are process-wide; every test starts from GBP
// and English and leaves them that way.
class MoneyTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // OrgMoney ignores a malformed code and keeps the old one, so the reset has to name a valid
    // code and not an empty one.
    OrgMoney::set(QStringLiteral("GBP"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  }
};

TEST(DivRoundHalfUp, RoundsHalvesAwayFromZeroForEverySignPair) {
  struct Case { qint64 n, d, want; };
  // -5 / 2 is -2.5 and becomes -3, away from zero. At the edges the usual trick of adding half the
  // divisor first would overflow: kMax / 2 is 2^62 - 0.5 and must still round to 2^62. kMax / kMin
  // is just short of -1 and rounds to -1.
  const Case cases[] = {
      {5, 2, 3},   {-5, 2, -3},  {5, -2, -3}, {-5, -2, 3}, {7, 3, 2},   {8, 3, 3},
      {-8, 3, -3}, {-7, -2, 4},  {1, 3, 0},   {-1, 3, 0},  {1, 2, 1},   {-1, 2, -1},
      {0, 7, 0},   {kMax, 1, kMax}, {kMax, 2, qint64(1) << 62}, {kMin, 1, kMin}, {kMin, 2, kMin / 2},
      {kMin, kMin, 1}, {kMax, kMin, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(app::divRoundHalfUp(c.n, c.d), c.want) << c.n << " / " << c.d;
}

TEST(DivRoundHalfUp, ZeroDenominatorIsAnArgumentErrorAndOverflowIsReported) {
  try {
    (void)app::divRoundHalfUp(0, 0);
    FAIL() << "expected an argument error";
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("denominator"), std::string::npos);
    EXPECT_NE(what.find("must not be zero"), std::string::npos);
  }
  EXPECT_THROW((void)app::divRoundHalfUp(5, 0), std::invalid_argument);
  // The result would be 2^63, one more than kMax, so it has no 64-bit value.
  EXPECT_THROW((void)app::divRoundHalfUp(kMin, -1), std::overflow_error);
}

TEST_F(MoneyTest, ParsePoundsReadsTypedAmounts) {
  struct Case { const char* text; std::optional<qint64> want; };
  // With a point as the decimal mark, commas are dropped wherever they stand: "12,50" is 1250
  // pounds, 125000 pence. The sign may stand before or after the symbol. A third decimal is
  // refused and not rounded, and a digit is needed on both sides of the mark. The largest amount
  // is kMax pence; one penny more is refused, not wrapped.
  const Case cases[] = {
      {"£12.5", 1250},   {"-£3", -300},      {"£-3", -300},        {"1,234.56", 123456},
      {"12 EUR", 1200},  {"  £ 7 ", 700},    {"CHF 0.05", 5},       {"-0.05", -5},
      {"12", 1200},      {"0", 0},           {"12,50", 125000},     {"HK$1,000,000", 100000000},
      {"12.345", {}},    {".5", {}},         {"5.", {}},            {"1 234", {}},
      {"", {}},          {"   ", {}},        {"abc", {}},           {"--3", {}},
      {"1.2.3", {}},     {"£", {}},
      {"92233720368547758.07", kMax},        {"-92233720368547758.07", -kMax},
      {"92233720368547758.08", {}},          {"99999999999999999999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::parsePounds(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST_F(MoneyTest, ParsePoundsReadsTheDecimalCommaWhereTheLanguageUsesIt) {
  struct Case { const char* text; std::optional<qint64> want; };
  // With a decimal comma, "12.50" is still read as 12.50, and where both marks occur the last one
  // is the decimal mark, so "1.234,56" and "1,234.56" agree. "12,345" is refused because it would
  // have three decimals.
  const Case cases[] = {
      {"12,50", 1250},   {"12,5", 1250},     {"1.234,56", 123456}, {"12,50 €", 1250},
      {"-€3,5", -350},   {"€-3,5", -350},    {"12.50", 1250},      {"1,234.56", 123456},
      {"12", 1200},      {"12,345", {}},     {",5", {}},           {"5,", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::parsePounds(QString::fromUtf8(c.text), QLatin1Char(',')), c.want) << c.text;
  }
  // Without an explicit mark the interface language decides.
  EXPECT_EQ(app::parsePounds(QStringLiteral("12,50")), 125000);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(app::parsePounds(QStringLiteral("12,50")), 1250);
}

TEST_F(MoneyTest, PenceFromDbReadsEveryKindTheBackendSends) {
  // 0.125 is exact in binary, so 12.5 pence is a true half and rounds to 13. 2.675 is stored
  // slightly below its written value, so it gives 267 and not 268. The big integer times 100 is
  // 9223372036854775800, just under kMax, and one more no longer fits. "missing" is not in the row
  // and reads like a null.
  const QJsonObject row = QJsonDocument::fromJson(R"({
      "int": 12, "real": 12.5, "text": "7.25", "whole_real": 12.0, "negative": -3.1, "tie": 0.125,
      "below_half": 2.675, "flag": true, "nothing": null, "list": [1], "map": {"a": 1},
      "word": "abc", "huge": 1e20, "big_int": 92233720368547758, "too_big_int": 92233720368547759,
      "comma_text": "1,234.50"})").object();
  struct Case { const char* key; std::optional<qint64> want; };
  const Case cases[] = {
      {"int", 1200},      {"real", 1250},      {"text", 725},     {"whole_real", 1200},
      {"negative", -310}, {"tie", 13},         {"below_half", 267}, {"flag", {}},
      {"nothing", {}},    {"missing", {}},     {"list", {}},      {"map", {}},
      {"word", {}},       {"huge", {}},        {"big_int", 9223372036854775800},
      {"too_big_int", {}}, {"comma_text", 123450},
  };
  for (const Case& c : cases) EXPECT_EQ(app::penceFromDb(row.value(QLatin1String(c.key))), c.want) << c.key;

  // The backend's texts always use ".", whatever language the interface is in.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Under German rules a typed comma would be the decimal mark, so this fails if the backend path
  // used the interface language.
  EXPECT_EQ(app::penceFromDb(QJsonValue(QStringLiteral("1,234.50"))), 123450);
  EXPECT_EQ(app::penceFromDb(QJsonValue(12.5)), 1250);
}

TEST_F(MoneyTest, FormatMoneyPlacesSignAndSymbolPerCurrency) {
  struct Case { const char* code; qint64 pence; const char* want; };
  // A one-character symbol stands directly before the number with the sign in front of it. A
  // longer one is followed by a space, and the sign then belongs to the number: "zł -0.05". JPY
  // shows two decimals like the rest. kMin has no positive counterpart in 64 bits, so its digits
  // cannot come from a plain negation.
  const Case cases[] = {
      {"GBP", 0, "£0.00"},
      {"GBP", 5, "£0.05"},
      {"GBP", -5, "-£0.05"},
      {"GBP", 99999, "£999.99"},
      {"GBP", 100000, "£1,000.00"},
      {"GBP", -123450, "-£1,234.50"},
      {"GBP", 100000000, "£1,000,000.00"},
      {"GBP", kMin, "-£92,233,720,368,547,758.08"},
      {"PLN", -5, "zł -0.05"},
      {"CHF", -123450, "CHF -1,234.50"},
      {"JPY", 1234, "JPY 12.34"},
      {"ZAR", -1234, "-R12.34"},
      {"HKD", 250, "HK$ 2.50"},
  };
  for (const Case& c : cases) {
    // formatMoney takes only the amount; the currency comes from this shared setting, which
    // therefore has to be set first.
    OrgMoney::set(QString::fromLatin1(c.code));
    EXPECT_EQ(app::formatMoney(c.pence), QString::fromUtf8(c.want)) << c.code << " " << c.pence;
  }
  // The separators do not follow the interface language.
  OrgMoney::set(QStringLiteral("EUR"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(app::formatMoney(123456), QStringLiteral("€1,234.56"));
}

// On a screen an amount is formatMoney's plain text in every language but Arabic, where it stands in
// one left-to-right isolate; either reads back as typed.
TEST_F(MoneyTest, AScreenIsolatesAnAmountInArabicOnly) {
  OrgMoney::set(QStringLiteral("CHF"));
  for (const char* language : {"ar", "de", "en", "es", "fr", "it", "pt"}) {
    const auto texts = app::lookupAppLocalizations(app::L10nLocale(QString::fromLatin1(language)));
    const QString shown = app::moneyIn(*texts, -123450);
    const QString plain = QStringLiteral("CHF -1,234.50");
    // U+2066 opens a left-to-right isolate and U+2069 closes it. They keep the sign, code and
    // digits in order inside right-to-left text.
    EXPECT_EQ(shown, QString::fromLatin1(language) == QLatin1String("ar") ? QChar(0x2066) + plain + QChar(0x2069) : plain)
        << language;
    // The mark is passed explicitly, so the default locale plays no part. The reader must skip the
    // invisible isolate characters, or an Arabic amount copied from the screen could not be read.
    EXPECT_EQ(app::parsePounds(shown, QChar(u'.')), -123450) << language;
  }
}

TEST_F(MoneyTest, OrgMoneyTakesOnlyThreeCapitalLetters) {
  // A refused code changes nothing and raises no error, so GBP from the reset is still there each
  // time. The trailing line break is a case of its own because a pattern ending in "$" can accept
  // it.
  for (const char* bad : {"usd", "US", "USDX", " USD", "USD\n", "", "US1"}) {
    OrgMoney::set(QString::fromLatin1(bad));
    EXPECT_EQ(OrgMoney::code(), QStringLiteral("GBP")) << bad;
  }
  EXPECT_EQ(OrgMoney::affix(), QStringLiteral("£"));
  OrgMoney::set(QStringLiteral("USD"));
  EXPECT_EQ(OrgMoney::code(), QStringLiteral("USD"));
  EXPECT_EQ(OrgMoney::affix(), QStringLiteral("$"));
  OrgMoney::set(QStringLiteral("PLN"));
  EXPECT_EQ(OrgMoney::symbol(), QStringLiteral("zł"));
  // The affix is the symbol plus the space that formatMoney puts after symbols longer than one
  // character; "$" and "£" get none.
  EXPECT_EQ(OrgMoney::affix(), QStringLiteral("zł "));
  OrgMoney::set(QStringLiteral("XYZ"));  // well formed but unknown: shown as itself
  EXPECT_EQ(OrgMoney::affix(), QStringLiteral("XYZ "));
}

TEST(PenceToDecimalString, WritesTwoDecimalsWithoutGroupingAndReadsBack) {
  struct Case { qint64 pence; const char* want; };
  const Case cases[] = {
      {123456, "1234.56"}, {-5, "-0.05"}, {0, "0.00"}, {100, "1.00"}, {-100000, "-1000.00"},
      {kMax, "92233720368547758.07"}, {kMin, "-92233720368547758.08"},
  };
  for (const Case& c : cases) {
    const QString text = app::penceToDecimalString(c.pence);
    EXPECT_EQ(text, QLatin1String(c.want));
    // kMin is checked as text only; the other rows must come back as the same count.
    if (c.pence != kMin) {
      EXPECT_EQ(app::penceFromDb(QJsonValue(text)), c.pence) << c.want;
    }
  }
}

}  // namespace
