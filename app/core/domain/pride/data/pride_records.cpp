/*
 * Reads the JSON of the pride procedures into records and does the small calculations on them:
 * milestone progress, the next milestone, broken streaks, initials and birthday matches. One
 * constant table ties each milestone to its wire name, counter and target, and both parsing and
 * arithmetic look things up there. Parsing works from the outside in: the container's shape is
 * checked first, then each entry goes through its own fromJson, and an entry that comes back empty
 * is left out.
 */
#include "app/core/domain/pride/data/pride_records.h"

#include "app/core/data/json_row.h"
#include "platform/backend/instant.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <array>

namespace app {

namespace {

// One row of the milestone table, found by position alone. A new kind needs its row at the
// matching index and a higher kCount. With too few rows the code still compiles, but the last
// kinds get a null wire name and a target of 0, which fractionOf divides by.
struct MilestoneInfo {
  const char* wire;
  MilestoneCounter counter;
  int target;
};

// In declaration order of MilestoneKind.
const std::array<MilestoneInfo, milestone_kinds::kCount> kMilestones{{
    {"people_10", MilestoneCounter::people, 10},
    {"people_50", MilestoneCounter::people, 50},
    {"clock_ins_1000", MilestoneCounter::clockIns, 1000},
    {"clock_ins_10000", MilestoneCounter::clockIns, 10000},
    {"flats_100", MilestoneCounter::flats, 100},
    {"flats_1000", MilestoneCounter::flats, 1000},
    {"flats_10000", MilestoneCounter::flats, 10000},
    {"five_star_100", MilestoneCounter::fiveStar, 100},
    {"clean_30", MilestoneCounter::cleanDays, 30},
    {"clean_100", MilestoneCounter::cleanDays, 100},
    {"one_year", MilestoneCounter::orgDays, 365},
}};

// The enum value is the index: flats100 is 4 and so gets the fifth row, "flats_100" with target
// 100. The access is unchecked, so `kind` must be a declared enumerator.
const MilestoneInfo& info(MilestoneKind kind) { return kMilestones[static_cast<size_t>(kind)]; }

// The counters OrgMilestones::fromJson copies. One missing from this list would not reach
// `counts`, and stepOf would read it as 0.
constexpr std::array<MilestoneCounter, 6> kCounters{MilestoneCounter::people,   MilestoneCounter::clockIns,
                                                    MilestoneCounter::flats,    MilestoneCounter::fiveStar,
                                                    MilestoneCounter::cleanDays, MilestoneCounter::orgDays};

}  // namespace

std::optional<QDate> prideDateOf(const QJsonValue& v) {
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  const QString text = v.toVariant().toString();
  // Ten characters is the length of a plain day such as "2024-03-05", which is read without any
  // zone. Ten characters that are no real day, such as "2023-02-30", go on to the parser below.
  if (text.size() == 10)
    if (auto day = QDate::fromString(text, Qt::ISODate); day.isValid()) return day;
  // No zone is passed in, so the day is the one shown by the date-time that toDateTime() returns.
  if (auto at = pobi::Instant::parse(text)) return at->toDateTime().date();
  return std::nullopt;
}

// "  anna  maria lee" gives first "anna", in its own case, and initials "AM". A blank name gives
// two empty strings.
PrideName prideNameOf(const QString& fullName) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"));
  const QStringList words = fullName.trimmed().split(kSpace, Qt::SkipEmptyParts);
  PrideName out;
  if (!words.isEmpty()) out.first = words.first();
  for (int i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
    // A whole character, so a surrogate pair stays together.
    const QString& w = words[i];
    // Taking the first character is possible because the split skips empty parts, so each word has
    // at least one.
    out.initials += w.left(w.at(0).isHighSurrogate() && w.size() > 1 ? 2 : 1).toUpper();
  }
  return out;
}

bool isBirthdayOn(const QDate& birth, const QDate& today) {
  // Invalid dates report month 0 and day 0, so without this check two of them would match each
  // other.
  if (!birth.isValid() || !today.isValid()) return false;
  if (birth.month() == today.month() && birth.day() == today.day()) return true;
  // Born on 29 February 2000: 28 February 2023 matches here, 28 February 2024 does not, and 29
  // February 2024 has already matched above.
  return birth.month() == 2 && birth.day() == 29 && today.month() == 2 && today.day() == 28 &&
         !QDate::isLeapYear(today.year());
}

namespace milestone_kinds {

// Lists the kinds in declaration order, which OrgMilestones::next() relies on to settle ties.
QList<MilestoneKind> all() {
  QList<MilestoneKind> out;
  for (int i = 0; i < kCount; ++i) out << static_cast<MilestoneKind>(i);
  return out;
}

QString wireName(MilestoneKind kind) { return QString::fromLatin1(info(kind).wire); }

std::optional<MilestoneKind> fromWire(const QString& wire) {
  for (MilestoneKind k : all())
    if (wireName(k) == wire) return k;
  return std::nullopt;
}

MilestoneCounter counter(MilestoneKind kind) { return info(kind).counter; }
int target(MilestoneKind kind) { return info(kind).target; }

QString counterKey(MilestoneCounter c) {
  switch (c) {
    case MilestoneCounter::people: return QStringLiteral("people");
    case MilestoneCounter::clockIns: return QStringLiteral("clock_ins");
    case MilestoneCounter::flats: return QStringLiteral("flats");
    case MilestoneCounter::fiveStar: return QStringLiteral("five_star");
    case MilestoneCounter::cleanDays: return QStringLiteral("clean_days");
    case MilestoneCounter::orgDays: return QStringLiteral("org_days");
  }
  return {};
}

}  // namespace milestone_kinds

