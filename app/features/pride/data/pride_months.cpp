/*
 * Reads a person's month and the team's highlights from JSON, and formats months, hours, shares
 * and averages as text. The person's month is read strictly: a missing value becomes zero or none,
 * but one of the wrong type throws RowFormatError and the whole month fails. Highlights are more
 * lenient: an unknown kind, a person without a name or a line without its figure is left out, and
 * the rest is kept. Numbers go through the same small readers in both, so a highlight figure of
 * the wrong type still throws.
 */
#include "app/features/pride/data/pride_months.h"

#include "app/core/data/json_row.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Never returns, so the readers below can go on after the call as if the type had been checked.
[[noreturn]] void bad(const QString& key, const char* expected) {
  throw RowFormatError(QStringLiteral("pride month: \"%1\" is not %2").arg(key, QLatin1String(expected)).toStdString());
}

// A key that is not there reads as undefined; it counts the same as an explicit null.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

std::optional<double> optNumber(const QJsonObject& map, const QString& key) {
  const QJsonValue v = map.value(key);
  if (absent(v)) return std::nullopt;
  // Text is not converted: "12" in quotes throws.
  if (!v.isDouble()) bad(key, "a number");
  return v.toDouble();
}

// Truncated; 0 when missing.
int whole(const QJsonObject& map, const QString& key) {
  const auto v = optNumber(map, key);
  return v ? static_cast<int>(std::trunc(*v)) : 0;
}

// Unlike whole(), keeps a missing value apart from 0; 86.5 becomes 87.
std::optional<int> rounded(const QJsonObject& map, const QString& key) {
  const auto v = optNumber(map, key);
  if (!v) return std::nullopt;
  return roundHalfAway(*v);
}

std::optional<QString> optText(const QJsonObject& map, const QString& key) {
  const QJsonValue v = map.value(key);
  if (absent(v)) return std::nullopt;
  if (!v.isString()) bad(key, "a text");
  return v.toString();
}

// The stored value as text, parsed as an ISO date; none when it does not parse.
std::optional<QDate> lenientDate(const QJsonValue& v) {
  if (absent(v)) return std::nullopt;
  const QString text = v.isString() ? v.toString() : v.toVariant().toString();
  // Ten characters hold the date part, so 2025-03-01T08:00:00Z gives 2025-03-01 and the time is
  // ignored.
  QDate d = QDate::fromString(text.left(10), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// The strict counterpart of lenientDate: a missing value, null or a non-text value throws too. The
// whole text is tried as a date and time only when its first ten characters are no date.
QDate strictDate(const QJsonValue& v, const QString& key) {
  if (!v.isString()) bad(key, "a text");
  const QString text = v.toString();
  QDate d = QDate::fromString(text.left(10), Qt::ISODate);
  if (!d.isValid()) {
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (t.isValid()) d = t.date();
  }
  if (!d.isValid()) bad(key, "an ISO date");
  return d;
}

}  // namespace

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double value) { return static_cast<int>(std::round(value)); }

RatingWords RatingWords::fromJson(const QJsonObject& map) {
  // The stars and the date are checked but not kept: a rating lacking either is refused, although
  // only the words are returned.
  if (!map.value(QStringLiteral("stars")).isDouble()) bad(QStringLiteral("stars"), "a number");
  (void)strictDate(map.value(QStringLiteral("date")), QStringLiteral("date"));
  return {.note = optText(map, QStringLiteral("note")),
          .by = optText(map, QStringLiteral("by")),
          .place = optText(map, QStringLiteral("place"))};
}

// Counts missing from the JSON become 0, while the share and the average stay empty, so "no
// figure" is not shown as a zero result.
MonthCompare MonthCompare::fromJson(const QJsonObject& map) {
  return {.days = whole(map, QStringLiteral("days")),
          .flats = whole(map, QStringLiteral("flats")),
          .withinPct = rounded(map, QStringLiteral("within_pct")),
          .avg = optNumber(map, QStringLiteral("avg")),
          .late = whole(map, QStringLiteral("late"))};
}

