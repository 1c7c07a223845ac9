/*
 * Reads and writes the stock catalogue, the places, the links that say which items a place keeps,
 * and the counts. Items for a place come from itemsFor and their counts from countsFor;
 * stockLinesOf joins the two without a request. Some writes go through backend procedures and
 * others straight to tables, and removing an item or a place only clears its active flag. Errors
 * from the client are not caught in the repository's methods, so they reach whoever awaits the
 * task. Tasks use client_ through the repository, so both must outlive them.
 */
#include "app/core/domain/stock/data/stock_repository.h"

#include "app/core/data/json_row.h"
#include "platform/backend/errors.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

const QString kSortOrder = QStringLiteral("sort_order");
const QString kName = QStringLiteral("name");

// Keeps the order of the rows. A value that is not an object is parsed as an empty one, and an
// exception from fromJson abandons the whole list, so no partial result is returned.
template <typename T>
QList<T> recordsIn(const QJsonArray& rows) {
  QList<T> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(T::fromJson(row.toObject()));
  return out;
}

QJsonArray idArray(const QStringList& ids) {
  QJsonArray out;
  for (const QString& id : ids) out.append(id);
  return out;
}

}  // namespace

// The quantity is required, with no fallback: a made-up 0 would look like a real count of nothing.
// Who counted is optional.
StockCountRow StockCountRow::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "stock_counts row");
  StockCountRow r;
  r.itemId = row.text(QStringLiteral("item_id"));
  r.quantity = row.requiredWholeNumber(QStringLiteral("quantity"));
  r.countedAt = row.instant(QStringLiteral("counted_at"));
  r.countedBy = row.optText(QStringLiteral("counted_by"));
  return r;
}

// Gives one line per item in the items' order. An item without a count keeps the line's default
// quantity and time, and a count whose item is not in the list is dropped.
QList<StockLine> stockLinesOf(const QList<StockItem>& items, const QHash<QString, StockCountRow>& counts,
                              const QHash<QString, QString>& names) {
  QList<StockLine> lines;
  lines.reserve(items.size());
  for (const StockItem& item : items) {
    StockLine line{.item = item};
    const auto it = counts.constFind(item.id);
    if (it != counts.cend()) {
      line.quantity = it->quantity;
      line.countedAt = it->countedAt;
      if (it->countedBy) {
        // An id with no entry gives an empty string, so an unknown member and a blank name both
        // leave the line without a name.
        const QString name = names.value(*it->countedBy);
        if (!name.isEmpty()) line.countedByName = name;
      }
    }
    lines.append(line);
  }
  return lines;
}

// Takes an exception_ptr so that a caller can store a failure and classify it later. The null
// check must come first, because rethrowing a null pointer is undefined behaviour.
bool stockNameTaken(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    // Either sign is enough: the code ST004, or the constraint's name inside the message.
    return e.code == QStringLiteral("ST004") || e.message.contains(QStringLiteral("stock_items_org_name_key"));
  } catch (const std::exception& e) {
    // Other exceptions carry no code to compare, so only their text is searched.
    return QString::fromUtf8(e.what()).contains(QStringLiteral("stock_items_org_name_key"));
  } catch (...) {
    return false;
  }
}

QCoro::Task<QList<StockLocation>> StockRepository::locations() const {
  co_return recordsIn<StockLocation>(co_await client_->from(QStringLiteral("stock_location_summary"))
                                         .select()
                                         .eq(QStringLiteral("active"), true)
                                         .order(kSortOrder)
                                         .order(kName)
                                         .rows());
}

QCoro::Task<QList<StockItem>> StockRepository::items() const {
  co_return recordsIn<StockItem>(co_await client_->from(QStringLiteral("stock_items"))
                                     .select()
                                     .eq(QStringLiteral("active"), true)
                                     .order(kSortOrder)
                                     .order(kName)
                                     .rows());
}

