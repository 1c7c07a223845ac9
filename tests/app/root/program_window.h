// The whole program in a test: its configuration pointed at the test backend, the page the router
// shows, and an event-driven, bounded wait.
#pragma once

#include "app/core/env/app_config.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace pobitest {

inline QString currentPage(QWidget* root) {
  auto* view = root ? root->findChild<pobi::RouterView*>(QStringLiteral("router-view")) : nullptr;
  return view && view->currentPage() ? view->currentPage()->objectName() : QString();
}

inline bool waitFor(const std::function<bool()>& done, int boundMs = 15'000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Writes a configuration for the test backend into `dir` and points the program and its
// preferences there; false when the file cannot be written.
inline bool pointProgramAtTestBackend(const QTemporaryDir& dir) {
  const auto& env = backendEnv();
  QFile f(dir.filePath("dev.json"));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(QJsonObject{{"SUPABASE_URL", QString::fromStdString(env.url)},
                                    {"SUPABASE_ANON_KEY", QString::fromStdString(env.anonKey)},
                                    {"SENTRY_DSN", ""}})
              .toJson());
  qputenv(app::kEnvFileVariable, dir.filePath("dev.json").toUtf8());
  qputenv("POBI_PREFS_DIR", dir.filePath("prefs").toUtf8());
  return true;
}

}  // namespace pobitest
