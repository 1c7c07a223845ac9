#pragma once
// Saves a widget's picture under build/<preset>/screenshots/, the folder the test run keeps.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace pobitest {

// The build folder above the test binary (the one holding CMakeCache.txt) + "/screenshots".
inline QString screenshotDir() {
  QDir dir(QCoreApplication::applicationDirPath());
  while (!QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))) && dir.cdUp()) {
  }
  const QString out = dir.filePath(QStringLiteral("screenshots"));
  QDir().mkpath(out);
  return out;
}

// Renders the widget at the given size and writes "<name>.png"; true when written.
inline bool saveScreenshot(QWidget* widget, const QString& name, QSize size) {
  widget->resize(size);
  widget->show();
  QCoreApplication::processEvents();
  return widget->grab().save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace pobitest
