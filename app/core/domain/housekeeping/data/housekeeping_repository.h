#pragma once
// The one access object to the housekeeping tables, views and proof bucket: its reads, the linen
// reads and writes and the linen plan, and the device copies of the housekeeper's day, the kept
// checklists and the flats that let those screens paint without a network.
//
// Reads throw what the backend client throws and every format failure of the records; which rows a
// member sees is the backend's decision (no organisation filter is added where none is named).

#include "app/core/data/row_cache.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/data/linen_models.h"
#include "app/core/domain/housekeeping/data/setup_writes.h"
#include "app/core/domain/housekeeping/logic/day_summary.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "app/core/domain/stock/data/stock_item.h"
#include "app/core/domain/stock/data/stock_location.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/instant.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace app {

// The one select of every read of rounds: each round's places with their flat, building label and
// counts.
extern const QString kRoundSelect;
// The one select of a single place in a round, with its round's housekeeper.
extern const QString kAssignmentFlatSelect;

inline constexpr int kProofLinkSeconds = 3600;
inline constexpr int kKeptChecklistFlats = 20;
inline constexpr qint64 kRangePageSize = 1000;
inline const QString kProofBucket = QStringLiteral("housekeeping-proofs");
inline const QString kFlatsCopy = QStringLiteral("flats");

// Day counts keyed by date, in the order they were made.
class DayCounts {
 public:
  void insert(const QDate& day, const DaySummary& summary);
  [[nodiscard]] bool contains(const QDate& day) const { return index_.contains(day); }
  [[nodiscard]] std::optional<DaySummary> value(const QDate& day) const;
  [[nodiscard]] const QList<QPair<QDate, DaySummary>>& entries() const { return entries_; }
  [[nodiscard]] qsizetype size() const { return entries_.size(); }

 private:
  QList<QPair<QDate, DaySummary>> entries_;
  QHash<QDate, qsizetype> index_;
};

// The last day before another that had places planned.
struct PlannedDay {
  QDate day;
  int flats = 0;
};

// A stock item and how many of it one linen set holds, as the set editor saves it.
struct SetItemQuantity {
  QString itemId;
  int quantity = 0;
};

// A checklist line write that changed no row: the line or its round is gone, or no longer the
// member's to change.
class RoundRowGone : public std::runtime_error {
 public:
  RoundRowGone() : std::runtime_error("RoundRowGone") {}
};

// What became of a progress change sent late.
enum class LateProgress { done, already, gone };

// The most writes `hk_replay_v1` takes in one call.
inline constexpr int kMostReplayWrites = 100;

// One queued write for replayInOrder: a line status as made on the device at `at`, or a progress
// change made `ago` whole seconds ago.
struct ReplayWrite {
  std::optional<QString> lineId;  // a line write; otherwise a progress change of `flatId`
  QString flatId;
  ChecklistStatus status = ChecklistStatus::pending;
  std::optional<QString> note;
  pobi::Instant at;
  QString progress;
  qint64 ago = 0;
  std::optional<QString> via;
};

// What became of one write of replayInOrder: applied, no row of the member's to change, or refused
// (`refusal` holds the PostgrestException its own call would have raised).
struct ReplayAnswer {
  bool applied = false;
  std::exception_ptr refusal;
};

// A proof photo that waited on the device, sent under its own id. Build it as a named local before
// awaiting the send (g++ 12 and temporaries of a co_await expression).
struct QueuedProof {
  QString assignmentFlatId;
  QByteArray bytes;
  std::optional<QString> lineId;
  QString fileName;
  QString proofId;
  QString mimeType;
  QString orgId;
  QString source;  // "camera" or "upload"
  std::optional<QByteArray> posterBytes;
};

class HousekeepingRepository {
 public:
  HousekeepingRepository(pobi::BackendClient* client, std::optional<RowCache> cache)
      : client_(client), cache_(std::move(cache)) {}

  [[nodiscard]] pobi::BackendClient* client() const { return client_; }
  [[nodiscard]] const std::optional<RowCache>& cache() const { return cache_; }

