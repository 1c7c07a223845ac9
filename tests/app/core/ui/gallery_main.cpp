// The chrome's gallery: `pobi_gallery` opens the desktop shell, the phone shell and every state view
// in windows; `--rtl` shows them right to left.
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/gallery.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The theme and the style go in first, so all three windows are built and sized under them.
  app::AppTheme::apply();
  app::KitStyle::install();
  // One flag sets both the direction and the words: with it the layout runs right to left in
  // Arabic, without it the words are English.
  const bool rtl = args.contains(QStringLiteral("--rtl"));
  if (rtl) QApplication::setLayoutDirection(Qt::RightToLeft);
  app::AppLocalizations::setCurrent(std::shared_ptr<const app::AppLocalizations>(
      app::lookupAppLocalizations(app::L10nLocale(rtl ? QStringLiteral("ar") : QStringLiteral("en")))));
  QWidget* desktop = gallery::desktopShell(7);
  desktop->setWindowTitle(QStringLiteral("Gallery: desktop shell"));
  desktop->resize(1280, 800);
  desktop->show();
  QWidget* phone = gallery::phoneShell(5);
  phone->setWindowTitle(QStringLiteral("Gallery: phone shell"));
  phone->resize(390, 844);
  phone->show();
  QWidget* views = gallery::allViews();
  views->setWindowTitle(QStringLiteral("Gallery: states and feedback"));
  views->resize(900, 900);
  views->show();
  // The shells have no parent and are not deleted here, so they last as long as the process; by
  // Qt's default the loop ends when the last window is closed.
  return app.exec();
}
