#pragma once
// The dark pill button a worker clocks in with: dark glass with inset edge lines and a top
// highlight, a gold glyph (a small spinner while busy) and a cream label.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/glass_surface.h"

#include <functional>

namespace app {

class PressFeedback;

class DarkGlassPill : public GlassSurface {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::stopwatch;
    QString label{};
    std::function<void()> onTap{};
    bool busy = false;  // the action runs: taps are ignored
    QString key{};
  };
  explicit DarkGlassPill(Options options, QWidget* parent = nullptr);
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const { return o_.busy; }
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] static GlassLook look();

 private:
  class Body;
  void refresh();
  Options o_;
  Body* body_;
  PressFeedback* press_;
  QWidget* glyph_;
  QWidget* spinner_;
};

}  // namespace app
