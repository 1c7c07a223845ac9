/*
 * Works out what the week board shows from shifts and away entries already loaded: groups per day,
 * warnings before publishing or swapping, away labels, filters and totals. Nothing here reads the
 * backend; the functions work on their arguments, apart from the organisation's zone, which
 * wholeDayZone takes from OrgClock. That function is the hinge of the away logic: it finds the
 * zone in which an entry is made of whole days, and the labels, clash texts and day tests all
 * build on its answer. Day placement and grouping otherwise follow the zone the caller passes in.
 */
#include "app/features/scheduling/logic/week_board_rules.h"

#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace app {

namespace {

using std::chrono::microseconds;

// An id that is not in the map and one stored without a zone give the same empty result.
std::optional<QString> zoneOf(const QHash<QString, std::optional<QString>>& zones, const QString& id) {
  const auto it = zones.constFind(id);
  return it == zones.constEnd() ? std::nullopt : *it;
}

QDate wallDate(const pobi::Instant& at, const QString& zone) { return orgLocal(at, zone).date(); }

}  // namespace

// Outside Arabic the text comes back unchanged. In Arabic the whole text is wrapped in a
// left-to-right isolate, so times such as 08:00–16:00 keep their start on the left.
QString ltrRun(const AppLocalizations& texts, const QString& text) {
  if (texts.localeName() != QLatin1String("ar")) return text;
  // Arabic words inside (the weekday before an end time on the next day) stand as one unit in the
  // run's order: left alone, the digits after them would join them and move to their other side.
  const auto rtl = [](QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; };
  const auto mark = [](QChar c) { return c.direction() == QChar::DirNSM; };
  QString out = QChar(0x2066);
  for (qsizetype i = 0; i < text.size();) {
    if (!rtl(text[i])) {
      out += text[i++];
      continue;
    }
    // end moves at a right-to-left letter or a mark, while spaces are merely looked past. Two
    // Arabic words with a space between them thus form one unit, but the space before the
    // following digits stays outside it.
    qsizetype end = i;
    for (qsizetype j = i; j < text.size(); ++j) {
      if (rtl(text[j]) || mark(text[j])) end = j + 1;
      else if (text[j] != QLatin1Char(' ')) break;
    }
    out += QChar(0x2067) + text.mid(i, end - i) + QChar(0x2069);
    i = end;
  }
  return out + QChar(0x2069);
}

// The name is isolated so that its own direction cannot reorder the sentence around it.
QString plannerLine(const AppLocalizations& texts, const QString& name) {
  return texts.schedPlannedBy(QChar(0x2068) + name + QChar(0x2069));
}

// Empty in three cases: no creator on the shift, a creator who is not among the profiles, or a
// profile without a name.
std::optional<QString> plannerName(const PlannedShift& shift, const ProfilesById& profiles) {
  if (!shift.createdBy) return std::nullopt;
  const Profile* p = profiles.find(*shift.createdBy);
  return p ? p->name() : std::nullopt;
}

// Both ends must read 00:00 in the zone, so the length test is there to turn down an empty or
// backward span. Midnight to the next midnight is 24 hours and passes; the same midnight twice is
// 0 and fails. Seconds are not looked at, and the 23-hour limit leaves room for them.
bool wholeDays(const Unavailability& entry, const QString& zone) {
  const WallTime start = orgLocal(entry.startsAt, zone);
  const WallTime end = orgLocal(entry.endsAt, zone);
  if (start.time().hour() != 0 || start.time().minute() != 0) return false;
  if (end.time().hour() != 0 || end.time().minute() != 0) return false;
  // Wall times compared as if in UTC: a clock change inside the span does not count.
  const qint64 ms = QDateTime(start.date(), start.time(), Qt::UTC)
                        .msecsTo(QDateTime(end.date(), end.time(), Qt::UTC));
  return ms >= qint64(23) * 3'600'000;
}

// Tries the viewer's zone, then the worker's if it is known, then the organisation's, and returns
// the first that fits. An entry made from midnight to midnight one zone to the east runs from
// 23:00 to 23:00 for the viewer, yet is still a day off. Callers must name its days in the
// returned zone, or it would seem to touch two.
std::optional<QString> wholeDayZone(const Unavailability& entry, const std::optional<QString>& workerZone,
                                    const QString& zone) {
  QStringList candidates{zone};
  if (workerZone && isKnownZone(*workerZone) && !candidates.contains(*workerZone)) candidates << *workerZone;
  const QString org = OrgClock::timezone();
  if (!candidates.contains(org)) candidates << org;
  for (const QString& z : candidates)
    if (wholeDays(entry, z)) return z;
  return std::nullopt;
}

