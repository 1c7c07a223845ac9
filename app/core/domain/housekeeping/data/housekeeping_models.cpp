/*
 * Builds the housekeeping values from backend rows given as JSON, and answers small questions
 * about them such as time worked or whether a place needs a look. A round enters at
 * DailyAssignment::fromJson, which hands each embedded place to AssignmentFlat::fromJson; that in
 * turn builds the Flat, the FlatCheck and the counts from the same object. Columns are mostly read
 * through JsonRow, created with the name of the row it reads. An unknown occupancy or progress
 * word falls back to a default, while a malformed place in a round or a malformed counts value
 * throws RowFormatError. The functions keep no state between calls.
 */
#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include "app/core/data/json_row.h"
#include "app/core/data/missing_names.h"
#include "app/core/money/money.h"
#include "app/core/util/natural_order.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>

#include <algorithm>

namespace app {

namespace {

const QString kId = QStringLiteral("id");
const QString kOrgId = QStringLiteral("org_id");

// The embedded counts: a one-row view, as an object or as a list whose first element is the object.
std::optional<QJsonObject> countsOf(const QJsonObject& row) {
  // No value here means "count the embedded rows instead" to AssignmentFlat::fromJson. A missing
  // key, a null and an empty list all end that way; a text or a number throws, so a changed query
  // shows up as an error and not as wrong counts.
  const QJsonValue v = row.value(QStringLiteral("assignment_flat_counts"));
  QJsonValue first = v;
  if (v.isArray()) {
    const QJsonArray list = v.toArray();
    if (list.isEmpty()) return std::nullopt;
    // Further elements are ignored, since the view gives one row per place.
    first = list.first();
  }
  if (first.isNull() || first.isUndefined()) return std::nullopt;
  if (!first.isObject()) throw RowFormatError("assignment_flats row: \"assignment_flat_counts\" is not a row");
  return first.toObject();
}

}  // namespace

// Without a word, or with one this build does not know, the place counts as a turnover. "turnover"
// itself has no test of its own and arrives at the last return.
Occupancy occupancyFromString(const std::optional<QString>& text) {
  if (!text) return Occupancy::turnover;
  if (*text == QLatin1String("checkin")) return Occupancy::checkin;
  if (*text == QLatin1String("checkout")) return Occupancy::checkout;
  if (*text == QLatin1String("empty")) return Occupancy::empty;
  if (*text == QLatin1String("staying")) return Occupancy::staying;
  if (*text == QLatin1String("service")) return Occupancy::service;
  return Occupancy::turnover;
}

// The words must stay those occupancyFromString tests for: a word changed on one side only would
// come back as turnover.
QString occupancyName(Occupancy occupancy) {
  switch (occupancy) {
    case Occupancy::turnover: return QStringLiteral("turnover");
    case Occupancy::checkin: return QStringLiteral("checkin");
    case Occupancy::checkout: return QStringLiteral("checkout");
    case Occupancy::empty: return QStringLiteral("empty");
    case Occupancy::staying: return QStringLiteral("staying");
    case Occupancy::service: return QStringLiteral("service");
  }
  // Reached only by a value outside the enumerators, such as one cast from a number. The switch
  // has no default, so a compiler that checks enum switches can point out an enumerator added
  // later.
  return QStringLiteral("turnover");
}

// Counterpart of progressFromString; the two must keep the same words, or a finished place would
// read back as not started.
QString progressName(Progress progress) {
  switch (progress) {
    case Progress::notStarted: return QStringLiteral("not_started");
    case Progress::inProgress: return QStringLiteral("in_progress");
    case Progress::finished: return QStringLiteral("finished");
  }
  return QStringLiteral("not_started");
}

Progress progressFromString(const std::optional<QString>& text) {
  // An empty optional equals no text, so a missing column needs no test of its own and ends as
  // notStarted, as an unknown word does.
  if (text == QLatin1String("in_progress")) return Progress::inProgress;
  if (text == QLatin1String("finished")) return Progress::finished;
  return Progress::notStarted;
}

// FlatOption::fromJson tests for the same words, apart from "type", which it leaves to the default
// kind.
QString flatOptionKindName(FlatOptionKind kind) {
  switch (kind) {
    case FlatOptionKind::type: return QStringLiteral("type");
    case FlatOptionKind::number: return QStringLiteral("number");
    case FlatOptionKind::area: return QStringLiteral("area");
    case FlatOptionKind::building: return QStringLiteral("building");
  }
  return QStringLiteral("type");
}

QString OccupancyX::label(Occupancy occupancy, const AppLocalizations& texts) {
  switch (occupancy) {
    case Occupancy::turnover: return texts.occTurnover();
    case Occupancy::checkin: return texts.occCheckin();
    case Occupancy::checkout: return texts.occCheckout();
    case Occupancy::empty: return texts.occEmpty();
    case Occupancy::staying: return texts.occStaying();
    case Occupancy::service: return texts.occService();
  }
  return texts.occTurnover();
}

QString OccupancyX::description(Occupancy occupancy, const AppLocalizations& texts) {
  switch (occupancy) {
    case Occupancy::turnover: return texts.occTurnoverHelp();
    case Occupancy::checkin: return texts.occCheckinHelp();
    case Occupancy::checkout: return texts.occCheckoutHelp();
    case Occupancy::empty: return texts.occEmptyHelp();
    case Occupancy::staying: return texts.occStayingHelp();
    case Occupancy::service: return texts.occServiceHelp();
  }
  return texts.occTurnoverHelp();
}

// Picks the help text for a round on `day`. Today's round gets the plain wording; for another day,
// turnover, checkin and empty have a wording that takes the day key. Without `today` the key is
// "other", so these three still use their dated wording.
QString OccupancyX::descriptionOn(Occupancy occupancy, const AppLocalizations& texts, QDate day,
                                  std::optional<QDate> today) {
  const QString when = dayFromToday(day, today);
  if (when == QLatin1String("today")) return description(occupancy, texts);
  switch (occupancy) {
    case Occupancy::turnover: return texts.occTurnoverHelpOn(when);
    case Occupancy::checkin: return texts.occCheckinHelpOn(when);
    case Occupancy::empty: return texts.occEmptyHelpOn(when);
    case Occupancy::checkout:
    case Occupancy::staying:
    case Occupancy::service: break;  // their words name no day
  }
  return description(occupancy, texts);
}

// The answers are keys that descriptionOn compares and passes on to the texts, not words to show.
// Yesterday, a day two days ahead and an unknown `today` all give "other". addDays crosses month
// ends: with today the last of a month, the 1st of the next is "tomorrow".
QString dayFromToday(QDate day, std::optional<QDate> today) {
  if (today && day == *today) return QStringLiteral("today");
  if (today && day == today->addDays(1)) return QStringLiteral("tomorrow");
  return QStringLiteral("other");
}

// True for turnover, checkout and service; checkin, empty and staying answer false. An occupancy
// added later answers false until it is named here, and no compiler warning tells of it, as this
// is not a switch.
bool OccupancyX::changesLinen(Occupancy occupancy) {
  return occupancy == Occupancy::turnover || occupancy == Occupancy::checkout || occupancy == Occupancy::service;
}

QString ProgressX::label(Progress progress, const AppLocalizations& texts) {
  switch (progress) {
    case Progress::notStarted: return texts.progressNotStarted();
    case Progress::inProgress: return texts.progressInProgress();
    // The finished label borrows the signature's text, so a change to that text changes this label
    // too.
    case Progress::finished: return texts.signatureFinished();
  }
  return texts.progressNotStarted();
}

// Flat -------------------------------------------------------------------------------------------

Flat Flat::fromJson(const QJsonObject& json) {
  // The "active" column is read further down but not stored, so a Flat cannot tell whether its row
  // is active.
  const JsonRow row(json, "flats row");
  Flat f;
  f.id_ = row.text(kId);
  f.orgId_ = row.text(kOrgId);
  f.name_ = row.text(QStringLiteral("name"));
  f.building_ = row.optText(QStringLiteral("building"));
  f.address_ = row.optText(QStringLiteral("address"));
  f.addressLat_ = row.optReal(QStringLiteral("address_lat"));
  f.addressLng_ = row.optReal(QStringLiteral("address_lng"));
  const QJsonValue source = json.value(QStringLiteral("address_source"));
  // A missing or null source leaves the member as constructed; addressSourceFromName sees only
  // real strings.
  if (source.isString()) f.addressSource_ = addressSourceFromName(source.toString());
  f.notes_ = row.optText(QStringLiteral("notes"));
  f.typeOptionId_ = row.optText(QStringLiteral("type_option_id"));
  f.numberOptionId_ = row.optText(QStringLiteral("number_option_id"));
  f.areaOptionId_ = row.optText(QStringLiteral("area_option_id"));
  f.buildingOptionId_ = row.optText(QStringLiteral("building_option_id"));
  f.linenOverridden_ = row.flag(QStringLiteral("linen_overridden"), false);
  f.sortOrder_ = row.wholeNumber(QStringLiteral("sort_order"), 0);
  f.checklistSetId_ = row.optText(QStringLiteral("checklist_set_id"));
  f.linenLocationId_ = row.optText(QStringLiteral("linen_location_id"));
  (void)row.flag(QStringLiteral("active"), true);
  return f;
}

// Blank counts as none: "  " gives no name and " Block A " gives "Block A". The stored text stays
// untrimmed.
std::optional<QString> Flat::buildingName() const {
  if (!building_) return std::nullopt;
  const QString trimmed = building_->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

bool Flat::hasAddress() const { return address_ && !address_->trimmed().isEmpty(); }

// Needs both coordinates. A coordinate of 0 counts as present, since has_value is asked and not
// the number.
bool Flat::isPinnable() const { return addressLat_.has_value() && addressLng_.has_value(); }

// Compares each field that fromJson stores; a new field must be added here by hand, or two flats
// differing only in it compare equal. Raw texts are compared, so "A" and "A " differ although
// buildingName answers the same for both.
bool Flat::operator==(const Flat& o) const {
  return id_ == o.id_ && orgId_ == o.orgId_ && name_ == o.name_ && building_ == o.building_ && address_ == o.address_ &&
         addressLat_ == o.addressLat_ && addressLng_ == o.addressLng_ && addressSource_ == o.addressSource_ &&
         notes_ == o.notes_ && typeOptionId_ == o.typeOptionId_ && numberOptionId_ == o.numberOptionId_ &&
         areaOptionId_ == o.areaOptionId_ && buildingOptionId_ == o.buildingOptionId_ &&
         linenOverridden_ == o.linenOverridden_ && sortOrder_ == o.sortOrder_ && checklistSetId_ == o.checklistSetId_ &&
         linenLocationId_ == o.linenLocationId_;
}

// Three-way result: negative when `a` comes first. A sort must test for `< 0`, as a bare -1 would
// read as true. The name decides only between equal sort orders: order 1 "Z" comes before order 2
// "A". Comparing rather than subtracting keeps extreme orders from overflowing.
int compareFlatsForList(const Flat& a, const Flat& b) {
  if (a.sortOrder() != b.sortOrder()) return a.sortOrder() < b.sortOrder() ? -1 : 1;
  return naturalCompare(a.name(), b.name());
}

// FlatOption -------------------------------------------------------------------------------------

FlatOption FlatOption::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "flat_options row");
  FlatOption o;
  o.id = row.text(kId);
  (void)row.text(kOrgId);
  const QJsonValue kind = json.value(QStringLiteral("kind"));
  // "type", a missing kind and an unknown word match none of these tests and leave the kind at the
  // struct's default.
  if (kind == QLatin1String("number")) o.kind = FlatOptionKind::number;
  else if (kind == QLatin1String("area")) o.kind = FlatOptionKind::area;
  else if (kind == QLatin1String("building")) o.kind = FlatOptionKind::building;
  o.linenLocationId = row.optText(QStringLiteral("linen_location_id"));
  o.checklistSetId = row.optText(QStringLiteral("checklist_set_id"));
  o.label = row.text(QStringLiteral("label"));
  o.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  o.address = row.optText(QStringLiteral("address"));
  o.addressLat = row.optReal(QStringLiteral("address_lat"));
  o.addressLng = row.optReal(QStringLiteral("address_lng"));
  o.active = row.flag(QStringLiteral("active"), true);
  o.maxMinutes = row.optWholeNumber(QStringLiteral("max_minutes"));
  // Takes the raw JSON value, which is undefined when the column is missing, so penceFromDb
  // decides what an absent price becomes.
  o.cleanPrice = penceFromDb(json.value(QStringLiteral("clean_price")));
  return o;
}

