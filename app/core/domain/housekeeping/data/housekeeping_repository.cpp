/*
 * Turns housekeeping reads and writes into backend queries and procedure calls, and parses the
 * answers into records. Reads of the flats, a member's day and a checklist also put the raw rows
 * into the device cache when there is one, and the free functions at the end rebuild the same
 * records from those rows without the backend. Writer and reader therefore have to agree on the
 * copy's name and on the row shape. A member's day also starts a background read that fills the
 * checklist copy, which later single checklist reads patch place by place. The writes for linen go
 * straight to the server and leave the copies untouched.
 */
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/json_row.h"
#include "app/core/time/day_key.h"

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace app {

namespace {

// Shared by the round select and the single-place select, so a place has the same columns
// whichever way it is read. Both strings have to be defined above the selects built from them,
// because globals of one source file are initialised in the order they are written.
const QString kPlaceColumns = QStringLiteral(
    "id,org_id,assignment_id,flat_id,building_option_id,sort_order,occupancy,progress,started_at,finished_at,"
    "finished_via,paused_at,paused_seconds,admin_note,worker_note,worker_note_by,worker_note_at,created_by,"
    "created_at,started_by,finished_by,check_verdict,check_note,checked_by,checked_at,check_fixed_by,"
    "check_fixed_at");
// The prefix "building:" renames the embedded flat_options row, so its label arrives under the key
// "building".
const QString kPlaceEmbeds = QStringLiteral(
    "flats(id,org_id,name,address,notes,active,type_option_id,number_option_id,building_option_id,"
    "linen_overridden,sort_order),building:flat_options(label),"
    "assignment_flat_counts(checklist_total,checklist_ticked,checklist_issues,proof_count,check_photo_count)");

const QString kChecklistItems = QStringLiteral("assignment_checklist_items");
const QString kAssignmentFlatId = QStringLiteral("assignment_flat_id");
const QString kWorkDate = QStringLiteral("work_date");
const QString kSortOrder = QStringLiteral("sort_order");

// An exception from T::fromJson leaves this function, so one unreadable row fails the whole read
// instead of giving a shorter list.
template <typename T>
QList<T> recordsOf(const QJsonArray& rows) {
  QList<T> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(T::fromJson(row.toObject()));
  return out;
}

// The cache takes plain objects; a value that is not an object becomes an empty one, so the count
// of rows stays the same.
RowCache::Rows rowsOf(const QJsonArray& rows) {
  RowCache::Rows out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(row.toObject());
  return out;
}

// A list of lines as the list procedures take it.
QJsonArray linesWire(const QList<LinenLine>& lines) {
  // Order and repeated sets are passed on as given, and an empty list becomes an empty array
  // rather than a missing argument.
  QJsonArray out;
  for (const LinenLine& line : lines) {
    QJsonObject row;
    row.insert(QStringLiteral("set_id"), line.setId);
    row.insert(QStringLiteral("quantity"), line.quantity);
    out.append(row);
  }
  return out;
}

// An absent id is sent as an explicit JSON null, so the key still reaches the server; leaving it
// out would mean "not mentioned" instead of "none".
QJsonValue idOrNull(const std::optional<QString>& id) { return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null); }

// Keeps the checklist lines of the first unfinished places of the rounds just read. Runs after the
// read has answered; every failure leaves the copy as it was.
QCoro::Task<void> keepChecklists(pobi::BackendClient* client, RowCache cache, std::optional<QString> uid,
                                 QString orgId, QJsonArray roundRows) {
  // The caller does not await this task, so nobody would receive an exception and it has to end
  // here. The parameters are taken by value for the same reason: the caller's locals may be gone
  // before the read answers.
  try {
    QStringList ids;
    for (const QJsonValue& round : roundRows) {
      for (const QJsonValue& place : round.toObject().value(QStringLiteral("assignment_flats")).toArray()) {
        if (!place.isObject()) continue;
        const QJsonObject row = place.toObject();
        // A place without a progress value does not equal "finished" and so counts as unfinished.
        if (row.value(QStringLiteral("progress")) == QLatin1String("finished")) continue;
        ids << row.value(QStringLiteral("id")).toString();
        // The size grows by one and is compared after each append, so equality cannot be jumped
        // over. This break leaves the inner loop alone, which is why the outer loop repeats the
        // test.
        if (ids.size() == kKeptChecklistFlats) break;
      }
      if (ids.size() == kKeptChecklistFlats) break;
    }
    const QString name = myChecklistsCacheKey(orgId);
    // With nothing left unfinished an empty copy replaces the old one, so lines of finished places
    // do not linger, and no query with an empty id list is sent.
    if (ids.isEmpty()) {
      const RowCache::Rows none;
      co_await cache.write(uid, name, none);
      co_return;
    }
    // One query fetches the lines of all chosen places, so they come back mixed by sort order;
    // cachedChecklist picks out one place's lines again.
    const QJsonArray lines =
        co_await client->from(kChecklistItems).select().in(kAssignmentFlatId, ids).order(kSortOrder).rows();
    // Replaces the whole copy, including places an earlier round had put there, under the member
    // id taken before the day was read.
    co_await cache.write(uid, name, rowsOf(lines));
  } catch (const std::exception& e) {
    qDebug() << "kept checklists not refreshed:" << e.what();
  }
}

}  // namespace

