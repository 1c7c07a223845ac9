/*
 * Carries order requests, approvals, comments, repeat rules and the item catalogue between the app
 * and the backend. Reads fetch whole rows and hand them to the fromJson of the draft models;
 * writes go either straight to a table or through a server procedure, and the procedures that make
 * a request answer with its id. The write methods refresh no provider, so changed data shows when
 * the providers are invalidated, through invalidateDraftsIn or the two registrations at the end.
 * Each provider function takes its repository from draftsRepositoryProvider.
 */
#include "app/core/domain/orders/data/drafts_repository.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"

#include <QJsonArray>

namespace app {

namespace {

// A default QJsonValue is JSON null, so an absent day is still sent under its key and does not
// drop out of the arguments.
QJsonValue dayOrNull(const std::optional<QDate>& d) {
  return d ? QJsonValue(dayKey(*d)) : QJsonValue();
}

QJsonArray idsOf(const QStringList& ids) {
  QJsonArray out;
  for (const QString& id : ids) out.append(id);
  return out;
}

// One row that fromJson rejects fails the whole list; no row is skipped silently.
template <typename T>
QList<T> draftRows(const QJsonArray& rows) {
  QList<T> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(T::fromJson(row.toObject()));
  return out;
}

// Anything but a string, null included, raises RowFormatError, so a caller never takes a missing
// answer for an id.
QString answerId(const pobi::PostgrestResponse& r) {
  if (!r.data.isString()) throw RowFormatError("order request call: no id answered");
  return r.data.toString();
}

}  // namespace

// Creating and updating share this, so both send the same ten arguments, with null for what is
// unset. approverIds and viewerIds have the same type, so swapping them at a call would compile
// and turn viewers into approvers.
QJsonObject DraftsRepository::requestArgs(const QString& id, const QStringList& approverIds,
                                          const QList<DraftLineInput>& lines, const std::optional<QString>& location,
                                          const std::optional<QDate>& neededBy, const std::optional<PlaceRef>& place,
                                          const std::optional<QString>& placeLabel, const QString& supplier,
                                          const QStringList& viewerIds) {
  QJsonArray sent;
  // A line without an itemId is sent with a null item_id and is known by its label alone.
  for (const DraftLineInput& l : lines)
    sent.append(QJsonObject{{QStringLiteral("item_id"), l.itemId ? QJsonValue(*l.itemId) : QJsonValue()},
                            {QStringLiteral("label"), l.label},
                            {QStringLiteral("quantity"), l.quantity}});
  // At most one of the two place ids is filled: a flat sets p_flat_id and leaves
  // p_building_option_id null, a building the reverse. The label and the location are sent only
  // along with a place; without one both go as null, even if the caller gave them.
  return {{QStringLiteral("p_id"), id},
          {QStringLiteral("p_needed_by"), dayOrNull(neededBy)},
          {QStringLiteral("p_supplier"), supplier},
          {QStringLiteral("p_flat_id"), place && place->isFlat() ? QJsonValue(place->id()) : QJsonValue()},
          {QStringLiteral("p_building_option_id"), place && place->isBuilding() ? QJsonValue(place->id()) : QJsonValue()},
          {QStringLiteral("p_place_label"), place && placeLabel ? QJsonValue(*placeLabel) : QJsonValue()},
          {QStringLiteral("p_location"), place && location ? QJsonValue(*location) : QJsonValue()},
          {QStringLiteral("p_lines"), sent},
          {QStringLiteral("p_viewer_ids"), idsOf(viewerIds)},
          {QStringLiteral("p_approver_ids"), idsOf(approverIds)}};
}

QCoro::Task<QList<DraftRequest>> DraftsRepository::requests() const {
  const pobi::OrderOptions newestFirst{.ascending = false};
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_requests"));
  // The embedded table names are also the keys DraftRequest::fromJson looks up. If one were
  // dropped or renamed here, that list would come back empty without an error, because a missing
  // key reads as an empty list. The limit of 100 counts requests, not their embedded rows.
  query.select(QStringLiteral("*, draft_request_lines(*), draft_request_people(*), draft_request_updates(*)"))
      .order(QStringLiteral("created_at"), newestFirst)
      .limit(100);
  co_return draftRows<DraftRequest>(co_await query.rows());
}

QCoro::Task<QList<DraftRepeat>> DraftsRepository::repeats() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_request_repeats"));
  // Stopped rules are filtered out on the server, so a list from here holds active ones only.
  query.select(QStringLiteral("*")).eq(QStringLiteral("active"), true).order(QStringLiteral("next_run"));
  co_return draftRows<DraftRepeat>(co_await query.rows());
}

