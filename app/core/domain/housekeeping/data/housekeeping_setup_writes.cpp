// The managers' planning and setup writes of the housekeeping repository, and the flat screens'
// checks, proofs, notes and pauses. Requests are built as named locals before they are awaited: a
// braced list inside an awaited expression trips the compiler's coroutine lowering.
#include "app/core/data/json_row.h"
#include "app/core/data/list_slices.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/domain/housekeeping/logic/building_options.h"
#include "app/core/media/media_upload.h"
#include "app/core/money/money.h"
#include "app/core/time/day_key.h"
#include "platform/async/clock.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace app {

namespace {

// Turns the managers' edits into requests sent through the shared client_: plain row changes go to
// the tables named here, while reordering, filling, moving or copying rounds and checking flats go
// to stored procedures. Arguments are first gathered into a JSON row or argument map, with absent
// optionals mostly sent as explicit nulls. Long id lists are cut into slices, one request each,
// and counts are added up. Some updates ask for the changed ids back and throw RoundRowGone when
// none come; the others do not report whether a row matched. Proofs span storage and a table:
// adding uploads first, removing deletes the row first.
const QString kSetupId = QStringLiteral("id");
const QString kSetupFlats = QStringLiteral("flats");
const QString kSetupFlatOptions = QStringLiteral("flat_options");
const QString kSetupRounds = QStringLiteral("daily_assignments");
const QString kSetupPlaces = QStringLiteral("assignment_flats");
const QString kSetupSets = QStringLiteral("checklist_sets");
const QString kSetupTemplate = QStringLiteral("checklist_items");
const QString kSetupMedia = QStringLiteral("assignment_flat_media");

// Only an absent optional becomes null. An optional holding an empty string is written as an empty
// string, so a caller who wants the column cleared must pass nullopt.
QJsonValue setupTextOrNull(const std::optional<QString>& text) {
  return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Tests whether a number is present, not its value: a coordinate of 0.0 is written as 0, and only
// nullopt gives null.
QJsonValue setupNumberOrNull(const std::optional<double>& number) {
  return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

// Keeps the order of the ids, which the reorder procedures depend on, since no positions are sent
// beside them.
QJsonArray setupIdList(const QStringList& ids) { return QJsonArray::fromStringList(ids); }

// The answer of a procedure that reports counts: every named count is required.
QJsonObject setupCountsOf(const QJsonValue& answer, const char* what) {
  // Checks only that the answer is a map. A missing or malformed count shows up later, when the
  // caller reads it through JsonRow::requiredWholeNumber.
  if (!answer.isObject()) throw RowFormatError(std::string(what) + ": the answer is not a map");
  return answer.toObject();
}

}  // namespace

// Flats ------------------------------------------------------------------------------------------

QJsonObject HousekeepingRepository::flatRow(const FlatFields& f) {
  // Builds the full set of columns for both insert and update. Absent values go in as explicit
  // nulls, so on an update they clear what was stored; a caller editing one field must therefore
  // fill in all the others as well.
  QJsonObject row;
  row.insert(QStringLiteral("org_id"), f.orgId);
  row.insert(QStringLiteral("name"), f.name);
  row.insert(QStringLiteral("address"), setupTextOrNull(f.address));
  row.insert(QStringLiteral("address_lat"), setupNumberOrNull(f.addressLat));
  row.insert(QStringLiteral("address_lng"), setupNumberOrNull(f.addressLng));
  row.insert(QStringLiteral("address_source"),
             f.addressSource ? QJsonValue(addressSourceName(*f.addressSource)) : QJsonValue(QJsonValue::Null));
  row.insert(QStringLiteral("notes"), setupTextOrNull(f.notes));
  row.insert(QStringLiteral("active"), f.active);
  row.insert(QStringLiteral("type_option_id"), setupTextOrNull(f.typeOptionId));
  row.insert(QStringLiteral("number_option_id"), setupTextOrNull(f.numberOptionId));
  row.insert(QStringLiteral("area_option_id"), setupTextOrNull(f.areaOptionId));
  row.insert(QStringLiteral("building_option_id"), setupTextOrNull(f.buildingOptionId));
  row.insert(QStringLiteral("checklist_set_id"), setupTextOrNull(f.checklistSetId));
  row.insert(QStringLiteral("linen_location_id"), setupTextOrNull(f.linenLocationId));
  // The one column left out when absent rather than sent as null: an update then keeps the flat's
  // present position, and an insert leaves the value to the database.
  if (f.sortOrder) row.insert(QStringLiteral("sort_order"), *f.sortOrder);
  return row;
}

// No id means a new flat, an id means overwriting that flat with the whole row from flatRow. The
// id itself is never part of the row; it serves only as the filter.
QCoro::Task<void> HousekeepingRepository::upsertFlat(std::optional<QString> id, FlatFields fields) const {
  const QJsonObject row = flatRow(fields);
  if (!id) {
    const auto insert = client_->from(kSetupFlats).insert(row);
    co_await insert.execute();
    co_return;
  }
  const auto update = client_->from(kSetupFlats).update(row).eq(kSetupId, *id);
  co_await update.execute();
}

// All rows travel as one array in a single insert rather than one request per flat. The rows are
// expected in the shape flatRow builds; they are passed on unchecked. An empty list sends nothing.
QCoro::Task<void> HousekeepingRepository::insertFlats(QList<QJsonObject> rows) const {
  if (rows.isEmpty()) co_return;
  QJsonArray all;
  for (const QJsonObject& row : rows) all.append(row);
  const auto insert = client_->from(kSetupFlats).insert(all);
  co_await insert.execute();
}

// The flat is kept and only marked inactive, so rows that refer to it still find it. Selecting the
// id makes the update answer with the rows it changed, which is what lets an update that matched
// nothing be told from a real one.
QCoro::Task<void> HousekeepingRepository::deactivateFlat(QString flatId) const {
  QJsonObject change;
  change.insert(QStringLiteral("active"), false);
  // A flat the member may not change, or one that is gone, updates nothing: that is no success.
  const QJsonArray rows = co_await client_->from(kSetupFlats).update(change).eq(kSetupId, flatId).select(kSetupId).rows();
  if (rows.isEmpty()) throw RoundRowGone();
}

QCoro::Task<void> HousekeepingRepository::setFlatAddress(QString flatId, ResolvedAddress address) const {
  const QString text = address.address.trimmed();
  QJsonObject change;
  change.insert(QStringLiteral("address"), text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text));
  change.insert(QStringLiteral("address_lat"), setupNumberOrNull(address.lat));
  change.insert(QStringLiteral("address_lng"), setupNumberOrNull(address.lng));
  change.insert(QStringLiteral("address_source"),
                text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(addressSourceName(address.source)));
  const auto update = client_->from(kSetupFlats).update(change).eq(kSetupId, flatId);
  co_await update.execute();
}

// Gives the position after the last flat, leaving a gap of ten. Flats at 10 and 25 give 35; an
// empty list gives 10, because the search starts from 0, which also means negative positions never
// lower the result.
int HousekeepingRepository::nextSortOrder(const QList<Flat>& flats) {
  int highest = 0;
  for (const Flat& flat : flats) highest = std::max(highest, flat.sortOrder());
  return highest + 10;
}

QCoro::Task<void> HousekeepingRepository::setBuilding(QStringList flatIds, std::optional<QString> label,
                                                      QString orgId) const {
  if (flatIds.isEmpty()) co_return;
  // An absent label and one of blanks only both end up as an empty name, which takes the flats out
  // of their building: buildingId then stays null and no option is looked up or made.
  const QString name = label.value_or(QString()).trimmed();
  QJsonValue buildingId(QJsonValue::Null);
  if (!name.isEmpty()) {
    // The option is settled once, before any flat is written, so that every slice below gets the
    // same id. An existing building that matches the name is reused; otherwise one is created, and
    // orgId is needed only in that case.
    const QList<FlatOption> buildings = co_await flatOptions(FlatOptionKind::building);
    if (const auto found = matchBuildingOption(buildings, name)) {
      buildingId = found->id;
    } else {
      // The number of existing buildings serves as the new one's sort order: with four buildings
      // numbered 0 to 3, the new one gets 4 and lands at the end.
      const FlatOption made = co_await addFlatOption(FlatOptionKind::building, name, orgId, int(buildings.size()));
      buildingId = made.id;
    }
  }
  QJsonObject change;
  change.insert(QStringLiteral("building_option_id"), buildingId);
  // Every flat may be chosen: the filter's ids go a slice at a time.
  for (const QStringList& slice : listSlices(flatIds, kMostFilterIds)) {
    // Each slice is a request of its own, awaited before the next. If one throws, the slices
    // before it stay written, and calling again simply writes the same building id over them.
    const auto update = client_->from(kSetupFlats).update(change).in(kSetupId, slice);
    co_await update.execute();
  }
}

QCoro::Task<void> HousekeepingRepository::reorderFlatList(QStringList flatIds) const {
  // An empty list has no order to store, so no call is made.
  if (flatIds.isEmpty()) co_return;
  QJsonObject args;
  args.insert(QStringLiteral("flat_ids"), setupIdList(flatIds));
  co_await client_->rpc(QStringLiteral("reorder_flats"), args).execute();
}

// Flat options -----------------------------------------------------------------------------------

QCoro::Task<FlatOption> HousekeepingRepository::addFlatOption(FlatOptionKind kind, QString label, QString orgId,
                                                              int sortOrder) const {
  QJsonObject row;
  row.insert(QStringLiteral("org_id"), orgId);
  row.insert(QStringLiteral("kind"), flatOptionKindName(kind));
  row.insert(QStringLiteral("label"), label);
  row.insert(QStringLiteral("sort_order"), sortOrder);
  // The builder is changed in place by select(), so it is a non-const local. Asking for the row
  // back gives fromJson the stored option, including the id that was not sent, and setBuilding
  // relies on that id straight away.
  auto insert = client_->from(kSetupFlatOptions).insert(row);
  insert.select();
  co_return FlatOption::fromJson(co_await insert.single());
}

QCoro::Task<void> HousekeepingRepository::deleteFlatOption(QString optionId) const {
  co_await client_->from(kSetupFlatOptions).remove().eq(kSetupId, optionId).execute();
}

namespace {

// Common end of the option setters: each passes a map with only the columns it changes, so the
// option's other columns are left alone. The arguments are taken by value because the coroutine
// can be suspended during the request, and its own copies stay alive until it ends.
QCoro::Task<void> setupUpdateOption(pobi::BackendClient* client, QString optionId, QJsonObject change) {
  const auto update = client->from(kSetupFlatOptions).update(change).eq(kSetupId, optionId);
  co_await update.execute();
}

}  // namespace

QCoro::Task<void> HousekeepingRepository::setFlatOptionActive(bool active, QString optionId) const {
  QJsonObject change;
  change.insert(QStringLiteral("active"), active);
  co_await setupUpdateOption(client_, optionId, change);
}

QCoro::Task<void> HousekeepingRepository::renameFlatOption(QString optionId, QString label) const {
  QJsonObject change;
  change.insert(QStringLiteral("label"), label);
  co_await setupUpdateOption(client_, optionId, change);
}

QCoro::Task<void> HousekeepingRepository::setFlatOptionChecklistSet(QString optionId,
                                                                    std::optional<QString> setId) const {
  // Without a set id the column is written as null, which detaches the option from its checklist
  // set rather than leaving the earlier one in place.
  QJsonObject change;
  change.insert(QStringLiteral("checklist_set_id"), setupTextOrNull(setId));
  co_await setupUpdateOption(client_, optionId, change);
}

QCoro::Task<void> HousekeepingRepository::setFlatOptionMaxMinutes(QString optionId, std::optional<int> minutes) const {
  QJsonObject change;
  // A limit of 0 minutes is present and is sent as 0; only nullopt removes the limit by writing
  // null.
  change.insert(QStringLiteral("max_minutes"), minutes ? QJsonValue(*minutes) : QJsonValue(QJsonValue::Null));
  co_await setupUpdateOption(client_, optionId, change);
}

QCoro::Task<void> HousekeepingRepository::setFlatOptionPrice(QString optionId, std::optional<qint64> pence) const {
  // The amount arrives in whole pence and is sent in the form penceToDecimalString gives. As with
  // the minutes, presence decides: 0 pence is stored as a price of zero, and nullopt clears the
  // price.
  QJsonObject change;
  change.insert(QStringLiteral("clean_price"),
                pence ? QJsonValue(penceToDecimalString(*pence)) : QJsonValue(QJsonValue::Null));
  co_await setupUpdateOption(client_, optionId, change);
}

QCoro::Task<void> HousekeepingRepository::setFlatOptionAddress(QString optionId,
                                                               std::optional<ResolvedAddress> address) const {
  const QString text = address ? address->address.trimmed() : QString();
  QJsonObject change;
  // No address and an address of blanks only are treated alike. All four columns are cleared
  // together, so coordinates or a source never outlive the text they belonged to.
  if (text.isEmpty()) {
    for (const char* column : {"address", "address_lat", "address_lng", "address_source"})
      change.insert(QLatin1String(column), QJsonValue(QJsonValue::Null));
  } else {
    // Reading through address is valid here, since a non-empty text can only have come from an
    // address that is present. The trimmed text is stored, not the text as typed.
    change.insert(QStringLiteral("address"), text);
    change.insert(QStringLiteral("address_lat"), setupNumberOrNull(address->lat));
    change.insert(QStringLiteral("address_lng"), setupNumberOrNull(address->lng));
    change.insert(QStringLiteral("address_source"), addressSourceName(address->source));
  }
  co_await setupUpdateOption(client_, optionId, change);
}

QCoro::Task<void> HousekeepingRepository::reorderFlatOptions(QStringList optionIds) const {
  // The argument is called ids here, while other reorder procedures take flat_ids or p_ids.
  // Arguments are matched by name, so the key has to stay as this procedure declares it.
  QJsonObject args;
  args.insert(QStringLiteral("ids"), setupIdList(optionIds));
  co_await client_->rpc(QStringLiteral("reorder_flat_options"), args).execute();
}

// Rounds and their places ------------------------------------------------------------------------

QCoro::Task<QString> HousekeepingRepository::ensureAssignment(QString createdBy, QDate day, QString housekeeperId,
                                                              QString orgId) const {
  // Finds the round for this organisation, day and housekeeper, or creates it, and returns its id
  // either way. The same day key is used for the search and for the new row; if the two differed,
  // a later call would not find the round this one made.
  const QString workDate = dayKey(day);
  const auto found = co_await client_->from(kSetupRounds)
                         .select(kSetupId)
                         .eq(QStringLiteral("org_id"), orgId)
                         .eq(QStringLiteral("work_date"), workDate)
                         .eq(QStringLiteral("housekeeper_id"), housekeeperId)
                         .maybeSingle();
  // An existing round is returned untouched: createdBy is written only on a new round and never
  // replaces the earlier creator.
  if (found) co_return JsonRow(*found, "daily_assignments row").text(kSetupId);
  QJsonObject row;
  row.insert(QStringLiteral("org_id"), orgId);
  row.insert(QStringLiteral("work_date"), workDate);
  row.insert(QStringLiteral("housekeeper_id"), housekeeperId);
  row.insert(QStringLiteral("created_by"), createdBy);
  auto insert = client_->from(kSetupRounds).insert(row);
  insert.select(kSetupId);
  co_return JsonRow(co_await insert.single(), "daily_assignments row").text(kSetupId);
}

QCoro::Task<void> HousekeepingRepository::addFlatToAssignment(QString assignmentId, int position,
                                                              PlaceToAdd place) const {
  // The flat and the building are both sent, with null for whichever is absent, so the procedure
  // sees from the arguments which kind of place it is to add.
  QJsonObject args;
  args.insert(QStringLiteral("p_assignment"), assignmentId);
  args.insert(QStringLiteral("p_flat"), setupTextOrNull(place.flatId));
  args.insert(QStringLiteral("p_building"), setupTextOrNull(place.buildingOptionId));
  // A building entry has no guests, so no occupancy.
  args.insert(QStringLiteral("p_occupancy"), place.buildingOptionId ? QJsonValue(QJsonValue::Null)
                                                                    : QJsonValue(occupancyName(place.occupancy)));
  args.insert(QStringLiteral("p_sort"), position);
  co_await client_->rpc(QStringLiteral("add_round_place_v1"), args).execute();
}

QCoro::Task<AssignedPlaces> HousekeepingRepository::assignPlaces(QDate day, QStringList flatIds,
                                                                 QStringList housekeeperIds, QStringList handymanIds,
                                                                 std::optional<QString> jobNote) const {
  QJsonObject shared;
  shared.insert(QStringLiteral("p_day"), dayKey(day));
  shared.insert(QStringLiteral("p_housekeepers"), setupIdList(housekeeperIds));
  shared.insert(QStringLiteral("p_handymen"), setupIdList(handymanIds));
  shared.insert(QStringLiteral("p_job_note"), setupTextOrNull(jobNote));
  // The client pointer is copied into a local so that the slice coroutine captures it directly and
  // not the repository.
  pobi::BackendClient* client = client_;
  // The flats in slices, in their order: each slice joins the rounds after the one before.
  auto sliced = inSlices(
      std::move(flatIds), kMostListItems, AssignedPlaces{},
      [client, shared](QStringList slice) -> QCoro::Task<AssignedPlaces> {
        // Each slice starts from its own copy of the shared arguments and adds just its flats, so
        // nothing carries over from one slice to the next. The housekeepers, handymen and note are
        // repeated in every call.
        QJsonObject args = shared;
        args.insert(QStringLiteral("p_flat_ids"), setupIdList(slice));
        const QJsonValue answer = co_await client->rpc(QStringLiteral("assign_places_v1"), args).value();
        const JsonRow row(setupCountsOf(answer, "assign_places_v1"), "assign_places_v1 answer");
        co_return AssignedPlaces{row.requiredWholeNumber(QStringLiteral("flats")),
                                 row.requiredWholeNumber(QStringLiteral("jobs"))};
      },
      [](AssignedPlaces a, AssignedPlaces b) { return AssignedPlaces{a.flats + b.flats, a.jobs + b.jobs}; });
  // The result is the sum over the slices: answers of 3 flats with 1 job and 2 flats with 1 job
  // come back as 5 flats and 2 jobs.
  co_return co_await std::move(sliced);
}

QCoro::Task<void> HousekeepingRepository::removeAssignmentFlat(QString assignmentFlatId) const {
  co_await client_->from(kSetupPlaces).remove().eq(kSetupId, assignmentFlatId).execute();
}

QCoro::Task<void> HousekeepingRepository::removeAssignment(QString assignmentId) const {
  // Only the round's own row is named in this request; no separate delete is sent for its places.
  co_await client_->from(kSetupRounds).remove().eq(kSetupId, assignmentId).execute();
}

QCoro::Task<void> HousekeepingRepository::reorderFlats(QStringList assignmentFlatIds) const {
  if (assignmentFlatIds.isEmpty()) co_return;
  // These are ids of places in a round, not of flats, although the argument is named flat_ids.
  // Passing flat ids here would name the wrong rows.
  QJsonObject args;
  args.insert(QStringLiteral("flat_ids"), setupIdList(assignmentFlatIds));
  co_await client_->rpc(QStringLiteral("reorder_assignment_flats"), args).execute();
}

QCoro::Task<void> HousekeepingRepository::setOccupancy(QString assignmentFlatId, Occupancy occupancy) const {
  QJsonObject change;
  change.insert(QStringLiteral("occupancy"), occupancyName(occupancy));
  // A row the member may not change, or one that is gone, updates nothing: that is no success.
  const QJsonArray rows =
      co_await client_->from(kSetupPlaces).update(change).eq(kSetupId, assignmentFlatId).select(kSetupId).rows();
  if (rows.isEmpty()) throw RoundRowGone();
}

QCoro::Task<void> HousekeepingRepository::setAdminNote(QString assignmentFlatId, QString note) const {
  QJsonObject change;
  change.insert(QStringLiteral("admin_note"), note);
  // A row the member may not change, or one that is gone, updates nothing: that is no success.
  const QJsonArray rows =
      co_await client_->from(kSetupPlaces).update(change).eq(kSetupId, assignmentFlatId).select(kSetupId).rows();
  if (rows.isEmpty()) throw RoundRowGone();
}

QCoro::Task<ReassignedDay> HousekeepingRepository::reassignDay(QString assignmentId, QString toHousekeeperId,
                                                               bool started) const {
  QJsonObject args;
  args.insert(QStringLiteral("p_assignment"), assignmentId);
  args.insert(QStringLiteral("p_to"), toHousekeeperId);
  args.insert(QStringLiteral("p_started"), started);
  // The answer is read as a value rather than just executed, because the caller is told how many
  // places were kept and how many moved. The counts are passed by position, so their order must
  // follow ReassignedDay.
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("reassign_day_v2"), args).value();
  const JsonRow row(setupCountsOf(answer, "reassign_day_v2"), "reassign_day_v2 answer");
  co_return ReassignedDay{row.requiredWholeNumber(QStringLiteral("kept")),
                          row.requiredWholeNumber(QStringLiteral("moved"))};
}