// Nests the places in their round, so one request brings a round with its places, their flats and
// their counts.
const QString kRoundSelect = QStringLiteral("id,org_id,work_date,housekeeper_id,created_by,created_at,assignment_flats(") +
                             kPlaceColumns + QLatin1Char(',') + kPlaceEmbeds + QLatin1Char(')');
// A place read alone has no round around it, so the housekeeper's id is embedded from its
// daily_assignments row.
const QString kAssignmentFlatSelect =
    kPlaceColumns + QStringLiteral(",daily_assignments(housekeeper_id),") + kPlaceEmbeds;

// The list holds the days in order of first insertion and index_ maps a day to its position there.
// Inserting a known day replaces its summary in place: after days A, B and A again, the list is
// still A, B, with A's newer summary.
void DayCounts::insert(const QDate& day, const DaySummary& summary) {
  if (const auto it = index_.constFind(day); it != index_.constEnd()) {
    entries_[*it].second = summary;
    return;
  }
  // The size before the append is the position the new entry will get; appending first would make
  // each index one too high.
  index_.insert(day, entries_.size());
  entries_.append({day, summary});
}

// A day that was never inserted gives none, which callers can tell apart from a day whose counts
// are zero.
std::optional<DaySummary> DayCounts::value(const QDate& day) const {
  const auto it = index_.constFind(day);
  if (it == index_.constEnd()) return std::nullopt;
  return entries_.at(*it).second;
}

// A session with an empty user id is treated like no session. The answer can change while a read
// waits, so methods that keep a copy for the asker call this before their first co_await.
std::optional<QString> HousekeepingRepository::uid() const {
  const auto session = client_->auth().currentSession();
  if (!session || session->user.id().isEmpty()) return std::nullopt;
  return session->user.id();
}

QCoro::Task<QList<Flat>> HousekeepingRepository::flats() const {
  // The copy is kept for the member who asked: signing out may free the client before the answer.
  const std::optional<QString> asker = uid();
  const QJsonArray rows = co_await client_->from(QStringLiteral("flats"))
                              .select()
                              .eq(QStringLiteral("active"), true)
                              .order(kSortOrder)
                              .order(QStringLiteral("name"))
                              .rows();
  // Parsing comes before the cache write, so an answer that cannot be parsed throws here and
  // leaves the earlier copy in place.
  QList<Flat> out = recordsOf<Flat>(rows);
  // The server's order by sort_order and name is the starting point; the stable sort keeps it for
  // flats that compareFlatsForList ranks as equal.
  std::stable_sort(out.begin(), out.end(), [](const Flat& a, const Flat& b) { return compareFlatsForList(a, b) < 0; });
  // The raw rows are kept in the server's order, not the sorted one, so cachedFlats has to sort
  // again.
  if (cache_) cache_->write(asker, kFlatsCopy, rowsOf(rows));
  co_return out;
}

