#pragma once
// The two writes the housekeeper's screens call: a checklist line's status and a place's progress.
// Each goes to the backend at once, or joins the outbox when the member's writes may wait on the
// device and either the outbox already holds work that must go first or the network failed.
#include "app/core/data/checklist_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// kept: it waits in the outbox; sent: the backend took it; noRow: no row the write may change
// (progress only); superseded: a newer write to the same line began while this one failed (lines
// only), so nothing more is done.
enum class HkWrote { kept, sent, noRow, superseded };

// `mayQueue`: this member's writes on this flat may wait on the device (the caller decides). With
// `asTick` the write is a tick (done) or an untick (pending). Raises every failure it does not queue:
// refusals of the backend, RoundRowGone, failures while the network works.
QCoro::Task<HkWrote> writeItemStatus(pobi::ProviderContainer& providers, QString memberId, bool mayQueue,
                                     AssignmentFlat flat, AssignmentChecklistItem item, QString placeName,
                                     ChecklistStatus status, bool asTick = false,
                                     std::optional<QString> note = std::nullopt);
// Progress changes keep the order they were made in, across flats: one waits while any other waits.
QCoro::Task<HkWrote> writeFlatProgress(pobi::ProviderContainer& providers, bool mayQueue, ProgressChange change,
                                       AssignmentFlat flat, QString placeName);

}  // namespace app
