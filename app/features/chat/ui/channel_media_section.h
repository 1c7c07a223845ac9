#pragma once
// The photos and videos of one chat: a tile that opens the gallery at its item, channel info's block
// with the count, twelve tiles and "See all", and the page of all of them, loaded sixty at a time
// as the member scrolls. Which messages count, and their order, is the backend's.
#include "app/core/domain/chat/data/chat_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

class QGridLayout;
class QScrollArea;

namespace app {

class MediaThumb;

inline constexpr int kChatMediaShown = 12;
inline constexpr int kChatMediaPage = 60;

// The thumbnail a tile shows: its thumbnail, a photo itself, nothing for a video without one.
[[nodiscard]] std::optional<QString> mediaThumbPath(const ChatMessage& message);

// The container read once, as a watcher without a dependency (for the `...Now` helpers).
struct ContainerOnce {
  pobi::ProviderContainer& c;
  template <typename P>
  typename P::Value watch(const P& p) {
    return c.read(p);
  }
};
// "See all" shows past twelve by the count, or by the list while the count is not past twelve.
[[nodiscard]] bool mediaShowsSeeAll(std::optional<int> count, int loaded);

class ChatMediaTile : public QWidget {
  Q_OBJECT
 public:
  ChatMediaTile(pobi::ProviderContainer& container, ChatMessage message, QList<ChatMessage> siblings, double side,
                QWidget* parent = nullptr);
  QCoro::Task<void> open();

 private:
  void render();
  pobi::ProviderContainer& container_;
  ChatMessage message_;
  QList<ChatMessage> siblings_;
  double side_;
  MediaThumb* thumb_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

class ChannelMediaSection : public QWidget {
  Q_OBJECT
 public:
  ChannelMediaSection(pobi::ProviderContainer& container, QString chatId, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  QString chatId_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* head_ = nullptr;
  QWidget* card_ = nullptr;
};

class ChannelMediaScreen : public QWidget {
  Q_OBJECT
 public:
  ChannelMediaScreen(pobi::ProviderContainer& container, QString chatId, QWidget* parent = nullptr);
  [[nodiscard]] const QList<ChatMessage>& items() const { return items_; }
  [[nodiscard]] bool hasMore() const { return hasMore_; }
  [[nodiscard]] bool loading() const { return loading_; }
  QCoro::Task<void> load();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  void nearEnd();
  pobi::ProviderContainer& container_;
  QString chatId_;
  QList<ChatMessage> items_;
  bool loading_ = false;
  bool hasMore_ = true;
  std::exception_ptr error_;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace app
