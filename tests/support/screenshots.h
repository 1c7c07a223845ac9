#pragma once
// Screenshots of views for people to look at. Saves PNG files under the preset's build folder
// (build/<preset>/screenshots/, build/ci/screenshots/ in CI), which the test run keeps.
//
//   pobitest::saveScreenshot(widget, "sheet-open");               // one file, as the widget is
//   pobitest::shootVariants("profile", [](const pobitest::ShotVariant&) { return new Screen; });
//
// shootVariants builds the view afresh for each variant: 390x844 and 1280x800, English and Arabic
// (right to left; Arabic texts fall back to English until they exist), and saves
// <name>-<width>x<height>-<en|ar>.png. The target that uses it defines
// POBI_SCREENSHOT_DIR (see tests/app/core/ui/CMakeLists.txt).
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

namespace pobitest {

inline QString screenshotDir() {
#ifdef POBI_SCREENSHOT_DIR
  const QString dir = QStringLiteral(POBI_SCREENSHOT_DIR);
#else
  // The build folder above the test binary (the one holding CMakeCache.txt).
  QDir build(QCoreApplication::applicationDirPath());
  while (!QFileInfo::exists(build.filePath(QStringLiteral("CMakeCache.txt"))) && build.cdUp()) {
  }
  const QString dir = build.filePath(QStringLiteral("screenshots"));
#endif
  QDir().mkpath(dir);
  return dir;
}

// Saves what `w` shows now at device pixel ratio `dpr`; returns the file's path.
inline QString saveScreenshot(QWidget* w, const QString& name, double dpr = 1.0) {
  app::KitStyle::install();  // the scrollbars and focus rings the app shows
  QPixmap pm(w->size() * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  w->render(&pm);
  const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  pm.save(path);
  return path;
}

// Shows `w` at `size`, lets it settle and saves it; true when the file was written.
inline bool saveScreenshot(QWidget* w, const QString& name, QSize size);

struct ShotVariant {
  QSize size;
  bool rtl;
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1x%2-%3")
        .arg(size.width())
        .arg(size.height())
        .arg(rtl ? QStringLiteral("ar") : QStringLiteral("en"));
  }
};

inline std::vector<ShotVariant> allVariants() {
  std::vector<ShotVariant> out;
  for (QSize size : {QSize(390, 844), QSize(1280, 800)})
    for (bool rtl : {false, true}) out.push_back({size, rtl});
  return out;
}

// Lets pending layout, paints and deferred deletions run, and lets finite animations (fades,
// springs) finish, for at most two seconds. Endless ones (spinners, shimmer) keep running.
inline void settleView() {
  QElapsedTimer clock;
  clock.start();
  auto moving = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running && a->loopCount() != -1) return true;
    return false;
  };
  do {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  } while ((moving() || clock.elapsed() < 30) && clock.elapsed() < 2000);
}

// Builds, shows and saves the view in every variant; returns the saved paths. `prepare` runs after
// the view is shown at its size (to open a detail, select a tab...), before the shot.
inline QStringList shootVariants(const QString& name, const std::function<QWidget*(const ShotVariant&)>& build,
                                 const std::function<void(QWidget*)>& prepare = {}) {
  QStringList paths;
  app::KitStyle::install();
  const auto catalogue = app::AppLocalizations::current();
  for (const ShotVariant& v : allVariants()) {
    QApplication::setLayoutDirection(v.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    app::AppLocalizations::setCurrent(std::shared_ptr<const app::AppLocalizations>(
        app::lookupAppLocalizations(app::L10nLocale(v.rtl ? QStringLiteral("ar") : QStringLiteral("en")))));
    std::unique_ptr<QWidget> w(build(v));
    w->setLayoutDirection(v.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    w->resize(v.size);
    w->show();
    settleView();
    if (prepare) {
      prepare(w.get());
      settleView();
    }
    paths << saveScreenshot(w.get(), name + QLatin1Char('-') + v.suffix());
  }
  QApplication::setLayoutDirection(Qt::LeftToRight);
  app::AppLocalizations::setCurrent(catalogue);
  return paths;
}

inline bool saveScreenshot(QWidget* w, const QString& name, QSize size) {
  w->resize(size);
  w->show();
  settleView();
  return QFileInfo::exists(saveScreenshot(w, name));
}

}  // namespace pobitest
