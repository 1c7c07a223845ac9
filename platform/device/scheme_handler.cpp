/*
 * Checks that a link's scheme has a handler before passing the link to an opener; when none is
 * registered the opener is never called. On Linux the lookup runs xdg-mime and blocks the caller
 * until it answers or the time limit passes.
 */
#include "platform/device/scheme_handler.h"

#include <QProcess>
#include <QStandardPaths>

namespace pobi {

QString systemSchemeHandler(const QString& scheme) {
#if defined(Q_OS_LINUX)
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return {};
  QProcess query;
  query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
  if (!query.waitForFinished(3000)) {
    // The child is killed and waited for, so the QProcess is not destroyed while it still runs.
    query.kill();
    query.waitForFinished(500);
    return {};
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
#else
  return scheme;
#endif
}

bool openWhenHandled(const QUrl& url, const SchemeHandlerQuery& query, const std::function<bool(const QUrl&)>& open) {
  if (!url.isValid() || !open) return false;
  const QString scheme = url.scheme().toLower();
  // A browser or a file manager stands behind these; mail and apps may well be missing.
  static const QStringList common{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")};
  // Without a query every scheme goes on to `open`; "mailto" with an empty answer stops here.
  if (!common.contains(scheme) && query && query(scheme).isEmpty()) return false;
  return open(url);
}

}  // namespace pobi
