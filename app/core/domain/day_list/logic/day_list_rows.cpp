/*
 * Joins the people of rounds and jobs to their flats by flat id, then derives order, groups, texts
 * and counts from the resulting rows. cleaningOf and maintenanceOf bring both kinds of record into
 * one assignee shape, and the full build and the cache's partial renewal both use them, so the two
 * paths agree. Sorting, filtering and grouping return new lists and leave their input alone; what
 * lasts between calls lives in DayListRowsCache. orderDayListRows and clampToStatusGroup share
 * statusRank, so a drag is held to the same groups that the sort forms.
 */
#include "app/core/domain/day_list/logic/day_list_rows.h"

#include "app/l10n/app_localizations.h"

#include <algorithm>
#include <numeric>

namespace app {

namespace {

// Unlike std::all_of, this is false when nobody of the kind is there. A flat without a cleaner
// therefore never reads as cleaned, nor one without a handyman as repaired.
template <typename Test>
bool allOf(const QList<DayListAssignee>& people, AssigneeKind kind, Test test) {
  bool any = false;
  for (const DayListAssignee& a : people) {
    if (a.kind != kind) continue;
    any = true;
    if (!test(a)) return false;
  }
  return any;
}

bool anyOf(const QList<DayListAssignee>& people, AssigneeKind kind) {
  return std::any_of(people.begin(), people.end(), [kind](const DayListAssignee& a) { return a.kind == kind; });
}

DayListAssignee cleaningOf(const DailyAssignment& round, const AssignmentFlat& place) {
  return {.check = place.check,
          .finishedBy = place.finishedBy,
          .personId = round.housekeeperId,
          .kind = AssigneeKind::cleaning,
          .recordId = place.id,
          .started = place.progress != Progress::notStarted,
          .finished = place.progress == Progress::finished};
}

// The job must have a handyman, since handymanId is dereferenced unchecked; both callers skip jobs
// without one first.
DayListAssignee maintenanceOf(const MaintenanceJob& job) {
  return {.personId = *job.handymanId,
          .kind = AssigneeKind::maintenance,
          .recordId = job.id,
          .started = job.progress != JobProgress::notStarted,
          .finished = job.progress == JobProgress::finished};
}

}  // namespace

bool DayListRow::needsCleaning() const { return anyOf(assignees, AssigneeKind::cleaning); }
bool DayListRow::needsMaintenance() const { return anyOf(assignees, AssigneeKind::maintenance); }
bool DayListRow::cleaningDone() const {
  return allOf(assignees, AssigneeKind::cleaning, [](const DayListAssignee& a) { return a.finished; });
}
bool DayListRow::maintenanceDone() const {
  return allOf(assignees, AssigneeKind::maintenance, [](const DayListAssignee& a) { return a.finished; });
}
// Both kinds count together: a finished cleaning beside an unfinished job is not ready. The
// hasAssignees() test is needed because std::all_of is true for an empty list.
bool DayListRow::isReady() const {
  return hasAssignees() &&
         std::all_of(assignees.begin(), assignees.end(), [](const DayListAssignee& a) { return a.finished; });
}
bool DayListRow::cleaningChecked() const {
  return cleaningDone() &&
         allOf(assignees, AssigneeKind::cleaning, [](const DayListAssignee& a) { return a.check.has_value(); });
}
// A remark stays open until its check has a fixedAt. One such cleaning is enough, whatever the
// other cleaners' checks say.
bool DayListRow::hasOpenRemarks() const {
  return std::any_of(assignees.begin(), assignees.end(), [](const DayListAssignee& a) {
    return a.kind == AssigneeKind::cleaning && a.check && a.check->verdict == CheckVerdict::remarks && !a.check->fixedAt;
  });
}

QString toString(AssigneeKind kind) {
  return kind == AssigneeKind::cleaning ? QStringLiteral("AssigneeKind.cleaning")
                                        : QStringLiteral("AssigneeKind.maintenance");
}

QList<DayListAssignee> DayListRow::cleaningToCheck() const {
  QList<DayListAssignee> out;
  for (const DayListAssignee& a : assignees)
    if (a.kind == AssigneeKind::cleaning && a.finished && !a.check) out.append(a);
  return out;
}

// The strict comparison replaces the best only by a later time, which is what keeps the first on a
// tie.
std::optional<FlatCheck> DayListRow::latestCheck() const {
  std::optional<FlatCheck> best;
  for (const DayListAssignee& a : assignees)
    if (a.kind == AssigneeKind::cleaning && a.check && (!best || best->checkedAt < a.check->checkedAt)) best = a.check;
  return best;
}

int DayListNestedSection::rowCount() const {
  return std::accumulate(sections.begin(), sections.end(), 0,
                         [](int n, const DayListSection& s) { return n + int(s.rows.size()); });
}

QList<DayListRow> buildDayListRows(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                   const QList<MaintenanceJob>& jobs, const QHash<QString, DayStatus>& statuses,
                                   const QHash<QString, QTime>& etas, const QHash<QString, DayFlags>& flags) {
  // Collecting people by flat first means each round and job is walked once, instead of once per
  // flat. Rounds go in before jobs, and that fixes the order inside every row.
  QHash<QString, QList<DayListAssignee>> people;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& place : round.flats) {
      if (!place.flatId) continue;
      people[*place.flatId].append(cleaningOf(round, place));
    }
  for (const MaintenanceJob& job : jobs) {
    if (!job.flatId || !job.handymanId) continue;
    people[*job.flatId].append(maintenanceOf(job));
  }
  QList<DayListRow> rows;
  rows.reserve(flats.size());
  for (const Flat& flat : flats) {
    // Looked up with constFind because value() would give a missing flat the enum's first value,
    // turnover, instead of no status. Flags can use value(), as their default is all off.
    const auto status = statuses.constFind(flat.id());
    const auto eta = etas.constFind(flat.id());
    rows.append({.flat = flat,
                 .flags = flags.value(flat.id()),
                 .status = status == statuses.constEnd() ? std::nullopt : std::optional<DayStatus>(*status),
                 .eta = eta == etas.constEnd() ? std::nullopt : std::optional<QTime>(*eta),
                 .assignees = people.value(flat.id())});
  }
  return rows;
}

