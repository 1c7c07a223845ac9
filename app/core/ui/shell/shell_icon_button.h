#pragma once
// A round glyph button of the phone top bar (language, help, a page's own tools).

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"

#include <QSize>
#include <QWidget>

#include <functional>

namespace app {

class ShellIconButton : public QWidget {
  Q_OBJECT
 public:
  // `tip` is its tooltip and its name.
  ShellIconButton(LumoGlyph glyph, UiWords tip, std::function<void()> onTap, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }
};

}  // namespace app
