/*
 * Holds one pending text for the whole app; a set `text_` means a copy is armed. The timer and the
 * application's state changes both lead to clearingCheck, which ends the round and empties the
 * clipboard only if the app stayed in front. A minute that ends in the background sets `due_`, and
 * the check waits for the return.
 */
#include "app/core/util/copy_sensitive.h"

#include "platform/device/device.h"

#include <QGuiApplication>

namespace app {

SensitiveClipboard& SensitiveClipboard::instance() {
  static SensitiveClipboard clipboard;
  return clipboard;
}

void SensitiveClipboard::copy(const QString& text) {
  pobi::Device::instance().clipboard().setText(text);
  text_ = text;
  // A new copy starts afresh: having left the app during an earlier one no longer counts.
  due_ = false;
  left_ = false;
  timer_.start(pobi::Clock::instance(), kClearAfterMs, [this] { minuteEnded(); });
  observe(true);
}

void SensitiveClipboard::minuteEnded() {
  if (!text_) return;
  if (inFront())
    clearingCheck();
  else
    due_ = true;
}

void SensitiveClipboard::didChangeAppLifecycleState(Qt::ApplicationState state) {
  lastState_ = state;
  if (!text_) return;
  if (state != Qt::ApplicationActive)
    left_ = true;
  else if (due_)
    clearingCheck();
}

bool SensitiveClipboard::inFront() const {
  // Not known yet counts as in front.
  return !lastState_ || *lastState_ == Qt::ApplicationActive;
}

void SensitiveClipboard::clearingCheck() {
  // Text and flags are taken and reset before the clipboard is touched, so the round is over even
  // if that fails.
  const std::optional<QString> copied = std::exchange(text_, std::nullopt);
  const bool mayClear = !left_;
  due_ = false;
  left_ = false;
  timer_.cancel();
  observe(false);
  if (!copied || !mayClear) return;
  try {
    auto& clipboard = pobi::Device::instance().clipboard();
    // Whatever was copied since stays.
    if (clipboard.text() == *copied) clipboard.setText(QString());
  } catch (...) {
    // The clipboard is a convenience here; a failure leaves the text where it is.
  }
}

void SensitiveClipboard::observe(bool on) {
  if (!on) {
    QObject::disconnect(observer_);
    observer_ = {};
    return;
  }
  // A repeated copy keeps the existing connection; a second one would report each change twice.
  if (observer_ || !qGuiApp) return;
  observer_ = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                               [this](Qt::ApplicationState s) { didChangeAppLifecycleState(s); });
}

void copySensitive(const QString& text) { SensitiveClipboard::instance().copy(text); }

}  // namespace app