QCoro::Task<DuplicatedDay> HousekeepingRepository::duplicateDay(QDate from, QDate to) const {
  QJsonObject args;
  args.insert(QStringLiteral("p_from"), dayKey(from));
  args.insert(QStringLiteral("p_to"), dayKey(to));
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("duplicate_day_v1"), args).value();
  const JsonRow row(setupCountsOf(answer, "duplicate_day_v1"), "duplicate_day_v1 answer");
  // The three counts are also passed by position: already, copied, left_out. All are plain whole
  // numbers, so swapping two of them would still compile and give wrong figures.
  co_return DuplicatedDay{row.requiredWholeNumber(QStringLiteral("already")),
                          row.requiredWholeNumber(QStringLiteral("copied")),
                          row.requiredWholeNumber(QStringLiteral("left_out"))};
}

QCoro::Task<void> HousekeepingRepository::reopenFlat(QString assignmentFlatId) const {
  // Progress goes back to not started in the same update that clears the start, the finish and the
  // way it was finished, so the place is never seen as not started while still carrying old times.
  QJsonObject change;
  change.insert(QStringLiteral("progress"), progressName(Progress::notStarted));
  for (const char* column : {"started_at", "finished_at", "finished_via"})
    change.insert(QLatin1String(column), QJsonValue(QJsonValue::Null));
  // A row the member may not change, or one that is gone, updates nothing: that is no success.
  const QJsonArray rows =
      co_await client_->from(kSetupPlaces).update(change).eq(kSetupId, assignmentFlatId).select(kSetupId).rows();
  if (rows.isEmpty()) throw RoundRowGone();
}

