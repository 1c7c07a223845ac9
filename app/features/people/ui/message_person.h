#pragma once
// The one way to open a direct chat with a member from a person view. One open runs at a time per
// chat repository, so double taps and taps on several people cannot make duplicate chats.
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace pobi {
class ProviderContainer;
}

namespace app {

class DmOpener {
 public:
  using Open = std::function<QCoro::Task<QString>(QString memberId)>;
  explicit DmOpener(Open open) : open_(std::move(open)) {}
  // The chat's id; none at once while another open is in flight.
  QCoro::Task<std::optional<QString>> open(QString memberId);
  [[nodiscard]] bool busy() const { return busy_; }

 private:
  Open open_;
  bool busy_ = false;
};

// A refusal by the database (a raised exception or missing privilege), not a lost network.
[[nodiscard]] bool isDmRefusal(std::exception_ptr error);

// Opens or makes the direct chat with the member and opens it; completes when its page closes.
QCoro::Task<void> messagePerson(QWidget* context, pobi::ProviderContainer& container, QString memberId);

}  // namespace app
