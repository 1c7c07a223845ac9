/*
 * Formats dates, times and numbers through ICU, and reads week starts and weekday and day-period
 * names from it. Skeleton calls first resolve to a concrete pattern, then pass through
 * formatWallPattern, which takes its formatter from a per-thread cache keyed by pattern and
 * locale. Locales go to ICU through latinDigitsLocale, so digits and calendar stay the same across
 * languages. ICU failures do not throw: each function falls back to an empty result or a plain
 * default.
 */
#include "app/core/time/icu_patterns.h"

#include <QLocale>
#include <QRegularExpression>

#include <unicode/calendar.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <utility>

namespace app {

namespace {

icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
  // The length is passed because ICU's buffer need not end in a zero.
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Arabic and a few others default to their own digits or calendar; the app writes 0-9 everywhere.
icu::Locale latinDigitsLocale(const QString& localeName) {
  const QString base = localeName.isEmpty() ? QStringLiteral("en") : localeName;
  return icu::Locale((base + QStringLiteral("@calendar=gregorian;numbers=latn")).toUtf8().constData());
}

// The catalogue's English is British; ICU reads the bare "en" as the United States (weeks from
// Sunday, month before day).
QString britishIfEnglish(const QString& localeName) {
  // Only an empty name and the bare "en" change; a name with a region, such as "en_US", keeps its
  // own conventions.
  return localeName.isEmpty() || localeName == QLatin1String("en") ? QStringLiteral("en_GB") : localeName;
}

using Key = std::pair<QString, QString>;

std::optional<bool>& clockOverride() {
  // One value for all threads, unlike the formatter caches, and without a lock.
  static std::optional<bool> value;
  return value;
}

// ICU formatters keep mutable state; one cache per thread.
icu::SimpleDateFormat* dateFormat(const QString& pattern, const QString& localeName) {
  thread_local std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> cache;
  auto& slot = cache[{pattern, localeName}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    auto fmt = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), latinDigitsLocale(localeName), status);
    // The slot stays null on failure, so the next call with this key tries again.
    if (U_FAILURE(status)) return nullptr;
    // The formatter takes ownership of the zone it is given, while getGMT() returns a shared one,
    // hence the clone. GMT matches the UTC reading formatWallPattern passes in.
    fmt->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    slot = std::move(fmt);
  }
  return slot.get();
}

icu::DecimalFormat* decimalFormat(const QString& pattern, const QString& localeName) {
  thread_local std::map<Key, std::unique_ptr<icu::DecimalFormat>> cache;
  auto& slot = cache[{pattern, localeName}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    auto symbols = std::make_unique<icu::DecimalFormatSymbols>(latinDigitsLocale(localeName), status);
    if (U_FAILURE(status)) return nullptr;
    // The formatter takes ownership of the symbols, hence the release.
    auto fmt = std::make_unique<icu::DecimalFormat>(toIcu(pattern), symbols.release(), status);
    if (U_FAILURE(status)) return nullptr;
    // ICU rounds ties to the even digit by default; with this, 0.25 under "0.#" gives 0.3 rather
    // than 0.2.
    fmt->setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    slot = std::move(fmt);
  }
  return slot.get();
}

}  // namespace

QString formatWallPattern(const WallTime& wall, const QString& pattern, const QString& localeName) {
  icu::SimpleDateFormat* fmt = dateFormat(pattern, localeName);
  if (!fmt || !wall.isValid()) return {};
  // The fields are written as a UTC reading, so no zone of the device or of ICU shifts them.
  const UDate at = UDate(QDateTime(wall.date(), wall.time(), Qt::UTC).toMSecsSinceEpoch());
  icu::UnicodeString out;
  fmt->format(at, out);
  QString text = fromIcu(out);
  // A pattern's comma is written as the language writes it ("EEE d MMM, HH:mm" in Arabic).
  if (localeName.startsWith(QLatin1String("ar"))) text.replace(QLatin1Char(','), QChar(0x060C));
  return text;
}

bool uses24HourClock() {
  if (clockOverride()) return *clockOverride();
  // Qt writes the day period as "AP" / "ap" / "A" / "a"; quoted literal text does not count.
  QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  format.remove(QRegularExpression(QStringLiteral("'[^']*'")));
  // A remaining "a" in either case means a day period, so "h:mm AP" reads as a 12-hour clock and
  // "HH:mm" as a 24-hour one.
  return !format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

// Passing no value returns to the system's setting.
void setUses24HourClockOverride(std::optional<bool> value) { clockOverride() = value; }

QString formatWallSkeleton(const WallTime& wall, const QString& skeleton, const QString& localeName) {
  QString asked = skeleton;
  // Settles the hour style before ICU sees the skeleton, so the clock setting decides and not the
  // locale. The cache key uses the replaced text: "jmm" is stored as "Hmm" or "hmm", and a changed
  // setting cannot pick up the old pattern.
  asked.replace(QLatin1Char('j'), uses24HourClock() ? QLatin1Char('H') : QLatin1Char('h'));
  thread_local std::map<Key, QString> patterns;
  auto& pattern = patterns[{asked, localeName}];
  // Empty means not resolved yet; a failure leaves it empty, so a later call tries again.
  if (pattern.isEmpty()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(latinDigitsLocale(localeName), status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString best = generator->getBestPattern(toIcu(asked), status);
    if (U_FAILURE(status)) return {};
    pattern = fromIcu(best);
  }
  return formatWallPattern(wall, pattern, localeName);
}

QString formatDateSkeleton(const WallTime& wall, const QString& skeleton, const QString& localeName) {
  return formatWallSkeleton(wall, skeleton, britishIfEnglish(localeName));
}

QString formatNumberPattern(double value, const QString& pattern, const QString& localeName) {
  icu::DecimalFormat* fmt = decimalFormat(pattern, localeName);
  if (!fmt) return QString::number(value);
  icu::UnicodeString out;
  fmt->format(value, out);
  return fromIcu(out);
}

int firstDayOfWeek(const QString& localeName) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(latinDigitsLocale(britishIfEnglish(localeName)), status));
  if (U_FAILURE(status)) return 0;
  const UCalendarDaysOfWeek first = calendar->getFirstDayOfWeek(status);
  // ICU counts Sunday as 1, so subtracting it gives 0 for Sunday and 1 for Monday, the numbering
  // monthGridLayout expects. Failures fall back to Sunday.
  return U_FAILURE(status) ? 0 : int(first) - int(UCAL_SUNDAY);
}

QStringList narrowWeekdayNames(const QString& localeName) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(latinDigitsLocale(localeName), status);
  QStringList out;
  if (U_FAILURE(status)) return out;
  int32_t count = 0;
  // The array belongs to `symbols`, so the names are copied out before it goes out of scope. They
  // run from Sunday whatever day the locale's week starts on.
  const icu::UnicodeString* names =
      symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
  // ICU's list starts with an empty entry so that UCAL_SUNDAY (1) indexes Sunday.
  for (int32_t i = UCAL_SUNDAY; i < count && out.size() < 7; ++i) out << fromIcu(names[i]);
  return out;
}

QStringList amPmNames(const QString& localeName) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(latinDigitsLocale(localeName), status);
  if (U_FAILURE(status)) return {QStringLiteral("AM"), QStringLiteral("PM")};
  int32_t count = 0;
  const icu::UnicodeString* names = symbols.getAmPmStrings(count);
  // Guards the two reads below, so callers get exactly two names, with English ones as the
  // fallback.
  if (count < 2) return {QStringLiteral("AM"), QStringLiteral("PM")};
  return {fromIcu(names[0]), fromIcu(names[1])};
}

}  // namespace app
