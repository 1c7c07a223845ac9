#pragma once
// The worker's frame. Right after a worker joined an organisation it first shows the two quick
// questions of the first run, then its own content; the clock-in tip is armed as that appears.

#include "platform/state/provider.h"

#include <QPointer>
#include <QWidget>

class QTimer;

namespace pobi {
class Prefs;
class WatchScope;
}  // namespace pobi

namespace app {

class CrossFadeSwitcher;

class WorkerShell : public QWidget {
  Q_OBJECT
 public:
  // The quick things' fade (the overlay duration) and four frames of 16,667 µs.
  [[nodiscard]] static qint64 tipDelayMicros(bool reducedMotion);

  // `content`: what the shell shows once the first-run questions are done (taken over).
  WorkerShell(pobi::ProviderContainer& container, QWidget* content, QWidget* parent = nullptr);

  [[nodiscard]] bool showsQuickThings() const { return quickShown_; }
  [[nodiscard]] bool tipPending() const;

 private:
  void render();
  void quickThingsDone();
  void startTip();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  CrossFadeSwitcher* switcher_;
  QPointer<QWidget> content_;
  pobi::Prefs* flagsStore_ = nullptr;  // kept from set-up while the questions are pending
  bool showQuickThings_ = false;
  bool quickShown_ = false;
  QTimer* tipTimer_ = nullptr;
};

}  // namespace app