// FlatCheck --------------------------------------------------------------------------------------

std::optional<FlatCheck> FlatCheck::fromJson(const QJsonObject& json) {
  // The check has no row of its own: its columns sit on the assignment_flats row, which is why
  // AssignmentFlat::fromJson passes its whole object here.
  const JsonRow row(json, "assignment_flats row");
  const QJsonValue verdict = json.value(QStringLiteral("check_verdict"));
  std::optional<CheckVerdict> known;
  if (verdict == QLatin1String("ok")) known = CheckVerdict::ok;
  else if (verdict == QLatin1String("remarks")) known = CheckVerdict::remarks;
  const auto checkedAt = row.optInstant(QStringLiteral("checked_at"));
  // A check exists only with both a known verdict and a time. A row with "ok" but no checked_at
  // gives no check, and so does a time beside an unknown verdict; note and fix columns are then
  // not read.
  if (!known || !checkedAt) return std::nullopt;
  FlatCheck c;
  c.verdict = *known;
  c.note = row.optText(QStringLiteral("check_note"));
  c.checkedBy = row.optText(QStringLiteral("checked_by"));
  c.checkedAt = *checkedAt;
  c.fixedBy = row.optText(QStringLiteral("check_fixed_by"));
  c.fixedAt = row.optInstant(QStringLiteral("check_fixed_at"));
  return c;
}

