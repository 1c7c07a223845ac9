/*
 * Gathers what a housekeeper left on a flat, a note and flagged checklist lines, into the text,
 * time and place of a prefilled task or job. countedNote alone decides whether the note takes
 * part, so description and time follow one rule. Pass the same items and noteCounts to
 * hasAttentionToRaise and to the prefill, or the prefill may come out with an empty description.
 */
#include "app/core/domain/housekeeping/logic/attention_task.h"

#include "app/l10n/app_localizations.h"

namespace app {

namespace {

QString countedNote(const AssignmentFlat& flat, bool noteCounts) {
  // Empty stands for three cases alike: notes do not count, there is no note, or it holds only
  // blanks.
  return noteCounts ? flat.workerNote.value_or(QString()).trimmed() : QString();
}

}  // namespace

bool hasAttentionToRaise(const AssignmentFlat& flat, const QList<AssignmentChecklistItem>& items, bool noteCounts) {
  if (!countedNote(flat, noteCounts).isEmpty()) return true;
  for (const AssignmentChecklistItem& item : items)
    if (item.isIssue()) return true;
  return false;
}

QString attentionDescription(const AppLocalizations& texts, const AssignmentFlat& flat,
                             const QList<AssignmentChecklistItem>& items, bool noteCounts) {
  QStringList lines;
  const QString note = countedNote(flat, noteCounts);
  if (!note.isEmpty()) lines << note;
  for (const AssignmentChecklistItem& item : items) {
    if (!item.isIssue()) continue;
    const QString issue = item.issueNote.value_or(QString()).trimmed();
    // The issue note was trimmed above, so one of blanks only also leaves the bare label.
    lines << (issue.isEmpty() ? item.label : texts.attentionFlaggedLine(item.label, issue));
  }
  return lines.join(QLatin1Char('\n'));
}

std::optional<pobi::Instant> attentionFlaggedAt(const AssignmentFlat& flat,
                                                const QList<AssignmentChecklistItem>& items, bool noteCounts) {
  // A counted note with a time wins even over a later issue; one without a time falls through to
  // the issues.
  if (!countedNote(flat, noteCounts).isEmpty() && flat.workerNoteAt) return flat.workerNoteAt;
  // Issues without a time are passed over, so times of 10:05, none and 11:20 give 11:20.
  std::optional<pobi::Instant> latest;
  for (const AssignmentChecklistItem& item : items)
    if (item.isIssue() && item.issueAt && (!latest || *latest < *item.issueAt)) latest = item.issueAt;
  if (latest) return latest;
  return flat.finishedAt;
}

QList<PlaceRef> prefillPlaces(const AssignmentFlat& flat) {
  if (flat.buildingOptionId) return {BuildingPlace{*flat.buildingOptionId}};
  if (flat.flatId) return {FlatPlace{*flat.flatId}};
  return {};
}

TaskPrefill attentionPrefill(const AppLocalizations& texts, const AssignmentFlat& flat,
                             const QList<AssignmentChecklistItem>& items, bool noteCounts) {
  TaskPrefill p;
  p.title = texts.attentionTaskTitle(flat.placeName(texts));
  p.description = attentionDescription(texts, flat, items, noteCounts);
  p.start = attentionFlaggedAt(flat, items, noteCounts);
  // The id of the assignment's own row, not the flatId that prefillPlaces uses.
  p.attention = flat.id;
  p.places = prefillPlaces(flat);
  return p;
}

JobPrefill jobPrefillFromCheck(const AssignmentFlat& flat) {
  JobPrefill p;
  p.places = prefillPlaces(flat);
  // Only the remarks of the check go in, one per line; the housekeeper's note and issues are left
  // out.
  p.note = flat.check ? flat.check->remarks().join(QLatin1Char('\n')) : QString();
  return p;
}

JobPrefill jobPrefillFromFlat(const AppLocalizations& texts, const AssignmentFlat& flat,
                              const QList<AssignmentChecklistItem>& lines, bool noteCounts) {
  JobPrefill p;
  p.places = prefillPlaces(flat);
  p.note = attentionDescription(texts, flat, lines, noteCounts);
  return p;
}

}  // namespace app
