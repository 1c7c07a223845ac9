/*
 * Resolves the app's four folders through one helper: a root given to setRoot wins, otherwise Qt's
 * standard location is used, and the folder is created on each request. The root is a process-wide
 * static, so setting it changes every later answer but not paths already handed out.
 */
#include "platform/folders/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace pobi {

namespace {

QString& rootOverride() {
  static QString root;
  return root;
}

QString made(const QString& path) {
  if (path.isEmpty() || !QDir().mkpath(path)) return {};
  return QDir::cleanPath(path);
}

QString under(const char* name, QStandardPaths::StandardLocation fallback, const char* sub = nullptr) {
  if (!rootOverride().isEmpty()) return made(rootOverride() + '/' + QLatin1String(name));
  QString base = QStandardPaths::writableLocation(fallback);
  if (base.isEmpty()) return {};
  // Temporary and documents share one base location; the sub-folder keeps them apart.
  if (sub) base += '/' + QLatin1String(sub);
  return made(base);
}

}  // namespace

QString AppFolders::cache() { return under("cache", QStandardPaths::CacheLocation); }
QString AppFolders::support() { return under("support", QStandardPaths::AppDataLocation); }
// Not the system's shared temporary folder: other programs and users can see and race on it.
QString AppFolders::temporary() { return under("tmp", QStandardPaths::AppLocalDataLocation, "tmp"); }
QString AppFolders::documents() { return under("documents", QStandardPaths::AppLocalDataLocation, "documents"); }

void AppFolders::setRoot(const QString& root) { rootOverride() = root; }

}  // namespace pobi
