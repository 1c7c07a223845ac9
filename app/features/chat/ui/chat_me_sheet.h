#pragma once
// The member's own chat presence: the button in the chat home's bar, the sheet that sets away or
// active, a status, a notification pause and message translation, and the status sheet. Every write
// refreshes the member's profile, or shows one error.
#include "app/core/domain/chat/data/presence_rules.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

struct StatusDraft {
  std::optional<QString> emoji;
  QString text;
  StatusClearOption clear = StatusClearOption::today;
  bool operator==(const StatusDraft&) const = default;
};

class ChatMeButton : public QWidget {
  Q_OBJECT
 public:
  explicit ChatMeButton(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
};

QCoro::Task<void> showChatMeSheet(QWidget* context, pobi::ProviderContainer& container);
QCoro::Task<void> showStatusSheet(QWidget* context, pobi::ProviderContainer& container);
// Runs one presence write: the profile reloads on success; one error toast on failure.
QCoro::Task<bool> writePresence(QWidget* context, pobi::ProviderContainer& container,
                                std::function<QCoro::Task<void>()> write);

}  // namespace app