// The query is taken by value and lives in this coroutine's frame until the answer has come.
QCoro::Task<QJsonArray> HousekeepingRepository::readRounds(pobi::PostgrestQuery query) const {
  co_return co_await query.rows();
}

QCoro::Task<std::optional<DailyAssignment>> HousekeepingRepository::myDay(QDate day, QString memberId,
                                                                          QString orgId) const {
  // Signing out may free the client before the answer: the copies are kept for the member who asked,
  // and the checklists only fetched while the client is there.
  const std::optional<QString> asker = uid();
  const QPointer<pobi::BackendClient> client(client_);
  const QJsonArray rows = co_await client_->from(QStringLiteral("daily_assignments"))
                              .select(kRoundSelect)
                              .eq(QStringLiteral("housekeeper_id"), memberId)
                              .eq(QStringLiteral("org_id"), orgId)
                              .eq(kWorkDate, dayKey(day))
                              .rows();
  // The organisation is checked again on the answer, so a row of another one reaches neither the
  // copy nor the result.
  QJsonArray kept;
  for (const QJsonValue& row : rows)
    if (row.toObject().value(QStringLiteral("org_id")) == orgId) kept.append(row);
  // The copy is written even when no round was found; the empty copy replaces an older round of
  // that day, and cachedMyDay then answers none.
  if (cache_) {
    cache_->write(asker, myDayCacheKey(orgId, day), rowsOf(kept));
    // Not awaited, so the day is returned without waiting for the checklists. The cache is handed
    // over as a copy because the task can outlive this call.
    if (client) keepChecklists(client, *cache_, asker, orgId, kept);
  }
  // The query sets no limit; if several rounds match, the first one is the answer while all of
  // them are in the copy.
  if (kept.isEmpty()) co_return std::nullopt;
  co_return DailyAssignment::fromJson(kept.first().toObject());
}

QCoro::Task<QList<AssignmentChecklistItem>> HousekeepingRepository::checklist(QString assignmentFlatId) const {
  // The session and this repository may end while the read waits: what the kept copy needs afterwards is
  // taken first, and it is refreshed only while the backend client still stands.
  const HousekeepingRepository self = *this;
  const QPointer<pobi::BackendClient> client(client_);
  // The query is a named local that the filters modify in place, and it stays alive in the frame
  // while the answer is awaited.
  pobi::PostgrestQuery query = client_->from(kChecklistItems);
  query.select().eq(kAssignmentFlatId, assignmentFlatId).order(kSortOrder);
  const QJsonArray rows = co_await query.rows();
  // If the client is gone only the copy is skipped; the rows already read are still returned.
  if (client) self.refreshKeptChecklist(assignmentFlatId, rows);
  co_return recordsOf<AssignmentChecklistItem>(rows);
}

// Swaps one place's lines inside the organisation's shared copy. If the copy holds 3 lines of
// place A and 2 of place B, and A is read again with 4 lines, the new copy is B's 2 followed by
// A's 4. The caller must make sure the client still stands, because uid() below reads its session.
void HousekeepingRepository::refreshKeptChecklist(const QString& assignmentFlatId, const QJsonArray& rows) const {
  // The organisation is taken from the first row, so an empty answer cannot name the copy to
  // change and leaves it as it is.
  if (!cache_ || rows.isEmpty()) return;
  const QJsonValue org = rows.first().toObject().value(QStringLiteral("org_id"));
  if (!org.isString()) return;
  const QString name = myChecklistsCacheKey(org.toString());
  const auto kept = cache_->read(name);
  // Without an existing copy none is started here; creating it is the work of keepChecklists.
  if (!kept) return;
  RowCache::Rows next;
  for (const QJsonObject& row : *kept)
    if (row.value(kAssignmentFlatId) != assignmentFlatId) next.append(row);
  next += rowsOf(rows);
  // Both parts go back in one write, because the copy is stored as a whole and writing just the
  // new rows would drop the other places.
  cache_->write(uid(), name, next);
}

