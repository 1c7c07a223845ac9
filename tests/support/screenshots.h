#pragma once
// Screenshots of views for people to look at. Saves PNG files under the preset's build folder
// (build/<preset>/screenshots/, build/ci/screenshots/ in CI), which the test run keeps.
//
//   pobitest::saveScreenshot(widget, "sheet-open");               // one file, as the widget is
//   pobitest::shootVariants("profile", [](const pobitest::ShotVariant&) { return new Screen; });
//   pobitest::shootLanguages("profile", {"fr", "it", "pt"}, [](const pobitest::ShotVariant&) { return new Screen; });
//
// shootVariants builds the view afresh for each variant: 390x844 and 1280x800, English and Arabic
// (the application right to left, as the app sets it; Arabic texts fall back to English until they
// exist), and saves <name>-<width>x<height>-<en|ar>.png. The target that uses it defines
// POBI_SCREENSHOT_DIR (see tests/app/core/ui/CMakeLists.txt).
#include "app/core/i18n/resolve_locale.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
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

// Speaks `language` as the app does when it applies one: the application's layout direction (so
// sheets and every window follow), the formatting locale and the texts.
inline void useAppLanguage(const QString& language) {
  QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
  QLocale::setDefault(app::formattingLocaleFor(language));
  app::AppLocalizations::setCurrent(
      std::shared_ptr<const app::AppLocalizations>(app::lookupAppLocalizations(app::L10nLocale(language))));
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

// Builds the view for one variant in `language`, shows it, runs `prepare` and saves it as
// <name>-<suffix>.png; returns the saved path.
inline QString shootOne(const QString& name, const ShotVariant& v, const QString& language,
                        const std::function<QWidget*(const ShotVariant&)>& build,
                        const std::function<void(QWidget*)>& prepare, const QString& suffix) {
  useAppLanguage(language);
  std::unique_ptr<QWidget> w(build(v));
  w->resize(v.size);
  w->show();
  settleView();
  if (prepare) {
    prepare(w.get());
    settleView();
  }
  return saveScreenshot(w.get(), name + QLatin1Char('-') + suffix);
}

// Builds, shows and saves the view in every variant; returns the saved paths. `prepare` runs after
// the view is shown at its size (to open a detail, select a tab...), before the shot.
inline QStringList shootVariants(const QString& name, const std::function<QWidget*(const ShotVariant&)>& build,
                                 const std::function<void(QWidget*)>& prepare = {}) {
  QStringList paths;
  const QLocale locale;
  const auto catalogue = app::AppLocalizations::current();
  for (const ShotVariant& v : allVariants())
    paths << shootOne(name, v, v.rtl ? QStringLiteral("ar") : QStringLiteral("en"), build, prepare, v.suffix());
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  app::AppLocalizations::setCurrent(catalogue);
  return paths;
}

// The phone-size view once per left-to-right language, saved as
// <name>-390x844-<language>.png: longer words must still fit.
inline QStringList shootLanguages(const QString& name, const QStringList& languages,
                                  const std::function<QWidget*(const ShotVariant&)>& build,
                                  const std::function<void(QWidget*)>& prepare = {}) {
  QStringList paths;
  const auto catalogue = app::AppLocalizations::current();
  const QLocale locale;
  const ShotVariant phone{QSize(390, 844), false};
  for (const QString& language : languages)
    paths << shootOne(name, phone, language, build, prepare, QStringLiteral("390x844-") + language);
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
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
