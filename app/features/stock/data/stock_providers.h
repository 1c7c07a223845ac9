#pragma once
// The stock providers beside the places and items lists of the housekeeping providers: the repository,
// each place's lines, and the stock use of a range of days.

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/stock/data/stock_repository.h"
#include "app/features/stock/logic/stock_use.h"

#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

namespace app {

// Two calendar days, both included.
struct StockUseRange {
  QDate from;
  QDate to;
  bool operator==(const StockUseRange&) const = default;
};
inline size_t qHash(const StockUseRange& key, size_t seed = 0) noexcept { return qHashMulti(seed, key.from, key.to); }

QCoro::Task<QList<StockLine>> readStockLines(pobi::Ref& ref, QString placeId);
QCoro::Task<StockUse> readStockUse(pobi::Ref& ref, StockUseRange range);

inline const pobi::Provider<StockRepository> stockRepositoryProvider{
    QStringLiteral("stockRepositoryProvider"),
    [](pobi::Ref& ref) { return StockRepository(ref.watch(supabaseClientProvider)); }};
inline const pobi::FutureProviderFamily<QList<StockLine>, QString> stockLinesProvider{
    QStringLiteral("stockLinesProvider"), readStockLines};
inline const pobi::FutureProviderFamily<StockUse, StockUseRange> stockUseProvider{QStringLiteral("stockUse"),
                                                                                  readStockUse};

}  // namespace app
