/*
 * Checks that Instant reads the timestamp forms a server may send, writes one fixed form and keeps
 * whole microseconds. Expected values are built from a single base second plus a fraction, so
 * different spellings of one moment must give the same number.
 */
#include <gtest/gtest.h>

#include "platform/backend/instant.h"

using pobi::Instant;

namespace {

// 2026-12-16T03:13:35Z in epoch seconds.
constexpr qint64 kBaseSecs = 1797390815;

// Input text, the microseconds since the epoch it must give, and the text that toString() must
// write for it.
struct ParseCase {
  const char* text;
  qint64 micros;
  const char* written;
};

// Offsets are subtracted to reach UTC: 04:13:35+01:00 and 22:43:35-0430 on the day before both
// become 03:13:35. A missing offset counts as UTC. The 1969 case gives -1, so fractions must also
// work before the epoch.
TEST(Instant, ParsesServerFormsAndWritesSixDigits) {
  const ParseCase cases[] = {
      {"2026-12-16T03:13:35.123456+00:00", kBaseSecs * 1'000'000 + 123456, "2026-12-16T03:13:35.123456+00:00"},
      {"2026-12-16T03:13:35.123456Z", kBaseSecs * 1'000'000 + 123456, "2026-12-16T03:13:35.123456+00:00"},
      {"2026-12-16T03:13:35.1+00:00", kBaseSecs * 1'000'000 + 100000, "2026-12-16T03:13:35.100000+00:00"},
      {"2026-12-16T03:13:35.000001", kBaseSecs * 1'000'000 + 1, "2026-12-16T03:13:35.000001+00:00"},
      {"2026-12-16T03:13:35", kBaseSecs * 1'000'000, "2026-12-16T03:13:35.000000+00:00"},
      {"2026-12-16 03:13:35.5+00", kBaseSecs * 1'000'000 + 500000, "2026-12-16T03:13:35.500000+00:00"},
      {"2026-12-16T04:13:35.123456+01:00", kBaseSecs * 1'000'000 + 123456, "2026-12-16T03:13:35.123456+00:00"},
      {"2026-12-15T22:43:35.123456-0430", kBaseSecs * 1'000'000 + 123456, "2026-12-16T03:13:35.123456+00:00"},
      // Digits past the sixth are cut, not rounded, so an instant never moves forward.
      {"2026-12-16T03:13:35.1234569Z", kBaseSecs * 1'000'000 + 123456, "2026-12-16T03:13:35.123456+00:00"},
      {"1969-12-31T23:59:59.999999Z", -1, "1969-12-31T23:59:59.999999+00:00"},
      {"2024-02-29T00:00:00Z", 1709164800LL * 1'000'000, "2024-02-29T00:00:00.000000+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = Instant::parse(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->epochMicros(), c.micros);
    EXPECT_EQ(parsed->toString(), QString::fromLatin1(c.written));
    EXPECT_EQ(Instant::parse(parsed->toString()), parsed);  // round trip
  }
}

// Covers a date without a time, impossible days, hours and offsets, and a stray letter in the
// fraction.
TEST(Instant, RefusesWhatIsNotATimestamp) {
  for (const char* text : {"", "2026-12-16", "yesterday", "2026-02-30T00:00:00Z", "2026-12-16T25:00:00Z",
                           "2026-12-16T03:13:35+25:00", "2026-12-16T03:13:35.12x"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Instant::parse(QString::fromLatin1(text)).has_value());
  }
}

// QDateTime holds milliseconds, so .123456 and .123457 both become .123 and compare equal.
// Converting back gives 123000 microseconds; the last three digits are gone.
TEST(Instant, KeepsMicrosecondsThatDateTimeWouldLose) {
  const auto a = *Instant::parse(QStringLiteral("2026-12-16T03:13:35.123456Z"));
  const auto b = *Instant::parse(QStringLiteral("2026-12-16T03:13:35.123457Z"));
  EXPECT_LT(a, b);
  EXPECT_EQ(a.toDateTime(), b.toDateTime());
  EXPECT_EQ(a.toDateTime().toString(Qt::ISODateWithMs), QStringLiteral("2026-12-16T03:13:35.123Z"));
  EXPECT_EQ(Instant::fromDateTime(a.toDateTime()).epochMicros(), kBaseSecs * 1'000'000 + 123000);
}

}  // namespace
