/*
 * Lays out a one-line title and, when a step callback is given, an arrow button on either side of
 * it. Everything is built once in the constructor from plain strings, so another day or language
 * calls for a new DayTitle.
 */
#include "app/core/ui/workday/day_title.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>

namespace app {

DayTitle::DayTitle(const QString& title, std::function<void(int)> onStep, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* text = new StyledText(title, [] { return AppType::titleMedium(); });
  text->setNoWrap(true);
  if (!onStep) {
    row->addWidget(text);
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  // The glyphs swap in right-to-left text, so the previous arrow always points back.
  auto arrow = [&](int step, const QString& key, const QString& label) {
    const bool back = step < 0;
    auto* icon = new LumoIcon(back ? LumoGlyph::chevronBack : LumoGlyph::chevronNext, 16, AppTheme::colors().muted);
    auto* holder = new QWidget;
    // Makes the area to press 40 by 44 around a glyph of 16.
    holder->setFixedSize(40, 44);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(icon, 0, Qt::AlignCenter);
    auto* press = new PressFeedback(holder, PressKind::row);
    press->setBorderRadius(12);
    press->setObjectName(key);
    press->setAccessibleName(label);
    setAccessibleRole(press, QAccessible::Button);
    // `arrow` borrows the constructor's variables by reference, which works while the constructor
    // runs. This handler outlives it, so it copies the callback and the step.
    press->setOnTap([onStep, step] { onStep(step); });
    return press;
  };
  row->addWidget(arrow(-1, QStringLiteral("day-title-prev"), t.dayPrevious()));
  // The title takes all the spare width, which keeps the arrows at the two ends.
  row->addWidget(text, 1);
  row->addWidget(arrow(+1, QStringLiteral("day-title-next"), t.dayNext()));
}

}  // namespace app
