#pragma once
// The housekeeping outbox and the punch queue as start-up and sign-out reach them. Neither queue
// holds anything on this build yet.

#include "platform/prefs/prefs.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

class HkOutbox {
 public:
  HkOutbox() = delete;
  // Replays the outbox now.
  static QCoro::Task<void> flush();
};

class HkOutboxOwner {
 public:
  HkOutboxOwner() = delete;
  static QCoro::Task<void> personIs(pobi::Prefs& prefs, std::optional<QString> memberId);
  static QCoro::Task<void> sweep(pobi::Prefs& prefs);
  [[nodiscard]] static std::optional<QString> person();
};

class PunchQueue {
 public:
  PunchQueue() = delete;
  // Sends the waiting punches for the organisation; nothing when none wait or no organisation is known.
  static QCoro::Task<void> syncBeforeLeaving(std::optional<QString> orgId);
};

}  // namespace app
