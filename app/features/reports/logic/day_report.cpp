/*
 * Turns a day's raw rounds, jobs, shifts and tasks into the lists and counts the report shows,
 * without loading or storing anything. buildDayReport first flattens the rounds into one list of
 * flats and records each flat's housekeeper; the later steps filter that list, so one flat may
 * appear in several sections. Time-dependent steps use the `now` passed in, which keeps them
 * consistent with each other. The remaining functions prepare parts for display: the supplies from
 * the day list's rows, the order of people and linen sets, and the items summed over the sets.
 */
#include "app/features/reports/logic/day_report.h"

#include "app/core/domain/housekeeping/logic/linen.h"
#include "app/core/domain/tasks/logic/task_filters.h"

#include <QSet>

#include <algorithm>

namespace app {

namespace {

// Whole minutes only, with the remainder dropped: 119 seconds count as 1 minute.
int wholeMinutes(std::chrono::microseconds span) { return int(span.count() / 60'000'000); }
int wholeMinutes(const pobi::Instant& from, const pobi::Instant& to) {
  return int((to.epochMicros() - from.epochMicros()) / 60'000'000);
}

// Any open question keeps a finished flat from being ready: an issue, an unticked checklist line
// or a worker's note. A checklist with no lines counts as complete, and the note counts by its
// presence, whatever its text.
bool isReady(const AssignmentFlat& f) {
  return f.progress == Progress::finished && f.checklistIssues < 1 &&
         (f.checklistTotal == 0 || f.checklistTicked >= f.checklistTotal) && !f.workerNote.has_value();
}

// The finished flats that isReady refuses. The two conditions mirror each other, so a change to
// one has to be made in the other, or a finished flat could be both ready and flagged or neither.
bool isFlagged(const AssignmentFlat& f) {
  return f.progress == Progress::finished &&
         (f.checklistIssues > 0 || (f.checklistTotal > 0 && f.checklistTicked < f.checklistTotal) ||
          f.workerNote.has_value());
}

// By finished instant; a flat without one after every flat that has one.
bool byFinished(const AssignmentFlat& a, const AssignmentFlat& b) {
  // Two flats without an instant compare as equal, so the stable sort leaves them in round order.
  if (a.finishedAt && b.finishedAt) return *a.finishedAt < *b.finishedAt;
  return a.finishedAt.has_value() && !b.finishedAt.has_value();
}

int occupancyRank(Occupancy o) { return o == Occupancy::checkin ? 0 : o == Occupancy::turnover ? 1 : 2; }

// Empty when the flat record, its type or the type's usual time is absent; callers then skip the
// comparison or use a default.
std::optional<int> usualOf(const AssignmentFlat& f, const UsualMinutes& usual) {
  if (!f.flat || !f.flat->typeOptionId()) return std::nullopt;
  const auto it = usual.constFind(*f.flat->typeOptionId());
  if (it == usual.constEnd()) return std::nullopt;
  return *it;
}

ReportCounts countsOf(const QList<AssignmentFlat>& flats) {
  ReportCounts c;
  for (const AssignmentFlat& f : flats) {
    ++c.total;
    // A true comparison adds 1, so a flat raises the total and the one counter that matches its
    // progress.
    c.finished += f.progress == Progress::finished;
    c.inProgress += f.progress == Progress::inProgress;
    c.notStarted += f.progress == Progress::notStarted;
  }
  return c;
}

}  // namespace

// Looks only at what calls for action. Flats not ready, open jobs, tasks due later today, breaks,
// unplanned clock-ins and flats without a linen rule do not prevent an all-clear.
bool DayReport::allClear() const {
  return attention.isEmpty() && overTime.isEmpty() && quick.isEmpty() && late.isEmpty() && leftoverFlats.isEmpty() &&
         leftoverJobs.isEmpty() && unseen.isEmpty() && noProof.isEmpty() && overdueTasks.isEmpty();
}

DayReport buildDayReport(const QList<DailyAssignment>& rounds, const QList<DayConfirmation>& confirmations,
                         const QList<MaintenanceJob>& jobs, const QList<UnfinishedFlat>& leftoverFlats,
                         const QList<UnfinishedJob>& leftoverJobs, const QHash<QString, QList<LinenLine>>& ownLinen,
                         const QHash<LinenRuleKey, QList<LinenLine>>& linenRules, const UsualMinutes& usualMinutes,
                         const pobi::Instant& now, const QList<PlannedShift>& planned, const QList<Shift>& worked,
                         const QList<Task>& tasks, const QString& zone, const QList<Shift>& runningNow) {
  DayReport r;
  // 1. Every flat of the day, in round order.
  QList<AssignmentFlat> all;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& f : round.flats) {
      all.append(f);
      // The flats carry no housekeeper of their own in this list, so the later steps look the
      // member up here by the flat's id.
      r.housekeeperOf.insert(f.id, round.housekeeperId);
    }

