#pragma once
// The app's animation durations by role, and whether motion is reduced. Every animated view reads
// its durations from here, so one setting shortens or removes them all.

class QWidget;

namespace app {

struct PobiMotion {
  bool reduced = false;
  int tap = 90;        // ms
  int quick = 180;     // small controls and switchers
  int resize = 260;    // size changes and reveals
  int overlay = 200;   // surfaces coming and going
  int fade = 150;
  int scroll = 320;    // scrolling to a place; 0 jumps

  [[nodiscard]] static PobiMotion normal() { return {}; }
  [[nodiscard]] static PobiMotion reducedMotion() { return {true, 90, 150, 150, 150, 150, 0}; }

  // The motion in force at a place of the view tree (the whole app shares one setting).
  [[nodiscard]] static PobiMotion of(const QWidget* place = nullptr);
  // The desktop reports no reduce-motion request to Qt; the app and tests set it here.
  static void setReduced(bool reduced);
  [[nodiscard]] static bool isReduced();
};

}  // namespace app
