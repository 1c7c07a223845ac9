#pragma once
// Deleting the current organisation: the backend takes it apart in chunks the app calls until
// nothing is left, then removes the organisation; the app then adopts the change.

#include "platform/state/provider.h"

#include <QCoroTask>

#include <exception>
#include <functional>

namespace app {

enum class DeleteOrgFailure { notCreator, nameMismatch, tooLarge, other };

// "42501" notCreator, "57014" tooLarge, "P0001" with "name does not match" nameMismatch; the rest other.
[[nodiscard]] DeleteOrgFailure deleteOrgFailureOf(std::exception_ptr error);

inline constexpr int kMaxDeleteChunks = 2000;

QCoro::Task<bool> readCanDeleteOrg(pobi::Ref& ref);
// The server's answer; any failure is false.
inline const pobi::FutureProvider<bool> canDeleteOrgProvider{QStringLiteral("canDeleteOrgProvider"), readCanDeleteOrg,
                                                             pobi::Lifetime::autoDispose};

// name -> rows removed by one chunk, 0 when the chunks are done.
using DeleteOrgChunk = std::function<QCoro::Task<int>(QString)>;
DeleteOrgChunk makeDeleteOrgChunk(pobi::Ref& ref);
inline const pobi::Provider<DeleteOrgChunk> deleteOrgChunkRpcProvider{QStringLiteral("deleteOrgChunkRpcProvider"),
                                                                      makeDeleteOrgChunk};

using DeleteOrgAction = std::function<QCoro::Task<void>(QString)>;
DeleteOrgAction makeDeleteOrgRpc(pobi::Ref& ref);
inline const pobi::Provider<DeleteOrgAction> deleteOrgRpcProvider{QStringLiteral("deleteOrgRpcProvider"),
                                                                  makeDeleteOrgRpc};

// Stops the location recorder once the organisation is gone.
using DeleteOrgBefore = std::function<QCoro::Task<void>()>;
QCoro::Task<void> deleteOrgStopTracking();
inline const pobi::Provider<DeleteOrgBefore> deleteOrgBeforeProvider{
    QStringLiteral("deleteOrgBeforeProvider"), [](pobi::Ref&) -> DeleteOrgBefore { return deleteOrgStopTracking; }};

// Chunks until one answers 0 (at most kMaxDeleteChunks), the final call, the before-action (its
// failure ignored), then the adoption. Raises the first failed call's error.
DeleteOrgAction makeDeleteOrg(pobi::Ref& ref);
inline const pobi::Provider<DeleteOrgAction> deleteOrgProvider{QStringLiteral("deleteOrgProvider"), makeDeleteOrg};

}  // namespace app