// Starts from the link table and embeds each linked item under the key "item", so one request
// brings the links and the items together.
QCoro::Task<QList<StockItem>> StockRepository::itemsFor(QString placeId) const {
  const QJsonArray rows = co_await client_->from(QStringLiteral("stock_location_items"))
                              .select(QStringLiteral("item:stock_items(*)"))
                              .eq(QStringLiteral("location_id"), placeId)
                              .rows();
  QList<StockItem> items;
  for (const QJsonValue& row : rows) {
    const QJsonValue item = row.toObject().value(QStringLiteral("item"));
    // A link whose item did not come back has no object here and is skipped.
    if (!item.isObject()) continue;
    StockItem parsed = StockItem::fromJson(item.toObject());
    // The query filters by place only, so retired items that are still linked are dropped here.
    if (parsed.active) items.append(std::move(parsed));
  }
  // Lower sort order first, then the name without regard to case: "soap" at 100, "Bleach" at 100
  // and "Towels" at 50 become Towels, Bleach, soap. Full ties keep the order in which the rows
  // arrived.
  std::stable_sort(items.begin(), items.end(), [](const StockItem& a, const StockItem& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.name.toLower() < b.name.toLower();
  });
  co_return items;
}

QCoro::Task<QHash<QString, StockCountRow>> StockRepository::countsFor(QString placeId) const {
  const QJsonArray rows = co_await client_->from(QStringLiteral("stock_counts"))
                              .select(QStringLiteral("item_id, quantity, counted_at, counted_by"))
                              .eq(QStringLiteral("location_id"), placeId)
                              .rows();
  QHash<QString, StockCountRow> out;
  for (const QJsonValue& row : rows) {
    StockCountRow count = StockCountRow::fromJson(row.toObject());
    // Keyed by item id, as stockLinesOf looks it up. If an item came twice, the later row would
    // replace the earlier one.
    out.insert(count.itemId, count);
  }
  co_return out;
}

QCoro::Task<void> StockRepository::saveCounts(QList<std::pair<QString, int>> counts, QString placeId) const {
  // With nothing counted, no request is made.
  if (counts.isEmpty()) co_return;
  QJsonArray list;
  for (const auto& [itemId, quantity] : counts)
    list.append(QJsonObject{{QStringLiteral("item_id"), itemId}, {QStringLiteral("quantity"), quantity}});
  // All counts of the place travel in one call. An item listed twice is sent twice, as nothing is
  // merged here.
  const QJsonObject args{{QStringLiteral("p_location"), placeId}, {QStringLiteral("p_counts"), list}};
  auto query = client_->rpc(QStringLiteral("save_stock_counts_v1"), args);
  co_await query.execute();
}

// Shared by the procedures that answer with text. Any other answer, null included, throws
// RowFormatError with the procedure's name, so callers never take a missing answer for an empty
// string. The arguments are held by value because the coroutine may outlive the caller's own
// strings.
QCoro::Task<QString> StockRepository::textRpc(QString name, QJsonObject args) const {
  const QJsonValue answer = co_await client_->rpc(name, args).value();
  if (!answer.isString()) throw RowFormatError((name + QStringLiteral(": the answer is not text")).toStdString());
  co_return answer.toString();
}

// Only the outer spaces are removed; a name that is blank after that is still sent.
QCoro::Task<QString> StockRepository::addItem(QString name) const {
  auto call = textRpc(QStringLiteral("add_stock_item_v1"), {{QStringLiteral("p_name"), name.trimmed()}});
  co_return co_await std::move(call);
}

QCoro::Task<QString> StockRepository::addItemHere(QString placeId, QString name) const {
  auto call = textRpc(QStringLiteral("add_stock_item_in_location"),
                             {{QStringLiteral("p_location"), placeId}, {QStringLiteral("p_name"), name.trimmed()}});
  co_return co_await std::move(call);
}

// Looks the organisation up afresh on each call, since nothing is kept between calls. Throws
// before any request when nobody is signed in.
QCoro::Task<QString> StockRepository::orgId() const {
  const std::optional<pobi::AuthUser> user = client_->auth().currentUser();
  if (!user) throw std::runtime_error("stock: nobody is signed in");
  const QJsonArray rows = co_await client_->from(QStringLiteral("profiles"))
                              .select(QStringLiteral("org_id"))
                              .eq(QStringLiteral("id"), user->id())
                              .rows();
  // No row, for instance when the member's profile is not visible, must stop here, because first()
  // on an empty array is not allowed.
  if (rows.size() != 1) throw std::runtime_error("stock: the member's organisation is not known");
  co_return JsonRow(rows.first().toObject(), "profiles row").text(QStringLiteral("org_id"));
}

