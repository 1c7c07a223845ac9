#pragma once
// The system share sheet's chat suggestions on a phone: a chat is offered each time the member sent a
// message there (at most once every ten minutes), withdrawn when it is gone, and every offer goes when
// the person or organisation changes. The desktop offers none.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ShareInPlatform;

// What an offer shows.
struct ShareFace {
  QString chatId;
  QString title;
  QString initials;  // drawn when there is no picture
  bool isGroup = false;
  bool operator==(const ShareFace&) const = default;
};

class ShareSuggestions {
 public:
  static constexpr qint64 kOfferGapMs = 600'000;

  // `nowMs`: the clock in milliseconds; the system's when none.
  explicit ShareSuggestions(ShareInPlatform& platform, std::function<qint64()> nowMs = {});

  // Whether this device offers suggestions at all (a phone).
  [[nodiscard]] bool offers() const;
  // Offers the face's chat unless it was offered less than ten minutes ago; returns at once.
  void sent(const std::optional<ShareFace>& face);
  // Withdraws one chat's offer; returns at once.
  void forgetOne(const QString& chatId);
  // Withdraws every offer; completes once the phone side was told, never fails. Nothing of the object
  // is read once the call has gone out, so it may go meanwhile.
  QCoro::Task<void> forget();

 private:
  ShareInPlatform& platform_;
  std::function<qint64()> nowMs_;
  QHash<QString, qint64> offered_;  // chat id -> time of its last offer
};

std::shared_ptr<ShareSuggestions> makeShareSuggestions(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<ShareSuggestions>> shareSuggestionsProvider{
    QStringLiteral("shareSuggestionsProvider"), makeShareSuggestions};

}  // namespace app
