#pragma once
// One conversation's details and the settings the member may change: for a group its photo, name,
// members, posting rule, notify level and exits; for a direct chat the other person. Managing a
// custom group is for its group admins; the team channel's for app admins and managers. The backend
// checks every write again.
#include "app/core/auth/profile.h"
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

class QVBoxLayout;

namespace app {

class AppLocalizations;

// How the screen ended: the member is gone from the chat, or wants another chat opened.
struct ChannelInfoResult {
  enum class Kind { left, open };
  Kind kind = Kind::left;
  QString chatId;
};

enum class MemberAction { profile, message, remove, leave, makeAdmin, removeAdmin };

// Who may manage: a custom group's admins; app admins and managers in the team channel.
[[nodiscard]] bool canManageChat(const ChatChannel& chat, const Profile* viewer, const QHash<QString, bool>& admins);
// The viewer first, then the others by name, any case.
[[nodiscard]] QStringList orderedMembers(const QStringList& ids, const QString& viewerId, const ProfilesById& profiles);
// "Group admin", the app role, the job title and the presence line, joined by " · "; none when empty.
[[nodiscard]] std::optional<QString> memberSubtitle(const AppLocalizations& t, const ChatChannel& chat, const QString& memberId,
                                                    const QString& viewerId, const ProfilesById& profiles,
                                                    const QHash<QString, bool>& admins, bool present,
                                                    const pobi::Instant& now);
// The member menu's choices, in order; empty for the viewer's own row in the team channel.
[[nodiscard]] QList<MemberAction> memberActionsFor(const ChatChannel& chat, const QString& memberId,
                                                   const QString& viewerId, const QHash<QString, bool>& admins);
// A group's new name: one leading "#" off, trimmed.
[[nodiscard]] QString cleanGroupName(const QString& typed);
// None for a name the group may take; else why not.
[[nodiscard]] std::optional<QString> groupNameError(const AppLocalizations& t, const QString& typed);

class ChannelInfoScreen : public QWidget {
  Q_OBJECT
 public:
  using OnClose = std::function<void(std::optional<ChannelInfoResult>)>;
  ChannelInfoScreen(pobi::ProviderContainer& container, QString channelId, OnClose onClose = {},
                    QWidget* parent = nullptr);
  [[nodiscard]] bool busy() const { return busy_; }

  QCoro::Task<bool> write(std::function<QCoro::Task<void>()> action);
  QCoro::Task<void> memberTap(QString memberId);
  QCoro::Task<void> setMembersCanPost();
  QCoro::Task<void> pickLevel();
  QCoro::Task<void> deleteChat();
  QCoro::Task<void> leave();
  QCoro::Task<void> rename();
  QCoro::Task<void> addMembers();
  QCoro::Task<void> deleteGroup();
  QCoro::Task<void> changePhoto();
  QCoro::Task<void> openPhoto();

 private:
  void render();
  QWidget* groupBody(const ChatChannel& chat);
  QWidget* dmBody(const ChatChannel& chat);
  QWidget* notificationsRow();
  void finish(std::optional<ChannelInfoResult> result);
  void gone(const QString& text);
  QCoro::Task<void> message(QString memberId);
  QCoro::Task<void> remove(QString memberId);

  pobi::ProviderContainer& container_;
  QString channelId_;
  OnClose onClose_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* bar_ = nullptr;
  bool busy_ = false;
  bool adding_ = false;
  std::optional<bool> pendingCanPost_;
  std::optional<ChatChannel> chat_;
  QStringList memberIds_;
  QHash<QString, bool> admins_;
  ChatNotifyLevel level_ = ChatNotifyLevel::all;
  bool finished_ = false;
  bool viewing_ = false;
  // A photo just picked shows at once; it stays until another member's photo replaces it.
  std::optional<QByteArray> localPhoto_;
  std::optional<QString> uploadedPath_;
  std::optional<QString> shownPath_;
};

// Opens channel info from inside a conversation: beside it in a desktop pane's aside, else as a page.
// Completes with how the screen ended.
QCoro::Task<std::optional<ChannelInfoResult>> openChannelInfo(QWidget* context, QString chatId);

}  // namespace app

Q_DECLARE_METATYPE(app::ChannelInfoResult)