  // The active flats in list order; also kept as the "flats" copy.
  [[nodiscard]] QCoro::Task<QList<Flat>> flats() const;
  // The member's round on that day in that organisation, or none; kept as that day's copy, and the
  // checklists of its first unfinished places are kept after it has answered.
  [[nodiscard]] QCoro::Task<std::optional<DailyAssignment>> myDay(QDate day, QString memberId, QString orgId) const;
  // A place's checklist lines; refreshes that place's lines in the kept checklists.
  [[nodiscard]] QCoro::Task<QList<AssignmentChecklistItem>> checklist(QString assignmentFlatId) const;
  [[nodiscard]] QCoro::Task<QList<ChecklistSet>> checklistSets() const;
  // The active lines of a set, or of the target's default checklist when no set is given.
  [[nodiscard]] QCoro::Task<QList<ChecklistTemplateItem>> templateItems(std::optional<QString> setId,
                                                                        QString target) const;
  // Every option of that kind, inactive ones too.
  [[nodiscard]] QCoro::Task<QList<FlatOption>> flatOptions(FlatOptionKind kind) const;
  // A place's proofs, oldest first.
  [[nodiscard]] QCoro::Task<QList<FlatProof>> flatProofs(QString assignmentFlatId) const;
  // A link to a proof object, valid an hour.
  [[nodiscard]] QCoro::Task<QString> proofSignedUrl(QString storagePath) const;
  // Every round of the day, in the order received.
  [[nodiscard]] QCoro::Task<QList<DailyAssignment>> assignmentsForDay(QDate day) const;
  // Rounds from the first to the last day (both included), by day then id, read in pages.
  [[nodiscard]] QCoro::Task<QList<DailyAssignment>> assignmentsInRange(QDate first, QDate last) const;
  // The counts of every day in the range that has planned or waiting places.
  [[nodiscard]] QCoro::Task<DayCounts> dayCountsInRange(QDate first, QDate last) const;
  // The rounds from `from` up to the day before `before`, holding only their unfinished places;
  // rounds without any are left out.
  [[nodiscard]] QCoro::Task<QList<DailyAssignment>> unfinishedAssignmentsBefore(QDate from, QDate before) const;
  [[nodiscard]] QCoro::Task<std::optional<PlannedDay>> lastPlannedDayBefore(QDate day) const;
  // None when no such place is visible.
  [[nodiscard]] QCoro::Task<std::optional<AssignmentFlat>> assignmentFlatById(QString assignmentFlatId) const;