QCoro::Task<QList<DraftItem>> DraftsRepository::items() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_items"));
  // The label decides between items that share a sort_order. Items retired by removeItem are
  // inactive and no longer appear.
  query.select(QStringLiteral("*")).eq(QStringLiteral("active"), true).order(QStringLiteral("sort_order"))
      .order(QStringLiteral("label"));
  co_return draftRows<DraftItem>(co_await query.rows());
}

QCoro::Task<QList<DraftCategory>> DraftsRepository::categories() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_categories"));
  query.select(QStringLiteral("*")).eq(QStringLiteral("active"), true).order(QStringLiteral("sort_order"))
      .order(QStringLiteral("label"));
  co_return draftRows<DraftCategory>(co_await query.rows());
}

// The parameters are taken by value so that the coroutine's frame owns them across the await;
// references could outlive what they point to. The caller proposes the id, and the one returned is
// the server's answer.
QCoro::Task<QString> DraftsRepository::createRequest(QString id, QStringList approverIds, QList<DraftLineInput> lines,
                                                     std::optional<QString> location, std::optional<QDate> neededBy,
                                                     std::optional<PlaceRef> place, std::optional<QString> placeLabel,
                                                     QString supplier, QStringList viewerIds) const {
  const QJsonObject args =
      requestArgs(id, approverIds, lines, location, neededBy, place, placeLabel, supplier, viewerIds);
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("create_draft_request_v1"), args);
  const pobi::PostgrestResponse answer = co_await call.execute();
  co_return answerId(answer);
}

// approverIds comes before id here, the reverse of createRequest, while requestArgs takes id
// first. The answer is not read, so only a failed call is noticed.
QCoro::Task<void> DraftsRepository::updateRequest(QStringList approverIds, QString id, QList<DraftLineInput> lines,
                                                  std::optional<QString> location, std::optional<QDate> neededBy,
                                                  std::optional<PlaceRef> place, std::optional<QString> placeLabel,
                                                  QString supplier, QStringList viewerIds) const {
  const QJsonObject args =
      requestArgs(id, approverIds, lines, location, neededBy, place, placeLabel, supplier, viewerIds);
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("update_draft_request_v2"), args);
  co_await call.execute();
}

QCoro::Task<void> DraftsRepository::respond(bool approve, QString requestId, QString myId) const {
  const QString now = pobi::Instant::now().toString();
  // Both columns are written each time, so a changed mind clears the earlier answer: approving
  // sets approved_at to now and declined_at to null, declining does the opposite. Leaving an old
  // declined_at behind would keep the request declined, since DraftRequest::status tests for a
  // decline before approval.
  QJsonObject row{{QStringLiteral("approved_at"), approve ? QJsonValue(now) : QJsonValue()},
                  {QStringLiteral("declined_at"), approve ? QJsonValue() : QJsonValue(now)}};
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_request_people"));
  // The two filters together pick the member's own row on this one request; without the second,
  // the answer would be aimed at every person on it.
  query.update(row).eq(QStringLiteral("request_id"), requestId).eq(QStringLiteral("user_id"), myId);
  co_await query.execute();
}

// The step's text is passed on as given, without a check here.
QCoro::Task<void> DraftsRepository::markStep(QString requestId, QString step) const {
  const QJsonObject args{{QStringLiteral("p_id"), requestId}, {QStringLiteral("p_step"), step}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("mark_draft_request"), args);
  co_await call.execute();
}

QCoro::Task<void> DraftsRepository::postUpdate(QString body, QString requestId, QString orgId, QString myId) const {
  // The id and created_at are not sent, though DraftUpdate::fromJson reads both, so the table has
  // to supply them. Only whitespace at the ends of the body is removed; line breaks inside it
  // stay.
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("request_id"), requestId},
                        {QStringLiteral("body"), body.trimmed()},
                        {QStringLiteral("created_by"), myId}};
  const pobi::PostgrestQuery insert = client_->from(QStringLiteral("draft_request_updates")).insert(row);
  co_await insert.execute();
}

QCoro::Task<void> DraftsRepository::deleteRequest(QString requestId) const {
  // Only the request's own row is named; what happens to its lines, people and updates is left to
  // the database. deleteStopsARepeat can tell beforehand whether a repeat would end with it.
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_requests"));
  query.remove().eq(QStringLiteral("id"), requestId);
  co_await query.execute();
}