QString entryTimes(const AppLocalizations& texts, const Unavailability& entry, const QString& zone) {
  const QString locale = texts.localeName();
  return ltrRun(texts, formatWallPattern(orgLocal(entry.startsAt, zone), QStringLiteral("HH:mm"), locale) +
                           QChar(0x2013) +
                           formatWallPattern(orgLocal(entry.endsAt, zone), QStringLiteral("HH:mm"), locale));
}

// The open-shift test comes first because the loop dereferences workerId.
std::optional<QString> clashLine(const AppLocalizations& texts, const PlannedShift& shift,
                                 const QList<Unavailability>& entries, const QString& zone,
                                 const QHash<QString, std::optional<QString>>& workerZones) {
  if (shift.isOpen()) return std::nullopt;
  const Unavailability* taken = nullptr;
  for (const Unavailability& e : entries) {
    if (e.workerId != *shift.workerId || !e.covers(shift.startsAt, shift.endsAt, zone)) continue;
    // The first covering entry is held until an approved one replaces it, and a later approved one
    // replaces that in turn. Requested, approved A, approved B ends with B.
    if (!taken || e.status == RequestStatus::approved) taken = &e;
  }
  if (!taken) return std::nullopt;
  const bool whole = wholeDayZone(*taken, zoneOf(workerZones, taken->workerId), zone).has_value();
  const QString times = entryTimes(texts, *taken, zone);
  // Status is tested before kind, so time off still waiting for an answer reads as asked for and
  // not as granted.
  if (taken->status == RequestStatus::requested)
    return whole ? texts.schedClashAskedDayOff() : texts.schedClashAskedOff(times);
  if (taken->kind == UnavailabilityKind::timeOff) return whole ? texts.schedClashHasDayOff() : texts.schedClashOff(times);
  return whole ? texts.schedClashCantWorkDay() : texts.schedClashCantWork(times);
}

QString publishBody(const AppLocalizations& texts, const QList<PlannedShift>& shifts,
                    const QList<Unavailability>& entries, const QString& zone,
                    const QHash<QString, std::optional<QString>>& workerZones, const ProfilesById& members) {
  constexpr int kNamed = 6;
  // These point into shifts, which must stay unchanged while the text is built. Open shifts are
  // left out since nobody on them could be away.
  QList<const PlannedShift*> drafts;
  for (const PlannedShift& s : shifts)
    if (!s.publishedAt && !s.isOpen()) drafts << &s;
  // Stable, so drafts with the same start keep the order they came in.
  std::stable_sort(drafts.begin(), drafts.end(),
                   [](const PlannedShift* a, const PlannedShift* b) { return a->startsAt < b->startsAt; });
  QStringList away;
  for (const PlannedShift* s : drafts) {
    const std::optional<QString> clash = clashLine(texts, *s, entries, zone, workerZones);
    if (!clash) continue;
    const QString day = formatWallPattern(orgLocal(s->startsAt, zone), QStringLiteral("EEE d MMM"), texts.localeName());
    // The name isolated, so a Latin name leads an Arabic line from its start side.
    const QString name = QChar(0x2068) + personName(members.find(*s->workerId), texts.punchUnknownWorker()) + QChar(0x2069);
    away << QStringList{name, day, *clash}.join(QStringLiteral(" · "));
  }
  QString body = texts.schedPublishBody();
  if (away.isEmpty()) return body;
  body += QStringLiteral("\n\n") + texts.schedPublishWhileAway(int(away.size()));
  // With eight clashes the heading says 8, six lines follow and the last line counts the other 2.
  for (const QString& line : away.mid(0, kNamed)) body += QLatin1Char('\n') + line;
  if (away.size() > kNamed) body += QLatin1Char('\n') + texts.schedPublishWhileAwayMore(int(away.size()) - kNamed);
  return body;
}

// An entry that is not made of whole days passes for any day, so the caller must already have
// matched its times, as awayEntriesOn does with blocksOn and weekAway does with covers.
bool awayOnDay(const Unavailability& entry, QDate day, const QString& zone, const std::optional<QString>& workerZone) {
  const std::optional<QString> wz = wholeDayZone(entry, workerZone, zone);
  if (!wz) return true;
  // QDate counts Monday as 1 and Sunday as 7, and the entry's weekday is compared on that scale.
  if (entry.weekday) return day.dayOfWeek() == *entry.weekday;
  const QDate first = wallDate(entry.startsAt, *wz);
  // The end is exclusive: Monday 00:00 to Wednesday 00:00 steps back to Tuesday 23:59 and covers
  // two days. Without the minute Wednesday would count as well.
  const QDate last = wallDate(entry.endsAt.addSecs(-60), *wz);
  return first <= day && day <= last;
}