QCoro::Task<NudgedFlats> HousekeepingRepository::nudgeFlats(QStringList assignmentFlatIds) const {
  pobi::BackendClient* client = client_;
  auto sliced = inSlices(
      std::move(assignmentFlatIds), kMostListItems, NudgedFlats{},
      [client](QStringList slice) -> QCoro::Task<NudgedFlats> {
        QJsonObject args;
        args.insert(QStringLiteral("p_assignment_flat_ids"), setupIdList(slice));
        const QJsonValue answer = co_await client->rpc(QStringLiteral("nudge_flats"), args).value();
        // Read more leniently than the other counts: an answer that is not a map, or a count that
        // is missing or not a whole number, adds 0 instead of throwing. The nudge itself has been
        // requested by then.
        const QJsonObject counts = answer.isObject() ? answer.toObject() : QJsonObject();
        co_return NudgedFlats{counts.value(QStringLiteral("nudged")).toInt(0),
                              counts.value(QStringLiteral("skipped")).toInt(0)};
      },
      [](NudgedFlats a, NudgedFlats b) { return NudgedFlats{a.nudged + b.nudged, a.skipped + b.skipped}; });
  co_return co_await std::move(sliced);
}

// Checklist sets and template lines --------------------------------------------------------------

QCoro::Task<ChecklistSet> HousekeepingRepository::createChecklistSet(QString name, QString orgId,
                                                                     QString target) const {
  QJsonObject row;
  row.insert(QStringLiteral("org_id"), orgId);
  row.insert(QStringLiteral("name"), name.trimmed());
  row.insert(QStringLiteral("target"), target);
  // The stored set is read back whole, so the caller gets a ChecklistSet with its id and need not
  // load the list again.
  auto insert = client_->from(kSetupSets).insert(row);
  insert.select();
  co_return ChecklistSet::fromJson(co_await insert.single());
}

