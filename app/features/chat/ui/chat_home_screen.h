#pragma once
// The member's conversations in the current organisation: search, the archived list, new chats, the
// filter pills and the chats, pinned ones first. A new message moves its chat to the top; only the
// rows whose chat changed are made again. On a desktop window the list sits beside the open chat.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/domain/chat/logic/conversation_list.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace pobi {
class Navigator;
class ProviderContainer;
class WatchScope;
}  // namespace pobi

class QVBoxLayout;

namespace app {

class AsyncView;
class ChatRow;
class DetailHost;
class GlassSearchField;

class ChatHomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ChatHomeScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  ~ChatHomeScreen() override;
  void setFilter(ChatFilter filter);
  void setSearch(const QString& text);
  // How many rows were made again by the last render (the rest were kept).
  [[nodiscard]] int rowsMadeLastRender() const { return made_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // A window that grew to the split form: the conversation opened over the list moves beside it.
  void takeOpenChatIntoPane();
  void render();
  void renderToolbar();
  QWidget* emptyState(ChatFilter filter, const QString& query, bool canGroup);
  void open(const QString& chatId);
  QCoro::Task<void> longPress(ChannelSummary summary);
  QCoro::Task<void> plus();
  QCoro::Task<void> newDm();
  QCoro::Task<void> newGroup();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QWidget* caption_ = nullptr;
  QWidget* pills_ = nullptr;
  QWidget* listBox_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* empty_ = nullptr;
  DetailHost* host_ = nullptr;
  QPointer<pobi::Navigator> nav_;
  bool takePending_ = false;
  AsyncView* async_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  ChatFilter filter_ = ChatFilter::all;
  bool searching_ = false;
  QString query_;
  struct Kept {
    QString signature;
    QPointer<ChatRow> row;
    QPointer<QWidget> mark;
  };
  QHash<QString, Kept> kept_;
  int made_ = 0;
  bool dmRunning_ = false;
  QString toolbarKey_;
  QPointer<QWidget> archivedTile_;
  QPointer<QWidget> newTile_;
  int archivedTileCount_ = -1;
};

// The chats the member archived, with a search of their own.
class ArchivedChatsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ArchivedChatsScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  QCoro::Task<void> longPress(ChannelSummary summary);
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QString query_;
};

// The archived rule: archived chats only (empty direct chats too), searched by title or preview,
// in the list's order.
[[nodiscard]] QList<ChannelSummary> archivedConversations(const QList<ChannelSummary>& rows, const QString& query,
                                                          const std::function<QString(const ChannelSummary&)>& titleOf);

}  // namespace app
