#pragma once
// The one read of a place's records, and the provider of each place's first page.
#include "app/features/place_history/data/place_history_models.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>

namespace app {

struct PlaceHistoryKey {
  std::optional<QString> buildingId;
  PlaceHistoryFilter filter = PlaceHistoryFilter::all;
  std::optional<QString> flatId;
  bool operator==(const PlaceHistoryKey&) const = default;
};
[[nodiscard]] size_t qHash(const PlaceHistoryKey& key, size_t seed = 0);

class PlaceHistoryRepository {
 public:
  static constexpr int kPageSize = 30;
  explicit PlaceHistoryRepository(pobi::BackendClient* client) : client_(client) {}

  // The page after `after` (the last visit shown), or the first without it; refusals throw
  // PlaceHistoryRefused.
  [[nodiscard]] QCoro::Task<PlaceHistoryPage> page(std::optional<QString> buildingId, PlaceHistoryFilter filter,
                                                   std::optional<QString> flatId,
                                                   std::optional<PlaceVisit> after = std::nullopt) const;
  // What `page` sends.
  [[nodiscard]] static QJsonObject argsOf(const std::optional<QString>& buildingId, PlaceHistoryFilter filter,
                                          const std::optional<QString>& flatId, const std::optional<PlaceVisit>& after);
  // Reads an answer; an "error" text is a refusal.
  [[nodiscard]] static PlaceHistoryPage answerOf(const QJsonValue& answer);

 private:
  pobi::BackendClient* client_;
};

namespace place_history {
PlaceHistoryRepository makeRepository(pobi::Ref& ref);
QCoro::Task<PlaceHistoryPage> readFirstPage(pobi::Ref& ref, PlaceHistoryKey key);
}  // namespace place_history

inline const pobi::Provider<PlaceHistoryRepository> placeHistoryRepositoryProvider{
    QStringLiteral("placeHistoryRepositoryProvider"), place_history::makeRepository};
inline const pobi::FutureProviderFamily<PlaceHistoryPage, PlaceHistoryKey> placeHistoryProvider{
    QStringLiteral("placeHistory"), place_history::readFirstPage, pobi::Lifetime::autoDispose};

}  // namespace app