QCoro::Task<QList<ChecklistSet>> HousekeepingRepository::checklistSets() const {
  co_return recordsOf<ChecklistSet>(
      co_await client_->from(QStringLiteral("checklist_sets")).select().order(QStringLiteral("name")).rows());
}

QCoro::Task<QList<ChecklistTemplateItem>> HousekeepingRepository::templateItems(std::optional<QString> setId,
                                                                                QString target) const {
  auto query = client_->from(QStringLiteral("checklist_items")).select().eq(QStringLiteral("target"), target);
  // The default checklist's rows have a null set_id. In SQL nothing equals null, so they need the
  // "is" filter, with an empty QVariant standing for null.
  if (setId)
    query.eq(QStringLiteral("set_id"), *setId);
  else
    query.is(QStringLiteral("set_id"), QVariant());
  query.eq(QStringLiteral("active"), true).order(kSortOrder);
  co_return recordsOf<ChecklistTemplateItem>(co_await query.rows());
}

QCoro::Task<QList<FlatOption>> HousekeepingRepository::flatOptions(FlatOptionKind kind) const {
  co_return recordsOf<FlatOption>(co_await client_->from(QStringLiteral("flat_options"))
                                      .select()
                                      .eq(QStringLiteral("kind"), flatOptionKindName(kind))
                                      .order(kSortOrder)
                                      .rows());
}

QCoro::Task<QList<FlatProof>> HousekeepingRepository::flatProofs(QString assignmentFlatId) const {
  co_return recordsOf<FlatProof>(co_await client_->from(QStringLiteral("assignment_flat_media"))
                                     .select()
                                     .eq(kAssignmentFlatId, assignmentFlatId)
                                     .order(QStringLiteral("created_at"))
                                     .rows());
}

// Each call asks for a new link. The lifetime has to stay longer than the 3000 s after which
// flatProofUrlProvider renews it, or a link still on screen would lapse first.
QCoro::Task<QString> HousekeepingRepository::proofSignedUrl(QString storagePath) const {
  co_return co_await client_->storage().from(kProofBucket).createSignedUrl(storagePath, kProofLinkSeconds);
}

QCoro::Task<QList<DailyAssignment>> HousekeepingRepository::assignmentsForDay(QDate day) const {
  co_return recordsOf<DailyAssignment>(co_await client_->from(QStringLiteral("daily_assignments"))
                                           .select(kRoundSelect)
                                           .eq(kWorkDate, dayKey(day))
                                           .rows());
}

// Both end days are included. The range can hold more rounds than one answer should carry, so the
// rows are collected page by page and parsed once at the end.
QCoro::Task<QList<DailyAssignment>> HousekeepingRepository::assignmentsInRange(QDate first, QDate last) const {
  // The page function captures this pointer and the two texts by value instead of the repository
  // itself. A coroutine lambda reads its captures from the lambda object, so that object has to
  // live until the last page has been awaited, as a local of this frame does.
  pobi::BackendClient* client = client_;
  const QString from = dayKey(first);
  const QString to = dayKey(last);
  // Named, not a temporary of the awaited call: the compiler's coroutine lowering would end such a
  // temporary twice.
  const PageFetch page = [client, from, to](qint64 start, qint64 end) -> QCoro::Task<QJsonArray> {
    // The id is the tie-breaker: many rounds share a work date, and without a full order the
    // server could repeat or skip a round at a page border.
    co_return co_await client->from(QStringLiteral("daily_assignments"))
        .select(kRoundSelect)
        .gte(kWorkDate, from)
        .lte(kWorkDate, to)
        .order(kWorkDate)
        .order(QStringLiteral("id"))
        .range(start, end)
        .rows();
  };
  const QJsonArray rows = co_await readAllPages(page, kRangePageSize);
  co_return recordsOf<DailyAssignment>(rows);
}

