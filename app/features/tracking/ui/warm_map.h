#pragma once
// Keeps today's day routes loaded while the manager home is shown, so the live map opens with its
// data. Starts once the home has settled; follows the organisation's day.
#include "platform/state/provider.h"

#include <QDate>
#include <QObject>

#include <optional>

class QWidget;

namespace app {

class WarmMap : public QObject {
  Q_OBJECT
 public:
  // Lives as long as `host`.
  WarmMap(QWidget* host, pobi::ProviderContainer& providers);
  [[nodiscard]] std::optional<QDate> held() const { return held_; }

 private:
  void start();
  void hold(QDate day);
  QWidget* host_;
  pobi::ProviderContainer& providers_;
  std::optional<QDate> held_;
  pobi::Subscription today_;
  pobi::Subscription bare_;
  pobi::Subscription full_;
};

}  // namespace app