  // 2-5. Ready, not ready and flagged.
  for (const AssignmentFlat& f : all) {
    if (isReady(f)) r.ready.append(f);
    else r.notReady.append(f);
    // Tested apart from the split above: a finished flat with an issue goes into both notReady and
    // attention.
    if (isFlagged(f)) r.attention.append(f);
  }
  std::stable_sort(r.ready.begin(), r.ready.end(), byFinished);
  std::stable_sort(r.attention.begin(), r.attention.end(), byFinished);
  // Check-ins come first, then turnovers, then the rest, and within a group the progress value
  // decides. Remaining ties keep the round order.
  std::stable_sort(r.notReady.begin(), r.notReady.end(), [](const AssignmentFlat& a, const AssignmentFlat& b) {
    if (occupancyRank(a.occupancy) != occupancyRank(b.occupancy))
      return occupancyRank(a.occupancy) < occupancyRank(b.occupancy);
    return int(a.progress) < int(b.progress);
  });

  // 6. Over the type's usual time, finished or not.
  for (const AssignmentFlat& f : all) {
    const std::optional<int> usual = usualOf(f, usualMinutes);
    if (!usual) continue;
    const auto active = f.activeElapsed(now);
    if (!active) continue;
    const int took = wholeMinutes(*active);
    // Reaching the usual time is enough: with 40 usual, 40 minutes is listed and 39 is not. The
    // sort below goes by the excess, so 70 against 40 comes before 95 against 80.
    if (took >= *usual) r.overTime.append({f, r.housekeeperOf.value(f.id), *usual, took});
  }
  std::stable_sort(r.overTime.begin(), r.overTime.end(), [](const OverTimeFlat& a, const OverTimeFlat& b) {
    return a.tookMinutes - a.usualMinutes > b.tookMinutes - b.usualMinutes;
  });

  // 7. Finished suspiciously fast.
  for (const AssignmentFlat& f : all) {
    // Entries with a building option are not judged for speed, and without both instants there is
    // nothing to measure.
    if (f.progress != Progress::finished || f.buildingOptionId || !f.startedAt || !f.finishedAt) continue;
    const std::optional<int> usual = usualOf(f, usualMinutes);
    // Equal instants mean that no working time was recorded. Such a flat is listed whatever its
    // usual time.
    const bool noStart = *f.startedAt == *f.finishedAt;
    const auto active = f.activeElapsed(*f.finishedAt);
    const int took = active ? wholeMinutes(*active) : 0;
    if (!noStart) {
      // A third of the usual time but at least 10 minutes, and never more than the usual time
      // itself. 45 usual gives 15; 20 gives 6, raised to 10; 8 gives 10, cut to 8. Without a usual
      // time the limit is 10.
      const int threshold = usual ? std::min(*usual, std::max(*usual / 3, 10)) : 10;
      if (took >= threshold) continue;
    }
    r.quick.append({f, r.housekeeperOf.value(f.id), f.finishedBy, usual, took, noStart});
  }
  std::stable_sort(r.quick.begin(), r.quick.end(), [](const QuickFlat& a, const QuickFlat& b) {
    if (a.noStart != b.noStart) return a.noStart;
    // Flats without a recorded start come first, by finish time. finishedAt can be read without a
    // check because only flats that have it are added above. The others go fastest first, with the
    // id settling ties.
    if (a.noStart) return *a.flat.finishedAt < *b.flat.finishedAt;
    if (a.tookMinutes != b.tookMinutes) return a.tookMinutes < b.tookMinutes;
    return a.flat.id < b.flat.id;
  });