QCoro::Task<DayCounts> HousekeepingRepository::dayCountsInRange(QDate first, QDate last) const {
  const QString from = dayKey(first);
  const QString to = dayKey(last);
  // Both reads go out before either is awaited.
  auto planned = client_->from(QStringLiteral("assignment_day_counts"))
                     .select(QStringLiteral("work_date,housekeepers,flats,finished,in_progress"))
                     .gte(kWorkDate, from)
                     .lte(kWorkDate, to)
                     .rows();
  auto waiting = client_->from(QStringLiteral("cleaning_waiting_day_counts"))
                     .select(QStringLiteral("work_date,waiting"))
                     .gte(kWorkDate, from)
                     .lte(kWorkDate, to)
                     .rows();
  const QJsonArray plannedRows = co_await planned;
  const QJsonArray waitingRows = co_await waiting;

  // The list remembers the days in the order read, each once, while the hash holds the last count
  // per day. Rows (day A, 2) and (day A, 5) leave one list entry and the count 5.
  QList<QPair<QDate, int>> waitingByDay;
  QHash<QDate, int> waitingOf;
  for (const QJsonValue& v : waitingRows) {
    const JsonRow row(v.toObject(), "cleaning_waiting_day_counts row");
    const QDate day = row.workDate(kWorkDate);
    const int count = row.requiredWholeNumber(QStringLiteral("waiting"));
    // Has to come before the insert below, after which the day would be known and never be listed.
    if (!waitingOf.contains(day)) waitingByDay.append({day, count});
    waitingOf.insert(day, count);
  }
  // Planned days go in first, each with its waiting count or 0. With plans on days A and B, and 2
  // waiting on B and 1 on C, the result is A with 0, B with 2 and C with 1.
  DayCounts out;
  for (const QJsonValue& v : plannedRows) {
    const QJsonObject row = v.toObject();
    const QDate day = JsonRow(row, "assignment_day_counts row").workDate(kWorkDate);
    out.insert(day, DaySummary::fromCounts(row, waitingOf.value(day, 0)));
  }
  // Adds the days that have waiting places but no planned row, from an empty row of counts. The
  // number is taken from the hash because the pair holds the first count read, not the last.
  for (const auto& [day, count] : waitingByDay)
    if (!out.contains(day)) out.insert(day, DaySummary::fromCounts({}, waitingOf.value(day)));
  co_return out;
}

QCoro::Task<QList<DailyAssignment>> HousekeepingRepository::unfinishedAssignmentsBefore(QDate from,
                                                                                        QDate before) const {
  // The filter on progress applies to the embedded places. With a plain embed a fully finished
  // round would still come back, just with an empty list; "!inner" drops such rounds. The rounds
  // that remain carry their unfinished places alone, not the full list.
  QString select = kRoundSelect;
  // Replaces the first match, the 17 characters that open the places' embed. The text has to stay
  // in kRoundSelect exactly like this, since a failed search gives -1, which is no valid position.
  select.replace(select.indexOf(QLatin1String("assignment_flats(")), int(qstrlen("assignment_flats(")),
                 QStringLiteral("assignment_flats!inner("));
  co_return recordsOf<DailyAssignment>(co_await client_->from(QStringLiteral("daily_assignments"))
                                           .select(select)
                                           .gte(kWorkDate, dayKey(from))
                                           .lt(kWorkDate, dayKey(before))
                                           .neq(QStringLiteral("assignment_flats.progress"), QStringLiteral("finished"))
                                           .rows());
}

