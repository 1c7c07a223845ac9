#pragma once
// Copying a text that grants access (a temporary password, a signed link) and taking it off the
// clipboard a minute later, unless the member may have pasted it elsewhere meanwhile.

#include "platform/async/clock.h"

#include <QMetaObject>
#include <QString>

#include <optional>

namespace app {

class SensitiveClipboard {
 public:
  static constexpr qint64 kClearAfterMs = 60'000;

  static SensitiveClipboard& instance();

  // Puts the text on the clipboard and clears it 60 s later if it is still there and the app never
  // left the front since. A second copy restarts the minute.
  void copy(const QString& text);
  // The application's lifecycle callback: Qt::ApplicationActive counts as resumed.
  void didChangeAppLifecycleState(Qt::ApplicationState state);

  [[nodiscard]] bool isArmed() const { return text_.has_value(); }

 private:
  SensitiveClipboard() = default;
  void minuteEnded();
  void clearingCheck();
  void observe(bool on);
  [[nodiscard]] bool inFront() const;

  std::optional<QString> text_;
  pobi::Timer timer_;
  bool due_ = false;
  bool left_ = false;
  std::optional<Qt::ApplicationState> lastState_;
  QMetaObject::Connection observer_;
};

// SensitiveClipboard::instance().copy(text).
void copySensitive(const QString& text);

}  // namespace app