  // 8-9. First clock-in and first published planned start per member.
  QHash<QString, pobi::Instant> firstIn;
  for (const Shift& s : worked) {
    const auto it = firstIn.constFind(s.workerId());
    // Keeps the earliest clock-in of a member with several shifts, whatever order the shifts
    // arrive in.
    if (it == firstIn.constEnd() || s.clockInAt() < *it) firstIn.insert(s.workerId(), s.clockInAt());
  }
  QHash<QString, pobi::Instant> firstPlanned;
  QStringList plannedOrder;
  for (const PlannedShift& p : planned) {
    // Unpublished shifts and those without a member count neither for lateness nor as a plan in
    // step 11.
    if (!p.workerId || !p.publishedAt) continue;
    const auto it = firstPlanned.constFind(*p.workerId);
    // Must be asked before the insert below, so that each member is noted once. The list gives
    // step 10 a fixed order to walk, which a hash would not.
    if (it == firstPlanned.constEnd()) plannedOrder << *p.workerId;
    if (it == firstPlanned.constEnd() || p.startsAt < *it) firstPlanned.insert(*p.workerId, p.startsAt);
  }

  // 10. Late against the first planned start; no grace.
  for (const QString& member : plannedOrder) {
    const pobi::Instant start = firstPlanned.value(member);
    if (!(start < now)) continue;
    const auto in = firstIn.constFind(member);
    // Clocking in exactly at the start is on time. Thirty seconds after it is late and shows as 0
    // minutes.
    if (in != firstIn.constEnd() && !(start < *in)) continue;
    const std::optional<pobi::Instant> came = in != firstIn.constEnd() ? std::optional(*in) : std::nullopt;
    // For a member who has not come, lateness runs up to now and grows with each rebuild.
    r.late.append({member, came, wholeMinutes(start, came.value_or(now))});
  }
  std::stable_sort(r.late.begin(), r.late.end(), [](const LatePerson& a, const LatePerson& b) {
    // Those still absent come before those who arrived late; within each group the longest delay
    // is first.
    if (a.firstIn.has_value() != b.firstIn.has_value()) return !a.firstIn.has_value();
    return a.minutesLate > b.minutesLate;
  });

  // 11. Clocked in without a published planned shift.
  for (auto it = firstIn.constBegin(); it != firstIn.constEnd(); ++it)
    if (!firstPlanned.contains(it.key())) r.unplanned << it.key();
  // A hash has no fixed order, so the ids are sorted to keep the list the same from one build to
  // the next.
  std::sort(r.unplanned.begin(), r.unplanned.end());

  // 12. On a break now, on a shift or on a flat.
  QSet<QString> paused;
  // A shift may be in both lists; the set keeps its member from appearing twice.
  for (const QList<Shift>* shifts : {&worked, &runningNow})
    for (const Shift& s : *shifts)
      if (s.status() == ShiftStatus::active && s.pausedAt()) paused.insert(s.workerId());
  for (const AssignmentFlat& f : all)
    if (f.progress == Progress::inProgress && f.pausedAt && r.housekeeperOf.contains(f.id))
      paused.insert(r.housekeeperOf.value(f.id));
  r.pausedNow = QStringList(paused.begin(), paused.end());
  std::sort(r.pausedNow.begin(), r.pausedNow.end());