// blocksOn matches times in the viewer's zone, where another zone's whole day can spill into a
// neighbouring date. awayOnDay then drops the date that the entry does not mean.
QList<Unavailability> awayEntriesOn(const QList<Unavailability>& entries, QDate day, const QString& zone,
                                    const QHash<QString, std::optional<QString>>& memberZones) {
  QList<Unavailability> out;
  for (const Unavailability& e : blocksOn(entries, day, zone))
    if (awayOnDay(e, day, zone, zoneOf(memberZones, e.workerId))) out << e;
  return out;
}

// An entry is listed once however many days it touches, hence the break. The covers test has to
// come before the day loop, because awayOnDay would accept a timed entry from any week.
QList<Unavailability> weekAway(const QList<Unavailability>& entries, QDate weekStart, const QString& zone,
                               const QHash<QString, std::optional<QString>>& memberZones) {
  const auto [from, to] = weekWindow(weekStart, zone);
  QList<Unavailability> out;
  for (const Unavailability& e : entries) {
    if (!e.covers(from, to, zone)) continue;
    for (int i = 0; i < 7; ++i) {
      if (awayOnDay(e, weekStart.addDays(i), zone, zoneOf(memberZones, e.workerId))) {
        out << e;
        break;
      }
    }
  }
  return out;
}

// Differs from awayWhen just for weekly entries that are not waiting, where the weekday is
// abbreviated; the rest is handed on.
QString awayWhenShort(const AppLocalizations& texts, const Unavailability& entry, const QString& zone,
                      const std::optional<QString>& workerZone) {
  if (!entry.isWeekly() || entry.status == RequestStatus::requested) return awayWhen(texts, entry, zone, workerZone);
  const std::optional<QString> wz = wholeDayZone(entry, workerZone, zone);
  // The weekday is read in the whole-day zone when there is one. A Tuesday that begins at 23:00 on
  // Monday for the viewer is still called Tuesday.
  const QString day =
      formatWallPattern(orgLocal(entry.startsAt, wz.value_or(zone)), QStringLiteral("EEE"), texts.localeName());
  QString out = texts.timeOffEveryWeekday(day);
  if (!wz) out += QStringLiteral(" · ") + entryTimes(texts, entry, zone);
  return out;
}

// The tests run from the most general to the narrowest: waiting, weekly, timed, one whole day,
// several days. Waiting comes first, so a pending entry shows no dates or times.
QString awayWhen(const AppLocalizations& texts, const Unavailability& entry, const QString& zone,
                 const std::optional<QString>& workerZone) {
  if (entry.status == RequestStatus::requested) return texts.schedAwayWaiting();
  const std::optional<QString> wz = wholeDayZone(entry, workerZone, zone);
  const QString locale = texts.localeName();
  if (entry.isWeekly()) {
    QString out = texts.timeOffEveryWeekday(
        formatWallPattern(orgLocal(entry.startsAt, wz.value_or(zone)), QStringLiteral("EEEE"), locale));
    if (!wz) out += QStringLiteral(" · ") + entryTimes(texts, entry, zone);
    return out;
  }
  if (!wz) return entryTimes(texts, entry, zone);
  const WallTime first = orgLocal(entry.startsAt, *wz);
  const WallTime last = orgLocal(entry.endsAt.addSecs(-60), *wz);
  if (first.date() == last.date()) return texts.availAllDaySwitch();
  // Weekday names are enough up to five days apart, as in Monday to Saturday. From six apart the
  // dates are shown, so a span of a week or more cannot end on the name it began with.
  const QString pattern = first.date().daysTo(last.date()) >= 6 ? QStringLiteral("d MMM") : QStringLiteral("EEE");
  return formatWallPattern(first, pattern, locale) + QChar(0x2013) + formatWallPattern(last, pattern, locale);
}

// Both prefixes are seven characters long, which is what mid(7) cuts off. An open shift fails
// every worker filter. A filter with neither prefix lets all shifts through, in line with
// filterLabel, which then gives the label for all.
bool filterMatches(const std::optional<QString>& filter, const PlannedShift& shift) {
  if (!filter) return true;
  if (filter->startsWith(QLatin1String("colour:"))) return shift.colour == filter->mid(7);
  if (filter->startsWith(QLatin1String("worker:"))) return shift.workerId == filter->mid(7);
  return true;
}