QCoro::Task<void> HousekeepingRepository::renameChecklistSet(QString setId, QString name) const {
  QJsonObject change;
  change.insert(QStringLiteral("name"), name.trimmed());
  const auto update = client_->from(kSetupSets).update(change).eq(kSetupId, setId);
  co_await update.execute();
}

QCoro::Task<void> HousekeepingRepository::deleteChecklistSet(QString setId) const {
  co_await client_->from(kSetupSets).remove().eq(kSetupId, setId).execute();
}

QCoro::Task<QString> HousekeepingRepository::upsertTemplateItem(TemplateItemFields fields) const {
  // The same columns are written for a new line and a changed one, so an update also overwrites
  // position, target and active, and an absent setId clears the line's set.
  QJsonObject row;
  row.insert(QStringLiteral("org_id"), fields.orgId);
  row.insert(QStringLiteral("label"), fields.label);
  row.insert(QStringLiteral("sort_order"), fields.sortOrder);
  row.insert(QStringLiteral("active"), fields.active);
  row.insert(QStringLiteral("target"), fields.target);
  row.insert(QStringLiteral("set_id"), setupTextOrNull(fields.setId));
  // A known id is returned as it came, with no need to read it back. Only a new line has to ask
  // the insert for its id, so callers get a usable id on both paths.
  if (fields.id) {
    const auto update = client_->from(kSetupTemplate).update(row).eq(kSetupId, *fields.id);
    co_await update.execute();
    co_return *fields.id;
  }
  auto insert = client_->from(kSetupTemplate).insert(row);
  insert.select(kSetupId);
  co_return JsonRow(co_await insert.single(), "checklist_items row").text(kSetupId);
}

