#pragma once
// The two wrappers around the app's routed content that keep the app current: UpdateRecheck reads
// the release configuration again every 30 minutes and on every return to the app, and checks for a
// code patch; UpdateGate shows the update wall instead of the content while this build is too old,
// and the "update ready" banner over the content while a patch waits.

#include "app/core/update/release_config.h"
#include "platform/async/clock.h"
#include "platform/state/provider.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class PatchReadyBanner;
class UpdateWallPage;
class CrossFade;

class UpdateGate : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kArmAfterMs = 3000;

  UpdateGate(pobi::ProviderContainer& container, QWidget* content, QWidget* parent = nullptr);
  ~UpdateGate() override;

  [[nodiscard]] bool isArmed() const { return armed_; }
  [[nodiscard]] bool wallShown() const { return wall_ != nullptr && shownWall_; }
  [[nodiscard]] QWidget* content() const { return content_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void showWall(const ReleaseConfig& config);
  void showContent();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* appPage_ = nullptr;
  QPointer<QWidget> content_;
  UpdateWallPage* wall_ = nullptr;
  std::optional<ReleaseConfig> wallConfig_;
  PatchReadyBanner* banner_ = nullptr;
  CrossFade* fade_ = nullptr;
  pobi::Timer armTimer_;
  bool armed_ = false;
  bool started_ = false;
  bool shownWall_ = false;
};

class UpdateRecheck : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kRecheckEveryMs = 1'800'000;

  UpdateRecheck(pobi::ProviderContainer& container, QWidget* content, QWidget* parent = nullptr);
  ~UpdateRecheck() override;

  // The lifecycle callback: a return to the app re-reads and checks again.
  void applicationStateChanged(Qt::ApplicationState state);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void tick();
  void recheck();

  pobi::ProviderContainer& container_;
  pobi::Timer periodic_;
  QMetaObject::Connection lifecycle_;
  bool started_ = false;
};

}  // namespace app