// Compares the new input with the copy kept from the last call and picks one of three paths: build
// everything, renew the touched flats' people, or return the rows unchanged. Arrival times and
// flags are not passed on to buildDayListRows, so these rows carry none. The returned reference is
// to the cache's own list, which the next update or clear changes.
const QList<DayListRow>& DayListRowsCache::update(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                                  const QList<MaintenanceJob>& jobs,
                                                  const QHash<QString, DayStatus>& statuses) {
  // The size comparison also guards the loop below, which reads rounds_ at the same index as
  // rounds.
  bool full = !built_ || !rowOf_ || rounds.size() != rounds_.size() || flats != flats_ || jobs != jobs_ ||
              statuses != statuses_;
  // Flats whose people may differ, taken from the new and the old version of a changed round. If a
  // round swaps flat A for flat B, A has to lose its cleaner as well as B gain one.
  QSet<QString> touched;
  for (qsizetype i = 0; !full && i < rounds.size(); ++i) {
    const DailyAssignment& now = rounds[i];
    const DailyAssignment& was = rounds_[i];
    // A round that came or went, or moved, changes the order of the people of many flats.
    if (now.id != was.id) full = true;
    else if (!(now == was))
      for (const QList<AssignmentFlat>* places : {&now.flats, &was.flats})
        for (const AssignmentFlat& place : *places)
          if (place.flatId) touched.insert(*place.flatId);
  }
  // Must come after the comparison, which still needs the previous rounds.
  rounds_ = rounds;
  if (full) {
    ++fullBuilds_;
    built_ = true;
    flats_ = flats;
    jobs_ = jobs;
    statuses_ = statuses;
    rows_ = buildDayListRows(rounds, flats, jobs, statuses);
    rowOf_.emplace();
    rowOf_->reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
      if (rowOf_->contains(rows_[i].flat.id())) {
        // The rows are already complete here and only the index is given up; its absence makes the
        // next update a full build.
        rowOf_.reset();
        break;
      } else rowOf_->insert(rows_[i].flat.id(), i);
    return rows_;
  }
  if (touched.isEmpty()) return rows_;
  // The touched flats' people afresh, in the order a full build gives: cleanings by round, then jobs.
  QHash<QString, QList<DayListAssignee>> people;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& place : round.flats)
      if (place.flatId && touched.contains(*place.flatId)) people[*place.flatId].append(cleaningOf(round, place));
  for (const MaintenanceJob& job : jobs)
    if (job.flatId && job.handymanId && touched.contains(*job.flatId)) people[*job.flatId].append(maintenanceOf(job));
  for (const QString& id : std::as_const(touched)) {
    const auto at = rowOf_->constFind(id);
    // A round may hold a flat that is not in the list, and such a flat has no row to renew.
    if (at == rowOf_->constEnd()) continue;
    // A touched flat that nobody works on any more has no entry, so it gets an empty list and its
    // old people disappear.
    QList<DayListAssignee> fresh = people.value(id);
    if (rows_[*at].assignees != fresh) rows_[*at].assignees = std::move(fresh);
  }
  return rows_;
}

