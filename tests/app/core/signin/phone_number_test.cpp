// Mobile numbers: E.164 from what a member types, validity, a better country, and the three ways a
// number is shown, on the library's real metadata.
#include "app/core/auth/phone_number.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// The countries the tests share, each given by its two-letter region code.
const PhoneCountry GB{"GB"}, EG{"EG"}, DE{"DE"}, US{"US"}, FR{"FR"};

// Traced for Egypt: 010 0123 4567 loses its spaces and the trunk 0, leaving 1001234567, and with
// 20 in front becomes +201001234567. A number that starts with + or 00 already names its country.
TEST(PhoneNumbers, TypedNumbersToE164) {
  struct Case {
    const char* input;
    PhoneCountry country;
    std::optional<QString> e164;
  } cases[] = {
      {"+44 (0) 7400 123456", GB, QString("+447400123456")},
      {"0044 7400 123456", GB, QString("+447400123456")},
      {"07400 123456", GB, QString("+447400123456")},
      {"7400-123-456", GB, QString("+447400123456")},
      {"+44 07400 123456", GB, QString("+447400123456")},  // the trunk 0 after the country code
      {"+44 7400 123456", EG, QString("+447400123456")},   // "+" numbers ignore the chosen country
      {"+44 7400 123456", US, QString("+447400123456")},
      {"010 0123 4567", EG, QString("+201001234567")},
      {"01512 3456789", DE, QString("+4915123456789")},
      {"(650) 253-0000", US, QString("+16502530000")},
      {"06 12 34 56 78", FR, QString("+33612345678")},
      // The drama range passes on length alone.
      {"07700 900123", GB, QString("+447700900123")},
      {"", GB, std::nullopt},
      {"    ", GB, std::nullopt},
      {"()-.", GB, std::nullopt},
      {"12", GB, std::nullopt},
      {"07400 12345", GB, std::nullopt},
  };
  // Among the refused inputs, 07400 12345 leaves nine digits after the trunk 0, one fewer than a
  // British mobile number has.
  for (const auto& c : cases) EXPECT_EQ(toE164(c.input, c.country), c.e164) << c.input << " in " << c.country.code.toStdString();
}

// Takes the library's own example number for each country through toE164 twice, once with the dial
// code and once as typed at home, and expects the same result both times.
TEST(PhoneNumbers, EveryCountrysExampleMobileReadsBackAndShowsItsDialCode) {
  const QList<PhoneCountry> all = allPhoneCountries();
  EXPECT_GE(all.size(), 240);
  int checked = 0;
  for (const PhoneCountry& country : all) {
    const QString example = exampleMobileNsn(country);
    // Some countries may have no example mobile number; they are passed over and not counted.
    if (example.isEmpty()) continue;
    const QString dial = dialCodeOf(country);
    ASSERT_FALSE(dial.isEmpty()) << country.code.toStdString();
    const auto e164 = toE164(QLatin1Char('+') + dial + example, country);
    ASSERT_TRUE(e164) << country.code.toStdString() << " " << example.toStdString();
    EXPECT_EQ(*e164, QLatin1Char('+') + dial + example);
    EXPECT_TRUE(spacedPhone(*e164).startsWith(QLatin1Char('+') + dial + QLatin1Char(' '))) << country.code.toStdString();
    // The same number typed nationally, with the trunk prefix where the country has one.
    EXPECT_EQ(toE164(nationalPrefixOf(country) + example, country), e164) << country.code.toStdString();
    // Counts the countries that went through the checks, so that the bound after the loop catches
    // a run in which nearly all were skipped.
    ++checked;
  }
  EXPECT_GE(checked, 200);
}

TEST(PhoneNumbers, ErrorsAndBetterCountries) {
  const auto en = lookupAppLocalizations(L10nLocale("en"));
  // Spaces alone count as nothing typed and get a different message from a number that is too
  // short.
  EXPECT_EQ(phoneErrorFor("   ", GB, *en), en->phoneEmpty());
  EXPECT_EQ(phoneErrorFor("12", GB, *en), en->phoneInvalid());
  // Accepted here because the length fits. The table below treats the same number more strictly
  // when it looks for a better country.
  EXPECT_EQ(phoneErrorFor("07700 900123", GB, *en), std::nullopt);
  EXPECT_EQ(phoneErrorFor("07400 123456", GB, *en), std::nullopt);

  const QList<PhoneCountry> pinned{GB, EG, DE};
  // 01001234567 does not fit Great Britain, so the candidates are tried in their order and Egypt
  // fits. In the last row France is tried first and fails, so Germany is suggested. Numbers with +
  // or 00 bring their own country and get no suggestion.
  struct Case {
    const char* input;
    PhoneCountry country;
    QList<PhoneCountry> candidates;
    std::optional<PhoneCountry> better;
  } cases[] = {
      {"01001234567", GB, pinned, EG},
      {"07400 123456", EG, pinned, GB},
      {"07400 123456", GB, pinned, std::nullopt},  // valid where it is
      {"+201001234567", GB, pinned, std::nullopt},
      {"00201001234567", GB, pinned, std::nullopt},
      {"", GB, pinned, std::nullopt},
      {"01001234567", EG, {EG}, std::nullopt},      // never the chosen country
      {"07700 900123", EG, {GB}, std::nullopt},     // the drama range is not strictly valid
      {"0151 23456789", GB, {FR, DE, EG}, DE},      // the first fitting candidate
  };
  for (const auto& c : cases)
    EXPECT_EQ(betterCountryFor(c.input, c.country, c.candidates), c.better) << c.input;
}

