#pragma once
// Reads and writes of order requests, their repeats and the catalogue, and the providers over them.
// A new request, a copy and a repeat run carry an id made on the device, so a retry after a lost
// answer finds what the first send made.
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/orders/data/draft_models.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QStringList>

namespace app {

class DraftsRepository {
 public:
  explicit DraftsRepository(pobi::BackendClient* client) : client_(client) {}

  [[nodiscard]] QCoro::Task<QList<DraftRequest>> requests() const;
  [[nodiscard]] QCoro::Task<QList<DraftRepeat>> repeats() const;
  [[nodiscard]] QCoro::Task<QList<DraftItem>> items() const;
  [[nodiscard]] QCoro::Task<QList<DraftCategory>> categories() const;
  // The request, its lines and its people in one call; answers the id.
  [[nodiscard]] QCoro::Task<QString> createRequest(QString id, QStringList approverIds, QList<DraftLineInput> lines,
                                                   std::optional<QString> location, std::optional<QDate> neededBy,
                                                   std::optional<PlaceRef> place, std::optional<QString> placeLabel,
                                                   QString supplier, QStringList viewerIds) const;
  [[nodiscard]] QCoro::Task<void> updateRequest(QStringList approverIds, QString id, QList<DraftLineInput> lines,
                                                std::optional<QString> location, std::optional<QDate> neededBy,
                                                std::optional<PlaceRef> place, std::optional<QString> placeLabel,
                                                QString supplier, QStringList viewerIds) const;
  [[nodiscard]] QCoro::Task<void> respond(bool approve, QString requestId, QString myId) const;
  [[nodiscard]] QCoro::Task<void> markStep(QString requestId, QString step) const;
  [[nodiscard]] QCoro::Task<void> postUpdate(QString body, QString requestId, QString orgId, QString myId) const;
  [[nodiscard]] QCoro::Task<void> deleteRequest(QString requestId) const;
  [[nodiscard]] QCoro::Task<QString> copyRequest(QString requestId, QDate day, QString newId) const;
  [[nodiscard]] QCoro::Task<void> createRepeat(QDate first, DraftRepeatFreq freq, QString requestId, QString orgId,
                                               QString myId) const;
  [[nodiscard]] QCoro::Task<void> deleteRepeat(QString repeatId) const;
  [[nodiscard]] QCoro::Task<QString> repeatNow(QString repeatId, QString newId) const;
  // The catalogue. A new entry comes last: the highest sort number of the table, removed ones
  // included, plus 10. Removing clears the active flag, so requests keep their lines.
  [[nodiscard]] QCoro::Task<void> addCategory(QString label, QString orgId) const;
  [[nodiscard]] QCoro::Task<void> renameCategory(QString id, QString label) const;
  [[nodiscard]] QCoro::Task<void> removeCategory(QString id) const;
  [[nodiscard]] QCoro::Task<void> addItem(QString categoryId, QString label, QString orgId) const;
  [[nodiscard]] QCoro::Task<void> renameItem(QString id, QString label) const;
  [[nodiscard]] QCoro::Task<void> removeItem(QString id) const;
  // The sort number after the highest of `rows` (sort_order values, highest first): 10 for none.
  [[nodiscard]] static int nextSortAfter(const QJsonArray& rows);

  // The arguments of the create and update calls, kept apart so what is sent can be checked.
  [[nodiscard]] static QJsonObject requestArgs(const QString& id, const QStringList& approverIds,
                                               const QList<DraftLineInput>& lines,
                                               const std::optional<QString>& location,
                                               const std::optional<QDate>& neededBy,
                                               const std::optional<PlaceRef>& place,
                                               const std::optional<QString>& placeLabel, const QString& supplier,
                                               const QStringList& viewerIds);

 private:
  [[nodiscard]] QCoro::Task<int> nextSort(QString table) const;
  [[nodiscard]] QCoro::Task<void> setRow(QString table, QString id, QJsonObject values) const;
  pobi::BackendClient* client_;
};

namespace drafts {

DraftsRepository makeDraftsRepository(pobi::Ref& ref);
QCoro::Task<QList<DraftRequest>> readDraftRequests(pobi::Ref& ref);
QCoro::Task<QList<DraftRepeat>> readDraftRepeats(pobi::Ref& ref);
QCoro::Task<QList<DraftItem>> readDraftItems(pobi::Ref& ref);
QCoro::Task<QList<DraftCategory>> readDraftCategories(pobi::Ref& ref);
QCoro::Task<std::optional<ResolvedAddress>> resolveDraftLocation(pobi::Ref& ref, QString text);

}  // namespace drafts

inline const pobi::Provider<DraftsRepository> draftsRepositoryProvider{QStringLiteral("draftsRepositoryProvider"),
                                                                       drafts::makeDraftsRepository};
inline const pobi::FutureProvider<QList<DraftRequest>> draftRequestsProvider{QStringLiteral("draftRequestsProvider"),
                                                                            drafts::readDraftRequests};
inline const pobi::FutureProvider<QList<DraftRepeat>> draftRepeatsProvider{QStringLiteral("draftRepeatsProvider"),
                                                                          drafts::readDraftRepeats};
inline const pobi::FutureProvider<QList<DraftItem>> draftItemsProvider{QStringLiteral("draftItemsProvider"),
                                                                      drafts::readDraftItems};
inline const pobi::FutureProvider<QList<DraftCategory>> draftCategoriesProvider{
    QStringLiteral("draftCategoriesProvider"), drafts::readDraftCategories};

// A request's map link as an address; none when it cannot be resolved (never an error).
inline const pobi::FutureProviderFamily<std::optional<ResolvedAddress>, QString> draftLocationResolveProvider{
    QStringLiteral("draftLocationResolveProvider"), drafts::resolveDraftLocation, pobi::Lifetime::autoDispose};

// The catalogue, the requests and the repeats, again.
void invalidateDraftsIn(pobi::ProviderContainer& container);

}  // namespace app