namespace {

// Shifts of one group id with the same start and end stand together; a shift without a group alone.
void addToGroups(QList<QList<PlannedShift>>& groups, const PlannedShift& s) {
  const auto together = [&s](const QList<PlannedShift>& g) {
    const PlannedShift& f = g.first();
    return f.groupId == s.groupId && f.startsAt == s.startsAt && f.endsAt == s.endsAt;
  };
  // Groups are never empty, since each is created with a shift in it, so comparing against first()
  // is sound. They stand in the order in which their first shifts arrive.
  const auto it = s.groupId ? std::find_if(groups.begin(), groups.end(), together) : groups.end();
  if (it == groups.end()) groups.append(QList<PlannedShift>{s});
  else it->append(s);
}

}  // namespace

QList<QList<PlannedShift>> dayGroups(const QList<PlannedShift>& shifts, QDate day, const QString& zone,
                                     const std::optional<QString>& filter) {
  QList<QList<PlannedShift>> groups;
  for (const PlannedShift& s : shifts)
    if (s.dayIn(zone) == day && filterMatches(filter, s)) addToGroups(groups, s);
  return groups;
}

// Does the work of seven dayGroups calls in one pass over the shifts, leaving out those that start
// outside the week.
std::array<QList<QList<PlannedShift>>, 7> weekDayGroups(const QList<PlannedShift>& shifts, QDate weekStart,
                                                        const QString& zone, const std::optional<QString>& filter) {
  std::array<QList<QList<PlannedShift>>, 7> week;
  // The eight midnights of the week in the zone, read once: a shift starts on the day whose midnight
  // is the last one at or before its start. Reading the zone for every shift costs more than the rest.
  const QTimeZone tz(zone.toUtf8());
  // Each midnight is taken from the zone itself, so days of 23 or 25 hours get their true bounds.
  // The eighth closes Sunday when the week starts on a Monday. An unknown zone falls back to UTC.
  std::array<qint64, 8> midnights{};
  for (int i = 0; i < 8; ++i) {
    const QDate day = weekStart.addDays(i);
    midnights[size_t(i)] = (tz.isValid() ? day.startOfDay(tz) : day.startOfDay(QTimeZone::utc())).toMSecsSinceEpoch();
  }
  for (const PlannedShift& s : shifts) {
    const qint64 at = s.startsAt.epochMillis();
    if (at < midnights.front() || at >= midnights.back() || !filterMatches(filter, s)) continue;
    // upper_bound finds the first midnight after the start, and one back is the day. A shift
    // exactly at midnights[2] gets index 3 and lands on day 2. The range test above keeps the
    // result within 0 to 6.
    const auto next = std::upper_bound(midnights.begin(), midnights.end(), at);
    addToGroups(week[size_t(next - midnights.begin() - 1)], s);
  }
  return week;
}

QString filterLabel(const AppLocalizations& texts, const QString& filter, const ProfilesById& members) {
  if (filter.startsWith(QLatin1String("colour:"))) return texts.schedColourName(filter.mid(7));
  if (filter.startsWith(QLatin1String("worker:"))) return personName(members.find(filter.mid(7)), texts.punchUnknownWorker());
  return texts.schedFilterAll();
}

// Colours and workers come in order of first appearance, so the choices follow the order of the
// shifts passed in.
FilterChoices filterChoices(const QList<PlannedShift>& shifts) {
  FilterChoices out;
  for (const PlannedShift& s : shifts) {
    if (s.colour && !out.colours.contains(*s.colour)) out.colours << *s.colour;
    if (s.workerId && !out.workers.contains(*s.workerId)) out.workers << *s.workerId;
  }
  return out;
}

// An empty result also comes back when the shift is not in the loaded week, so it does not prove
// that the taker is free. A clash with another shift is reported ahead of time away.
std::optional<QString> swapClash(const AppLocalizations& texts, const SwapRequest& request, const QString& taker,
                                 const QString& takerName, const QList<PlannedShift>& week,
                                 const QList<Unavailability>& away, const QString& zone) {
  const auto it = std::find_if(week.begin(), week.end(), [&request](const PlannedShift& s) { return s.id == request.shiftId; });
  if (it == week.end()) return std::nullopt;
  PlannedShift probe;
  probe.id = it->id;
  probe.orgId = it->orgId;
  probe.startsAt = it->startsAt;
  probe.endsAt = it->endsAt;
  probe.workerId = taker;
  if (overlapsExisting(probe, week, probe.id)) return texts.swapClashShift(takerName);
  for (const Unavailability& e : away)
    if (e.workerId == taker && e.covers(probe.startsAt, probe.endsAt, zone)) return texts.swapClashOff(takerName);
  return std::nullopt;
}