void DayListRowsCache::clear() {
  // The count of full builds outlives the reset; everything else returns to its initial state, so
  // the next update builds every row.
  const int builds = fullBuilds_;
  *this = DayListRowsCache();
  fullBuilds_ = builds;
}

int statusRank(const std::optional<DayStatus>& status) {
  if (!status) return 6;
  switch (*status) {
    case DayStatus::turnover: return 0;
    case DayStatus::service: return 1;
    case DayStatus::checkout: return 2;
    case DayStatus::checkin: return 3;
    case DayStatus::staying: return 4;
    case DayStatus::empty: return 5;
  }
  return 6;
}

namespace {

// Seconds are dropped, so 14:00:10 and 14:00:50 both give 840 and the status rank decides between
// them.
int minutesOf(const QTime& t) { return t.hour() * 60 + t.minute(); }

}  // namespace

QList<DayListRow> orderDayListRows(const QList<DayListRow>& rows) {
  QList<DayListRow> out = rows;
  // A stable sort keeps the input order as the last rule.
  std::stable_sort(out.begin(), out.end(), [](const DayListRow& a, const DayListRow& b) {
    if (a.eta || b.eta) {
      if (!a.eta) return false;
      if (!b.eta) return true;
      if (minutesOf(*a.eta) != minutesOf(*b.eta)) return minutesOf(*a.eta) < minutesOf(*b.eta);
    }
    const int ra = statusRank(a.status);
    const int rb = statusRank(b.status);
    if (ra != rb) return ra < rb;
    return a.flat.sortOrder() < b.flat.sortOrder();
  });
  return out;
}

// Name and address are searched as one text joined by a space, so a search may span both: "12
// main" finds the flat "Flat 12" at "Main Street 4". A blank search returns every row.
QList<DayListRow> filterDayListRows(const QList<DayListRow>& rows, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return rows;
  QList<DayListRow> out;
  for (const DayListRow& row : rows)
    if ((row.flat.name() + QLatin1Char(' ') + row.flat.address().value_or(QString())).toLower().contains(q))
      out.append(row);
  return out;
}

QList<DayListRow> applyOptimisticOrder(const QList<DayListRow>& rows, const std::optional<QStringList>& pending) {
  if (!pending) return rows;
  QHash<QString, int> at;
  for (int i = 0; i < pending->size(); ++i) at.insert(pending->at(i), i);
  QList<DayListRow> out = rows;
  // Rows missing from the pending order compare as equal to each other, so the stable sort keeps
  // them as they stood. With pending C, A the rows A, B, C, D become C, A, B, D.
  std::stable_sort(out.begin(), out.end(), [&](const DayListRow& a, const DayListRow& b) {
    const auto ia = at.constFind(a.flat.id());
    const auto ib = at.constFind(b.flat.id());
    if (ia == at.constEnd()) return false;
    if (ib == at.constEnd()) return true;
    return *ia < *ib;
  });
  return out;
}

// Expects rows already ordered so that untimed flats of one rank stand together, since the group
// is taken as a single unbroken run. With untimed ranks 0, 2, 2, 2, 5, a drag from index 1 to 4
// ends at 3, and one to 0 ends at 1. An index outside the list comes back unchanged.
int clampToStatusGroup(const QList<DayListRow>& rows, int from, int to) {
  if (from < 0 || from >= rows.size()) return from;
  const DayListRow& moved = rows[from];
  if (moved.eta) return from;
  const int rank = statusRank(moved.status);
  int first = -1;
  for (int i = 0; i < rows.size(); ++i)
    if (!rows[i].eta && statusRank(rows[i].status) == rank) {
      first = i;
      break;
    }
  if (first < 0) return from;
  int last = first;
  while (last + 1 < rows.size() && !rows[last + 1].eta && statusRank(rows[last + 1].status) == rank) ++last;
  return std::clamp(to, first, last);
}

