#pragma once
// Low-cost rendering: how far views lighten what they draw (0 full glass, 1 lightest), and whether
// glass may blur and shine through. Every routed page sits under a RenderLiteScope, which always
// asks for the lightest form; the notifier behind it remembers the device's low-power state.

#include "platform/async/clock.h"
#include "platform/async/stream.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class Prefs;
}

namespace app {

class RenderLite {
 public:
  RenderLite() = delete;
  // Marks `w`: views inside it read `amount` and `glass`. Replacing a mark notifies nobody.
  static void mark(QWidget* w, double amount, bool glass);
  // The nearest mark's amount, or none outside any mark.
  [[nodiscard]] static std::optional<double> maybeAmountOf(const QWidget* place);
  [[nodiscard]] static double amountOf(const QWidget* place) { return maybeAmountOf(place).value_or(0.0); }
  // The nearest mark's glass flag; true outside any mark.
  [[nodiscard]] static bool glassOf(const QWidget* place);
  // Told of each view that asks and is answered with more than the lightest form the app's scope
  // gives (no mark above it, or a mark with glass or an amount below 1): a look no member sees.
  // Screenshots listen while they paint. None stops listening.
  using FullLookListener = std::function<void(const QWidget* place)>;
  static void setFullLookListener(FullLookListener listener);
};

// Low-power or slow device, remembered on the device; settled one second after start.
class RenderLiteNotifier : public pobi::Notifier<bool> {
 public:
  static constexpr const char* kLowPowerKey = "render_lite_low_power_v1";
  static constexpr const char* kSlowKey = "render_lite_slow_v1";
  bool build() override;
  void setLowPower(bool lowPower);
  bool fixForRun();
  [[nodiscard]] bool lowPower() const { return lowPower_; }
  [[nodiscard]] bool slow() const { return slow_; }
  [[nodiscard]] bool fixed() const { return fixed_; }

 private:
  bool lowPower_ = false;
  bool slow_ = false;
  bool fixed_ = false;
  pobi::Prefs* prefs_ = nullptr;
};

extern const pobi::NotifierProvider<RenderLiteNotifier> renderLiteProvider;

// Stands around the routed content: marks it lightest (amount 1, no glass) and follows the device's
// low-power mode until the run's setting is fixed one second after it starts.
class RenderLiteScope : public QWidget {
  Q_OBJECT
 public:
  RenderLiteScope(QWidget* child, pobi::ProviderContainer* container, QWidget* parent = nullptr);
  ~RenderLiteScope() override;
  [[nodiscard]] bool settled() const { return settled_; }

 private:
  QCoro::Task<void> askLowPower();
  pobi::ProviderContainer* container_;
  pobi::Timer fixTimer_;
  pobi::StreamSubscription powerChanges_;
  bool settled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
