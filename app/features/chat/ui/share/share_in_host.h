#pragma once
// Where files shared into the app from other programs reach the chats: it takes each share the
// platform side holds, waits until a shell page shows (and a member is signed in), asks which chats,
// runs photos and videos through the media sheet, has the member confirm the documents, and sends the
// share as a job over the chat outbox. A send cut off by quitting resumes at the next start. On a
// phone it also keeps the share panel going: its share key, the jobs it left in its inbox, the chat
// list it offers, and the suggestions of chats that are gone.
#include "app/core/auth/profile.h"
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/platform/share_in.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/features/chat/data/share_send_run.h"
#include "app/features/chat/logic/media_to_send.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppLocalizations;

// Where a share may go: a chat, or a person without a direct chat yet.
struct ShareDestination {
  std::optional<ChannelSummary> chat;
  std::optional<Profile> person;
  QString title;

  // The chat's id, or "person:" and the person's.
  [[nodiscard]] QString id() const;
};

class ShareInHost : public QWidget {
  Q_OBJECT

 public:
  ShareInHost(pobi::ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  ~ShareInHost() override;

  // What asks the member; the sheets by default.
  struct Asks {
    // The ids of the chosen destinations; none or empty when the member backs out.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* context, QList<ShareDestination> destinations)>
        chats;
    std::function<QCoro::Task<std::optional<QList<MediaToSend>>>(QWidget* context, QList<MediaToSend> items,
                                                                 QString recipients)>
        media;
    std::function<QCoro::Task<bool>(QWidget* context, SheetConfirmAsk ask)> files;
  };
  static Asks& asks();

  // For tests: the shares waiting to be handled and the jobs being sent.
  [[nodiscard]] int waiting() const { return int(queue_.size()); }
  [[nodiscard]] const QSet<QString>& running() const { return running_; }

 private:
  friend struct ShareInSteps;
  pobi::ProviderContainer& c_;
  pobi::EventSubscription signals_;
  std::vector<pobi::Subscription> watching_;
  std::vector<pobi::Subscription> mirrorWatch_;  // the chat list and roster, while someone is signed in
  QList<ShareArrival> queue_;
  QSet<QString> running_;
  QSet<QString> toldWaiting_;  // jobs told to wait for another organisation, once each
  QSet<QString> reported_;     // inbox jobs whose panel error was reported, once each
  QTimer mirrorTimer_;
  std::optional<QSet<QString>> mirrored_;  // the chats of the last mirror; none before the first
  std::shared_ptr<ShareEnd> end_ = std::make_shared<ShareEnd>();
  bool taking_ = false, draining_ = false, resuming_ = false, inboxing_ = false;
};

// An outbox message of a share: the given kind, caption and file, sent as the member.
[[nodiscard]] OutgoingMessage shareOutgoing(const QString& caption, const QString& chatId, const QString& fileName,
                                            const QString& messageId, MessageKind kind, const Profile& me,
                                            QJsonObject payload, std::optional<QByteArray> bytes = {},
                                            std::optional<QString> mimeType = {},
                                            std::optional<PickedPhoto> picked = {},
                                            std::optional<QByteArray> poster = {},
                                            std::optional<QString> videoPath = {});
// The outbox message of one message of a share job; throws when its file cannot be read.
[[nodiscard]] OutgoingMessage shareMessageOutgoing(const ShareSendChat& chat, const ShareSendMessage& message,
                                                   const Profile& me);
// What a share's documents ask before they go: their count and names and the chats they go to.
[[nodiscard]] SheetConfirmAsk shareFilesConfirmAsk(const AppLocalizations& t, const QStringList& files,
                                                  const QStringList& chats);
// Whether every file of a job read back from a share folder lies inside that folder.
[[nodiscard]] bool jobStaysInFolder(const ShareSendJob& job, const QString& folder);

}  // namespace app