// One remark per line of the note, without blank ones: "Dust\n\n Window " gives "Dust" and
// "Window". Trimming also takes off the carriage return of a Windows line end. The verdict is not
// consulted, so a note on an "ok" check is split as well.
QStringList FlatCheck::remarks() const {
  QStringList out;
  if (!note) return out;
  for (const QString& line : note->split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) out << trimmed;
  }
  return out;
}

// AssignmentFlat ---------------------------------------------------------------------------------

AssignmentFlat AssignmentFlat::fromJson(const QJsonObject& json, const std::optional<QString>& housekeeperId) {
  const JsonRow row(json, "assignment_flats row");
  AssignmentFlat a;
  // A member given by the caller wins over the embedded round. Read on its own, a place takes the
  // member from "daily_assignments"; with neither, it stays without one.
  if (housekeeperId) {
    a.housekeeperId = housekeeperId;
  } else {
    const QJsonValue round = json.value(QStringLiteral("daily_assignments"));
    if (round.isObject())
      a.housekeeperId = JsonRow(round.toObject(), "daily_assignments row").optText(QStringLiteral("housekeeper_id"));
  }
  a.check = FlatCheck::fromJson(json);
  a.id = row.text(kId);
  a.orgId = row.text(kOrgId);
  a.assignmentId = row.text(QStringLiteral("assignment_id"));
  a.flatId = row.optText(QStringLiteral("flat_id"));
  a.buildingOptionId = row.optText(QStringLiteral("building_option_id"));
  const QJsonValue building = json.value(QStringLiteral("building"));
  if (building.isObject()) a.buildingLabel = JsonRow(building.toObject(), "building row").optText(QStringLiteral("label"));
  a.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  a.occupancy = occupancyFromString(row.optText(QStringLiteral("occupancy")));
  a.progress = progressFromString(row.optText(QStringLiteral("progress")));
  a.startedAt = row.optInstant(QStringLiteral("started_at"));
  a.finishedAt = row.optInstant(QStringLiteral("finished_at"));
  a.pausedAt = row.optInstant(QStringLiteral("paused_at"));
  // Seconds of the pauses already over; a pause still running is told by pausedAt alone.
  // activeElapsed subtracts the two separately.
  a.pausedSeconds = row.wholeNumber(QStringLiteral("paused_seconds"), 0);
  a.finishedVia = row.optText(QStringLiteral("finished_via"));
  a.adminNote = row.optText(QStringLiteral("admin_note"));
  a.workerNote = row.optText(QStringLiteral("worker_note"));
  a.workerNoteBy = row.optText(QStringLiteral("worker_note_by"));
  a.workerNoteAt = row.optInstant(QStringLiteral("worker_note_at"));
  const QJsonValue flat = json.value(QStringLiteral("flats"));
  // A place can come without a flat, for instance one for a building. `flat` then stays empty and
  // placeName goes on to the building's label.
  if (flat.isObject()) a.flat = Flat::fromJson(flat.toObject());

  // Counts from the view win, and embedded lines or media are then not looked at, so the two
  // sources are never added together.
  if (const auto counts = countsOf(json)) {
    const JsonRow c(*counts, "assignment_flat_counts row");
    a.checklistTotal = c.wholeNumber(QStringLiteral("checklist_total"), 0);
    a.checklistTicked = c.wholeNumber(QStringLiteral("checklist_ticked"), 0);
    a.checklistIssues = c.wholeNumber(QStringLiteral("checklist_issues"), 0);
    a.proofCount = c.wholeNumber(QStringLiteral("proof_count"), 0);
    a.checkPhotoCount = c.wholeNumber(QStringLiteral("check_photo_count"), 0);
  } else {
    // Fallback for a query that embedded the rows themselves. Lists that are absent leave the
    // numbers as the struct was made.
    const QJsonValue items = json.value(QStringLiteral("assignment_checklist_items"));
    if (items.isArray()) {
      const QJsonArray list = items.toArray();
      a.checklistTotal = int(list.size());
      for (const QJsonValue& item : list) {
        const QJsonObject line = item.toObject();
        // Only a JSON true counts, not 1 or "true". Ticked and issue are counted independently, so
        // one line may raise both: three lines, two ticked and one of these with an issue, give
        // total 3, ticked 2, issues 1.
        if (line.value(QStringLiteral("ticked")) == QJsonValue(true)) ++a.checklistTicked;
        if (line.value(QStringLiteral("status")) == QLatin1String("issue")) ++a.checklistIssues;
      }
    }
    const QJsonValue media = json.value(QStringLiteral("assignment_flat_media"));
    if (media.isArray()) a.proofCount = int(media.toArray().size());
  }
  a.createdBy = row.optText(QStringLiteral("created_by"));
  a.createdAt = row.optInstant(QStringLiteral("created_at"));
  a.startedBy = row.optText(QStringLiteral("started_by"));
  a.finishedBy = row.optText(QStringLiteral("finished_by"));
  return a;
}