// The day becomes the copy's needed-by date. Callers should go on with the returned id, which
// comes from the server, and not assume it equals newId.
QCoro::Task<QString> DraftsRepository::copyRequest(QString requestId, QDate day, QString newId) const {
  const QJsonObject args{{QStringLiteral("p_request_id"), requestId},
                         {QStringLiteral("p_needed_by"), dayKey(day)},
                         {QStringLiteral("p_new_id"), newId}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("copy_draft_request"), args);
  const pobi::PostgrestResponse answer = co_await call.execute();
  co_return answerId(answer);
}

QCoro::Task<void> DraftsRepository::createRepeat(QDate first, DraftRepeatFreq freq, QString requestId, QString orgId,
                                                 QString myId) const {
  // The first day is stored as next_run. The active column is not sent, so whether the new rule
  // shows up in repeats depends on the value the table gives it.
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("request_id"), requestId},
                        {QStringLiteral("created_by"), myId},
                        {QStringLiteral("freq"), wireOf(freq)},
                        {QStringLiteral("next_run"), dayKey(first)}};
  const pobi::PostgrestQuery insert = client_->from(QStringLiteral("draft_request_repeats")).insert(row);
  co_await insert.execute();
}

// The rule's row is really deleted, unlike catalogue entries, which are only marked inactive.
QCoro::Task<void> DraftsRepository::deleteRepeat(QString repeatId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("draft_request_repeats"));
  query.remove().eq(QStringLiteral("id"), repeatId);
  co_await query.execute();
}

QCoro::Task<QString> DraftsRepository::repeatNow(QString repeatId, QString newId) const {
  const QJsonObject args{{QStringLiteral("p_repeat_id"), repeatId}, {QStringLiteral("p_new_id"), newId}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("repeat_draft_now"), args);
  const pobi::PostgrestResponse answer = co_await call.execute();
  co_return answerId(answer);
}

// Expects the rows sorted with the highest first and looks at the first alone. An empty table
// starts at 10, and a top of 30 gives 40, which leaves gaps for placing entries in between. A top
// without a numeric sort_order raises RowFormatError.
int DraftsRepository::nextSortAfter(const QJsonArray& rows) {
  if (rows.isEmpty()) return 10;
  const QJsonValue top = rows.first().toObject().value(QStringLiteral("sort_order"));
  if (!top.isDouble()) throw RowFormatError("draft catalogue: no sort_order");
  return int(top.toDouble()) + 10;
}

QCoro::Task<int> DraftsRepository::nextSort(QString table) const {
  pobi::PostgrestQuery query = client_->from(table);
  // PostgreSQL puts nulls first in a descending order, so without nullsFirst false a row lacking a
  // sort_order would come out on top and make nextSortAfter throw. Inactive rows are not filtered
  // out, so a new entry is also numbered after removed ones.
  query.select(QStringLiteral("sort_order"))
      .order(QStringLiteral("sort_order"), pobi::OrderOptions{.ascending = false, .nullsFirst = false})
      .limit(1);
  co_return nextSortAfter(co_await query.rows());
}

// Only the columns in values change. The rename and remove methods share this and differ just in
// the table and the one column they pass.
QCoro::Task<void> DraftsRepository::setRow(QString table, QString id, QJsonObject values) const {
  pobi::PostgrestQuery query = client_->from(table);
  query.update(values).eq(QStringLiteral("id"), id);
  co_await query.execute();
}

QCoro::Task<void> DraftsRepository::addCategory(QString label, QString orgId) const {
  // The number is fetched before the insert, so if that read fails nothing is added.
  const int sort = co_await nextSort(QStringLiteral("draft_categories"));
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("label"), label.trimmed()},
                        {QStringLiteral("sort_order"), sort}};
  const pobi::PostgrestQuery insert = client_->from(QStringLiteral("draft_categories")).insert(row);
  co_await insert.execute();
}

QCoro::Task<void> DraftsRepository::renameCategory(QString id, QString label) const {
  const QJsonObject values{{QStringLiteral("label"), label.trimmed()}};
  // setRow takes its arguments by value, so the task owns them. QCoro::Task cannot be copied,
  // which is why it is moved into the await.
  auto writing = setRow(QStringLiteral("draft_categories"), id, values);
  co_await std::move(writing);
}

// The row stays and only leaves the list, because categories asks for active rows. The items in it
// are not changed, so they keep their category_id and their own active state.
QCoro::Task<void> DraftsRepository::removeCategory(QString id) const {
  const QJsonObject values{{QStringLiteral("active"), false}};
  auto writing = setRow(QStringLiteral("draft_categories"), id, values);
  co_await std::move(writing);
}

