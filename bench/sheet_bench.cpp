// Speed of the sheet system, printed:
//  - from the call that opens a sheet (a phone sheet at 390 x 844, a card at 1280 x 800) to its
//    first painted frame;
//  - each frame's time while a phone sheet is dragged down and back up at 390 x 844 (lightened, as
//    every routed page is, and at full glass, its backdrop filtered as it moves), and while a
//    desktop card comes and goes at 1280 x 800 (where sheets are cards, which do not drag), each
//    frame a real repaint of the window: p50, p99 and the worst frame beside the frame budget.
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "bench/bench_support.h"
#include "tests/app/core/ui/gallery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Window {
  QWidget window;
  pobi::Navigator* nav;
  explicit Window(QSize size) {
    QWidget* shell = size.width() >= 1024 ? gallery::desktopShell(7) : gallery::phoneShell(5);
    nav = new pobi::Navigator(shell);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    app::RenderLite::mark(nav, 1, false);
    window.resize(size);
    window.show();
    QCoreApplication::processEvents();
  }
};

QCoro::Task<bool> askConfirm(QWidget* at) {
  app::SheetConfirmAsk ask;
  ask.title = QStringLiteral("Remove Flat 4?");
  ask.message = QStringLiteral("Its checklist, notes and photos go for everyone on the team.");
  ask.confirmLabel = QStringLiteral("Remove");
  ask.danger = true;
  return app::showSheetConfirm(at, ask);
}

void closeAll(pobi::Navigator* nav) {
  nav->popToBase();
  for (QObject* o : nav->findChildren<QObject*>()) {
    if (auto* sheet = qobject_cast<app::SheetTransition*>(o)) sheet->route()->finishRun();
    if (auto* fade = qobject_cast<app::FadeScaleTransition*>(o)) fade->progress().finishRun();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Times of 600 frames, each made by `frame(i)`.
std::vector<double> frameTimes(const std::function<void(int)>& frame) {
  std::vector<double> times;
  for (int i = 0; i < 600; ++i) {
    QElapsedTimer t;
    t.start();
    frame(i);
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  return times;
}

void printFrames(const char* what, const std::vector<double>& times) {
  const auto p = benchsupport::percentiles(times);
  const double worst = *std::max_element(times.begin(), times.end());
  const auto over = std::count_if(times.begin(), times.end(), [](double ms) { return ms > 16; });
  std::printf("%s: %zu frames, p50 %.1f ms, p99 %.1f ms, worst %.1f ms, %ld over 16 ms "
              "(budget: p99 under 16 ms, none over 33 ms)\n",
              what, p.n, p.p50, p.p99, worst, long(over));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app::AppTheme::apply();
  app::KitStyle::install();
  app::AppLocalizations::setCurrent(std::shared_ptr<const app::AppLocalizations>(
      app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")))));
  std::printf("load %s\n", benchsupport::loadAverage().c_str());

  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    Window w(size);
    QPixmap frame(size);
    // Once to warm the font and glyph caches, as a running app has them.
    [[maybe_unused]] auto warm = askConfirm(w.nav->basePage());
    QCoreApplication::processEvents();
    w.window.render(&frame);
    closeAll(w.nav);
    std::vector<double> firstFrame;
    for (int i = 0; i < 25; ++i) {
      QElapsedTimer t;
      t.start();
      [[maybe_unused]] auto open = askConfirm(w.nav->basePage());
      QCoreApplication::processEvents();
      w.window.render(&frame);
      firstFrame.push_back(t.nsecsElapsed() / 1e6);
      closeAll(w.nav);
    }
    std::printf("%s, %dx%d: from the call to the first painted frame %.1f ms (median of 25)\n",
                size.width() >= 1024 ? "confirmation card" : "confirmation sheet", size.width(), size.height(),
                median(firstFrame));
  }

  // As the app draws it (every routed page lightened, so the glass is solid), then at full glass,
  // where the backdrop under the sheet is filtered as it moves.
  for (const bool glass : {false, true}) {
    Window phone(QSize(390, 844));
    if (glass) app::RenderLite::mark(phone.nav, 0, true);
    [[maybe_unused]] auto open = askConfirm(phone.nav->basePage());
    for (QObject* o : phone.nav->findChildren<QObject*>())
      if (auto* sheet = qobject_cast<app::SheetTransition*>(o)) sheet->route()->finishRun();
    QCoreApplication::processEvents();
    auto* body = qobject_cast<app::LiquidGlassSheet*>(phone.nav->top()->content());
    if (!body || !body->drag() || !body->drag()->start()) {
      std::printf("no draggable sheet\n");
      return 1;
    }
    QPixmap frame(phone.window.size());
    // A shown window's backing store has been written before: no first-touch page faults in frame 0.
    frame.fill(Qt::white);
    const auto times = frameTimes([&](int i) {
      // Down and back up, 4 points a frame, never far enough to close.
      body->drag()->update((i / 50) % 2 == 0 ? 4 : -4);
      QCoreApplication::processEvents();
      phone.window.render(&frame);
    });
    body->drag()->end(0);
    printFrames(glass ? "dragging a confirmation sheet at full glass, 390x844" : "dragging a confirmation sheet, 390x844",
                times);
  }
  {
    Window desk(QSize(1280, 800));
    [[maybe_unused]] auto open = askConfirm(desk.nav->basePage());
    app::FadeScaleTransition* fade = nullptr;
    for (QObject* o : desk.nav->findChildren<QObject*>())
      if (auto* f = qobject_cast<app::FadeScaleTransition*>(o)) fade = f;
    if (!fade) {
      std::printf("no desktop card\n");
      return 1;
    }
    fade->progress().finishRun();
    QCoreApplication::processEvents();
    QPixmap frame(desk.window.size());
    frame.fill(Qt::white);
    const auto times = frameTimes([&](int i) {
      // In and out over 25 frames each, as its 200 ms run would be drawn at 120 frames a second.
      const int k = i % 50;
      fade->progress().set(k < 25 ? 1 - k / 25.0 : (k - 25) / 25.0);
      QCoreApplication::processEvents();
      desk.window.render(&frame);
    });
    printFrames("a confirmation card coming and going, 1280x800", times);
  }
  return 0;
}