// Tries the flat's name, then the building's label, and last the general wording of placeNameOr,
// which also gets the id and the kind of row.
QString AssignmentFlat::placeName(const AppLocalizations& texts) const {
  if (flat) return flat->name();
  if (buildingLabel) return *buildingLabel;
  return placeNameOr(std::nullopt, texts, id, QStringLiteral("assignment flat"));
}

// Time worked up to `at`, without pauses; no value before the start. Started 10:00, 600 paused
// seconds, paused again at 10:50 and asked at 11:00: 3600 - 600 - 600 = 2400 seconds. During a
// pause the result stands still, because `at` cancels out.
std::optional<std::chrono::microseconds> AssignmentFlat::activeElapsed(const pobi::Instant& at) const {
  if (!startedAt) return std::nullopt;
  const pobi::Instant end = finishedAt.value_or(at);
  // The cast comes before the multiplication, as a 32-bit product would overflow from 2,148 paused
  // seconds on.
  qint64 worked = end.epochMicros() - startedAt->epochMicros() - qint64(pausedSeconds) * 1'000'000;
  // Once finished, `end` no longer follows `at`, so a leftover pausedAt must not be subtracted.
  if (!finishedAt && pausedAt) worked -= at.epochMicros() - pausedAt->epochMicros();
  // A clock behind the backend's can put `at` before the start; that gives zero, not a negative
  // time.
  return std::chrono::microseconds(std::max<qint64>(worked, 0));
}