QCoro::Task<void> HousekeepingRepository::deleteTemplateItem(QString itemId) const {
  co_await client_->from(kSetupTemplate).remove().eq(kSetupId, itemId).execute();
}

QCoro::Task<void> HousekeepingRepository::reorderTemplate(QStringList itemIds) const {
  // Nothing to order, so the procedure is not called.
  if (itemIds.isEmpty()) co_return;
  QJsonObject args;
  args.insert(QStringLiteral("p_ids"), setupIdList(itemIds));
  co_await client_->rpc(QStringLiteral("reorder_checklist_template_v1"), args).execute();
}

// Checks, proofs, notes and pauses ---------------------------------------------------------------

QCoro::Task<int> HousekeepingRepository::checkFlats(QStringList assignmentFlatIds, std::optional<QString> note,
                                                    CheckVerdict verdict) const {
  QJsonObject shared;
  // Any verdict other than ok is sent as remarks. A new CheckVerdict value would need its own case
  // here to be told apart.
  shared.insert(QStringLiteral("p_verdict"), verdict == CheckVerdict::ok ? QStringLiteral("ok") : QStringLiteral("remarks"));
  shared.insert(QStringLiteral("p_note"), setupTextOrNull(note));
  pobi::BackendClient* client = client_;
  auto sliced = inSlices(
      std::move(assignmentFlatIds), kMostListItems, 0,
      [client, shared](QStringList slice) -> QCoro::Task<int> {
        // The verdict and the note are repeated for each slice, so all the chosen flats get the
        // same ones however the list is cut.
        QJsonObject args = shared;
        args.insert(QStringLiteral("p_ids"), setupIdList(slice));
        const QJsonValue answer = co_await client->rpc(QStringLiteral("check_flats_v1"), args).value();
        if (!answer.isDouble()) throw RowFormatError("check_flats_v1: the answer is not a number");
        co_return int(answer.toDouble());
      },
      [](int a, int b) { return a + b; });
  co_return co_await std::move(sliced);
}