TEST(PhoneNumbers, CountriesByCodeLocaleAndPinning) {
  // Codes are matched regardless of case; an unknown code or none falls back to Great Britain.
  EXPECT_EQ(defaultCountry(QString("eg")), EG);
  EXPECT_EQ(defaultCountry(QString("XX")), GB);
  EXPECT_EQ(defaultCountry(std::nullopt), GB);
  // The first six are withdrawn region codes that have to lead to the present one, such as DD to
  // DE.
  const std::pair<const char*, const char*> locales[] = {
      {"DD", "DE"}, {"BU", "MM"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}, {"de", "DE"}, {"", "GB"},
  };
  for (auto [locale, code] : locales) EXPECT_EQ(phoneCountryOfLocale(locale).code, code) << locale;
  // Great Britain and Egypt always lead, and the given country is added only if it is not one of
  // them: three entries for DE, two for GB or EG.
  EXPECT_EQ(pinnedPhoneCountries(DE), (QList<PhoneCountry>{GB, EG, DE}));
  EXPECT_EQ(pinnedPhoneCountries(GB), (QList<PhoneCountry>{GB, EG}));
  EXPECT_EQ(pinnedPhoneCountries(EG), (QList<PhoneCountry>{GB, EG}));
  // Without an argument the result depends on the machine running the test, so only the minimum
  // size and the two fixed leaders are checked.
  const auto device = pinnedPhoneCountries();
  EXPECT_GE(device.size(), 2);
  EXPECT_EQ(device.mid(0, 2), (QList<PhoneCountry>{GB, EG}));
  EXPECT_EQ(dialCodeOf(GB), "44");
  EXPECT_EQ(dialCodeOf(PhoneCountry{"XX"}), "");
  EXPECT_EQ(nationalPrefixOf(GB), "0");
  const auto gbLengths = mobileLengthsOf(GB);
  // Lengths leave out the trunk 0: 7400123456 has ten digits.
  EXPECT_NE(std::find(gbLengths.begin(), gbLengths.end(), 10), gbLengths.end());
}

// spacedPhone takes a full international number, while spacedNsn takes the national digits and
// needs the country to group them.
TEST(PhoneNumbers, SpacedAndMaskedForms) {
  struct Case {
    const char* in;
    const char* spaced;
  } spaced[] = {
      {"+447400123456", "+44 7400 123456"},
      {"+16502530000", "+1 650 253 0000"},
      {"07400123456", "07400123456"},  // not international: unchanged
      {"+", "+"},
  };
  for (const auto& c : spaced) EXPECT_EQ(spacedPhone(c.in), QString(c.spaced)) << c.in;
  EXPECT_EQ(spacedNsn("", GB), "");
  EXPECT_EQ(spacedNsn("7400123456", GB), "7400 123456");
  EXPECT_EQ(spacedNsn("6502530000", US), "650 253 0000");

  // The mask keeps the plus, the first two digits and the last three. The six dots are fixed: they
  // stand for seven digits in the first row and six in the second. For the American number the two
  // leading digits are the dial code 1 and the 6 after it. With only five digits nothing would be
  // left to hide, so the text comes back as it was, separators included.
  const std::pair<const char*, QString> masks[] = {
      {"+44 7700 900123", QString::fromUtf8("+44 \u2022\u2022\u2022\u2022 \u2022\u2022123")},
      {"+1 650 253 0000", QString::fromUtf8("+16 \u2022\u2022\u2022\u2022 \u2022\u2022000")},
      {"12345", "12345"},
      {"+4 4-12 3", "+4 4-12 3"},
  };
  for (const auto& [in, out] : masks) EXPECT_EQ(maskPhone(in), out) << in;
}

}  // namespace