QCoro::Task<void> StockRepository::addItemsToLocation(QString placeId, QStringList itemIds) const {
  if (itemIds.isEmpty()) co_return;
  // Needed before the rows are built, as each link carries the organisation.
  const QString org = co_await orgId();
  // The user is asked for again because the session may have ended during the wait above; added_by
  // is then null instead of reading an empty optional.
  const std::optional<pobi::AuthUser> user = client_->auth().currentUser();
  const QJsonValue by = user ? QJsonValue(user->id()) : QJsonValue(QJsonValue::Null);
  QJsonArray rows;
  for (const QString& itemId : itemIds)
    rows.append(QJsonObject{{QStringLiteral("org_id"), org},
                            {QStringLiteral("location_id"), placeId},
                            {QStringLiteral("item_id"), itemId},
                            {QStringLiteral("added_by"), by}});
  // A pair of place and item that is already linked is left as it is, with its first added_by.
  // Adding five items of which two are linked stores three, and a repeated call changes nothing.
  auto query = client_->from(QStringLiteral("stock_location_items"))
      .upsert(rows, {.onConflict = QStringLiteral("location_id,item_id"), .ignoreDuplicates = true});
  co_await query.execute();
}

// Deletes the link only; the item stays in the catalogue. Both filters are needed: without the
// item the place would lose its whole list, and without the place the item would leave every
// place.
QCoro::Task<void> StockRepository::removeItemFromLocation(QString placeId, QString itemId) const {
  auto query = client_->from(QStringLiteral("stock_location_items"))
      .remove()
      .eq(QStringLiteral("location_id"), placeId)
      .eq(QStringLiteral("item_id"), itemId);
  co_await query.execute();
}

// A refusal passes through unchanged, so the caller can hand it to stockNameTaken.
QCoro::Task<QString> StockRepository::renameItem(QString itemId, QString name) const {
  auto call = textRpc(QStringLiteral("rename_stock_item_v1"),
                             {{QStringLiteral("p_item"), itemId}, {QStringLiteral("p_name"), name.trimmed()}});
  co_return co_await std::move(call);
}

// Keeps the row and its links. The item disappears from items() and itemsFor() because both leave
// out inactive ones.
QCoro::Task<void> StockRepository::removeItem(QString itemId) const {
  auto query = client_->from(QStringLiteral("stock_items"))
      .update({{QStringLiteral("active"), false}})
      .eq(QStringLiteral("id"), itemId);
  co_await query.execute();
}

QCoro::Task<QString> StockRepository::addLocation(StockAudience audience, QString name, bool takeGeneral) const {
  auto call = textRpc(QStringLiteral("create_stock_location"),
                             {{QStringLiteral("p_name"), name.trimmed()},
                              {QStringLiteral("p_audience"), stockAudienceWire(audience)},
                              {QStringLiteral("p_take_general"), takeGeneral}});
  co_return co_await std::move(call);
}

// Writes both fields each time, so a caller changing one must pass the present value of the other.
QCoro::Task<void> StockRepository::updateLocation(QString placeId, StockAudience audience, QString name) const {
  auto query = client_->from(QStringLiteral("stock_locations"))
      .update({{QStringLiteral("name"), name.trimmed()}, {QStringLiteral("audience"), stockAudienceWire(audience)}})
      .eq(QStringLiteral("id"), placeId);
  co_await query.execute();
}

// The place drops out of locations(), which asks for active ones; its links and counts are not
// touched here.
QCoro::Task<void> StockRepository::deactivateLocation(QString placeId) const {
  auto query = client_->from(QStringLiteral("stock_locations"))
      .update({{QStringLiteral("active"), false}})
      .eq(QStringLiteral("id"), placeId);
  co_await query.execute();
}

// Sends the ids in list order in a single call. Unlike saveCounts, an empty list still makes a
// request.
QCoro::Task<void> StockRepository::reorderItems(QStringList ids) const {
  auto query = client_->rpc(QStringLiteral("reorder_stock_items"), {{QStringLiteral("p_ids"), idArray(ids)}});
  co_await query.execute();
}

QCoro::Task<void> StockRepository::reorderLocations(QStringList ids) const {
  auto query = client_->rpc(QStringLiteral("reorder_stock_locations"), {{QStringLiteral("p_ids"), idArray(ids)}});
  co_await query.execute();
}

}  // namespace app
