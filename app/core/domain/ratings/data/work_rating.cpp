/*
 * Reads ratings, star summaries and on-time counts out of backend JSON, then groups, classifies
 * and ranks them. A rating goes through JsonRow, so a missing required column throws, while the
 * two summaries look at the raw values and fall back to zero. That zero carries on: a summary
 * whose total is 0 ranks as unrated, and a punctuality total of 0 gives 0 percent.
 */
#include "app/core/domain/ratings/data/work_rating.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/timesheets/data/pay_records.h"

#include <algorithm>
#include <cmath>

namespace app {

WorkRating WorkRating::fromJson(const QJsonObject& row) {
  // The three reads that follow drop their values; they are there so that a row lacking one of
  // these columns still fails.
  const JsonRow r(row, "work_ratings row");
  (void)r.text(QStringLiteral("org_id"));
  (void)r.text(QStringLiteral("worker_id"));
  (void)r.instant(QStringLiteral("created_at"));
  WorkRating out;
  out.id = r.text(QStringLiteral("id"));
  out.ratedBy = r.optText(QStringLiteral("rated_by"));
  out.stars = r.requiredWholeNumber(QStringLiteral("stars"));
  out.note = r.optText(QStringLiteral("note"));
  out.assignmentFlatId = r.optText(QStringLiteral("assignment_flat_id"));
  out.maintenanceJobId = r.optText(QStringLiteral("maintenance_job_id"));
  out.taskId = r.optText(QStringLiteral("task_id"));
  out.place = r.optText(QStringLiteral("place"));
  const QJsonValue day = row.value(QStringLiteral("work_date"));
  // A null, missing or non-text date leaves workDate empty and does not fail the row.
  if (day.isString()) out.workDate = PayPeriod::parseDate(day.toString());
  out.updatedAt = r.instant(QStringLiteral("updated_at"));
  return out;
}

namespace {

// Cuts towards zero, so 4.9 counts as 4. Numeric text counts as 0 here, unlike the average below.
int countOf(const QJsonValue& v) { return v.isDouble() ? int(std::trunc(v.toDouble())) : 0; }

}  // namespace

RatingStats RatingStats::fromJson(const QJsonObject& row) {
  RatingStats out;
  const QJsonValue average = row.value(QStringLiteral("average"));
  if (average.isDouble()) {
    out.average = average.toDouble();
  } else if (average.isString()) {
    bool ok = false;
    const double parsed = average.toString().trimmed().toDouble(&ok);
    out.average = ok ? parsed : 0.0;
  }
  out.total = countOf(row.value(QStringLiteral("total")));
  // Index 0 takes "s1" and index 4 takes "s5", so the count for n stars sits at n - 1.
  for (int i = 0; i < 5; ++i) out.counts[size_t(i)] = countOf(row.value(QStringLiteral("s%1").arg(i + 1)));
  return out;
}

Punctuality Punctuality::fromJson(const QJsonObject& row) {
  return {countOf(row.value(QStringLiteral("total"))), countOf(row.value(QStringLiteral("late")))};
}

int Punctuality::latePercent() const {
  if (total == 0) return 0;
  // Worked in doubles, so nothing is cut before the rounding: 1 late of 8 is 12.5 and gives 13.
  return int(std::round(double(late) * 100.0 / double(total)));
}

DayRatings DayRatings::of(const QList<WorkRating>& ratings) {
  DayRatings out;
  for (const WorkRating& r : ratings) {
    // A rating with both ids goes into both maps; one with neither, such as a rating of a task
    // alone, goes into none.
    if (r.assignmentFlatId) out.byFlat.insert(*r.assignmentFlatId, r);
    if (r.maintenanceJobId) out.byJob.insert(*r.maintenanceJobId, r);
  }
  return out;
}

std::optional<RatedWork> ratedWorkOf(std::optional<std::pair<bool, bool>> flags) {
  if (!flags) return RatedWork::flats;
  const auto [housekeeper, handyman] = *flags;
  if (housekeeper && handyman) return RatedWork::both;
  if (housekeeper) return RatedWork::flats;
  if (handyman) return RatedWork::jobs;
  return std::nullopt;
}

QList<std::pair<QString, RatingStats>> rankByRating(const QHash<QString, RatingStats>& stats) {
  QList<std::pair<QString, RatingStats>> out;
  out.reserve(stats.size());
  for (auto it = stats.begin(); it != stats.end(); ++it) out.append({it.key(), it.value()});
  // The move picks the list overload below. QHash has no fixed order, so entries that tie in
  // everything may come out in any order.
  return rankByRating(std::move(out));
}

QList<std::pair<QString, RatingStats>> rankByRating(QList<std::pair<QString, RatingStats>> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const bool ra = a.second.total > 0, rb = b.second.total > 0;
    // Decided before the averages, so an unrated worker stays behind even a rated one with a low
    // average. Among the rated, 4.5 from 10 ratings comes before 4.5 from 2.
    if (ra != rb) return ra;
    if (a.second.average != b.second.average) return a.second.average > b.second.average;
    return a.second.total > b.second.total;
  });
  return entries;
}

}  // namespace app