// Looks strictly before the day and passes over days without places. If day 1 has 4 flats and day
// 2 has 0, asking for day 3 gives day 1 with 4.
QCoro::Task<std::optional<PlannedDay>> HousekeepingRepository::lastPlannedDayBefore(QDate day) const {
  const pobi::OrderOptions newestFirst{.ascending = false};
  const auto row = co_await client_->from(QStringLiteral("assignment_day_counts"))
                       .select(QStringLiteral("work_date,flats"))
                       .gt(QStringLiteral("flats"), 0)
                       .lt(kWorkDate, dayKey(day))
                       .order(kWorkDate, newestFirst)
                       .limit(1)
                       .maybeSingle();
  if (!row) co_return std::nullopt;
  const JsonRow r(*row, "assignment_day_counts row");
  co_return PlannedDay{r.workDate(kWorkDate), r.requiredWholeNumber(QStringLiteral("flats"))};
}

// An id that matches no row the server returns gives none; a failed request still throws.
QCoro::Task<std::optional<AssignmentFlat>> HousekeepingRepository::assignmentFlatById(QString assignmentFlatId) const {
  const auto row = co_await client_->from(QStringLiteral("assignment_flats"))
                       .select(kAssignmentFlatSelect)
                       .eq(QStringLiteral("id"), assignmentFlatId)
                       .limit(1)
                       .maybeSingle();
  if (!row) co_return std::nullopt;
  co_return AssignmentFlat::fromJson(*row);
}

// Linen ------------------------------------------------------------------------------------------

QCoro::Task<QList<LinenSet>> HousekeepingRepository::linenSets() const {
  // There is no filter on "active", so sets retired by setLinenSetActive are returned too, and
  // callers that offer a choice have to look at the flag.
  co_return recordsOf<LinenSet>(
      co_await client_->from(QStringLiteral("linen_sets")).select().order(kSortOrder).rows());
}

QCoro::Task<QList<LinenSetItem>> HousekeepingRepository::linenSetItems() const {
  co_return recordsOf<LinenSetItem>(co_await client_->from(QStringLiteral("linen_set_items")).select().rows());
}

QCoro::Task<QList<FlatLinenRow>> HousekeepingRepository::flatLinenLines() const {
  co_return recordsOf<FlatLinenRow>(co_await client_->from(QStringLiteral("flat_linen_lines")).select().rows());
}

QCoro::Task<QList<LinenRuleRow>> HousekeepingRepository::linenRuleLines() const {
  co_return recordsOf<LinenRuleRow>(co_await client_->from(QStringLiteral("linen_rule_lines")).select().rows());
}

QCoro::Task<QList<BuildingLinenRow>> HousekeepingRepository::buildingLinenLines() const {
  co_return recordsOf<BuildingLinenRow>(
      co_await client_->from(QStringLiteral("building_linen_lines")).select().rows());
}

QCoro::Task<QList<StockItem>> HousekeepingRepository::stockItems() const {
  co_return recordsOf<StockItem>(co_await client_->from(QStringLiteral("stock_items"))
                                     .select()
                                     .eq(QStringLiteral("active"), true)
                                     .order(kSortOrder)
                                     .order(QStringLiteral("name"))
                                     .rows());
}

QCoro::Task<LinenPlan> HousekeepingRepository::linenPlan(QSet<QString> flatIds, QDate from, QSet<QString> placeIds,
                                                         QDate to) const {
  // A QSet has no fixed order, so the ids may be sent in a different order each time. An empty set
  // is sent as an empty array, not left out.
  QJsonArray flats;
  for (const QString& id : flatIds) flats.append(id);
  QJsonArray places;
  for (const QString& id : placeIds) places.append(id);
  QJsonObject args;
  args.insert(QStringLiteral("p_from"), dayKey(from));
  args.insert(QStringLiteral("p_to"), dayKey(to));
  args.insert(QStringLiteral("p_flat_ids"), flats);
  args.insert(QStringLiteral("p_location_ids"), places);
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("linen_plan"), args).value();
  // Without this test toObject() would turn a null or a list into an empty object, and a wrong
  // answer would be parsed as if it were a plan.
  if (!answer.isObject()) throw RowFormatError("linen plan: the answer is not a map");
  co_return LinenPlan::fromJson(answer.toObject());
}