  // Planning and setup writes, straight to the backend. Inserts carry no id made here; every list
  // that is reordered goes in one procedure call.
  // Flats.
  [[nodiscard]] static QJsonObject flatRow(const FlatFields& fields);
  // An update writes every column of the row, nulls included; only a missing sort order is left alone.
  [[nodiscard]] QCoro::Task<void> upsertFlat(std::optional<QString> id, FlatFields fields) const;
  [[nodiscard]] QCoro::Task<void> insertFlats(QList<QJsonObject> rows) const;
  // Flats are never deleted: a removed flat only stops being active, its other columns kept.
  [[nodiscard]] QCoro::Task<void> deactivateFlat(QString flatId) const;
  // Only the address, its coordinates and its source.
  [[nodiscard]] QCoro::Task<void> setFlatAddress(QString flatId, ResolvedAddress address) const;
  // The highest sort order plus 10, counting from 0.
  [[nodiscard]] static int nextSortOrder(const QList<Flat>& flats);
  // Puts the flats into the building of that label, made when the organisation has none by that
  // name; a blank label takes them out of any building.
  [[nodiscard]] QCoro::Task<void> setBuilding(QStringList flatIds, std::optional<QString> label, QString orgId) const;
  [[nodiscard]] QCoro::Task<void> reorderFlatList(QStringList flatIds) const;
  // Flat options.
  [[nodiscard]] QCoro::Task<FlatOption> addFlatOption(FlatOptionKind kind, QString label, QString orgId,
                                                      int sortOrder) const;
  [[nodiscard]] QCoro::Task<void> deleteFlatOption(QString optionId) const;
  [[nodiscard]] QCoro::Task<void> setFlatOptionActive(bool active, QString optionId) const;
  [[nodiscard]] QCoro::Task<void> renameFlatOption(QString optionId, QString label) const;
  [[nodiscard]] QCoro::Task<void> setFlatOptionChecklistSet(QString optionId, std::optional<QString> setId) const;
  [[nodiscard]] QCoro::Task<void> setFlatOptionMaxMinutes(QString optionId, std::optional<int> minutes) const;
  [[nodiscard]] QCoro::Task<void> setFlatOptionPrice(QString optionId, std::optional<qint64> pence) const;
  // No address, or a blank one, clears the address, its coordinates and its source.
  [[nodiscard]] QCoro::Task<void> setFlatOptionAddress(QString optionId, std::optional<ResolvedAddress> address) const;
  [[nodiscard]] QCoro::Task<void> reorderFlatOptions(QStringList optionIds) const;
  // Rounds and their places.
  // The housekeeper's round of that day, made when missing.
  [[nodiscard]] QCoro::Task<QString> ensureAssignment(QString createdBy, QDate day, QString housekeeperId,
                                                      QString orgId) const;
  // `position`: the number of places the round already holds.
  [[nodiscard]] QCoro::Task<void> addFlatToAssignment(QString assignmentId, int position, PlaceToAdd place) const;
  [[nodiscard]] QCoro::Task<AssignedPlaces> assignPlaces(QDate day, QStringList flatIds,
                                                         QStringList housekeeperIds = {}, QStringList handymanIds = {},
                                                         std::optional<QString> jobNote = std::nullopt) const;
  // Refused with "HK007" while someone is working on the place.
  [[nodiscard]] QCoro::Task<void> removeAssignmentFlat(QString assignmentFlatId) const;
  [[nodiscard]] QCoro::Task<void> removeAssignment(QString assignmentId) const;
  [[nodiscard]] QCoro::Task<void> reorderFlats(QStringList assignmentFlatIds) const;
  [[nodiscard]] QCoro::Task<void> setOccupancy(QString assignmentFlatId, Occupancy occupancy) const;
  [[nodiscard]] QCoro::Task<void> setAdminNote(QString assignmentFlatId, QString note) const;
  [[nodiscard]] QCoro::Task<ReassignedDay> reassignDay(QString assignmentId, QString toHousekeeperId,
                                                       bool started = false) const;
  [[nodiscard]] QCoro::Task<DuplicatedDay> duplicateDay(QDate from, QDate to) const;
  // Back to not started, without start, finish or finish method; raises RoundRowGone when no row changed.
  [[nodiscard]] QCoro::Task<void> reopenFlat(QString assignmentFlatId) const;
  // An odd answer counts as nothing nudged.
  [[nodiscard]] QCoro::Task<NudgedFlats> nudgeFlats(QStringList assignmentFlatIds) const;
  // Checklist sets and their template lines.
  [[nodiscard]] QCoro::Task<ChecklistSet> createChecklistSet(QString name, QString orgId, QString target) const;
  [[nodiscard]] QCoro::Task<void> renameChecklistSet(QString setId, QString name) const;
  [[nodiscard]] QCoro::Task<void> deleteChecklistSet(QString setId) const;
  // The line's id: the new one, or the one given.
  [[nodiscard]] QCoro::Task<QString> upsertTemplateItem(TemplateItemFields fields) const;
  [[nodiscard]] QCoro::Task<void> deleteTemplateItem(QString itemId) const;
  [[nodiscard]] QCoro::Task<void> reorderTemplate(QStringList itemIds) const;
  // Checks, proofs, notes and pauses.
  // How many places the check reached.
  [[nodiscard]] QCoro::Task<int> checkFlats(QStringList assignmentFlatIds, std::optional<QString> note,
                                            CheckVerdict verdict) const;
  [[nodiscard]] QCoro::Task<void> fixFlatCheck(QString assignmentFlatId) const;
  // Uploads, then records the proof; objects whose record failed are settled (kept when the record
  // turns out to exist, taken away when it surely does not).
  [[nodiscard]] QCoro::Task<void> addFlatProof(FlatProofUpload proof) const;
  // The record first, then its objects.
  [[nodiscard]] QCoro::Task<void> removeFlatProof(FlatProof proof) const;
  // An empty note clears it.
  [[nodiscard]] QCoro::Task<void> setWorkerNote(QString assignmentFlatId, QString note) const;
  // Whether a row changed: pausing a paused place or resuming a running one changes nothing.
  [[nodiscard]] QCoro::Task<bool> setFlatPaused(QString assignmentFlatId, bool paused) const;

  // Linen: whole tables, one request each.
  [[nodiscard]] QCoro::Task<QList<LinenSet>> linenSets() const;
  [[nodiscard]] QCoro::Task<QList<LinenSetItem>> linenSetItems() const;
  [[nodiscard]] QCoro::Task<QList<FlatLinenRow>> flatLinenLines() const;
  [[nodiscard]] QCoro::Task<QList<LinenRuleRow>> linenRuleLines() const;
  [[nodiscard]] QCoro::Task<QList<BuildingLinenRow>> buildingLinenLines() const;
  // The active stock items, by sort order then name: what linen sets are made of.
  [[nodiscard]] QCoro::Task<QList<StockItem>> stockItems() const;
  // The server's plan for the period; raises LinenPlanRefused with the plan's own refusal. Empty
  // sets mean every flat and every place.
  [[nodiscard]] QCoro::Task<LinenPlan> linenPlan(QSet<QString> flatIds, QDate from, QSet<QString> placeIds,
                                                 QDate to) const;