QCoro::Task<void> HousekeepingRepository::fixFlatCheck(QString assignmentFlatId) const {
  QJsonObject args;
  args.insert(QStringLiteral("p_id"), assignmentFlatId);
  co_await client_->rpc(QStringLiteral("fix_flat_check_v1"), args).execute();
}

QCoro::Task<void> HousekeepingRepository::addFlatProof(FlatProofUpload proof) const {
  // Files are grouped by organisation and then by place: organisation A and place B give the
  // folder A/B. The upload has to come before the row, which stores the paths it returns, and an
  // upload that throws leaves the method before any row is written.
  const MediaUpload upload{.bucket = kProofBucket,
                           .bytes = proof.bytes,
                           .fileName = proof.fileName,
                           .contentType = proof.mimeType,
                           .folder = proof.orgId + QLatin1Char('/') + proof.assignmentFlatId,
                           .thumbBytes = proof.posterBytes};
  const UploadedMedia uploaded = co_await uploadPickedMedia(*client_, upload);

  QJsonObject row;
  row.insert(QStringLiteral("org_id"), proof.orgId);
  row.insert(QStringLiteral("assignment_flat_id"), proof.assignmentFlatId);
  row.insert(QStringLiteral("storage_path"), uploaded.path);
  row.insert(QStringLiteral("thumb_path"), setupTextOrNull(uploaded.posterPath));
  row.insert(QStringLiteral("file_name"), proof.fileName);
  row.insert(QStringLiteral("mime_type"), proof.mimeType);
  // JSON numbers are doubles here, which hold whole byte counts exactly up to 2 to the power of
  // 53, far above any file held in memory.
  row.insert(QStringLiteral("size_bytes"), double(proof.bytes.size()));
  row.insert(QStringLiteral("source"),
             proof.source == TaskAttachmentSource::camera ? QStringLiteral("camera") : QStringLiteral("upload"));
  row.insert(QStringLiteral("kind"), proof.isCheck ? QStringLiteral("check") : QStringLiteral("proof"));
  // The key is added only for a proof that belongs to a checklist line; for others it is left out
  // of the row altogether.
  if (proof.checklistItemId) row.insert(QStringLiteral("checklist_item_id"), *proof.checklistItemId);

  // C++ does not allow co_await inside a catch handler, so the exception is only stored there and
  // the awaited clean-up runs after the block. On success the co_return within the try ends the
  // method, so everything below it is the failure path.
  std::exception_ptr failure;
  try {
    const auto insert = client_->from(kSetupMedia).insert(row);
    co_await insert.execute();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  pobi::BackendClient* client = client_;
  const QString path = uploaded.path;
  const std::optional<QString> poster = uploaded.posterPath;
  // An insert can throw although the row was stored, for example when the connection drops before
  // the answer arrives. Looking for the storage path, which came from this upload, tells whether
  // that happened.
  auto recorded = [client, path]() -> QCoro::Task<bool> {
    const auto found =
        co_await client->from(kSetupMedia).select(kSetupId).eq(QStringLiteral("storage_path"), path).limit(1).maybeSingle();
    co_return found.has_value();
  };
  // Takes back the uploaded file and its poster, which would otherwise lie in storage with no row
  // pointing to them. It must not run when the row exists, hence the separate check handed over
  // beside it.
  auto removal = [client, path, poster]() -> QCoro::Task<void> {
    co_await removeMediaObjects(kProofBucket, *client, path, poster);
  };
  const UploadFate fate = co_await settleFailedUpload(failure, recorded, removal);
  // If the row turns out to be recorded, the proof was added after all and the method ends
  // normally. In every other case the caller gets the original insert error, not one from the
  // clean-up.
  if (fate != UploadFate::recorded) std::rethrow_exception(failure);
}

QCoro::Task<void> HousekeepingRepository::removeFlatProof(FlatProof proof) const {
  // The row goes first: if its delete throws, the files are still there and the proof stays
  // viewable. In the opposite order a failure in between would leave a row that points to missing
  // files.
  co_await client_->from(kSetupMedia).remove().eq(kSetupId, proof.id).execute();
  co_await removeMediaObjects(kProofBucket, *client_, proof.storagePath, proof.thumbPath);
}

QCoro::Task<void> HousekeepingRepository::setWorkerNote(QString assignmentFlatId, QString note) const {
  // The worker's note goes through a procedure, unlike the admin note, which is a direct update of
  // the place's row. An empty note is sent as it is, not as null.
  QJsonObject args;
  args.insert(QStringLiteral("af_id"), assignmentFlatId);
  args.insert(QStringLiteral("note"), note);
  co_await client_->rpc(QStringLiteral("set_flat_worker_note"), args).execute();
}

QCoro::Task<bool> HousekeepingRepository::setFlatPaused(QString assignmentFlatId, bool paused) const {
  // Pausing stamps the current time and resuming writes null, so paused_at holds both the state
  // and its start. The clock gives milliseconds and the instant wants microseconds: 1,500 ms
  // becomes 1,500,000.
  QJsonObject change;
  change.insert(QStringLiteral("paused_at"),
                paused ? QJsonValue(pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000).toString())
                       : QJsonValue(QJsonValue::Null));
  auto update = client_->from(kSetupPlaces).update(change).eq(kSetupId, assignmentFlatId);
  // The update matches only a place that is in the opposite state. Pausing a place that is already
  // paused therefore changes no row and keeps the first pause time instead of restarting it.
  if (paused)
    update.is(QStringLiteral("paused_at"), QVariant());
  else
    update.not_(QStringLiteral("paused_at"), QStringLiteral("is"), QVariant());
  update.select(kSetupId);
  const QJsonArray changed = co_await update.rows();
  // True means this call made the change. False means no row matched, because the place was
  // already in the wanted state, is gone or may not be changed by the member; unlike the other
  // place updates, this does not throw.
  co_return !changed.isEmpty();
}

}  // namespace app
