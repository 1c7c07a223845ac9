/*
 * Keeps one conversation, the state of its running answer and the widgets that show both in a
 * single QWidget. A question enters through send, events of the answer enter through onEvent, and
 * both work on the same members, so the message list, the flags and the drawn items have to stay
 * in step. Steps that wait are QCoro coroutines, between whose suspensions other calls can change
 * that shared state. The read-only accessors expose it without allowing outside changes.
 */
#pragma once
// The chat in which admins and managers ask the assistant about their organisation: a question goes
// to the assistant's server function and its answer is drawn piece by piece as it arrives.

#include "app/core/domain/assistant/data/assistant_events.h"
#include "app/core/domain/assistant/data/assistant_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AssistantBarView;
class AssistantComposer;
// A declaration is enough for repository() to name this as its return type by value; code that
// defines or calls that method needs the full class.
class AssistantRepository;

struct AssistantScreenArgs {
  std::optional<QString> conversationId;
  bool startNew = false;
  std::optional<ReportContext> reportContext;
};

class AssistantScreen : public QWidget {
  Q_OBJECT
 public:
  using Args = AssistantScreenArgs;
  // Held in an optional, so "no stage at all" is an empty value and needs no enumerator of its
  // own.
  enum class Working { lookup, drafting, finishing };

  // The container is kept by reference, so it must outlive the screen.
  explicit AssistantScreen(pobi::ProviderContainer& container, Args args = {}, QWidget* parent = nullptr);
  ~AssistantScreen() override;

  // The time allowed until an answer's first event and between two of its events.
  static void setTimeLimits(int firstEventMs, int betweenEventsMs);

  // Trims the text; nothing happens when it is empty, while an answer streams or while consent is asked.
  QCoro::Task<void> send(QString text, std::optional<ReportContext> context = std::nullopt);

  // Refers to the live list, not a snapshot: a caller that needs the messages across a later
  // change must copy them.
  [[nodiscard]] const QList<AssistantMessage>& messages() const { return messages_; }
  [[nodiscard]] bool streaming() const { return streaming_; }
  [[nodiscard]] const std::optional<QString>& failedCode() const { return failedCode_; }
  [[nodiscard]] const std::optional<QString>& conversationId() const { return conversationId_; }
  [[nodiscard]] std::optional<Working> working() const { return working_; }
  [[nodiscard]] const QSet<QString>& appliedIds() const { return appliedIds_; }
  [[nodiscard]] QString inputText() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Copying an Item copies the pointer and not the widget, so a copy's flags can drift from those
  // in shown_ while both still point to the same view.
  struct Item {
    QString id;
    QWidget* view = nullptr;
    bool chips = false;
    bool proposal = false;
    bool applied = false;
    bool busy = false;
  };
  void layoutParts();
  void render();
  void renderThread();
  [[nodiscard]] QWidget* itemFor(const AssistantMessage& m, bool last, bool chips);
  [[nodiscard]] QWidget* startView();
  [[nodiscard]] QWidget* failedRow();
  void setWorking(std::optional<Working> working);
  [[nodiscard]] std::optional<QString> workingText() const;
  void onEvent(const AssistantEvent& event, quint64 generation);
  void fail(const QString& code);
  void replaceAnswer(const AssistantMessage& answer);
  void armWatchdog(int ms);
  void slideToNewQuestion();
  void newChat();
  void openConversation(const QString& id);
  QCoro::Task<void> openHistory();
  QCoro::Task<void> openMenu();
  // The id is taken by value because a coroutine's reference parameter could dangle after the
  // first suspension; dismissProposal runs straight through and can take a reference.
  QCoro::Task<void> approve(QString messageId);
  void dismissProposal(const QString& messageId);
  QCoro::Task<void> messageMenu(QString messageId);
  void drawHeld();
  QCoro::Task<void> boot(quint64 generation);
  void fill(const QList<AssistantMessage>& messages);
  QCoro::Task<void> recoverAnswer(bool ended);
  [[nodiscard]] QWidget* recentCard(const QList<AssistantConversation>& conversations);
  QCoro::Task<void> askFor(QString text, std::optional<ReportContext> context, quint64 generation);
  [[nodiscard]] AssistantRepository repository() const;

  pobi::ProviderContainer& container_;
  Args args_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* body_ = nullptr;
  AssistantBarView* bar_ = nullptr;
  AssistantComposer* composer_ = nullptr;
  QScrollArea* thread_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* items_ = nullptr;
  QWidget* topSpacer_ = nullptr;
  QWidget* filler_ = nullptr;
  // Unlike the raw widget pointers around it, this one turns null by itself when the row is
  // destroyed.
  QPointer<QWidget> failed_;
  QWidget* start_ = nullptr;
  QList<Item> shown_;
  QList<AssistantConversation> recent_;

  std::optional<QString> conversationId_;
  QList<AssistantMessage> messages_;
  bool streaming_ = false;
  bool askingConsent_ = false;
  std::optional<Working> working_;
  QTimer* workTimer_ = nullptr;
  QTimer* watchdog_ = nullptr;
  std::optional<QString> failedQuestion_;
  std::optional<QString> failedCode_;
  QString currentAnswerId_;
  QString pendingQuestion_;
  std::optional<pobi::Instant> pendingAt_;
  bool recovering_ = false;
  bool resumeLooked_ = false;
  bool filled_ = false;
  // boot, askFor and onEvent take a number of this type, which lets work started under an earlier
  // value be told from the current one.
  quint64 generation_ = 0;
  // Starts true, so a newly built screen counts as loading before any coroutine has run.
  bool loading_ = true;
  QSet<QString> appliedIds_;
  bool approving_ = false;
  std::optional<QString> orgName_;
  std::optional<QString> firstName_;
};

}  // namespace app