std::optional<std::chrono::microseconds> AssignmentFlat::duration() const {
  if (!startedAt || !finishedAt) return std::nullopt;
  // activeElapsed puts finishedAt before its argument, so this is the final time worked, pauses
  // left out.
  return activeElapsed(*finishedAt);
}

// Looks at finished places only, as open lines are normal while work goes on. With 8 lines and 7
// ticked the answer is true; without a checklist only an issue or a worker's note can make it so.
bool AssignmentFlat::needsAttention() const {
  if (progress != Progress::finished) return false;
  if (checklistIssues >= 1) return true;
  if (checklistTotal != 0 && checklistTicked < checklistTotal) return true;
  return workerNote.has_value();
}

// A missing fixedAt is what keeps remarks open; fixedBy is not asked. An "ok" verdict is never
// open.
bool AssignmentFlat::checkOpen() const {
  return check && check->verdict == CheckVerdict::remarks && !check->fixedAt;
}

// Only the progress changes. Start, finish and pause times stay, so duration and activeElapsed on
// the copy still answer from the old times.
AssignmentFlat AssignmentFlat::copyWithProgress(Progress next) const {
  AssignmentFlat copy = *this;
  copy.progress = next;
  return copy;
}

// DailyAssignment --------------------------------------------------------------------------------

