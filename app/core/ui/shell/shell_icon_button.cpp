/*
 * Builds a fixed 44 by 44 target with a pressable glyph centred in it, the tap handler sitting on
 * the inner press widget.
 */
#include "app/core/ui/shell/shell_icon_button.h"

#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/accessibility.h"

#include <QVBoxLayout>

namespace app {

ShellIconButton::ShellIconButton(LumoGlyph glyph, UiWords tip, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
  setFixedSize(44, 44);
  // Must come before the second naming call, which moves the words away.
  nameWith(this, tip, true);
  auto* icon = new LumoIcon(glyph, 21);
  auto* press = new PressFeedback(icon, PressKind::pill, this);
  press->setOnTap(std::move(onTap));
  nameWith(press, std::move(tip));
  setAccessibleRole(press, QAccessible::Button);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press, 0, Qt::AlignCenter);
}

}  // namespace app
