/*
 * Builds the app's single colour table and turns it into the Qt palette and the application-wide
 * defaults. The table is made once, on the first read of colors(), and later readers share it by
 * reference. palette() maps its roles onto Qt's, and apply() installs that palette with the body
 * font, so it has to run after the QApplication exists. alpha() hands back a faded copy and leaves
 * the table unchanged.
 */
#include "app/core/theme/app_theme.h"

#include "app/core/theme/app_type.h"
#include "app/core/theme/page_colour.h"

#include <QApplication>

#include <algorithm>

namespace app {

namespace {

AppColorRoles roles() {
  AppColorRoles r;
  r.ink = {15, 14, 12};
  r.inkText = {26, 26, 24};
  r.softInk = {87, 87, 79};
  r.darkGrey = {61, 61, 55};
  r.muted = {112, 112, 106};
  r.faint = {150, 147, 138};
  r.accent = {169, 120, 58};
  r.deepBrass = {143, 99, 41};
  r.gold = {228, 193, 133};
  r.danger = {166, 58, 40};
  r.cream = {250, 246, 236};
  r.onInk = {255, 255, 255};
  r.surface = {255, 255, 255};
  r.glassCream = {252, 250, 246};
  r.glassTint = {253, 252, 249};
  // Read once while the table is built, so the page colour stays what it was at the first call of
  // colors().
  r.page = pageColour();
  r.paneSand = {245, 241, 234};
  r.rimSand = {241, 235, 225};
  r.lightCream = {241, 235, 223};
  r.popoverCream = {250, 246, 238};
  r.sand = {246, 240, 228};
  r.hairline = {235, 230, 220};
  r.strongHairline = {217, 210, 195};
  r.skeleton = {237, 232, 222};
  r.darkerSand = {214, 207, 193};
  r.warmWell = {245, 238, 226};
  r.dangerWell = {246, 231, 226};
  r.shadeBrown = {58, 50, 34};
  r.disabledFill = {239, 235, 227};
  r.disabledText = {168, 163, 151};
  r.barGrey = {120, 120, 114};
  r.amber = {179, 122, 24};
  r.tabHighlight = QColor(255, 255, 255, 140);
  r.confirmGreen = {47, 125, 79};
  r.confirmWell = {228, 239, 231};
  return r;
}

}  // namespace

const AppColorRoles& AppTheme::colors() {
  static const AppColorRoles light = roles();
  return light;
}

QColor AppTheme::alpha(QColor c, double opacity) {
  c.setAlphaF(std::clamp(c.alphaF() * opacity, 0.0, 1.0));
  return c;
}

QPalette AppTheme::palette() {
  const AppColorRoles& c = colors();
  QPalette p;
  // Active and inactive windows get the same colours, so nothing shifts when a window loses focus.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, c.page);
    p.setColor(group, QPalette::WindowText, c.inkText);
    p.setColor(group, QPalette::Base, c.surface);
    p.setColor(group, QPalette::AlternateBase, c.paneSand);
    p.setColor(group, QPalette::Text, c.inkText);
    p.setColor(group, QPalette::PlaceholderText, c.faint);
    p.setColor(group, QPalette::Button, c.surface);
    p.setColor(group, QPalette::ButtonText, c.inkText);
    p.setColor(group, QPalette::BrightText, c.onInk);
    p.setColor(group, QPalette::Highlight, c.accent);
    p.setColor(group, QPalette::HighlightedText, c.onInk);
    p.setColor(group, QPalette::Link, c.deepBrass);
    p.setColor(group, QPalette::LinkVisited, c.deepBrass);
    p.setColor(group, QPalette::ToolTipBase, c.ink);
    p.setColor(group, QPalette::ToolTipText, c.cream);
    p.setColor(group, QPalette::Light, c.surface);
    p.setColor(group, QPalette::Midlight, c.rimSand);
    p.setColor(group, QPalette::Mid, c.hairline);
    p.setColor(group, QPalette::Dark, c.strongHairline);
    p.setColor(group, QPalette::Shadow, c.shadeBrown);
  }
  // A disabled widget keeps the page colour behind it and changes its fills and texts.
  p.setColor(QPalette::Disabled, QPalette::Window, c.page);
  p.setColor(QPalette::Disabled, QPalette::Base, c.disabledFill);
  p.setColor(QPalette::Disabled, QPalette::Button, c.disabledFill);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
    p.setColor(QPalette::Disabled, role, c.disabledText);
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabledFill);
  return p;
}

void AppTheme::apply() {
  // With no application, or one without widgets, the cast gives null and nothing is installed.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Fonts that name Inter alone fall back to the colour emoji as well.
  QFont::insertSubstitutions(QString::fromLatin1(AppType::kFamily), emojiFamilies());
  QApplication::setFont(AppType::bodyMedium().font);
  QApplication::setPalette(palette());
}

}  // namespace app