std::optional<PersonMonth> PersonMonth::fromJson(const QJsonObject& map) {
  // An empty object or a missing month means there is no record, which is not an error; once a
  // month is given, it must be a readable date.
  if (map.isEmpty() || absent(map.value(QStringLiteral("month")))) return std::nullopt;
  PersonMonth m;
  m.month = strictDate(map.value(QStringLiteral("month")), QStringLiteral("month"));
  m.days = whole(map, QStringLiteral("days"));
  m.minutes = whole(map, QStringLiteral("minutes"));
  m.flats = whole(map, QStringLiteral("flats"));
  m.flatsWithin = whole(map, QStringLiteral("flats_within"));
  m.flatsOver = whole(map, QStringLiteral("flats_over"));
  m.jobs = whole(map, QStringLiteral("jobs"));
  m.late = whole(map, QStringLiteral("late"));
  m.onTime = whole(map, QStringLiteral("on_time"));
  // Truncated like the other counts, but a missing value leaves the field as it was instead of
  // writing 0.
  if (const auto p = optNumber(map, QStringLiteral("planned_minutes"))) m.plannedMinutes = static_cast<int>(std::trunc(*p));
  const QJsonValue ratings = map.value(QStringLiteral("ratings"));
  if (!absent(ratings)) {
    if (!ratings.isObject()) bad(QStringLiteral("ratings"), "a map");
    const QJsonObject r = ratings.toObject();
    m.ratingCount = whole(r, QStringLiteral("count"));
    m.ratingAverage = optNumber(r, QStringLiteral("avg"));
    const QJsonValue latest = r.value(QStringLiteral("latest"));
    if (!absent(latest)) {
      if (!latest.isArray()) bad(QStringLiteral("latest"), "a list");
      // One malformed entry throws and fails the whole month; entries are not skipped here as they
      // are in the highlights.
      for (const QJsonValue& q : latest.toArray()) {
        if (!q.isObject()) bad(QStringLiteral("latest"), "a list of maps");
        m.quotes.append(RatingWords::fromJson(q.toObject()));
      }
    }
  }
  const QJsonValue first = map.value(QStringLiteral("first_month"));
  if (!absent(first)) {
    if (!first.isBool()) bad(QStringLiteral("first_month"), "a boolean");
    m.firstMonth = first.toBool();
  }
  const QJsonValue prev = map.value(QStringLiteral("prev"));
  if (!absent(prev)) {
    if (!prev.isObject()) bad(QStringLiteral("prev"), "a map");
    m.previous = MonthCompare::fromJson(prev.toObject());
  }
  m.streaks = Streak::mapFromJson(map.value(QStringLiteral("streaks")));
  return m;
}

// The share is taken of the flats counted as within or over, not of all flats: 18 within and 2
// over give 90, whatever the flats field says. With neither there is no share, which also avoids
// dividing by zero.
std::optional<int> PersonMonth::withinPct() const {
  const int all = flatsWithin + flatsOver;
  if (all == 0) return std::nullopt;
  return roundHalfAway(flatsWithin * 100.0 / all);
}

QString highlight_kinds::wireName(HighlightKind kind) {
  switch (kind) {
    case HighlightKind::mostFlats: return QStringLiteral("most_flats");
    case HighlightKind::bestRated: return QStringLiteral("best_rated");
    case HighlightKind::mostImproved: return QStringLiteral("most_improved");
    case HighlightKind::mostOnTime: return QStringLiteral("most_on_time");
    case HighlightKind::longestStreak: return QStringLiteral("longest_streak");
  }
  return {};
}

std::optional<HighlightKind> highlight_kinds::fromWire(const QString& wire) {
  // Matching goes through wireName, so each spelling is written once. A new kind must be added to
  // this list as well as to the switch, or its lines are dropped as unknown.
  for (HighlightKind k : {HighlightKind::mostFlats, HighlightKind::bestRated, HighlightKind::mostImproved,
                          HighlightKind::mostOnTime, HighlightKind::longestStreak})
    if (wireName(k) == wire) return k;
  return std::nullopt;
}

