// The day key, and times and durations as texts: ICU patterns in each language with the digits 0-9,
// the viewer's zone and its fallbacks, and the device zone through its channel.
#include "app/core/auth/profile.h"
#include "app/core/time/day_key.h"
#include "app/core/time/device_timezone.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/signature_format.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/features/announcements/ui/announcements_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/channels/channels.h"

#include <gtest/gtest.h>

#include "tests/app/core/time/time_test_support.h"

#include "tests/platform/channels/wait_task.h"

using namespace app;
using timetest::utc;

namespace {

// QChar::isDigit accepts the decimal digits of every script, so an Arabic-Indic digit is caught by
// the range test. Text without digits passes, which is why callers also check for the digits they
// expect.
bool onlyAsciiDigits(const QString& s) {
  for (QChar c : s)
    if (c.isDigit() && (c < QLatin1Char('0') || c > QLatin1Char('9'))) return false;
  return true;
}

// Padding fills short parts but cuts nothing: year 987 becomes 0987, while 12345 keeps its five
// digits. Keys sort as text in date order only while the years have four digits.
TEST(DayKey, MonthAndDayAreTwoDigitsYearAtLeastFour) {
  struct Case {
    QDate day;
    const char* key;
  } cases[] = {{QDate(2026, 3, 5), "2026-03-05"}, {QDate(2026, 12, 17), "2026-12-17"}, {QDate(987, 1, 9), "0987-01-09"},
               {QDate(5, 11, 30), "0005-11-30"},  {QDate(12345, 6, 7), "12345-06-07"}};
  for (const Case& k : cases) EXPECT_EQ(dayKey(k.day), k.key);
}

TEST(ViewerClock, InstantsAndRangesInTheViewersZone) {
  // The unknown zone in the last row falls back to this one, so it has to be set for that row to
  // hold.
  OrgClock::setTimezone("Europe/London");
  struct Case {
    const char* locale;
    const char* zone;
    const char* pattern;  // empty: the default
    const char* at;
    const char* text;
  } cases[] = {
      {"en", "Europe/London", "", "2025-03-04T09:30:00", "Tue 4 Mar, 09:30 London"},
      {"en", "America/New_York", "", "2025-03-04T09:30:00", "Tue 4 Mar, 04:30 New York"},
      {"en", "Europe/London", "HH:mm", "2025-07-01T08:05:00", "09:05 London"},
      {"en", "Europe/London", "d/M HH:mm", "2025-07-01T23:05:00", "2/7 00:05 London"},
      {"de", "Europe/Berlin", "d MMM yyyy", "2025-03-04T09:30:00", "4 März 2025 Berlin"},
      // A zone the database does not know gives way to the organisation's.
      {"en", "Mars/Olympus", "HH:mm", "2025-07-01T08:05:00", "09:05 London"},
  };
  for (const auto& c : cases) {
    // An empty pattern in the table selects the default one, as a caller that passes none would
    // get.
    const QString pattern = *c.pattern ? QString(c.pattern) : QString(kViewerInstantPattern);
    // The zone decides the date as well as the hour: 23:05 UTC on 1 July reads 2/7 00:05 in
    // London.
    EXPECT_EQ(formatViewerInstant(utc(c.at), c.locale, c.zone, pattern), QString(c.text)) << c.locale << c.pattern;
  }
  // The end carries a weekday only if it falls on another day than the start in the viewer's zone.
  // 08:00 to 16:30 UTC stays within one London day; 21:00 to 05:00 UTC becomes 22:00 to 06:00 on
  // Wednesday.
  EXPECT_EQ(formatViewerRange(utc("2025-07-01T08:00:00"), utc("2025-07-01T16:30:00"), "en", "Europe/London"),
            QString("09:00 \u2013 17:30 London"));
  EXPECT_EQ(formatViewerRange(utc("2025-07-01T21:00:00"), utc("2025-07-02T05:00:00"), "en", "Europe/London"),
            QString("22:00 \u2013 Wed 06:00 London"));
  // The last argument drops the zone name and leaves the rest of the text alone.
  EXPECT_EQ(formatViewerRange(utc("2025-07-01T21:00:00"), utc("2025-07-02T05:00:00"), "en", "Europe/London", false),
            QString("22:00 \u2013 Wed 06:00"));
}

// After the organisation moves to Berlin, a member who works in London (the computer's zone, taken
// as theirs) reads one moment alike on every screen: in London's time, named as not the
// organisation's; a member in Berlin reads Berlin's time, named only where a screen always names it.
TEST(ViewerClock, OneMomentReadsAlikeOnEveryScreen) {
  // A zone other than the default, so that a London viewer is the one away from the organisation.
  OrgClock::setTimezone("Europe/Berlin");
  const auto t = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  const pobi::Instant at = pobi::Instant::fromDateTime(utc("2026-12-29T12:53:00"));
  struct Screen {
    const char* what;
    bool alwaysNamed;
    // Each screen's own formatting call is wrapped, so the loop below can put one moment and one
    // zone through all of them.
    std::function<QString(const QString& zone)> text;
  };
  const std::vector<Screen> screens{
      {"a stock count, a place's last count, an order request's steps", false,
       [&](const QString& zone) { return formatViewerTime(at, "en", zone, QStringLiteral("d MMM, HH:mm")); }},
      {"an announcement and who has seen it", false, [&](const QString& zone) { return announcementWhen(*t, at, zone); }},
      {"who finished or added work", false, [&](const QString& zone) { return SignatureFormat::stamp(at, zone, true, "en"); }},
      {"a task's times", true, [&](const QString& zone) { return formatViewerInstant(at, "en", zone); }},
  };
  struct Viewer {
    const char* zone;
    const char* clock;
    const char* name;
  };
  // In December Berlin is an hour ahead of UTC and London level with it, so 12:53 UTC reads 13:53
  // and 12:53.
  for (const Viewer& v : {Viewer{"Europe/London", "12:53", "London"}, Viewer{"Europe/Berlin", "13:53", "Berlin"}}) {
    // The zone name is due when the viewer's zone differs from the organisation's, or when the
    // screen names it regardless.
    const bool away = QString(v.zone) != OrgClock::timezone();
    for (const Screen& s : screens) {
      const QString text = s.text(v.zone);
      EXPECT_TRUE(text.contains(v.clock)) << s.what << " for " << v.zone << ": " << text.toStdString();
      // Comparing the two truth values checks both sides: the name must be there when due and
      // missing when it is not.
      EXPECT_EQ(text.endsWith(QStringLiteral(" ") + v.name), away || s.alwaysNamed)
          << s.what << " for " << v.zone << ": " << text.toStdString();
    }
  }
  // This suite has no fixture to restore the zone, so it is put back by hand for the tests that
  // follow.
  OrgClock::setTimezone("Europe/London");
}

// Languages whose locale data prefers other digits must still write 0-9, because the formatter
// replaces the locale's choice.
TEST(ViewerClock, EveryLanguageWritesTheDigitsZeroToNine) {
  for (const char* lang : kL10nSupportedLanguages) {
    const QString text = formatViewerInstant(utc("2025-03-04T09:30:00"), lang, "Europe/London");
    // Both the time and the day are looked for, since the digit check alone would pass on text
    // with no digits.
    EXPECT_TRUE(text.contains("09:30")) << lang << ": " << text.toStdString();
    EXPECT_TRUE(text.contains("4")) << lang;
    EXPECT_TRUE(onlyAsciiDigits(text)) << lang << ": " << text.toStdString();
  }
  // Arabic keeps its own month names but not its own digits or calendar.
  const QString ar = formatViewerInstant(utc("2025-03-04T09:30:00"), "ar", "Europe/London", "d MMMM yyyy");
  // The day 4 and the year 2025 show that the Gregorian calendar is used; the language picks only
  // the words.
  EXPECT_TRUE(ar.startsWith("4 ")) << ar.toStdString();
  EXPECT_TRUE(ar.contains("2025")) << ar.toStdString();
}

// Dates and moments read as their patterns write them, with plain spaces and hyphens, in English and
// the other languages alike: what a screen shows is what a PDF, a copy or a stored text holds.
TEST(ViewerClock, DatesAndMomentsKeepThePatternsPlainSpaces) {
  // London matches none of the New York cases below, so their zone name is due in formatViewerTime
  // and the signature stamp.
  OrgClock::setTimezone("Europe/London");
  const QDateTime at = utc("2026-03-02T16:00:00");
  const pobi::Instant instant = pobi::Instant::fromDateTime(at);
  const WallTime wall = orgLocal(at, QStringLiteral("Europe/London"));
  const QString ny = QStringLiteral("America/New_York");
  // In New York, five hours behind UTC, this runs from 16:00 on Monday to 00:00 on Tuesday, so the
  // weekday at the end is covered too.
  const auto range = [&](const char* lang) {
    return formatViewerRange(utc("2026-03-02T21:00:00"), utc("2026-03-03T05:00:00"), lang, ny);
  };
  // A pattern keeps its fields and punctuation as written, while a skeleton names only the fields
  // and lets the language arrange them. That is why German gives "2 März" from the pattern but "2.
  // März" from MMMd.
  const struct {
    const char* what;
    QString text;
    const char* written;
  } cases[] = {
      {"a moment with its zone", formatViewerInstant(instant, "en", "Europe/London"), "Mon 2 Mar, 16:00 London"},
      {"a zone of two words", formatViewerInstant(instant, "en", ny), "Mon 2 Mar, 11:00 New York"},
      {"a moment away from the organisation's clock", formatViewerTime(instant, "en", ny, QStringLiteral("d MMM, HH:mm")),
       "2 Mar, 11:00 New York"},
      {"who did it and when", SignatureFormat::stamp(instant, ny, true, "en"), "2 Mar, 11:00 New York"},
      {"a range ending the next day", range("en"), "16:00 \u2013 Tue 00:00 New York"},
      {"a German day and time", formatWallPattern(wall, QStringLiteral("EEE d MMM, HH:mm"), "de"), "Mo. 2 März, 16:00"},
      {"a German day in its own order", formatDateSkeleton(wall, QStringLiteral("MMMd"), "de"), "2. März"},
      {"a Portuguese weekday's hyphen", formatWallPattern(wall, QStringLiteral("EEEE d MMMM"), "pt"), "segunda-feira 2 março"},
      {"a French range", range("fr"), "16:00 \u2013 mar. 00:00 New York"},
      {"an Arabic day and time", formatWallPattern(wall, QStringLiteral("EEE d MMM, HH:mm"), "ar"),
       "\u0627\u0644\u0627\u062b\u0646\u064a\u0646 2 \u0645\u0627\u0631\u0633\u060c 16:00"},
  };
  // Compared as UTF-8 bytes, so a no-break space that looks like a plain one still fails.
  for (const auto& c : cases) EXPECT_EQ(c.text.toStdString(), c.written) << c.what;
  // In every language no formatter holds a no-break space or hyphen.
  for (const char* lang : kL10nSupportedLanguages) {
    for (const QString& text : {formatViewerInstant(instant, lang, ny), range(lang),
                                formatWallPattern(wall, QStringLiteral("EEEE d MMMM yyyy"), lang),
                                formatDateSkeleton(wall, QStringLiteral("MMMd"), lang),
                                formatViewerTime(instant, lang, ny, QStringLiteral("d MMM, HH:mm")),
                                SignatureFormat::stamp(instant, ny, true, lang)}) {
      // A plain space must remain: dropping the special ones without putting anything in their
      // place would join the words.
      EXPECT_TRUE(text.contains(QLatin1Char(' '))) << lang << ": " << text.toStdString();
      // The three characters are the no-break space, the no-break hyphen and the narrow no-break
      // space. They look ordinary on screen but break searching and comparing copied text.
      EXPECT_FALSE(text.contains(QChar(QChar::Nbsp)) || text.contains(QChar(0x2011)) || text.contains(QChar(0x202F)))
          << lang << ": " << text.toStdString();
    }
  }
}

// A time needs a direction isolate only in a right-to-left language, where its parts would change
// places ("London 09:30"); in every other language its text stays plain, as an amount of money does.
TEST(ViewerClock, TimesStandInAnIsolateOnlyInARightToLeftLanguage) {
  for (const char* lang : kL10nSupportedLanguages) {
    // Of the supported languages this test expects only Arabic to run right to left; a new one of
    // that kind has to be added here.
    const bool rtl = QLatin1String(lang) == QLatin1String("ar");
    const struct {
      const char* what;
      QString shown;
      QString plain;
    } contexts[] = {
        {"a time", isolatedTime(QString::fromLatin1(lang), QStringLiteral("09:30")), QStringLiteral("09:30")},
        {"a time and its zone", isolatedTime(QString::fromLatin1(lang), QStringLiteral("09:30 London")),
         QStringLiteral("09:30 London")},
        {"a span", timeRangeText(QString::fromLatin1(lang), QStringLiteral("09:00"), QStringLiteral("17:30 London")),
         QStringLiteral("09:00 \u2013 17:30 London")},
    };
    // U+2066 opens a left-to-right isolate and U+2069 closes it. A span sits in one isolate as a
    // whole, as two separate ones could still change places around the dash.
    for (const auto& c : contexts)
      EXPECT_EQ(c.shown, rtl ? QChar(0x2066) + c.plain + QChar(0x2069) : c.plain) << lang << ", " << c.what;
  }
}

// The viewer's zone comes from the profile if it is known. A missing zone, an unknown one and no
// profile at all lead to the organisation's.
TEST(ViewerClock, TheProfilesKnownZoneElseTheOrganisations) {
  // Paris differs from the default London, so a fallback to the default would be noticed.
  OrgClock::setTimezone("Europe/Paris");
  // Takes a JSON value and not a string, so that a null zone can be passed as the backend would
  // send it.
  auto profileWith = [](QJsonValue zone) {
    return Profile::fromJson({{"id", "u1"}, {"org_id", "o1"}, {"role", "worker"}, {"timezone", zone}});
  };
  const Profile own = profileWith("Asia/Tokyo");
  const Profile none = profileWith(QJsonValue::Null);
  const Profile unknown = profileWith("Mars/Olympus");
  EXPECT_EQ(viewerZoneOf(&own), "Asia/Tokyo");
  EXPECT_EQ(viewerZoneOf(&none), "Europe/Paris");
  EXPECT_EQ(viewerZoneOf(&unknown), "Europe/Paris");
  EXPECT_EQ(viewerZoneOf(nullptr), "Europe/Paris");
  OrgClock::setTimezone("Europe/London");
}

// The long form keeps the hours and pads minutes to two digits; the compact one pads nothing and
// drops zero hours. So 185 minutes is "3h 05m" or "3h 5m", and 45 is just "45m". Negative
// durations read as zero.
TEST(DurationFormat, ShortCompactAndDecimalHours) {
  const auto en = lookupAppLocalizations(L10nLocale("en"));
  struct Case {
    qint64 minutes;
    bool compact;
    const char* text;
  } cases[] = {
      {185, false, "3h 05m"}, {0, false, "0h 00m"}, {-5, false, "0h 00m"}, {45, true, "45m"},
      {60, true, "1h 0m"},    {185, true, "3h 5m"}, {-5, true, "0m"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(*en, c.minutes, c.compact), QString(c.text)) << c.minutes;

  // Hours are rounded to one decimal and a trailing zero is dropped: 100 minutes is 1.67 hours and
  // reads "1.7", while 120 reads "2".
  const std::pair<qint64, const char*> hours[] = {
      {90, "1.5"}, {100, "1.7"}, {120, "2"}, {0, "0"}, {-30, "0"},
  };
  // This function takes milliseconds. The 59,999 added to each case must not change the text, so a
  // started minute makes no difference here.
  for (auto [minutes, text] : hours) EXPECT_EQ(formatHoursDecimal(*en, minutes * 60'000 + 59'999), QString(text));
}

// The host's answer is used only if it names a known zone. No handler, an empty or null value, an
// unknown name and a failure all give an empty result, so callers need no error handling for
// these.
TEST(DeviceTimezone, TheHostsKnownZoneOrNone) {
  auto& channels = pobi::Channels::instance();
  const QString ch = pobi::channel::kTimezone;
  // Installs a handler that returns the given value, replacing the one before, and then asks for
  // the zone, so each call stands alone.
  auto answer = [&](QVariant v) {
    channels.setSyncMethodHandler(ch, "get", [v](const QVariant&) { return v; });
    return waitTask(deviceTimezone());
  };
  // A null handler removes any that is registered, which gives the case of a host that does not
  // answer.
  channels.setSyncMethodHandler(ch, "get", nullptr);
  EXPECT_EQ(waitTask(deviceTimezone()), std::nullopt);
  EXPECT_EQ(answer(QString("Europe/Paris")), QString("Europe/Paris"));
  EXPECT_EQ(answer(QString("Mars/Olympus")), std::nullopt);
  EXPECT_EQ(answer(QString()), std::nullopt);
  EXPECT_EQ(answer(QVariant()), std::nullopt);
  // The failure thrown by the host side must end as an empty result and not reach the caller.
  channels.setSyncMethodHandler(ch, "get", [](const QVariant&) -> QVariant { throw pobi::PlatformFailure("x", "y"); });
  EXPECT_EQ(waitTask(deviceTimezone()), std::nullopt);
  // The channel registry is one instance for the whole process, so the throwing handler must not
  // stay behind.
  channels.setSyncMethodHandler(ch, "get", nullptr);
}

}  // namespace
