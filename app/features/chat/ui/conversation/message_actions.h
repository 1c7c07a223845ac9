#pragma once
// What a member may do with one message, and the small card of quick reactions and actions that a
// right click or the row's hover button opens. The card only chooses; the screen acts.
#include "app/core/auth/profile.h"
#include "app/core/domain/chat/data/chat_models.h"
#include "app/features/chat/logic/message_menu_layout.h"
#include "app/features/chat/ui/conversation/chat_glyphs.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

// `deleteEither` is the one entry that stands for both deletions and asks which.
enum class MessageAction {
  reply, copy, pin, unpin, deleteForMe, deleteForEveryone, readBy, hideSender, report, deleteEither, forward, select
};

struct MessageActionsOffer {
  bool copy = false;
  bool pin = false;
  bool unpin = false;
  bool deleteForEveryone = false;
  bool readBy = false;
  bool hideSender = false;
  bool report = false;
  bool forward = false;
  bool select = false;
  bool operator==(const MessageActionsOffer&) const = default;
};

struct MessageActionFacts {
  const Profile* me = nullptr;
  std::optional<ChannelKind> chatKind;  // none while the chat list is not loaded
  bool channelAdmin = false;
  bool mayPost = true;
  std::optional<QString> pinnedBy;  // the message's pin, when it has one
  bool known = true;                // the screen holds the message (loaded or far)
  bool recording = false;           // a voice note is being recorded
};

// Reply and delete for me are always offered.
[[nodiscard]] MessageActionsOffer offerFor(const ChatMessage& message, const MessageActionFacts& facts);

// How one action of a message's card reads: the reply arrow (forwarding has it mirrored), one push pin
// for pinning and, filled, for unpinning.
struct MessageActionLook {
  ChatIcon icon;
  QString label;
  bool danger = false;
};
[[nodiscard]] MessageActionLook messageActionLook(MessageActionKind kind, const AppLocalizations& texts);

// The report prompt's rule over the trimmed reason: an error, or none to send it.
[[nodiscard]] std::optional<QString> reportReasonError(const AppLocalizations& texts, const QString& trimmed);

class MessageActionsMenu : public QWidget {
  Q_OBJECT
 public:
  MessageActionsMenu(MessageActionsOffer offer, std::function<void(MessageAction)> onAction,
                     std::function<void(const QString& emoji)> onReact, QWidget* parent = nullptr);
  // Opens by the point, kept inside the window's screen.
  void popupAt(const QPoint& global);
  // Adds the more-reactions button after the quick reactions; it closes the card and calls `onMore`.
  void setOnMoreReactions(std::function<void()> onMore);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QWidget* quickRow_ = nullptr;
};

}  // namespace app
