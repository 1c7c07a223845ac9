/*
 * Joins the minutes summed from shifts with either an approved period's stored figures or freshly
 * worked out pay, one row per member, then sorts the rows and adds up the totals. Rows come first
 * from the given workers and then from shifts whose worker is not among them, so no clocked
 * minutes drop out of the total.
 */
#include "app/core/domain/timesheets/logic/org_period_summary.h"

#include <QSet>

#include <algorithm>

namespace app {

namespace {

std::optional<int> wholeFrom(const std::optional<QJsonObject>& breakdown, const QString& key) {
  if (!breakdown) return std::nullopt;
  const QJsonValue v = breakdown->value(key);
  // A missing key gives an undefined value, which fails this test as well, so absent and
  // non-numeric counts both read as none.
  if (!v.isDouble()) return std::nullopt;
  return int(v.toDouble());
}

Profile placeholder(const QString& workerId, const QString& orgId) {
  return Profile::fromJson(QJsonObject{{"id", workerId}, {"org_id", orgId}, {"role", "worker"}, {"active", false}});
}

}  // namespace

QList<Profile> workersForSummary(const QList<Profile>& roster, const QList<Shift>& shifts) {
  QSet<QString> clocked;
  for (const Shift& s : shifts) clocked.insert(s.workerId());
  QList<Profile> out;
  for (const Profile& p : roster)
    if (p.active() || clocked.contains(p.id())) out << p;
  return out;
}

OrgPeriodSummary buildOrgPeriodSummary(const QHash<QString, PayPeriod>& approved,
                                       const QHash<QString, std::optional<qint64>>& unapproved,
                                       const QHash<QString, WorkerPay>& pay, const QList<Shift>& shifts,
                                       const QList<Profile>& workers, const pobi::Instant& now) {
  QHash<QString, qint64> minutes;
  QList<QString> clockedOrder;
  for (const Shift& s : shifts) {
    // Must run before the += below, which creates the key; the list keeps first-seen order, which
    // a QHash does not.
    if (!minutes.contains(s.workerId())) clockedOrder << s.workerId();
    minutes[s.workerId()] += shiftMinutes(s, now);
  }

  OrgPeriodSummary out;
  QSet<QString> listed;
  for (const Profile& p : workers) {
    listed.insert(p.id());
    WorkerPeriodTotal row{p, minutes.value(p.id()), std::nullopt, std::nullopt, unapproved.value(p.id()), std::nullopt};
    // An approved period's stored total takes precedence over the calculated pay, so the entry in
    // `pay` is not read for that member.
    if (const auto a = approved.constFind(p.id()); a != approved.constEnd()) {
      row.payPence = a->totalPay;
      // The member's current basis decides which count shows, not the period's.
      if (p.payBasis() == PayBasis::perDay) row.daysWorked = wholeFrom(a->breakdown, "days_worked");
      else if (p.payBasis() == PayBasis::perFlat) row.flats = wholeFrom(a->breakdown, "flats");
    } else {
      const WorkerPay wp = pay.value(p.id());
      row.payPence = wp.grossPence();
      if (!wp.segments.isEmpty() && wp.segments.last().terms.basis == PayBasis::perDay) {
        const std::optional<PayResult> r = wp.result();
        // Per-day pay that gives no result shows 0 days here, not none.
        row.daysWorked = r ? r->daysWorked : 0;
      }
      row.flats = wp.finishedFlats();
    }
    out.rows << row;
  }
  const QString orgId = workers.isEmpty() ? QString() : workers.front().orgId();
  for (const QString& id : clockedOrder)
    if (!listed.contains(id))
      out.rows << WorkerPeriodTotal{placeholder(id, orgId), minutes.value(id), {}, {}, {}, {}};

  // Rows equal in minutes and in lower-cased name keep the order they were added in.
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const WorkerPeriodTotal& a, const WorkerPeriodTotal& b) {
    if (a.minutes != b.minutes) return a.minutes > b.minutes;
    return a.profile.displayName().toLower() < b.profile.displayName().toLower();
  });

  for (const WorkerPeriodTotal& r : out.rows) {
    out.totalMinutes += r.minutes;
    out.totalPayPence += r.payPence.value_or(0);
    out.totalUnapprovedPence += r.unapprovedPence.value_or(0);
    // A row with 0 minutes, flats and days is not counted as unknown unless the member is on
    // salary, which is due without any clocked time. A placeholder row with 30 minutes has no pay
    // and is counted.
    const bool somethingToPay = r.minutes > 0 || r.flats.value_or(0) > 0 || r.daysWorked.value_or(0) > 0 ||
                                r.profile.payBasis() == PayBasis::salary;
    if (!r.payPence && somethingToPay) ++out.unknownPayCount;
  }
  return out;
}

}  // namespace app