DailyAssignment DailyAssignment::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "daily_assignments row");
  DailyAssignment d;
  d.id = row.text(kId);
  d.orgId = row.text(kOrgId);
  d.workDate = row.workDate(QStringLiteral("work_date"));
  // Must be read before the places below, which are given this id.
  d.housekeeperId = row.text(QStringLiteral("housekeeper_id"));
  const QJsonValue places = json.value(QStringLiteral("assignment_flats"));
  if (places.isArray()) {
    const QJsonArray list = places.toArray();
    d.flats.reserve(list.size());
    for (const QJsonValue& place : list) {
      // One malformed place fails the whole round; skipping it would show a round that is silently
      // short.
      if (!place.isObject()) throw RowFormatError("daily_assignments row: a place is not a row");
      d.flats.append(AssignmentFlat::fromJson(place.toObject(), d.housekeeperId));
    }
    // Stable, so places with equal sort order keep the order the backend sent: orders 2, 1a, 1b
    // become 1a, 1b, 2. A plain sort could swap 1a and 1b between loads.
    std::stable_sort(d.flats.begin(), d.flats.end(),
                     [](const AssignmentFlat& a, const AssignmentFlat& b) { return a.sortOrder < b.sortOrder; });
  }
  d.createdBy = row.optText(QStringLiteral("created_by"));
  d.createdAt = row.optInstant(QStringLiteral("created_at"));
  d.manualOrder = row.flag(QStringLiteral("manual_order"), false);
  return d;
}

int DailyAssignment::finishedCount() const {
  return int(std::count_if(flats.begin(), flats.end(),
                           [](const AssignmentFlat& f) { return f.progress == Progress::finished; }));
}

// Goes by progress, not by startedAt, and a finished place counts as started work too. A round
// without places answers false.
bool DailyAssignment::hasStartedWork() const {
  return std::any_of(flats.begin(), flats.end(),
                     [](const AssignmentFlat& f) { return f.progress != Progress::notStarted; });
}

// AssignmentChecklistItem ------------------------------------------------------------------------

