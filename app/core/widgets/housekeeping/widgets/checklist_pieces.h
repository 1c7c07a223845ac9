#pragma once
// The views a checklist screen is built from: the line with its tick and issue discs, the card that
// groups rows, the section title, the note composer, the locked foot, the finish tray and the lead
// card. They hold no work state and write nothing: every action is a callback of the screen. A line
// is updated in place, so ticking one line of a long list repaints that line only.
#include "app/core/auth/profile.h"
#include "app/core/data/checklist_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/ui/text/ui_words.h"
#include "platform/backend/instant.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;
class QHBoxLayout;

namespace app {

class AppLocalizations;
class GlassPlainField;
class InkPillButton;
class StyledText;
class WaitingMark;
struct AssignmentChecklistItem;

// The read-only view of one line that flats and jobs both give.
struct ChecklistLineItem {
  QString id;
  QString label;
  bool isDone = false;
  bool isIssue = false;
  std::optional<pobi::Instant> tickedAt;
  std::optional<QString> tickedBy;
  std::optional<QString> issueNote;
  std::optional<pobi::Instant> issueAt;
  std::optional<QString> issueBy;

  [[nodiscard]] static ChecklistLineItem of(const AssignmentChecklistItem& item);
  bool operator==(const ChecklistLineItem&) const = default;
};

// "HH:mm" of an instant in a zone (the device's own time when the zone is unknown).
[[nodiscard]] QString clockText(const pobi::Instant& at, const QString& zone);

// One round toggle of a line.
class LineDisc : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { done, issue };
  LineDisc(Kind kind, double size, QWidget* parent = nullptr);
  void setLook(bool on, bool lineIsIssue, bool lineIsDone);
  [[nodiscard]] bool on() const { return on_; }
  [[nodiscard]] QSize sizeHint() const override { return {int(size_), int(size_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Kind kind_;
  double size_;
  bool on_ = false;
  bool issueLine_ = false;
  bool doneLine_ = false;
};

class ChecklistLine : public QWidget {
  Q_OBJECT
 public:
  struct State {
    ChecklistLineItem item;
    bool waiting = false;
    bool locked = false;
    bool workerView = true;
    bool canResolve = false;
    bool canAddPhoto = false;
    bool editableNote = false;
  };
  struct Actions {
    std::function<void(bool)> onToggle;
    std::function<void()> onIssue;
    std::function<void(QString)> onNote;
    std::function<void()> onAddPhoto;
    std::function<void()> onResolve;
  };
  ChecklistLine(State state, Actions actions, const QHash<QString, Profile>* names, QWidget* parent = nullptr);

  // Repaints in place; the children are made again only when the line's shape changes.
  void setState(const State& state);
  [[nodiscard]] const State& state() const { return s_; }
  // The line's photo strip (taken over); null: none.
  void setPhotos(QWidget* photos);
  [[nodiscard]] LineDisc* doneDisc() const { return done_; }
  [[nodiscard]] LineDisc* issueDisc() const { return issue_; }
  // The "What's wrong?" field of a line in issue the member may write; null: none.
  [[nodiscard]] GlassPlainField* noteField() const { return note_; }
  [[nodiscard]] int builds() const { return builds_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void refresh();
  [[nodiscard]] QString shapeOf(const State& s) const;

  State s_;
  Actions a_;
  const QHash<QString, Profile>* names_;
  QString shape_;
  int builds_ = 0;
  QVBoxLayout* column_ = nullptr;
  StyledText* label_ = nullptr;
  LineDisc* done_ = nullptr;
  LineDisc* issue_ = nullptr;
  QWidget* photoSlot_ = nullptr;
  QPointer<QWidget> photos_;
  GlassPlainField* note_ = nullptr;
  QWidget* noteCaption_ = nullptr;
};

// A white card whose rows are parted by hairlines.
class ChecklistCard : public QWidget {
  Q_OBJECT
 public:
  explicit ChecklistCard(QWidget* parent = nullptr, bool padded = false);
  void addRow(QWidget* row);
  [[nodiscard]] QVBoxLayout* column() const { return column_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* column_;
  bool padded_;
};

// The upper-case section title with an optional trailing text at its end.
class ChecklistSectionLabel : public QWidget {
  Q_OBJECT
 public:
  ChecklistSectionLabel(const QString& label, std::optional<QString> trailing = {}, QWidget* parent = nullptr);
  void setTexts(const QString& label, std::optional<QString> trailing);
  [[nodiscard]] QString trailing() const;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Placement {
    QRect label;
    QRect trailing;
    int height = 0;
    bool under = false;
  };
  // Beside the label when it fits, wrapping beside it when its widest word does, else under it.
  [[nodiscard]] Placement place(int width) const;
  StyledText* label_;
  StyledText* trailing_;
};

// The note box under the list: a field and a round send button, with a caption under it.
class ChecklistComposer : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString fieldKey;
    QString sendKey;
    QString initial;
    UiWords hint;
    QString caption;
    std::function<void()> onSend;
  };
  explicit ChecklistComposer(Options options, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void setBusy(bool busy);

 private:
  Options o_;
  GlassPlainField* field_;
  QAbstractButton* send_;
  bool busy_ = false;
};

// "Finished · checklist locked".
class ChecklistLockedFoot : public QWidget {
  Q_OBJECT
 public:
  explicit ChecklistLockedFoot(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The tray with the big finishing button, over a fade that hides what scrolls under it.
class ChecklistFinishTray : public QWidget {
  Q_OBJECT
 public:
  ChecklistFinishTray(QString buttonKey, std::function<void()> onPressed, QWidget* parent = nullptr);
  // `onPressed` none: the button is off.
  void setState(int notAnswered, std::optional<QString> hint, bool enabled, bool busy);
  [[nodiscard]] InkPillButton* button() const { return button_; }
  [[nodiscard]] QString line() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  std::function<void()> onPressed_;
  StyledText* line_;
  InkPillButton* button_;
  bool enabled_ = false;
  bool busy_ = false;
};

// A tray pinned to the foot of a page whose list scrolls under it: the band runs the page's width, what
// it holds keeps to the list's column (the column's own side margins included), and the list ends
// with room for the whole tray. The tray's own flag decides the room, not whether it shows yet: a
// page laid out before it is shown keeps the room. It follows the page, the column and the tray.
class ChecklistTrayStack : public QObject {
 public:
  // `endRoom`, the last view of the list, gets the tray's height plus 16, or 16 without a tray.
  ChecklistTrayStack(QWidget* page, QWidget* tray, QWidget* column, QWidget* endRoom);
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWidget> page_;
  QPointer<QWidget> tray_;
  QPointer<QWidget> column_;
  QPointer<QWidget> endRoom_;
  bool placing_ = false;
};

// The facts at the head of a checklist, the same for a flat of a round and a maintenance job.
struct LeadFacts {
  Progress progress = Progress::notStarted;
  bool paused = false;
  std::optional<pobi::Instant> startedAt;
  std::optional<pobi::Instant> finishedAt;
  int pausedSeconds = 0;
  std::optional<pobi::Instant> pausedAt;
  std::optional<QString> occupancyLabel;
  std::optional<QString> address;
  bool inBuilding = false;
  std::optional<QString> assignedBy;
  std::optional<pobi::Instant> assignedAt;
  std::optional<QString> startedBy;
  std::optional<QString> finishedBy;
  std::optional<int> usualMinutes;
  std::optional<QString> why;
  bool needsAttention = false;
  int answered = 0;
  int issues = 0;
  int total = 0;
  // A flat's checklist (false: a job), which picks the flat's wording of the attention band.
  bool isFlatWork = true;
  // A line explaining the attention (jobs: who left a note).
  std::optional<QString> attentionNote;
  // Who raised the work, when that is someone other than the assigner.
  std::optional<QString> raisedBy;
  std::optional<pobi::Instant> raisedAt;
  // Whether the worker may let themselves in (jobs).
  std::optional<QString> entryLabel;
  std::function<void()> onOpenMap;
  // The work's pauses, newest first; those still running have no row.
  QList<WorkPause> pauses;
  // Finished work's rating row, made anew with the card (admins and managers see it).
  std::function<QWidget*()> ratingRow;

  // A flat of a round, with the reasons it needs attention.
  [[nodiscard]] static LeadFacts flat(const AssignmentFlat& flat, const AppLocalizations& texts);
};

// Why a finished flat needs attention: flagged lines, unticked lines, a note; none when it does not.
[[nodiscard]] std::optional<QString> flatWhy(const AssignmentFlat& flat, const AppLocalizations& texts);

// The line under the running block: nothing, a grey comparison with the usual time, or the red band
// of finished work that ran over or needs attention.
struct LeadTimeLine {
  enum class Kind { none, line, band };
  Kind kind = Kind::none;
  QString title;
  std::optional<QString> subtitle;
  bool operator==(const LeadTimeLine&) const = default;
};

// Who, where, the status and the running time, refreshed each minute.
class ChecklistLeadCard : public QWidget {
  Q_OBJECT
 public:
  ChecklistLeadCard(LeadFacts facts, const QHash<QString, Profile>* names, QString zone, QWidget* parent = nullptr);
  void setFacts(LeadFacts facts);
  void setNames(const QHash<QString, Profile>* names, QString zone) {
    names_ = names;
    zone_ = std::move(zone);
  }
  // The working time now: started to now less the pauses while running, else the stored span.
  [[nodiscard]] static qint64 runningSeconds(const LeadFacts& facts, const pobi::Instant& now);
  [[nodiscard]] static LeadTimeLine timeLineOf(const LeadFacts& facts, const AppLocalizations& texts,
                                               const pobi::Instant& now);
  // "Paused 1 h 15 min": whole minutes from the pause to its end, 0 when the end comes first.
  [[nodiscard]] static QString pauseLength(const WorkPause& pause, const AppLocalizations& texts);
  [[nodiscard]] QString runningText() const;
  [[nodiscard]] int segmentCount() const { return facts_.total; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void build();
  QWidget* chipsRow(const AppLocalizations& t);
  QWidget* whoRows(const AppLocalizations& t);
  LeadFacts facts_;
  const QHash<QString, Profile>* names_;
  QString zone_;
  QVBoxLayout* column_;
  QTimer* tick_;
  StyledText* running_ = nullptr;
};

}  // namespace app
