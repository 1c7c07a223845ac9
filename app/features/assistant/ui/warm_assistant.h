#pragma once
// Keeps the conversations and the messages of the conversation the assistant would resume loaded
// while the manager home is shown, so the assistant opens with them. Starts once the home has settled.
#include "platform/state/provider.h"

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace app {

class WarmAssistant : public QObject {
  Q_OBJECT
 public:
  // Lives as long as `host`.
  WarmAssistant(QWidget* host, pobi::ProviderContainer& providers);
  [[nodiscard]] const std::optional<QString>& held() const { return held_; }
  [[nodiscard]] bool started() const { return started_; }

 private:
  void start();
  void hold();
  pobi::ProviderContainer& providers_;
  bool started_ = false;
  std::optional<QString> held_;
  pobi::Subscription conversations_;
  pobi::Subscription messages_;
};

}  // namespace app
