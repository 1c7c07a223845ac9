#pragma once
// The one visual table of the app: its colour roles and the Qt palette made from them. The app is
// always light: it follows no desktop mode. Every view reads its colours from here at paint time.

#include <QColor>
#include <QPalette>

class QApplication;
class QWidget;

namespace app {

// Colour roles by what they are for.
struct AppColorRoles {
  QColor ink;             // dark fills: primary buttons, success toasts, badges, selected chips
  QColor inkText;         // default text and titles
  QColor softInk;         // explanatory text
  QColor darkGrey;        // dark grey text
  QColor muted;           // secondary lines, small body text
  QColor faint;           // hints, captions, chevrons, muted labels
  QColor accent;          // accent text and glyphs, carets, focus rings, hover tint
  QColor deepBrass;       // the seed and primary colour: link text, the selected tab
  QColor gold;            // glyphs and initials on ink
  QColor danger;
  QColor cream;           // text on ink
  QColor onInk;           // white text and glyphs on ink fills
  QColor surface;         // white cards, tiles and fields
  QColor glassCream;      // the solid fill of glass in its low-cost form
  QColor glassTint;
  QColor page;            // page (scaffold) and app bar background
  QColor paneSand;        // detail panes and information toasts
  QColor rimSand;
  QColor lightCream;
  QColor popoverCream;
  QColor sand;
  QColor hairline;        // thin borders, dividers, drag handles
  QColor strongHairline;
  QColor skeleton;        // placeholder fills
  QColor darkerSand;      // grab handles
  QColor warmWell;
  QColor dangerWell;
  QColor shadeBrown;      // shadows, rules and tracks
  QColor disabledFill;
  QColor disabledText;
  QColor barGrey;         // unselected tabs
  QColor amber;           // a pause that still runs
  QColor tabHighlight;    // the bottom bar's moving highlight
  QColor confirmGreen;    // a day's work seen: the confirmed line
  QColor confirmWell;     // the pale green of the card asking to confirm a day
};

class AppTheme {
 public:
  AppTheme() = delete;

  [[nodiscard]] static const AppColorRoles& colors();

  // The Qt palette: window = page, base = surface, text = ink text, highlight = accent.
  [[nodiscard]] static QPalette palette();

  // Start-up: the app font and palette, whatever mode the desktop is in.
  static void apply();

  // `c` at `opacity` (0..1) of its own alpha.
  [[nodiscard]] static QColor alpha(QColor c, double opacity);
  // Hover tint of tappable rows: the accent at 4 %.
  [[nodiscard]] static QColor hoverTint() { return alpha(colors().accent, 0.04); }
};

}  // namespace app
