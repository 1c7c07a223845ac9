#pragma once
// What a flat's attention (the housekeeper's note and the lines flagged as issues) or its check raises
// as a task or a job.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/work_moves/data/work_move.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// A worker note that counts (trimmed, not empty), or any issue line.
[[nodiscard]] bool hasAttentionToRaise(const AssignmentFlat& flat, const QList<AssignmentChecklistItem>& items,
                                       bool noteCounts);
// The counted note, then one line per issue ("<label> — <note>", or the label alone).
[[nodiscard]] QString attentionDescription(const AppLocalizations& texts, const AssignmentFlat& flat,
                                           const QList<AssignmentChecklistItem>& items, bool noteCounts);
// The note's time, else the latest issue time, else the finish time.
[[nodiscard]] std::optional<pobi::Instant> attentionFlaggedAt(const AssignmentFlat& flat,
                                                              const QList<AssignmentChecklistItem>& items,
                                                              bool noteCounts);
[[nodiscard]] TaskPrefill attentionPrefill(const AppLocalizations& texts, const AssignmentFlat& flat,
                                           const QList<AssignmentChecklistItem>& items, bool noteCounts);

// The place of a prefill: the building when the place has one, else the flat, else none.
[[nodiscard]] QList<PlaceRef> prefillPlaces(const AssignmentFlat& flat);

[[nodiscard]] JobPrefill jobPrefillFromCheck(const AssignmentFlat& flat);
[[nodiscard]] JobPrefill jobPrefillFromFlat(const AppLocalizations& texts, const AssignmentFlat& flat,
                                            const QList<AssignmentChecklistItem>& lines, bool noteCounts);

}  // namespace app
