/*
 * Turns the backend's JSON for a place's records into typed values. PlaceHistoryPage::fromJson
 * reads the page's own fields, then the summary when there is one, then hands each entry of the
 * list to PlaceVisit::fromJson. A value of the wrong type fails the whole read where a guess would
 * mislead, as with numbers and days, while a missing number or flag falls back to none or a
 * default. The short texts for filters and kinds also live here, and requests, visit keys and
 * object names are built from them.
 */
#include "app/features/place_history/data/place_history_models.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>

#include <cmath>

namespace app {

namespace {

// A number's integral part; null gives none; anything else fails the read.
std::optional<int> intOf(const QJsonValue& v, const char* key) {
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isDouble()) throw RowFormatError(std::string("place history: \"") + key + "\" is not a number");
  // The fraction is cut toward zero, so 45.9 reads as 45 and -1.5 as -1.
  return int(std::trunc(v.toDouble()));
}

// A text is a day (one that is not fails the read); anything else gives none.
std::optional<QDate> dayOf(const QJsonValue& v, const char* key) {
  if (!v.isString()) return std::nullopt;
  // A text that is no day key throws instead of giving none, so a malformed date can't pass for a
  // missing one.
  const std::optional<QDate> d = dateFromDayKey(v.toString());
  if (!d) throw RowFormatError(std::string("place history: \"") + key + "\" is not a day");
  return d;
}

// Anything but an object means there was no last visit; an object has to carry its day as a text.
std::optional<PlaceLast> lastOf(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const JsonRow r(v.toObject(), "place history last visit");
  // Checked first because dayOf gives none for a non-text, and the next line dereferences its
  // result.
  if (!r.value(QStringLiteral("day")).isString()) r.fail(QStringLiteral("day"), "a day");
  return PlaceLast{*dayOf(r.value(QStringLiteral("day")), "day"), r.optText(QStringLiteral("person_id")),
                   r.optText(QStringLiteral("person"))};
}

}  // namespace

QString wireOf(PlaceHistoryFilter filter) {
  switch (filter) {
    case PlaceHistoryFilter::clean: return QStringLiteral("clean");
    case PlaceHistoryFilter::job: return QStringLiteral("job");
    // Shares the return below the switch, which also leaves the function no path without a value.
    case PlaceHistoryFilter::all: break;
  }
  return QStringLiteral("all");
}

QString nameOf(PlaceVisitKind kind) { return kind == PlaceVisitKind::job ? QStringLiteral("job") : QStringLiteral("clean"); }

PlaceVisit PlaceVisit::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "place history visit");
  PlaceVisit v;
  // Only the exact text "job" makes a job; a missing or unknown kind reads as a clean.
  v.kind = r.value(QStringLiteral("kind")) == QJsonValue(QStringLiteral("job")) ? PlaceVisitKind::job : PlaceVisitKind::clean;
  v.id = r.text(QStringLiteral("id"));
  if (!r.value(QStringLiteral("day")).isString()) r.fail(QStringLiteral("day"), "a day");
  v.day = *dayOf(r.value(QStringLiteral("day")), "day");
  v.progress = r.optText(QStringLiteral("progress")).value_or(QStringLiteral("not_started"));
  v.personId = r.optText(QStringLiteral("person_id"));
  v.person = r.optText(QStringLiteral("person"));
  v.occupancy = r.optText(QStringLiteral("occupancy"));
  v.tookMinutes = intOf(r.value(QStringLiteral("took_minutes")), "took_minutes");
  v.note = r.optText(QStringLiteral("note"));
  // No number counts as zero problems, while minutes and stars stay empty, so that "not recorded"
  // and 0 remain different for the screen.
  v.problems = intOf(r.value(QStringLiteral("problems")), "problems").value_or(0);
  v.firstProblem = r.optText(QStringLiteral("first_problem"));
  // Only a JSON true counts: 1, "true" or a missing field all give false.
  v.needsWork = r.value(QStringLiteral("needs_work")) == QJsonValue(true);
  v.stars = intOf(r.value(QStringLiteral("stars")), "stars");
  return v;
}

PlaceHistoryPage PlaceHistoryPage::fromJson(const QJsonObject& o) {
  PlaceHistoryPage p;
  const QJsonValue place = o.value(QStringLiteral("place"));
  if (!place.isNull() && !place.isUndefined() && !place.isString())
    throw RowFormatError("place history: \"place\" is not a text");
  // Null and missing both end up as an empty name here.
  p.place = place.toString();
  p.building = o.value(QStringLiteral("building")) == QJsonValue(true);
  p.keptDays = intOf(o.value(QStringLiteral("kept_days")), "kept_days").value_or(400);
  p.jobsKeptDays = intOf(o.value(QStringLiteral("jobs_kept_days")), "jobs_kept_days").value_or(400);
  // Without a summary object the field stays none, which callers must tell apart from a summary
  // without a first day.
  if (const QJsonValue s = o.value(QStringLiteral("summary")); s.isObject()) {
    const QJsonObject so = s.toObject();
    PlaceSummary sum;
    sum.cleans = intOf(so.value(QStringLiteral("cleans")), "cleans").value_or(0);
    sum.jobs = intOf(so.value(QStringLiteral("jobs")), "jobs").value_or(0);
    sum.firstDay = dayOf(so.value(QStringLiteral("first_day")), "first_day");
    sum.lastClean = lastOf(so.value(QStringLiteral("last_clean")));
    sum.lastJob = lastOf(so.value(QStringLiteral("last_job")));
    p.summary = sum;
  }
  const QJsonValue visits = o.value(QStringLiteral("visits"));
  if (!visits.isNull() && !visits.isUndefined()) {
    // A null or missing list is a page without visits; any other type, or a single entry that is
    // no object, fails the page as a whole.
    if (!visits.isArray()) throw RowFormatError("place history: \"visits\" is not a list");
    for (const QJsonValue& v : visits.toArray()) {
      if (!v.isObject()) throw RowFormatError("place history: a visit is not an object");
      p.visits.append(PlaceVisit::fromJson(v.toObject()));
    }
  }
  p.more = o.value(QStringLiteral("more")) == QJsonValue(true);
  return p;
}

// The base is initialised before `error`, so the message is built from `code` before it is moved
// away.
PlaceHistoryRefused::PlaceHistoryRefused(QString code)
    : std::runtime_error(("PlaceHistoryRefused(" + code + ")").toStdString()), error(std::move(code)) {}

}  // namespace app
