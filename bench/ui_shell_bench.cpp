// Speed of the app's chrome, printed:
//  - the desktop shell with 7 tabs, from nothing to its first painted frame at 1280 x 800;
//  - frames per second while the phone shell's first tab scrolls under the glass app bar, each
//    frame a real repaint of the window.
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/gallery.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app::AppTheme::apply();
  app::KitStyle::install();
  app::AppLocalizations::setCurrent(std::shared_ptr<const app::AppLocalizations>(
      app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")))));

  // Warm the font and icon caches once, as a running app would have them.
  {
    QWidget* w = gallery::desktopShell(7);
    w->resize(1280, 800);
    (void)w->grab();
    delete w;
  }

  std::vector<double> build, paint;
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer t;
    t.start();
    QWidget* w = gallery::desktopShell(7);
    w->resize(1280, 800);
    w->show();
    QCoreApplication::processEvents();
    const double built = t.nsecsElapsed() / 1e6;
    QPixmap frame(w->size());
    w->render(&frame);
    const double painted = t.nsecsElapsed() / 1e6;
    build.push_back(built);
    paint.push_back(painted);
    delete w;
  }
  std::printf("desktop shell, 7 tabs, 1280x800: built and shown in %.1f ms, first frame painted at %.1f ms (median of 15)\n",
              median(build), median(paint));

  QWidget* phone = gallery::phoneShell(5);
  phone->resize(390, 844);
  phone->show();
  QCoreApplication::processEvents();
  QAbstractScrollArea* scroll = gallery::scrollOf(phone);
  if (!scroll) {
    std::printf("no scroll view in the phone shell\n");
    return 1;
  }
  QScrollBar* bar = scroll->verticalScrollBar();
  const int frames = 600;
  QPixmap frame(phone->size());
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < frames; ++i) {
    // Down and back up, 6 points a frame: the title row collapses and returns on the way.
    const int step = (i / 150) % 2 == 0 ? 6 : -6;
    bar->setValue(bar->value() + step);
    QCoreApplication::processEvents();
    phone->render(&frame);
  }
  const double seconds = t.nsecsElapsed() / 1e9;
  std::printf("scroll under the glass app bar, 390x844: %d frames in %.2f s = %.0f frames per second\n", frames,
              seconds, frames / seconds);
  delete phone;
  return 0;
}