  // Linen writes. Lists belong to their owner and are replaced whole, each by one procedure call, so
  // a refused line leaves the old list as it was.
  [[nodiscard]] QCoro::Task<void> setFlatLinen(QString flatId, QList<LinenLine> lines, QString orgId,
                                               bool overridden) const;
  [[nodiscard]] QCoro::Task<void> setBuildingLinen(QString buildingOptionId, QList<LinenLine> lines,
                                                   QString orgId) const;
  [[nodiscard]] QCoro::Task<void> setFlatOptionLinenLocation(QString buildingOptionId,
                                                             std::optional<QString> placeId) const;
  // No lines removes the rule.
  [[nodiscard]] QCoro::Task<void> setLinenRule(QList<LinenLine> lines, std::optional<QString> numberOptionId,
                                               QString orgId, std::optional<QString> typeOptionId) const;
  [[nodiscard]] QCoro::Task<LinenSet> addLinenSet(QString name, QString orgId, int sortOrder) const;
  [[nodiscard]] QCoro::Task<void> renameLinenSet(QString setId, QString name) const;
  // Retires the set; sets are never deleted or brought back.
  [[nodiscard]] QCoro::Task<void> setLinenSetActive(QString setId) const;
  [[nodiscard]] QCoro::Task<void> setLinenSetContents(QList<SetItemQuantity> items, QString orgId,
                                                      QString setId) const;

  // The housekeeper's own writes. The server stamps who and when; the times sent here are the
  // device's and are held to a window by the server.
  // Raises RoundRowGone when no line changed. A note goes only with an issue and only when not empty.
  [[nodiscard]] QCoro::Task<void> setItemStatus(QString memberId, QString lineId, ChecklistStatus status,
                                                std::optional<QString> note = std::nullopt) const;
  // A tick (done) or an untick (pending), without a note.
  [[nodiscard]] QCoro::Task<void> tickItem(QString memberId, QString lineId, bool done) const;
  // The same write as made on the device at `at`; whether a line changed.
  [[nodiscard]] QCoro::Task<bool> replayItemStatus(pobi::Instant at, QString memberId, QString lineId,
                                                   std::optional<QString> note, ChecklistStatus status) const;
  // Whether a row changed: a start changes only a place not started, a finish only one not finished.
  [[nodiscard]] QCoro::Task<bool> applyProgress(QString assignmentFlatId, ProgressChange change) const;
  // A queued change, sent with how many whole seconds ago it was made.
  [[nodiscard]] QCoro::Task<LateProgress> flatProgressLate(QString assignmentFlatId, qint64 finishedAgo,
                                                           std::optional<QString> finishedVia, QString progress,
                                                           qint64 startedAgo) const;
  // Queued writes applied by the backend one after another in this order, in one call: an answer per
  // write tried; the first write not applied is the last one answered. Line writes go as
  // replayItemStatus sends them, progress changes as flatProgressLate.
  [[nodiscard]] QCoro::Task<QList<ReplayAnswer>> replayInOrder(QList<ReplayWrite> writes) const;
  // The organisation the backend counts as the member's now.
  [[nodiscard]] QCoro::Task<std::optional<QString>> myServerOrgId() const;
  // The name of another place of the member that is in progress and not paused ("" when it has
  // none); none when there is no such place.
  [[nodiscard]] QCoro::Task<std::optional<QString>> myFlatInProgress(std::optional<QString> besidesAssignmentFlatId,
                                                                    QString memberId) const;
  // Uploads to a path fixed by the proof's id, so a second try lands on the first one's object, and
  // inserts the row under that id; a row an earlier try inserted counts as done. A definite refusal
  // of the row takes the uploaded objects away again.
  [[nodiscard]] QCoro::Task<void> addFlatProofQueued(QueuedProof proof) const;

 private:
  // The member signed in to the backend client, under whom copies are written.
  [[nodiscard]] std::optional<QString> uid() const;
  [[nodiscard]] QCoro::Task<QJsonArray> readRounds(pobi::PostgrestQuery query) const;
  void refreshKeptChecklist(const QString& assignmentFlatId, const QJsonArray& rows) const;

  pobi::BackendClient* client_;
  std::optional<RowCache> cache_;
};

// Device copies, read without a network. None when there is no cache, no copy, or it cannot be
// read; an empty "flats" copy is an empty list.
[[nodiscard]] std::optional<QList<Flat>> cachedFlats(const RowCache* cache);
[[nodiscard]] std::optional<DailyAssignment> cachedMyDay(const RowCache* cache, const QDate& day, const QString& orgId);
// A place's kept lines, sorted; none rather than an empty list.
[[nodiscard]] std::optional<QList<AssignmentChecklistItem>> cachedChecklist(const RowCache* cache,
                                                                             const QString& assignmentFlatId,
                                                                             const QString& orgId);
// "my_day_" + org + "_" + day key.
[[nodiscard]] QString myDayCacheKey(const QString& orgId, const QDate& day);
// "my_checklists_" + org.
[[nodiscard]] QString myChecklistsCacheKey(const QString& orgId);

}  // namespace app