  // 13-15. Open jobs and tasks, measured against now.
  for (const MaintenanceJob& j : jobs)
    if (j.progress != JobProgress::finished) r.openJobs.append(j);
  for (const Task& t : tasks) {
    if (t.status == TaskStatus::done) continue;
    // Overdue is tested first, so a task due at 09:00 today is overdue at 10:00 and is not also
    // listed as due today.
    if (t.dueAt && *t.dueAt < now) r.overdueTasks.append(t);
    else if (isDueToday(t, now, zone)) r.dueTodayTasks.append(t);
  }

  // 16. Who has not confirmed seeing their day.
  QStringList housekeepers;
  // A round without flats asks nothing of its housekeeper, so no confirmation is expected. A
  // member with several rounds is taken once.
  for (const DailyAssignment& round : rounds)
    if (!round.flats.isEmpty() && !housekeepers.contains(round.housekeeperId)) housekeepers << round.housekeeperId;
  QStringList handymen;
  for (const MaintenanceJob& j : jobs)
    if (j.handymanId && !handymen.contains(*j.handymanId)) handymen << *j.handymanId;
  // The kind has to match: confirming a maintenance day does not cover a housekeeping one. Someone
  // with both kinds of work is checked only for housekeeping, which keeps them from being listed
  // twice.
  const auto confirmed = [&](const QString& member, DayKind kind) {
    return std::any_of(confirmations.begin(), confirmations.end(),
                       [&](const DayConfirmation& c) { return c.workerId == member && c.kind == kind; });
  };
  for (const QString& h : housekeepers)
    if (!confirmed(h, DayKind::housekeeping)) r.unseen << h;
  for (const QString& h : handymen)
    if (!housekeepers.contains(h) && !confirmed(h, DayKind::maintenance)) r.unseen << h;

  // 17. Finished flats without a photo.
  for (const AssignmentFlat& f : all)
    if (f.progress == Progress::finished && !f.buildingOptionId && f.proofCount == 0) r.noProof.append(f);

  // 18. Linen of the flats whose guests change it.
  for (const AssignmentFlat& f : all) {
    if (!f.flat || !OccupancyX::changesLinen(f.occupancy)) continue;
    const LinenNeed need = linenFor(*f.flat, ownLinen, linenRules);
    // Flats with no linen source are collected for the report, so a low linen total can be traced
    // to them.
    if (need.source == LinenSource::none) {
      r.noLinenRule.append(f);
      continue;
    }
    for (const LinenLine& line : need.lines) r.linenBySet[line.setId] += line.quantity;
  }

  // 19. Progress per round, then per handyman.
  for (const DailyAssignment& round : rounds) {
    // One entry per round, not per member: a housekeeper with two rounds gets two, and one who
    // also has jobs gets a further entry from the loop below.
    if (round.flats.isEmpty()) continue;
    const int done = int(std::count_if(round.flats.begin(), round.flats.end(),
                                       [](const AssignmentFlat& f) { return f.progress == Progress::finished; }));
    r.people.append({round.housekeeperId, int(round.flats.size()), done});
  }
  for (const QString& h : handymen) {
    PersonProgress p{h, 0, 0};
    for (const MaintenanceJob& j : jobs)
      if (j.handymanId == h) {
        ++p.total;
        p.done += j.progress == JobProgress::finished;
      }
    r.people.append(p);
  }

  // 20-21. Counts and what is carried over.
  QList<AssignmentFlat> plain, buildings;
  // Each entry goes to exactly one side, so the two totals add up to the size of `all`.
  for (const AssignmentFlat& f : all) (f.buildingOptionId ? buildings : plain).append(f);
  r.flats = countsOf(plain);
  r.buildings = countsOf(buildings);
  // Includes jobs without a handyman, so this total can exceed the sum of the handymen's own.
  r.jobs.total = int(jobs.size());
  for (const MaintenanceJob& j : jobs) {
    r.jobs.finished += j.progress == JobProgress::finished;
    r.jobs.inProgress += j.progress == JobProgress::inProgress;
    r.jobs.notStarted += j.progress == JobProgress::notStarted;
  }
  r.leftoverFlats = leftoverFlats;
  r.leftoverJobs = leftoverJobs;
  return r;
}

