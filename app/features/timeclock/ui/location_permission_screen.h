#pragma once
// The full-page explanation of what the app records about where a member is: shown before the
// system is first asked for location, and again after a refusal for good. As a pushed page it
// answers true (go on) or false (not now); leaving it any other way answers nothing.
#include "app/core/domain/timeclock/data/location_service.h"
#include "platform/state/provider.h"

#include <QWidget>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class StyledText;

class LocationPermissionScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 520;
  static constexpr int kMargin = 22;

  LocationPermissionScreen(pobi::ProviderContainer& container, LocationDisclosureMode mode, QWidget* parent = nullptr);

  [[nodiscard]] LocationDisclosureMode mode() const { return mode_; }
  // Whether the location check can end a running shift on this platform (phones only), so the screen
  // says what happens when location is turned off.
  [[nodiscard]] static bool complianceEndsShifts();
  // The line under the card: who sees the route, and for how long when that is known.
  [[nodiscard]] static QString seenLine(std::optional<int> retentionDays);
  // The room under the content for a window's bottom inset.
  [[nodiscard]] static int bottomMargin(int bottomInset) { return bottomInset > 34 ? bottomInset - 8 : 26; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void answer(std::optional<bool> value);
  void openSettings();
  void render();

  pobi::ProviderContainer& container_;
  LocationDisclosureMode mode_;
  pobi::WatchScope* watch_;
  StyledText* seen_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace app