std::optional<OrgMilestone> OrgMilestone::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue wire = o.value(QStringLiteral("milestone"));
  // A milestone that is not text is treated like an unknown name, so the row is dropped rather
  // than raising an error.
  const auto kind = wire.isString() ? milestone_kinds::fromWire(wire.toString()) : std::nullopt;
  const auto day = prideDateOf(o.value(QStringLiteral("reached_on")));
  if (!kind || !day) return std::nullopt;
  return OrgMilestone{*kind, *day};
}

QList<OrgMilestone> OrgMilestone::listFromJson(const QJsonValue& value) {
  QList<OrgMilestone> out;
  if (!value.isArray()) return out;
  for (const QJsonValue& e : value.toArray())
    if (auto m = fromJson(e)) out << *m;
  return out;
}

std::optional<OrgMilestones> OrgMilestones::fromJson(const QJsonValue& value) {
  // An empty object means no answer, which keeps it apart from an organisation whose counters are
  // all 0.
  if (!value.isObject() || value.toObject().isEmpty()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue countsValue = o.value(QStringLiteral("counts"));
  const QJsonObject counts = countsValue.isObject() ? countsValue.toObject() : QJsonObject{};
  const JsonRow r(counts, "pride milestone counts");
  OrgMilestones out;
  // A counter that is missing becomes 0, also when "counts" itself is missing, so after parsing
  // each counter in kCounters has an entry.
  for (MilestoneCounter c : kCounters) out.counts.insert(c, r.wholeNumber(milestone_kinds::counterKey(c), 0));
  out.reached = OrgMilestone::listFromJson(o.value(QStringLiteral("reached")));
  return out;
}

int OrgMilestones::stepOf(MilestoneKind kind) const {
  // With 137 flats, flats100 gives 100 and flats1000 gives 137.
  return std::min(counts.value(milestone_kinds::counter(kind), 0), milestone_kinds::target(kind));
}

double OrgMilestones::fractionOf(MilestoneKind kind) const {
  // The cast comes before the division; whole-number division would give 0 for each unfinished
  // milestone. The result does not go above 1.
  return static_cast<double>(stepOf(kind)) / milestone_kinds::target(kind);
}

// Goes by the list sent, not by the counters. A counter that falls later does not undo a
// milestone, and a full counter does not make one.
bool OrgMilestones::isReached(MilestoneKind kind) const {
  return std::any_of(reached.begin(), reached.end(), [kind](const OrgMilestone& m) { return m.milestone == kind; });
}

std::optional<MilestoneKind> OrgMilestones::next() const {
  std::optional<MilestoneKind> best;
  for (MilestoneKind k : milestone_kinds::all()) {
    if (isReached(k)) continue;
    // The strict comparison keeps the earlier kind on a tie. With 5 people, 60 flats and nothing
    // else, people10 stands at 0.5 and flats100 at 0.6, so flats100 is returned.
    if (!best || fractionOf(k) > fractionOf(*best)) best = k;
  }
  return best;
}

namespace streak_kinds {

QString wireName(StreakKind kind) {
  // Whatever is not fiveStar is written as "on_time", so a third kind would need its own branch
  // here and in fromWire.
  return kind == StreakKind::fiveStar ? QStringLiteral("five_star") : QStringLiteral("on_time");
}

std::optional<StreakKind> fromWire(const QString& wire) {
  if (wire == QLatin1String("five_star")) return StreakKind::fiveStar;
  if (wire == QLatin1String("on_time")) return StreakKind::onTime;
  return std::nullopt;
}

}  // namespace streak_kinds

std::optional<Streak> Streak::fromJson(StreakKind kind, const QJsonObject& row) {
  const JsonRow r(row, "pride streak");
  const auto current = r.optWholeNumber(QStringLiteral("current"));
  const auto best = r.optWholeNumber(QStringLiteral("best"));
  if (!current || !best) return std::nullopt;
  // A missing month best or last day does not reject the row; these fields simply stay empty.
  return Streak{kind, *current, *best, r.optWholeNumber(QStringLiteral("month_best")),
                prideDateOf(row.value(QStringLiteral("last_on")))};
}

QHash<StreakKind, Streak> Streak::mapFromJson(const QJsonValue& value) {
  QHash<StreakKind, Streak> out;
  if (!value.isObject()) return out;
  const QJsonObject o = value.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    // The kind comes from the key alone; a "kind" field inside the row is not looked at.
    const auto kind = streak_kinds::fromWire(it.key());
    if (!kind || !it.value().isObject()) continue;
    if (auto s = fromJson(*kind, it.value().toObject())) out.insert(*kind, *s);
  }
  return out;
}

// The last day has to match too: a streak at 0 whose last day is earlier did not break on `day`,
// and one without a last day gives false.
bool Streak::brokeOn(const QDate& day) const { return current == 0 && lastOn && *lastOn == day; }

std::optional<Birthday> Birthday::fromJson(const QJsonValue& value) {
  if (!value.isObject() || value.toObject().isEmpty()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue visible = o.value(QStringLiteral("visible"));
  const QJsonValue byAdmin = o.value(QStringLiteral("by_admin"));
  // A record can come back without a date of birth, so callers must check for it. Only a JSON
  // boolean sets a flag: the text "true" or a missing field reads as false.
  return Birthday{prideDateOf(o.value(QStringLiteral("date_of_birth"))), visible.isBool() && visible.toBool(),
                  byAdmin.isBool() && byAdmin.toBool()};
}

}  // namespace app
