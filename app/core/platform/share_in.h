#pragma once
// Sharing into the app from other programs, over "pobi/share_in". The desktop's host answers "take",
// "done" and "leftovers" for files dropped on the window or handed over by "Open with", and tells
// "arriving" and "arrivals" on the channel's stream. What only a phone has (the share panel's inbox and
// account, the chat mirror it reads, the system's chat suggestions) goes through the same channel on a
// phone; elsewhere it answers nothing without asking, as it does where no side handles it, so the
// callers take their fallbacks.

#include "app/core/platform/share_in/shared_items.h"
#include "platform/channels/channels.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace app {

// The phone this program was built for; none on the desktop.
enum class SharePhone { none, ios, android };

class ShareInPlatform {
 public:
  // Tests build one for a phone of their choosing; the program uses `instance`.
  explicit ShareInPlatform(SharePhone phone);
  static ShareInPlatform& instance();
  [[nodiscard]] SharePhone phone() const { return phone_; }
  // Tests stand in for a phone with the program's own instance; the program never calls it.
  void setPhone(SharePhone phone) { phone_ = phone; }
  [[nodiscard]] bool isPhone() const { return phone_ != SharePhone::none; }
  // Whether anything answers for shares in this program (the desktop's host registers the channel).
  [[nodiscard]] bool active() const;

  // The next share waiting, if any; throws ShareFormatError for an answer of the wrong shape.
  QCoro::Task<std::optional<ShareTake>> take();
  // The app is finished with this share folder; the host removes it.
  QCoro::Task<void> done(QString folder);
  // Shares begun and not finished: maps with "folder" and "job" (the text of its job file).
  QCoro::Task<QVariantList> leftovers();
  // The share panel's unfinished jobs as JSON text (read with InboxJob::listFrom), and dropping one.
  QCoro::Task<std::optional<QString>> takeInbox();
  QCoro::Task<void> finishInbox(QString id);
  // The chat list for the share panel; none clears what it holds.
  QCoro::Task<void> writeChats(std::optional<QString> json);
  // Offers a chat among the system's share suggestions, withdraws one, withdraws all.
  QCoro::Task<void> suggest(QString chatId, QString initials, bool isGroup, QString title);
  QCoro::Task<void> forgetSuggestion(QString chatId);
  QCoro::Task<void> forgetSuggestions();
  // The account the share panel sends with: "user/session/saved at" as the phone side reports it.
  QCoro::Task<std::optional<QString>> accountUser();
  QCoro::Task<void> clearAccount();
  // True only when the phone side says it kept the account.
  QCoro::Task<bool> saveAccount(QString anonKey, QString functionUrl, QString key, QString sessionId, QString userId);
  // A stable id of this installation, for its share key.
  QCoro::Task<std::optional<QString>> deviceId();
  // Drops whatever was shared and not handled yet.
  QCoro::Task<void> clearShared();
  // "arrivals" runs `arrivals`, "arriving" runs `arriving`, while the subscription lives.
  [[nodiscard]] pobi::EventSubscription listen(std::function<void()> arrivals, std::function<void()> arriving);

  // Told at start-up and on every sign-in state event who is signed in. A phone drops the panel's
  // account (or its suggestions) when the person changes; never fails.
  QCoro::Task<void> personIs(std::optional<QString> memberId);
  [[nodiscard]] const std::optional<QString>& person() const { return person_; }

 private:
  // Nothing for a phone's call on the desktop, or when no handler answers; any other failure passes to
  // the caller.
  QCoro::Task<QVariant> call(QString method, QVariant args = {});
  QCoro::Task<void> tell(QString method, QVariant args = {});
  QCoro::Task<std::optional<QString>> askText(QString method);
  SharePhone phone_;
  bool personKnown_ = false;
  std::optional<QString> person_;
};

}  // namespace app