// A retry sends the kept key again, so a copy that did arrive is not made twice. Otherwise the key
// is dropped once a loaded shift carries it as its group, because that copy has landed and the
// next is a new one. A kept key not seen among the loaded shifts is used again. keys is changed in
// place and must outlive the call for this to work.
QString copyKeyToSend(QHash<QDate, QString>& keys, QDate week, bool retry, const QList<PlannedShift>& loaded,
                      const std::function<QString()>& newKey) {
  if (!retry && keys.contains(week)) {
    const QString kept = keys.value(week);
    if (std::any_of(loaded.begin(), loaded.end(), [&kept](const PlannedShift& s) { return s.groupId == kept; }))
      keys.remove(week);
  }
  if (!keys.contains(week)) keys.insert(week, newKey());
  return keys.value(week);
}

// Cut to whole minutes before formatting: 7 h 59 min 59 s becomes 479 minutes, or 28,740,000 ms. A
// negative duration shows as 0.
QString hoursText(const AppLocalizations& texts, microseconds worked) {
  const qint64 ms = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(worked).count()) * 60'000;
  return texts.schedHours(formatHoursDecimal(texts, ms));
}

QString shiftHoursLine(const AppLocalizations& texts, const PlannedShift& shift) {
  QString out = hoursText(texts, shift.worked());
  if (shift.breakMinutes > 0) out += QStringLiteral(" · ") + texts.schedBreakMinutes(shift.breakMinutes);
  return out;
}

// Drafts are counted and then skipped, so they add neither hours nor people; published open shifts
// add nothing.
WeekSummary weekSummaryOf(const QList<PlannedShift>& shifts, const QList<Unavailability>& away) {
  WeekSummary w;
  for (const PlannedShift& s : shifts) {
    if (s.isDraft()) {
      ++w.drafts;
      continue;
    }
    if (s.isOpen()) continue;
    w.planned += s.worked();
    if (!w.people.contains(*s.workerId)) w.people << *s.workerId;
  }
  // People away are counted once each, but waiting counts entries: one worker with two requests
  // adds 2.
  QSet<QString> off;
  for (const Unavailability& e : away) {
    if (e.status == RequestStatus::approved) off.insert(e.workerId);
    if (e.status == RequestStatus::requested) ++w.waiting;
  }
  w.awayPeople = int(off.size());
  return w;
}

// Published hours set the order, largest first, and workers with drafts alone follow. With A at 10
// h, B at 30 h, and drafts of 4 h for A and 8 h for C, the rows are B, A, C. Sorting after the
// drafts were added would lose nothing in hours but is not needed for that order.
QList<TotalsRow> totalsRowsOf(const QList<PlannedShift>& shifts, const QString& zone) {
  QList<PlannedShift> published, drafts;
  for (const PlannedShift& s : shifts) (s.isDraft() ? drafts : published) << s;
  QList<TotalsRow> rows;
  for (const WorkerHours& h : weeklyTotals(published)) rows << TotalsRow{.workerId = h.workerId, .published = h.worked};
  std::stable_sort(rows.begin(), rows.end(), [](const TotalsRow& a, const TotalsRow& b) { return a.published > b.published; });
  for (const WorkerHours& h : weeklyTotals(drafts)) {
    auto it = std::find_if(rows.begin(), rows.end(), [&h](const TotalsRow& r) { return r.workerId == h.workerId; });
    if (it == rows.end()) rows << TotalsRow{.workerId = h.workerId, .draft = h.worked};
    else it->draft = h.worked;
  }
  // Sorted by start so that each row's days come out in calendar order; drafts add no days.
  QList<PlannedShift> byStart = published;
  std::stable_sort(byStart.begin(), byStart.end(),
                   [](const PlannedShift& a, const PlannedShift& b) { return a.startsAt < b.startsAt; });
  for (TotalsRow& r : rows)
    for (const PlannedShift& s : byStart)
      if (s.workerId == r.workerId && !r.days.contains(s.dayIn(zone))) r.days << s.dayIn(zone);
  return rows;
}

// Open shifts count here once published, unlike in the planned hours of weekSummaryOf, so the two
// sums can differ.
microseconds publishedHeadline(const QList<PlannedShift>& shifts) {
  microseconds sum{0};
  for (const PlannedShift& s : shifts)
    if (!s.isDraft()) sum += s.worked();
  return sum;
}

}  // namespace app