AssignmentChecklistItem AssignmentChecklistItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "assignment_checklist_items row");
  AssignmentChecklistItem i;
  i.id = row.text(kId);
  i.assignmentFlatId = row.text(QStringLiteral("assignment_flat_id"));
  i.label = row.text(QStringLiteral("label"));
  i.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  i.ticked = row.flag(QStringLiteral("ticked"), false);
  i.tickedAt = row.optInstant(QStringLiteral("ticked_at"));
  i.tickedBy = row.optText(QStringLiteral("ticked_by"));
  // A missing status is passed on as an empty text, so checklistStatusFrom also decides what an
  // absent column means. `ticked` is read from its own column and not derived from the status.
  i.status = checklistStatusFrom(row.optText(QStringLiteral("status")).value_or(QString()));
  i.issueNote = row.optText(QStringLiteral("issue_note"));
  i.issueAt = row.optInstant(QStringLiteral("issue_at"));
  i.issueBy = row.optText(QStringLiteral("issue_by"));
  return i;
}

// The times and members of the tick and the issue stay those of the original line, as only status,
// tick and note can be given.
AssignmentChecklistItem AssignmentChecklistItem::copyWith(ChecklistStatus nextStatus, bool nextTicked,
                                                          const std::optional<QString>& nextIssueNote) const {
  AssignmentChecklistItem copy = *this;
  copy.status = nextStatus;
  copy.ticked = nextTicked;
  // No note given means "keep the old one", so this cannot remove a note; an empty text does
  // replace it.
  if (nextIssueNote) copy.issueNote = nextIssueNote;
  return copy;
}

// FlatProof --------------------------------------------------------------------------------------

FlatProof FlatProof::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "assignment_flat_media row");
  FlatProof p;
  // Tells photos of the check from the housekeeper's proofs; a missing kind, like any other word,
  // counts as a proof.
  p.isCheck = json.value(QStringLiteral("kind")) == QLatin1String("check");
  p.checklistItemId = row.optText(QStringLiteral("checklist_item_id"));
  p.id = row.text(kId);
  (void)row.text(kOrgId);
  (void)row.text(QStringLiteral("assignment_flat_id"));
  p.storagePath = row.text(QStringLiteral("storage_path"));
  p.thumbPath = row.optText(QStringLiteral("thumb_path"));
  p.fileName = row.optText(QStringLiteral("file_name"));
  p.mimeType = row.optText(QStringLiteral("mime_type"));
  p.uploadedBy = row.optText(QStringLiteral("uploaded_by"));
  p.createdAt = row.instant(QStringLiteral("created_at"));
  p.source = taskAttachmentSourceFrom(json.value(QStringLiteral("source")));
  return p;
}

// The mime type can only confirm a video, not rule one out: with "image/jpeg" and "clip.mp4" the
// extension still makes it one. The storage path stands in when there is no file name.
bool FlatProof::isVideo() const {
  if (mimeType && mimeType->startsWith(QLatin1String("video/"))) return true;
  const QString name = fileName.value_or(storagePath);
  // split returns at least one part, even for an empty name, so last() has something to take.
  // "Clip.Final.MOV" gives "mov"; a name without a dot is compared whole.
  const QString extension = name.split(QLatin1Char('.')).last().toLower();
  return extension == QLatin1String("mp4") || extension == QLatin1String("mov") ||
         extension == QLatin1String("m4v") || extension == QLatin1String("webm");
}

// Checklist sets ---------------------------------------------------------------------------------

ChecklistSet ChecklistSet::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "checklist_sets row");
  ChecklistSet s;
  (void)row.text(kOrgId);
  s.id = row.text(kId);
  s.name = row.text(QStringLiteral("name"));
  // A set without a target is for flats. The target stays plain text, so an unknown word passes
  // through unchanged.
  s.target = row.optText(QStringLiteral("target")).value_or(QStringLiteral("flat"));
  return s;
}

ChecklistTemplateItem ChecklistTemplateItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "checklist_items row");
  ChecklistTemplateItem i;
  (void)row.text(kOrgId);
  i.id = row.text(kId);
  i.label = row.text(QStringLiteral("label"));
  i.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  i.active = row.flag(QStringLiteral("active"), true);
  // Optional: a line without a set is accepted and leaves setId empty.
  i.setId = row.optText(QStringLiteral("set_id"));
  i.target = row.optText(QStringLiteral("target")).value_or(QStringLiteral("flat"));
  return i;
}

}  // namespace app
