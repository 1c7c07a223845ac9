#pragma once
// The strip above the app's routed content that says the connection is poor or gone. While the
// state is not online it probes the backend every 15 s, and at once when the app comes back.
#include <QPointer>
#include <QWidget>

#include "app/core/net/network_health.h"
#include "platform/async/clock.h"

class QPropertyAnimation;

namespace app {

class OfflineBanner : public QWidget {
  Q_OBJECT
 public:
  // `content` fills the height below the strip. Null health / clock: the app-wide ones.
  explicit OfflineBanner(QWidget* content, QWidget* parent = nullptr, NetworkHealth* health = nullptr,
                         pobi::Clock* clock = nullptr);
  ~OfflineBanner() override;

  static constexpr qint64 kProbeEveryMs = 15'000;

  [[nodiscard]] QWidget* content() const { return content_; }
  // A probe timer runs (only while the state is not online).
  [[nodiscard]] bool isProbing() const { return probeTimer_.isActive(); }

 public slots:
  // The app came back to the foreground: probe at once unless online.
  void appResumed();

 private:
  void onState(NetworkState state);
  void armProbe();
  void probe();
  void showState(NetworkState state);

  NetworkHealth* health_;
  pobi::Clock* clock_;
  QWidget* content_;
  QWidget* stripBox_;  // animates its height around the strip
  QWidget* strip_;
  QPropertyAnimation* sizeAnimation_;
  pobi::Timer probeTimer_;
};

}  // namespace app