// The write requests are built before they are awaited: a braced list inside an awaited expression
// trips the compiler's coroutine lowering.

QCoro::Task<void> HousekeepingRepository::setFlatLinen(QString flatId, QList<LinenLine> lines, QString orgId,
                                                       bool overridden) const {
  Q_UNUSED(orgId);  // the server takes the flat's organisation
  // The lines and the overridden flag travel in one call, so neither reaches the server without
  // the other.
  QJsonObject args;
  args.insert(QStringLiteral("p_flat"), flatId);
  args.insert(QStringLiteral("p_lines"), linesWire(lines));
  args.insert(QStringLiteral("p_overridden"), overridden);
  co_await client_->rpc(QStringLiteral("set_flat_linen_v1"), args).execute();
}

QCoro::Task<void> HousekeepingRepository::setBuildingLinen(QString buildingOptionId, QList<LinenLine> lines,
                                                           QString orgId) const {
  Q_UNUSED(orgId);
  QJsonObject args;
  args.insert(QStringLiteral("p_building"), buildingOptionId);
  args.insert(QStringLiteral("p_lines"), linesWire(lines));
  co_await client_->rpc(QStringLiteral("set_building_linen_v1"), args).execute();
}

QCoro::Task<void> HousekeepingRepository::setFlatOptionLinenLocation(QString buildingOptionId,
                                                                     std::optional<QString> placeId) const {
  // No place writes null into the column and so clears the building's linen location.
  QJsonObject place;
  place.insert(QStringLiteral("linen_location_id"), idOrNull(placeId));
  const auto update = client_->from(QStringLiteral("flat_options")).update(place).eq(QStringLiteral("id"), buildingOptionId);
  co_await update.execute();
}

QCoro::Task<void> HousekeepingRepository::setLinenRule(QList<LinenLine> lines, std::optional<QString> numberOptionId,
                                                       QString orgId, std::optional<QString> typeOptionId) const {
  Q_UNUSED(orgId);  // the rule is the caller's organisation's
  // The rule is addressed by the pair of type and number. Both keys are sent in any case, with
  // null for a side that was not given.
  QJsonObject args;
  args.insert(QStringLiteral("p_type"), idOrNull(typeOptionId));
  args.insert(QStringLiteral("p_number"), idOrNull(numberOptionId));
  args.insert(QStringLiteral("p_lines"), linesWire(lines));
  co_await client_->rpc(QStringLiteral("set_linen_rule_v1"), args).execute();
}

QCoro::Task<LinenSet> HousekeepingRepository::addLinenSet(QString name, QString orgId, int sortOrder) const {
  QJsonObject row;
  row.insert(QStringLiteral("org_id"), orgId);
  row.insert(QStringLiteral("name"), name);
  row.insert(QStringLiteral("sort_order"), sortOrder);
  auto insert = client_->from(QStringLiteral("linen_sets")).insert(row);
  // Asks the server to return the inserted row; single() needs exactly one, and the returned
  // record carries the id given by the server.
  insert.select();
  co_return LinenSet::fromJson(co_await insert.single());
}

QCoro::Task<void> HousekeepingRepository::renameLinenSet(QString setId, QString name) const {
  QJsonObject named;
  named.insert(QStringLiteral("name"), name);
  const auto update = client_->from(QStringLiteral("linen_sets")).update(named).eq(QStringLiteral("id"), setId);
  co_await update.execute();
}

QCoro::Task<void> HousekeepingRepository::setLinenSetActive(QString setId) const {
  // The method takes no flag: it writes active = false, so it retires the set and cannot bring one
  // back. The row itself is not deleted.
  QJsonObject retired;
  retired.insert(QStringLiteral("active"), false);
  const auto update = client_->from(QStringLiteral("linen_sets")).update(retired).eq(QStringLiteral("id"), setId);
  co_await update.execute();
}