QCoro::Task<void> DraftsRepository::addItem(QString categoryId, QString label, QString orgId) const {
  // The number runs across the whole item table, not per category: if one category ends at 30 and
  // another at 50, a new item in the first gets 60.
  const int sort = co_await nextSort(QStringLiteral("draft_items"));
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("category_id"), categoryId},
                        {QStringLiteral("label"), label.trimmed()},
                        {QStringLiteral("sort_order"), sort}};
  const pobi::PostgrestQuery insert = client_->from(QStringLiteral("draft_items")).insert(row);
  co_await insert.execute();
}

// Changes the catalogue entry only. Order lines carry a label of their own, which this does not
// touch.
QCoro::Task<void> DraftsRepository::renameItem(QString id, QString label) const {
  const QJsonObject values{{QStringLiteral("label"), label.trimmed()}};
  auto writing = setRow(QStringLiteral("draft_items"), id, values);
  co_await std::move(writing);
}

// Marking the item inactive keeps its row, so order lines that hold its id still have something to
// refer to.
QCoro::Task<void> DraftsRepository::removeItem(QString id) const {
  const QJsonObject values{{QStringLiteral("active"), false}};
  auto writing = setRow(QStringLiteral("draft_items"), id, values);
  co_await std::move(writing);
}

namespace drafts {

DraftsRepository makeDraftsRepository(pobi::Ref& ref) { return DraftsRepository(ref.watch(supabaseClientProvider)); }

// Each follows the signed-in member, so another member never sees the last one's requests.
QCoro::Task<QList<DraftRequest>> readDraftRequests(pobi::Ref& ref) {
  (void)ref.watch(profileProvider);
  // The repository is held by value in this frame for as long as its coroutine runs, since the
  // member coroutine works through the object it was called on.
  const DraftsRepository repo = ref.watch(draftsRepositoryProvider);
  co_return co_await repo.requests();
}

QCoro::Task<QList<DraftRepeat>> readDraftRepeats(pobi::Ref& ref) {
  (void)ref.watch(profileProvider);
  const DraftsRepository repo = ref.watch(draftsRepositoryProvider);
  co_return co_await repo.repeats();
}

// The catalogue reads do not watch the profile; they run again when the repository provider
// changes or when invalidateDraftsIn is called.
QCoro::Task<QList<DraftItem>> readDraftItems(pobi::Ref& ref) {
  const DraftsRepository repo = ref.watch(draftsRepositoryProvider);
  co_return co_await repo.items();
}

QCoro::Task<QList<DraftCategory>> readDraftCategories(pobi::Ref& ref) {
  const DraftsRepository repo = ref.watch(draftsRepositoryProvider);
  co_return co_await repo.categories();
}

QCoro::Task<std::optional<ResolvedAddress>> resolveDraftLocation(pobi::Ref& ref, QString text) {
  KeepFor::keepFor(ref);
  // The shared pointer keeps the resolver alive until the lookup ends, even if the provider moves
  // on to another one meanwhile.
  const std::shared_ptr<const AddressResolver> resolver = ref.watch(addressResolverProvider);
  // Any failure, thrown at the call or while waiting, becomes none, so the caller sees no error
  // and cannot tell a failed lookup from an address that was not found.
  try {
    auto resolving = resolver->resolve(text);
    co_return co_await std::move(resolving);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace drafts

// Covers the catalogue as well as the requests and repeats, so it suits a change of organisation,
// where none of the four lists may carry over.
void invalidateDraftsIn(pobi::ProviderContainer& c) {
  c.invalidate(draftCategoriesProvider);
  c.invalidate(draftItemsProvider);
  c.invalidate(draftRequestsProvider);
  c.invalidate(draftRepeatsProvider);
}

namespace {

// The constant exists for its initialiser, which registers the callback when the program's statics
// are set up. A live update refreshes requests and repeats only; the catalogue lists stay as they
// are.
const bool kDraftsLive = LiveInvalidations::instance().add(QStringLiteral("invalidateDraftRequestsIn"),
                                                           [](pobi::ProviderContainer& c) {
                                                             c.invalidate(draftRequestsProvider);
                                                             c.invalidate(draftRepeatsProvider);
                                                           });

const bool kDraftsReset =
    OrgScopedCaches::instance().add(OrgCacheStep::orderRequests, QStringLiteral("orderRequests"), invalidateDraftsIn);

}  // namespace

}  // namespace app