// Counts linen per set from the day list's rows and returns beside it the rows for which no linen
// rule was found.
std::pair<QHash<QString, int>, QList<DayListRow>> reportSupplies(const QHash<QString, QList<LinenLine>>& ownLinen,
                                                                const QList<DayListRow>& rows,
                                                                const QHash<LinenRuleKey, QList<LinenLine>>& linenRules) {
  QHash<QString, int> counts;
  QList<DayListRow> noRule;
  for (const DayListRow& row : rows) {
    // A row outside the totals is dropped only when its status is absent or empty; with another
    // status it goes on to the cleaning check below.
    if (!countsTowardTotals(row) && (!row.status || *row.status == DayStatus::empty)) continue;
    if (!statusCountsForCleaning(row.status)) continue;
    const LinenNeed need = linenFor(row.flat, ownLinen, linenRules);
    if (need.source == LinenSource::none) {
      noRule.append(row);
      continue;
    }
    for (const LinenLine& line : need.lines) counts[line.setId] += line.quantity;
  }
  return {counts, noRule};
}

// People with work left come first, then those who are done, each group by name. A member with a
// total of 0 counts as done. nameOf runs on every comparison, so it should be cheap and give the
// same name each time.
QList<PersonProgress> byPersonOrder(const QList<PersonProgress>& people,
                                    const std::function<QString(const QString&)>& nameOf) {
  QList<PersonProgress> out = people;
  std::stable_sort(out.begin(), out.end(), [&](const PersonProgress& a, const PersonProgress& b) {
    const bool ua = a.done < a.total, ub = b.done < b.total;
    if (ua != ub) return ua;
    return nameOf(a.personId) < nameOf(b.personId);
  });
  return out;
}

// Follows the given order and appends sets it does not name, sorted by id so that none is lost.
// Counts for a, b and x with the order a, c, b give a, b, x.
QStringList linenSetOrder(const QHash<QString, int>& counts, const QStringList& order) {
  QStringList ids;
  for (const QString& id : order)
    if (counts.contains(id) && !ids.contains(id)) ids << id;
  QStringList rest;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (!ids.contains(it.key())) rest << it.key();
  rest.sort();
  return ids + rest;
}

// Turns counts of sets into counts of single items. An item in several sets is summed into one
// line: 2 sets with 3 towels each and 1 set with 1 towel give 7.
QList<TotalLine> reportItemLines(const QHash<QString, int>& counts, const QHash<QString, QList<LinenSetItem>>& setContents,
                                 const QHash<QString, StockItem>& stockItems, const QString& unknownItem) {
  QStringList items;  // in the order first met
  QHash<QString, qint64> totals;
  QStringList sets = counts.keys();
  sets.sort();  // the sums do not depend on it; only the first-met order of equal items does
  for (const QString& setId : sets)
    for (const LinenSetItem& item : setContents.value(setId)) {
      // Has to come before the sum, since totals[...] creates the key and the item would then
      // never be added to the order.
      if (!totals.contains(item.itemId)) items << item.itemId;
      totals[item.itemId] += qint64(item.quantity) * counts.value(setId);
    }
  struct Line {
    int order;
    QString label;
    int total;
  };
  QList<Line> lines;
  for (const QString& id : items) {
    const auto stock = stockItems.constFind(id);
    const bool known = stock != stockItems.constEnd();
    // Items missing from stock get a very large order, which places them after the stock items
    // with ordinary sort values. Each keeps its own line under the shared fallback label.
    lines.append({known ? stock->sortOrder : 1073741824, known ? stock->name : unknownItem, int(totals.value(id))});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.label < b.label;
  });
  QList<TotalLine> out;
  for (const Line& l : lines) out.append({l.label, l.total});
  return out;
}

}  // namespace app
