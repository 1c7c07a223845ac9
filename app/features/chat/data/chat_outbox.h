#pragma once
// Every chat message made on this device goes out through one queue. The queue shows its messages
// to the conversation while they travel, uploads their files, inserts their rows, resends what
// waits for a signal when the network comes back, the app returns to the front, or a later message
// of the same chat goes out, and tells the member about failures through the toast host of the screen
// that sent them. A message the member was told "will send by itself" must survive the app being
// closed: every queued message is kept in a journal of the member's own on the device until its row
// lands, is dropped or arrives live, and goes out again on the next start. The id made on the device
// is the row's id, so a resend of a message whose answer was lost never makes a second row.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/domain/chat/data/chat_repository.h"
#include "app/core/media/picked_photo.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppLocalizations;

enum class OutgoingStatus { pending, failed };

struct OutgoingMessage {
  QString id;  // made on the device when composed; the row's id
  QString chatId;
  QString orgId;
  QString senderId;
  QString body;
  MessageKind kind = MessageKind::text;
  QJsonObject payload;
  pobi::Instant createdAt;
  OutgoingStatus status = OutgoingStatus::pending;
  bool offline = false;
  // The last failure was the network's: only such entries go again by themselves.
  bool waitsForNetwork = false;
  int attempts = 0;  // resends made by the queue itself
  QStringList mentions;
  std::optional<PickedPhoto> picked;  // a photo or prepared video, with its poster
  std::optional<QString> videoPath;   // a video still to be compressed before its upload
  std::optional<QByteArray> poster;   // that video's poster, for the preview
  std::optional<QByteArray> bytes;    // a voice note's or file's bytes
  std::optional<QString> fileName;
  std::optional<QString> mimeType;
  std::optional<QString> replyTo;

  [[nodiscard]] OutgoingMessage with(bool offline, bool waitsForNetwork, OutgoingStatus status, int attempts) const;
  // The device's journal keeps every field but the bytes, which lie in files beside it.
  [[nodiscard]] QJsonObject toJson() const;
  // Raises RowFormatError for an entry without id, chat, organisation, sender or time.
  [[nodiscard]] static OutgoingMessage fromJson(const QJsonObject& json);
  bool operator==(const OutgoingMessage&) const = default;
};

// How to tell the member about one queued message later, after its screen may have closed.
struct OutboxVoice {
  QPointer<ToastHost> messenger;
  std::shared_ptr<const AppLocalizations> texts;
  std::optional<QString> recipientName;  // the chat's title in the list, when known
};

class ChatOutbox : public pobi::Notifier<QList<OutgoingMessage>> {
 public:
  static constexpr int kMaxAutoAttempts = 3;

  ChatOutbox();
  ~ChatOutbox() override;

  QList<OutgoingMessage> build() override;

  void send(OutgoingMessage entry, OutboxVoice voice);
  void sendInOrder(QList<OutgoingMessage> entries, OutboxVoice voice);
  void retry(const QString& id);
  bool drop(const QString& id);
  // While `asker` asks the member whether to drop a failed entry, no automatic resend takes it, so
  // "it never reached anyone" stays true until the answer; the hold ends with `release` or when the
  // asker goes. Released, an entry that waits for a signal goes again when there is one.
  void hold(const QString& id, QObject* asker);
  void release(const QString& id);
  void retire(const QStringList& ids);
  int attend(const QString& chatId);
  void leave(const QString& chatId);
  // One pass over the entries that wait for a signal; stops at the first that fails again.
  QCoro::Task<void> resendWaiting();
  // The server's row of every message that lands, told at once; the returned id ends the listening.
  int onLanded(std::function<void(const ChatMessage&)> listener);
  void stopListening(int listenerId);

  // Completes once every change of the member's journal so far is on the disk.
  QCoro::Task<bool> onDisk();

  struct Shared;

 private:
  std::shared_ptr<Shared> d_;
};

inline const pobi::NotifierProvider<ChatOutbox> chatOutboxProvider{QStringLiteral("chatOutboxProvider")};

}  // namespace app