std::optional<HighlightLine> HighlightLine::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject map = value.toObject();
  // A kind that is missing or not text reads as an empty string, matches no name and drops the
  // line.
  const auto kind = highlight_kinds::fromWire(map.value(QStringLiteral("kind")).toString());
  if (!kind) return std::nullopt;
  HighlightLine line;
  line.kind = *kind;
  for (const QJsonValue& p : map.value(QStringLiteral("people")).toArray()) {
    const QJsonObject o = p.toObject();
    const QJsonValue id = o.value(QStringLiteral("user_id"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    // An entry that is not an object reads as an empty one, so it has no id and is skipped here as
    // well.
    if (!id.isString() || !name.isString() || name.toString().trimmed().isEmpty()) continue;
    HighlightPerson person{.userId = id.toString(), .name = name.toString(), .full = std::nullopt};
    const QJsonValue full = o.value(QStringLiteral("full"));
    if (full.isString() && !full.toString().isEmpty()) person.full = full.toString();
    line.people.append(person);
  }
  if (line.people.isEmpty()) return std::nullopt;
  line.n = rounded(map, QStringLiteral("n"));
  line.avg = optNumber(map, QStringLiteral("avg"));
  line.count = rounded(map, QStringLiteral("count"));
  line.from = optNumber(map, QStringLiteral("from"));
  line.to = optNumber(map, QStringLiteral("to"));
  line.rise = optNumber(map, QStringLiteral("rise"));
  line.pct = rounded(map, QStringLiteral("pct"));
  // Each kind needs its own figure, or the line has nothing to tell. An improvement needs both
  // ends or the rise: from 4.1 alone is dropped, while a rise of 0.4 alone is enough. The count is
  // optional for every kind.
  bool figure = false;
  switch (line.kind) {
    case HighlightKind::mostFlats:
    case HighlightKind::longestStreak: figure = line.n.has_value(); break;
    case HighlightKind::bestRated: figure = line.avg.has_value(); break;
    case HighlightKind::mostImproved: figure = (line.from && line.to) || line.rise; break;
    case HighlightKind::mostOnTime: figure = line.pct.has_value(); break;
  }
  if (!figure) return std::nullopt;
  return line;
}

std::optional<TeamHighlights> TeamHighlights::fromJson(const QJsonValue& value) {
  if (!value.isObject() || value.toObject().isEmpty()) return std::nullopt;
  const QJsonObject map = value.toObject();
  const auto month = lenientDate(map.value(QStringLiteral("month")));
  if (!month) return std::nullopt;
  TeamHighlights h;
  // Moved to the first of the month, so 2025-03-17 is kept as 2025-03-01; a person's month keeps
  // the day it was given.
  h.month = monthStart(*month);
  for (const QJsonValue& l : map.value(QStringLiteral("lines")).toArray())
    if (auto line = HighlightLine::fromJson(l)) h.lines.append(*line);
  // Lines follow the order in which the kinds are declared, so reordering the enum reorders them.
  // The stable sort keeps two lines of one kind in the order they arrived.
  std::stable_sort(h.lines.begin(), h.lines.end(),
                   [](const HighlightLine& a, const HighlightLine& b) { return a.kind < b.kind; });
  // A returned value therefore has at least one line, and each line at least one person.
  if (h.lines.isEmpty()) return std::nullopt;
  return h;
}

QString monthKey(const QDate& date) { return dayKey(monthStart(date)); }

QDate monthStart(const QDate& date) { return QDate(date.year(), date.month(), 1); }

// Going to the first before stepping back makes the result a month start: 31 March gives 1
// February, and any day in January gives 1 December of the year before.
QDate previousMonth(const QDate& date) { return monthStart(date).addMonths(-1); }

// Hours do not wrap into days: 125 minutes give 2:05 and 1500 give 25:00. Negative input shows as
// 0:00.
QString formatHoursColon(int minutes) {
  const int m = std::max(0, minutes);
  return QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// A dash stands for no counted days, so it is not mistaken for 0%. Rounding can hide a late one:
// 199 on time and 1 late are 99.5, shown as 100%.
QString onTimeText(int onTime, int late) {
  const int n = onTime + late;
  if (n <= 0) return QStringLiteral("\u2014");
  return QString::number(roundHalfAway(onTime * 100.0 / n)) + QLatin1Char('%');
}

QString prideMonthName(const QDate& month, const QString& localeName) {
  return formatWallPattern(WallTime(month), QStringLiteral("MMMM"), localeName);
}

// A skeleton names only the parts wanted and leaves their order and wording to the language,
// unlike the fixed pattern used for the month name alone.
QString prideMonthYear(const QDate& month, const QString& localeName) {
  return formatWallSkeleton(WallTime(month), QStringLiteral("yMMMM"), localeName);
}

// The decimal is kept for whole averages, so 4 shows as 4.0; a missing average shows the same dash
// as the on-time share.
QString averageOneDecimal(const std::optional<double>& avg) {
  return avg ? QString::number(*avg, 'f', 1) : QStringLiteral("\u2014");
}

}  // namespace app