QStringList reorderedFlatIds(const QList<DayListRow>& rows) {
  QStringList out;
  out.reserve(rows.size());
  for (const DayListRow& row : rows) out << row.flat.id();
  return out;
}

QString dayListSummary(const QList<DayListRow>& rows, const AppLocalizations& texts, int buildings) {
  if (rows.isEmpty() && buildings == 0) return texts.dayNoFlatsYet();
  QStringList parts;
  if (!rows.isEmpty()) {
    parts << texts.dayListFlatsCount(rows.size())
          << texts.dayListAssignedCount(std::count_if(rows.begin(), rows.end(),
                                                      [](const DayListRow& r) { return r.hasAssignees(); }));
  }
  if (buildings > 0) parts << texts.dayBuildingCount(buildings);
  // Counted over all rows, with or without people. The assigned part above likewise includes flats
  // whose status is empty, which boardCounts leaves out.
  const auto empty = std::count_if(rows.begin(), rows.end(), [](const DayListRow& r) { return r.status == DayStatus::empty; });
  if (empty > 0) parts << texts.dayListEmptyCount(empty);
  return parts.join(QStringLiteral(" · "));
}

// Keyed rows join their section wherever it stands, while a keyless row joins the last section
// only if that one has no title. Keys A, none, A, none therefore give two sections: A with two
// rows, then an untitled one with two.
QList<DayListSection> groupDayListRows(const QList<DayListRow>& rows, const DayListKey& key) {
  QList<DayListSection> out;
  QHash<QString, int> byKey;
  for (const DayListRow& row : rows) {
    const std::optional<QString> k = key ? key(row) : row.flat.buildingName();
    if (!k) {
      if (out.isEmpty() || out.last().title) out.append({std::nullopt, {}});
      out.last().rows.append(row);
      continue;
    }
    const QString norm = k->trimmed().toLower();
    const auto at = byKey.constFind(norm);
    if (at != byKey.constEnd()) {
      out[*at].rows.append(row);
      continue;
    }
    // The size before the append is the index the new section will get. Sections are only ever
    // added at the end, so stored indexes stay valid.
    byKey.insert(norm, int(out.size()));
    out.append({*k, {row}});
  }
  return out;
}

QList<DayListNestedSection> groupNestedDayListRows(const QList<DayListRow>& rows, const DayListKey& outer) {
  QList<DayListNestedSection> out;
  for (const DayListSection& section : groupDayListRows(rows, outer))
    out.append({section.title, groupDayListRows(section.rows)});
  return out;
}

QStringList knownBuildings(const QList<Flat>& flats) {
  QStringList out;
  QSet<QString> seen;
  for (const Flat& flat : flats) {
    const QString name = flat.building().value_or(QString()).trimmed();
    if (name.isEmpty() || seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    out << name;
  }
  return out;
}

// Decides whether a cleaner on the flat counts as a cleaning in the totals; the assignees
// themselves are untouched by it.
bool statusCountsForCleaning(const std::optional<DayStatus>& status) {
  return !status || *status == DayStatus::turnover || *status == DayStatus::checkout || *status == DayStatus::service;
}

bool countsTowardTotals(const DayListRow& row) { return row.hasAssignees() && row.status != DayStatus::empty; }

bool needsBoth(const DayListRow& row) {
  return countsTowardTotals(row) && row.needsCleaning() && statusCountsForCleaning(row.status) &&
         row.needsMaintenance();
}

QSet<QString> bothPlaceIds(const QList<DayListRow>& rows) {
  QSet<QString> out;
  for (const DayListRow& row : rows)
    if (needsBoth(row)) out.insert(row.flat.id());
  return out;
}

// A flat may count under several headings: one needing both adds to cleanings, jobs and needBoth
// alike. A checkin flat with a cleaner and a handyman adds one to assigned and one to jobs, but
// nothing to cleanings or needBoth.
BoardCounts boardCounts(const QList<DayListRow>& rows) {
  BoardCounts c;
  for (const DayListRow& row : rows) {
    if (!countsTowardTotals(row)) continue;
    ++c.assigned;
    c.ready += row.isReady() ? 1 : 0;
    c.cleanings += row.needsCleaning() && statusCountsForCleaning(row.status) ? 1 : 0;
    c.jobs += row.needsMaintenance() ? 1 : 0;
    c.needBoth += needsBoth(row) ? 1 : 0;
  }
  return c;
}

}  // namespace app
