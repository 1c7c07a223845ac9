/*
 * Checks the currency list, the symbols and names shown for a code, and the guess of a currency
 * from a time zone. The tables are tested against each other first: the zones may name only
 * currencies that are in the list, and the row counts are fixed, so adding or removing a row means
 * changing the numbers here as well. The lookups are then tested with small case tables. Symbols
 * and names fall back to the code itself for an unknown currency, while an unknown zone gives no
 * currency at all.
 */
#include "app/core/money/currency.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(CurrencyTables, HaveEveryRowOnceAndAgreeWithEachOther) {
  const auto& currencies = app::kCurrencies();
  ASSERT_EQ(currencies.size(), 155);
  EXPECT_EQ(&currencies, &app::kCurrencies());  // built once

  const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
  // A set drops repeats, so its size of 155 below, equal to the number of rows, proves that no
  // code is listed twice.
  QSet<QString> codes;
  int ownSymbols = 0;
  for (const app::Currency& c : currencies) {
    EXPECT_TRUE(code.match(c.code).hasMatch()) << qPrintable(c.code);
    codes.insert(c.code);
    // currencySymbol answers the code itself where there is no symbol, so a different answer marks
    // a currency with its own.
    if (app::currencySymbol(c.code) != c.code) ++ownSymbols;
  }
  EXPECT_EQ(codes.size(), 155);
  EXPECT_EQ(ownSymbols, 32);

  const auto& zones = app::currencyZoneTable();
  EXPECT_EQ(zones.size(), 412);
  for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
    // A zone that pointed to a code outside the list would guess a currency the user could not
    // pick.
    EXPECT_TRUE(codes.contains(it.value())) << qPrintable(it.key()) << " -> " << qPrintable(it.value());
    EXPECT_FALSE(it.key().startsWith(QLatin1String("Etc/"))) << qPrintable(it.key());
    // Macquarie is the one Antarctic zone with a currency; any other key under that prefix fails
    // here.
    if (it.key().startsWith(QLatin1String("Antarctica/"))) {
      EXPECT_EQ(it.key(), QStringLiteral("Antarctica/Macquarie"));
    }
  }
}

TEST(CurrencyTables, ListTheCommonCurrenciesFirstThenTheRestAlphabetically) {
  const auto& currencies = app::kCurrencies();
  ASSERT_EQ(currencies.size(), 155);
  const char* head[] = {"GBP", "EUR", "USD", "EGP", "AED"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(currencies[i].code, QLatin1String(head[i]));
  // Rows 0 to 43 are the common group in a chosen order, of which the first five and the last are
  // pinned. The alphabetical part starts at row 44.
  EXPECT_EQ(currencies[43].code, QStringLiteral("ILS"));
  EXPECT_EQ(currencies[44].code, QStringLiteral("AFN"));
  EXPECT_EQ(currencies[154].code, QStringLiteral("ZWG"));
  // Starting at 45 makes the first comparison row 44 against 45. One step earlier would compare
  // ILS with AFN across the border of the two groups and fail. The strict less-than also rules out
  // equal neighbours.
  for (int i = 45; i < 155; ++i) EXPECT_LT(currencies[i - 1].code, currencies[i].code) << i;
}

TEST(CurrencySymbol, UsesTheTableOrTheCodeItself) {
  struct Case { const char* code; const char* want; };
  // JPY and CHF are listed currencies without an own symbol, and XYZ is not listed; both kinds
  // read as the code. The lookup is exact about case, so "gbp" comes back unchanged and not as £.
  const Case cases[] = {
      {"GBP", "£"}, {"EUR", "€"}, {"SEK", "kr"}, {"NOK", "kr"}, {"BGN", "лв"}, {"HKD", "HK$"},
      {"PEN", "S/"}, {"ZAR", "R"}, {"KES", "KSh"}, {"BDT", "৳"}, {"JPY", "JPY"}, {"CHF", "CHF"},
      {"XYZ", "XYZ"}, {"gbp", "gbp"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::currencySymbol(QString::fromUtf8(c.code)), QString::fromUtf8(c.want)) << c.code;
  }
}

TEST(CurrencyName, InTheLanguageElseEnglishElseTheCode) {
  struct Case { const char* code; const char* language; const char* want; };
  const Case cases[] = {
      {"GBP", "en", "British Pound"}, {"EUR", "de", "Euro"}, {"USD", "fr", "dollar des États-Unis"},
      {"EUR", "xx", "Euro"},  // a language without names reads in English
      {"XYZ", "en", "XYZ"},   {"", "en", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::currencyName(QString::fromUtf8(c.code), QString::fromUtf8(c.language)), QString::fromUtf8(c.want))
        << c.code << " in " << c.language;
  // The code inside the answer would mean that no Arabic name was found, so the check needs no
  // exact Arabic text.
  EXPECT_FALSE(app::currencyName(QStringLiteral("EGP"), QStringLiteral("ar")).contains(QStringLiteral("EGP")));
}

TEST(CurrencyForZone, GuessesFromTheZoneTableIncludingOldAliases) {
  struct Case { const char* zone; const char* want; };  // nullptr: no currency
  // Old and new names of one zone, such as Asia/Calcutta and Asia/Kolkata, must agree, since a
  // device may report either. The match is exact: lower case or a trailing space gives no
  // currency.
  const Case cases[] = {
      {"Europe/London", "GBP"},     {"Europe/Sofia", "EUR"},         {"America/Curacao", "XCG"},
      {"Africa/Harare", "ZWG"},     {"Asia/Calcutta", "INR"},        {"Asia/Kolkata", "INR"},
      {"Europe/Kiev", "UAH"},       {"Europe/Kyiv", "UAH"},          {"Asia/Tel_Aviv", "ILS"},
      {"Antarctica/Macquarie", "AUD"}, {"America/Argentina/Ushuaia", "ARS"}, {"Arctic/Longyearbyen", "NOK"},
      {"America/Port-au-Prince", "HTG"}, {"Pacific/Kanton", "AUD"},
      {"UTC", nullptr},             {"Etc/GMT+1", nullptr},          {"Antarctica/Casey", nullptr},
      {"europe/london", nullptr},   {"", nullptr},                   {"Europe/London ", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = app::currencyForZone(QString::fromLatin1(c.zone));
    if (c.want) {
      EXPECT_EQ(got, QString::fromLatin1(c.want)) << c.zone;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.zone;
    }
  }
}

}  // namespace
