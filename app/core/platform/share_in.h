#pragma once
// Sharing into the app from other programs, over "pobi/share_in". The desktop's host answers "take",
// "done" and "leftovers" for files dropped on the window or handed over by "Open with", and tells
// "arriving" and "arrivals" on the channel's stream. Binding the member to a share panel, the share key
// and the system's chat suggestions have no desktop side: those calls do nothing and never fail.

#include "app/core/platform/share_in/shared_items.h"
#include "platform/channels/channels.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace app {

class ShareInPlatform {
 public:
  static ShareInPlatform& instance();
  // Whether anything answers for shares in this program (the desktop's host registers the channel).
  [[nodiscard]] bool active() const;

  // The next share waiting, if any; throws ShareFormatError for an answer of the wrong shape.
  QCoro::Task<std::optional<ShareTake>> take();
  // The app is finished with this share folder; the host removes it.
  QCoro::Task<void> done(QString folder);
  // Shares begun and not finished: maps with "folder" and "job" (the text of its job file).
  QCoro::Task<QVariantList> leftovers();
  // "arrivals" runs `arrivals`, "arriving" runs `arriving`, while the subscription lives.
  [[nodiscard]] pobi::EventSubscription listen(std::function<void()> arrivals, std::function<void()> arriving);

  // Told at start-up and on every sign-in state event who is signed in.
  QCoro::Task<void> personIs(std::optional<QString> memberId);
  void clearAccount();
  void clearShared();
  [[nodiscard]] const std::optional<QString>& person() const { return person_; }

 private:
  // Nothing when no handler answers; any other failure passes to the caller.
  QCoro::Task<QVariant> call(QString method, QVariant args = {});
  std::optional<QString> person_;
};

class ShareKeyKeeper {
 public:
  ShareKeyKeeper() = delete;
  static QCoro::Task<void> revoke();
};

class ShareSuggestions {
 public:
  ShareSuggestions() = delete;
  static void forget();
  // A chat that is gone is no longer offered (the desktop offers none).
  static void forgetOne(const QString& chatId);
};

}  // namespace app