QCoro::Task<void> HousekeepingRepository::setLinenSetContents(QList<SetItemQuantity> items, QString orgId,
                                                              QString setId) const {
  Q_UNUSED(orgId);
  // Sends the full list of items in one call; repeated items are not merged here.
  QJsonArray rows;
  for (const SetItemQuantity& item : items) {
    QJsonObject row;
    row.insert(QStringLiteral("item_id"), item.itemId);
    row.insert(QStringLiteral("quantity"), item.quantity);
    rows.append(row);
  }
  QJsonObject args;
  args.insert(QStringLiteral("p_set"), setId);
  args.insert(QStringLiteral("p_items"), rows);
  co_await client_->rpc(QStringLiteral("set_linen_set_items_v1"), args).execute();
}

// Device copies ----------------------------------------------------------------------------------

QString myDayCacheKey(const QString& orgId, const QDate& day) {
  // Organisation and day are both in the name, so another day or organisation never overwrites
  // this copy. myDay and cachedMyDay both have to build it here.
  return QStringLiteral("my_day_") + orgId + QLatin1Char('_') + dayKey(day);
}

// The name has no day in it: one copy serves the organisation, and a later read of any day by
// myDay replaces it.
QString myChecklistsCacheKey(const QString& orgId) { return QStringLiteral("my_checklists_") + orgId; }

// No copy gives none, while a copy without rows gives an empty list. One unreadable row makes the
// whole copy count as absent.
std::optional<QList<Flat>> cachedFlats(const RowCache* cache) {
  if (!cache) return std::nullopt;
  try {
    const auto rows = cache->read(kFlatsCopy);
    if (!rows) return std::nullopt;
    QList<Flat> out;
    for (const QJsonObject& row : *rows) out.append(Flat::fromJson(row));
    std::stable_sort(out.begin(), out.end(),
                     [](const Flat& a, const Flat& b) { return compareFlatsForList(a, b) < 0; });
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<DailyAssignment> cachedMyDay(const RowCache* cache, const QDate& day, const QString& orgId) {
  if (!cache) return std::nullopt;
  try {
    const auto rows = cache->read(myDayCacheKey(orgId, day));
    // A missing copy and one that says "no round" give the same answer here.
    if (!rows || rows->isEmpty()) return std::nullopt;
    DailyAssignment round = DailyAssignment::fromJson(rows->first());
    // The row's own organisation is compared as well, so the name of the copy alone does not
    // decide whose round is shown.
    if (round.orgId != orgId) return std::nullopt;
    return round;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QList<AssignmentChecklistItem>> cachedChecklist(const RowCache* cache, const QString& assignmentFlatId,
                                                              const QString& orgId) {
  if (!cache) return std::nullopt;
  try {
    const auto rows = cache->read(myChecklistsCacheKey(orgId));
    if (!rows) return std::nullopt;
    QList<AssignmentChecklistItem> out;
    for (const QJsonObject& row : *rows) {
      // The copy mixes the lines of several places, so each row is matched by place and by
      // organisation before it is parsed; an unreadable row of another place does no harm.
      if (row.value(kAssignmentFlatId) != assignmentFlatId || row.value(QStringLiteral("org_id")) != orgId) continue;
      out.append(AssignmentChecklistItem::fromJson(row));
    }
    // The copy covers a limited number of places, so finding no lines may just mean that this
    // place was not kept. None is returned instead of an empty checklist.
    if (out.isEmpty()) return std::nullopt;
    // Lines with the same sort order stay in the order of the copy.
    std::stable_sort(out.begin(), out.end(), [](const AssignmentChecklistItem& a, const AssignmentChecklistItem& b) {
      return a.sortOrder < b.sortOrder;
    });
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace app
