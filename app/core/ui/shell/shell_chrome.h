#pragma once
// What the phone shells need besides the bars: the switch by which a screen hides the shell's
// chrome, and the tracker that feeds the top bar with the shown tab's scroll offset.

#include "platform/state/provider.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QWidget;

namespace app {

class ShellChromeHidden : public pobi::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool hidden) {
    if (hidden != state()) setState(hidden);
  }
};
extern const pobi::NotifierProvider<ShellChromeHidden> shellChromeHiddenProvider;

// Held by a screen that hides the shell's chrome while in a mode of its own.
class HidesShellChrome {
 public:
  explicit HidesShellChrome(pobi::ProviderContainer& container) : container_(container) {}
  ~HidesShellChrome();
  // Called on every build with the screen's wish; `onShownElsewhere` runs when the shell shows its
  // chrome again (a tab change) while this screen had it hidden.
  void syncShellChrome(bool hide, std::function<void()> onShownElsewhere);
  [[nodiscard]] bool hidesChrome() const { return hides_; }

 private:
  pobi::ProviderContainer& container_;
  bool hides_ = false;
  pobi::Subscription sub_;
  std::function<void()> onShownElsewhere_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TopBarScrollTracker : public QObject {
  Q_OBJECT
 public:
  static constexpr double kMax = 89.6;
  explicit TopBarScrollTracker(QObject* parent = nullptr) : QObject(parent) {}
  // Follows tab `index`'s outermost vertical scroll view; `barBottom` tells where the bar ends in
  // the scroll view's window, so lists placed below the bar never move it.
  void wrap(int index, QAbstractScrollArea* scroll, std::function<double()> barBottom);
  void select(int index);
  [[nodiscard]] double offset() const { return offset_; }
  [[nodiscard]] int current() const { return current_; }
  // What a scroll position means for tab `index` (also for tests).
  void onScrolled(int index, QAbstractScrollArea* scroll, double position);

 signals:
  void offsetChanged(double offset);

 private:
  void setOffset(double o);
  double offset_ = 0;
  int current_ = 0;
  QHash<int, double> offsets_;
  QHash<QAbstractScrollArea*, std::function<double()>> barBottoms_;
};

}  // namespace app
