#pragma once
// The housekeeping outbox as start-up and sign-out reach it. It holds nothing on this build yet.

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

}  // namespace app
