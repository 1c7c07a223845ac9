#pragma once
// Stock places, items and counts against the backend: what each place holds and its current counts,
// and every write of the count, items and places screens. Failures pass up unchanged.

#include "app/core/domain/stock/data/stock_item.h"
#include "app/core/domain/stock/data/stock_location.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/instant.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

namespace app {

// One item at one place with its current count; never counted: no quantity, time or name.
struct StockLine {
  StockItem item;
  std::optional<int> quantity;
  std::optional<pobi::Instant> countedAt;
  std::optional<QString> countedByName;
};

// A count row of "stock_counts".
struct StockCountRow {
  QString itemId;
  int quantity = 0;
  pobi::Instant countedAt;
  std::optional<QString> countedBy;

  [[nodiscard]] static StockCountRow fromJson(const QJsonObject& row);
};

// The place's lines: its items in their order, each with its count when it has one; counts of items
// not held (or no longer active) are left out. Names come from `names` (member id -> full name).
[[nodiscard]] QList<StockLine> stockLinesOf(const QList<StockItem>& items, const QHash<QString, StockCountRow>& counts,
                                            const QHash<QString, QString>& names);

// The backend refused a name another item already has.
[[nodiscard]] bool stockNameTaken(std::exception_ptr error);

class StockRepository {
 public:
  explicit StockRepository(pobi::BackendClient* client) : client_(client) {}

  [[nodiscard]] QCoro::Task<QList<StockLocation>> locations() const;
  [[nodiscard]] QCoro::Task<QList<StockItem>> items() const;
  [[nodiscard]] QCoro::Task<QList<StockItem>> itemsFor(QString placeId) const;
  [[nodiscard]] QCoro::Task<QHash<QString, StockCountRow>> countsFor(QString placeId) const;

  // Counts in the order given (item id, quantity); nothing is sent for none.
  [[nodiscard]] QCoro::Task<void> saveCounts(QList<std::pair<QString, int>> counts, QString placeId) const;
  [[nodiscard]] QCoro::Task<QString> addItem(QString name) const;
  [[nodiscard]] QCoro::Task<QString> addItemHere(QString placeId, QString name) const;
  [[nodiscard]] QCoro::Task<void> addItemsToLocation(QString placeId, QStringList itemIds) const;
  [[nodiscard]] QCoro::Task<void> removeItemFromLocation(QString placeId, QString itemId) const;
  [[nodiscard]] QCoro::Task<QString> renameItem(QString itemId, QString name) const;
  [[nodiscard]] QCoro::Task<void> removeItem(QString itemId) const;
  [[nodiscard]] QCoro::Task<QString> addLocation(StockAudience audience, QString name, bool takeGeneral) const;
  [[nodiscard]] QCoro::Task<void> updateLocation(QString placeId, StockAudience audience, QString name) const;
  [[nodiscard]] QCoro::Task<void> deactivateLocation(QString placeId) const;
  [[nodiscard]] QCoro::Task<void> reorderItems(QStringList ids) const;
  [[nodiscard]] QCoro::Task<void> reorderLocations(QStringList ids) const;

 private:
  [[nodiscard]] QCoro::Task<QString> orgId() const;
  [[nodiscard]] QCoro::Task<QString> textRpc(QString name, QJsonObject args) const;

  pobi::BackendClient* client_;
};

}  // namespace app
