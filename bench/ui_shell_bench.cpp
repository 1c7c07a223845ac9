// Speed of the app's chrome, printed:
//  - the desktop shell with 7 tabs, from nothing to its first painted frame at 1280 x 800;
//  - each frame's time while a tab scrolls under the glass app bar, the phone shell at 390 x 844 and
//    the desktop shell at 1280 x 800, each frame a real repaint of the window: p50, p99 and the worst
//    frame beside the frame budget.
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "bench/bench_support.h"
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

// The visible scroll view with the most to scroll.
QAbstractScrollArea* tallestScroll(QWidget* shell) {
  QAbstractScrollArea* best = nullptr;
  for (auto* s : shell->findChildren<QAbstractScrollArea*>())
    if (s->isVisible() && (!best || s->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()))
      best = s;
  return best;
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

  std::printf("load %s\n", benchsupport::loadAverage().c_str());
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    const bool desktop = size.width() >= 1024;
    QWidget* shell = desktop ? gallery::desktopShell(7) : gallery::phoneShell(5);
    shell->resize(size);
    shell->show();
    QCoreApplication::processEvents();
    QAbstractScrollArea* scroll = desktop ? tallestScroll(shell) : gallery::scrollOf(shell);
    if (!scroll) {
      std::printf("no scroll view in the %s shell\n", desktop ? "desktop" : "phone");
      return 1;
    }
    QScrollBar* bar = scroll->verticalScrollBar();
    QPixmap frame(shell->size());
    // A shown window's backing store has been written before: no first-touch page faults in frame 0.
    frame.fill(Qt::white);
    std::vector<double> times;
    for (int i = 0; i < 600; ++i) {
      QElapsedTimer t;
      t.start();
      // Down and back up, 6 points a frame: the title row collapses and returns on the way.
      const int step = (i / 150) % 2 == 0 ? 6 : -6;
      bar->setValue(bar->value() + step);
      QCoreApplication::processEvents();
      shell->render(&frame);
      times.push_back(t.nsecsElapsed() / 1e6);
    }
    const auto p = benchsupport::percentiles(times);
    const double worst = *std::max_element(times.begin(), times.end());
    const auto over = std::count_if(times.begin(), times.end(), [](double ms) { return ms > 16; });
    std::printf("scroll under the glass app bar, %dx%d (range %d): %zu frames, p50 %.1f ms, p99 %.1f ms, "
                "worst %.1f ms, %ld over 16 ms (budget: p99 under 16 ms, none over 33 ms)\n",
                size.width(), size.height(), bar->maximum(), p.n, p.p50, p.p99, worst, long(over));
    delete shell;
  }
  return 0;
}
