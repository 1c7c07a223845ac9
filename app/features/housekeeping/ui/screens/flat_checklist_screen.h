#pragma once
// One flat of a round: who cleans it and how far it is, its checklist lines with statuses, notes and
// photos, the flat's note to the managers, its proofs, the manager's check and the finish tray. The
// housekeeper works through it; managers open the same page to follow, help and check. The lines it
// shows are the live read, else the device copy, with the writes still waiting in the outbox and the
// ones in flight laid over them, so everything done offline shows at once.
#include "app/core/auth/profile.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class ChecklistCard;
class ChecklistComposer;
class ChecklistFinishTray;
class ChecklistTrayStack;
class ChecklistLeadCard;
class ChecklistLine;
class ChecklistSectionLabel;
class PobiGlassAppBar;
class StyledText;

// The lines shown: in-flight statuses first, then the outbox's waiting ones, over the read lines.
[[nodiscard]] QList<AssignmentChecklistItem> overlayLines(const QList<AssignmentChecklistItem>& read,
                                                          const QHash<QString, ChecklistStatus>& local,
                                                          const HkOutboxState& outbox, const QString& flatId);
// The progress shown: a waiting finish, a waiting start over a flat not started, else the confirmed one.
[[nodiscard]] Progress shownProgressOf(Progress confirmed, const std::optional<QString>& waiting);

class FlatChecklistScreen : public QWidget {
  Q_OBJECT
 public:
  FlatChecklistScreen(pobi::ProviderContainer& providers, AssignmentFlat flat, std::optional<QDate> day = std::nullopt,
                      QWidget* parent = nullptr);
  ~FlatChecklistScreen() override;

  [[nodiscard]] Progress shownProgress() const;
  [[nodiscard]] bool gone() const { return gone_; }
  [[nodiscard]] bool showsOfflineCopy() const { return offlineCopy_; }
  [[nodiscard]] const QList<AssignmentChecklistItem>& lines() const { return lines_; }
  [[nodiscard]] ChecklistLine* lineView(const QString& id) const { return lineViews_.value(id); }
  [[nodiscard]] ChecklistFinishTray* tray() const { return tray_; }
  [[nodiscard]] const AssignmentFlat& flat() const { return af_; }

  // The actions the controls are bound to (public so the tests and the benchmark drive them).
  void toggle(const QString& lineId, bool done);
  void raiseIssue(const QString& lineId);
  void sendIssueNote(const QString& lineId, const QString& note);
  void finish();
  void addItemPhoto(const QString& lineId);
  // The place history of the flat, else of its building.
  void openRecords();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Facts;
  void render();
  void renderGone();
  void placeBar(bool records, bool desktop);
  // The pieces made once with their words, made again when the language changes.
  [[nodiscard]] QWidget* makeAttentionRow();
  [[nodiscard]] ChecklistComposer* makeComposer(const QString& text);
  [[nodiscard]] QWidget* makeCheckButton();
  void placeTray();
  void followRound();
  void followOutbox(const HkOutboxState& before, const HkOutboxState& now);
  void markGone();
  [[nodiscard]] bool keepsWrites() const;
  [[nodiscard]] std::optional<Profile> me() const;
  [[nodiscard]] StartMode startMode() const;

  QCoro::Task<void> toggleFlow(QString lineId, bool done);
  QCoro::Task<void> setStatusFlow(QString lineId, ChecklistStatus status, std::optional<QString> note);
  QCoro::Task<void> raiseIssueFlow(QString lineId);
  QCoro::Task<bool> startedFirst();
  // `raised`: the lines answered by an issue rather than a tick.
  QCoro::Task<void> askToFinish(int raised);
  // The issue note of `lineId` written (or left as it was), then "All done?" when it waited for it.
  QCoro::Task<void> issueNoteFlow(QString lineId, std::optional<QString> note);
  // Every line answered (the one just raised counted): the lines in issue, or none when some line is open.
  [[nodiscard]] std::optional<int> raisedWhenAllAnswered(const QString& raisedNow) const;
  QCoro::Task<bool> applyProgress(std::optional<ProgressChange> change);
  QCoro::Task<bool> applyProgressOnce(ProgressChange change);
  QCoro::Task<bool> goneAfterNoRow();
  QCoro::Task<void> lineWriteFailed(QString lineId, std::exception_ptr failure);
  QCoro::Task<bool> alreadyFinished(std::exception_ptr failure);
  QCoro::Task<void> sendNote();
  QCoro::Task<void> markFixed();
  QCoro::Task<void> refetchCheck();
  QCoro::Task<void> openCheck();
  // A task or a job from what needs attention: the flat's issues and note, or the check's remarks.
  QCoro::Task<void> makeTask(bool fromCheck);
  QCoro::Task<void> createJob(bool fromCheck);
  QCoro::Task<void> finishFlow();
  void lineFailed(std::exception_ptr failure);
  [[nodiscard]] std::optional<AssignmentChecklistItem> lineById(const QString& lineId) const;

  pobi::ProviderContainer& providers_;
  AssignmentFlat flat_;  // as the opener had it
  AssignmentFlat af_;    // the page's current copy
  std::optional<QDate> day_;
  Progress progress_;
  QHash<QString, ChecklistStatus> local_;
  QSet<QString> photoBusy_;
  bool startAsking_ = false;
  bool gone_ = false;
  bool rereading_ = false;
  bool noteCleared_ = false;
  bool askedToFinish_ = false;
  // The line whose "What's wrong?" note the "All done?" question waits for.
  QString askAfterNoteOf_;
  bool sendingNote_ = false;
  bool applying_ = false;
  bool offlineCopy_ = false;
  bool recordsShown_ = false;
  bool desktopBar_ = false;
  QString barLanguage_;
  QList<AssignmentChecklistItem> lines_;
  QHash<QString, Profile> namesCopy_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  pobi::WatchScope* watch_ = nullptr;
  pobi::Subscription roundSub_;
  pobi::Subscription outboxSub_;
  std::optional<HkOutboxState> lastOutbox_;

  QVBoxLayout* page_ = nullptr;
  PobiGlassAppBar* bar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* headSlot_ = nullptr;
  StyledText* heading_ = nullptr;
  ChecklistLeadCard* lead_ = nullptr;
  StyledText* adminNote_ = nullptr;
  QWidget* checkSlot_ = nullptr;
  ChecklistSectionLabel* checklistLabel_ = nullptr;
  StyledText* offlineLine_ = nullptr;
  QWidget* stateSlot_ = nullptr;
  ChecklistCard* linesCard_ = nullptr;
  QHash<QString, ChecklistLine*> lineViews_;
  QHash<QString, QString> photoKeys_;
  QStringList lineOrder_;
  ChecklistSectionLabel* wrongLabel_ = nullptr;
  QWidget* workerNoteSlot_ = nullptr;
  QWidget* attentionRow_ = nullptr;
  bool noteShown_ = false;
  ChecklistComposer* composer_ = nullptr;
  ChecklistSectionLabel* proofLabel_ = nullptr;
  QWidget* proofSlot_ = nullptr;
  QWidget* lockedFoot_ = nullptr;
  QWidget* checkButton_ = nullptr;
  QWidget* bottomPad_ = nullptr;
  ChecklistFinishTray* tray_ = nullptr;
  ChecklistTrayStack* trayStack_ = nullptr;
  QString stateKind_;
  QString checkKey_;
  QString workerNoteKey_;
  bool proofCanAdd_ = false;
  bool proofBuilt_ = false;
};

}  // namespace app
