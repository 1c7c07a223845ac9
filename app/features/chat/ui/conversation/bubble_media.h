#pragma once
// What the conversation's photo, video, voice and file bubbles do: the stored picture that a photo
// bubble shows (its thumbnail through the media cache and the attachment's link), the viewer a tap
// opens with the chat's other media, a file opened through the file opener, and the one voice note
// that plays, with the notes of the same run following on.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/features/chat/ui/conversation/voice_bubble.h"
#include "platform/async/stream.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {

class VoicePlayer;

// The gallery of the chat's loaded photos and videos (oldest first) at the tapped one; none when
// the tapped one has no stored file. Captions say when and by whom each was added.
struct ChatMediaGallery {
  int index = 0;
  QList<MediaItem> items;
};

class BubbleMedia : public QObject {
  Q_OBJECT
 public:
  // `messages` gives the loaded run oldest first; `repaint` redraws the rows.
  BubbleMedia(pobi::ProviderContainer& c, QWidget* host, std::function<QList<ChatMessage>()> messages,
              std::function<void()> repaint);
  ~BubbleMedia() override;

  // How the photo viewer or gallery opens; tests put their own here.
  static inline std::function<QCoro::Task<void>(QWidget*, int, QList<MediaItem>)> openMediaHook;

  // The stored picture of a media message fitted to `box`, once loaded; the first ask starts the
  // load (the thumbnail, or the photo itself when it has none; nothing for a video without one).
  [[nodiscard]] QPixmap picture(const ChatMessage& m, QSize box);
  [[nodiscard]] ChatMediaGallery galleryAt(const ChatMessage& m) const;
  QCoro::Task<void> openMedia(ChatMessage m);
  // Through the file opener; "Couldn't open that file." when the link or the opener fails.
  QCoro::Task<void> openFile(ChatMessage m);

  [[nodiscard]] VoiceLook voice(const QString& messageId) const;
  // Play, pause or resume; a start plays on into the notes that follow it.
  void toggleVoice(const ChatMessage& m);
  // To `positionMs`: the current note seeks, another one starts there.
  void seekVoice(const ChatMessage& m, qint64 positionMs);
  // The note's bar is dragged to `positionMs`; none when the drag ends without a seek.
  void dragVoice(const ChatMessage& m, std::optional<qint64> positionMs);
  // A member's stored photo cut to a square of `side`, once loaded; the first ask starts the load.
  [[nodiscard]] QPixmap photo(const QString& path, int side);
  [[nodiscard]] QList<ChatMessage> followingOf(const QString& messageId) const;

 private:
  // Where a stored picture's link comes from: the chat's attachments or members' photos.
  enum class Link { attachment, avatar };
  [[nodiscard]] QPixmap stored(const QString& path, QSize box, Link link);
  QCoro::Task<void> loadStored(QString path, QSize box, Link link);
  [[nodiscard]] static QString pictureKey(const QString& path, QSize box, Link link);
  void remember(const QString& key, const QPixmap& picture);
  static constexpr int kPicturesKept = 60;
  QCoro::Task<void> startVoice(ChatMessage m, std::optional<qint64> at);
  QCoro::Task<void> playOn();
  [[nodiscard]] std::shared_ptr<VoicePlayer> player();
  // The player, or none when this computer has no sound output.
  [[nodiscard]] std::shared_ptr<VoicePlayer> soundingPlayer();
  void listen(const std::shared_ptr<VoicePlayer>& player);
  void idle();

  pobi::ProviderContainer& c_;
  QPointer<QWidget> host_;
  std::function<QList<ChatMessage>()> messages_;
  std::function<void()> repaint_;
  QHash<QString, QPixmap> pictures_;  // by storage path and width
  QSet<QString> loading_;
  QSet<QString> failed_;
  QHash<QString, qint64> positions_;
  std::optional<std::pair<QString, qint64>> drag_;
  QSet<QString> busy_;
  bool noOutput_ = false;
  std::shared_ptr<VoicePlayer> listened_;
  pobi::StreamSubscription positionSub_;
  pobi::StreamSubscription completedSub_;
  pobi::StreamSubscription failedSub_;
};

}  // namespace app
