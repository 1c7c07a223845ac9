/*
 * Keeps screen makers in one process-wide table keyed by shell and id; make() calls the stored
 * maker anew on each request.
 */
#include "app/core/ui/shell/shell_screens.h"

#include <QHash>

namespace app {

namespace {

QHash<QString, ShellScreenMaker>& table() {
  static QHash<QString, ShellScreenMaker> screens;
  return screens;
}

QString keyOf(ShellKind shell, const QString& id) {
  // The prefix keeps equal ids apart: "home" becomes "manager/home" or "worker/home".
  return (shell == ShellKind::manager ? QStringLiteral("manager/") : QStringLiteral("worker/")) + id;
}

}  // namespace

void ShellScreens::add(ShellKind shell, const QString& id, ShellScreenMaker make) {
  // An empty maker is ignored and leaves an earlier entry in place, so has() implies a callable
  // maker.
  if (make) table().insert(keyOf(shell, id), std::move(make));
}

void ShellScreens::remove(ShellKind shell, const QString& id) { table().remove(keyOf(shell, id)); }

bool ShellScreens::has(ShellKind shell, const QString& id) { return table().contains(keyOf(shell, id)); }

QWidget* ShellScreens::make(ShellKind shell, const QString& id, pobi::ProviderContainer& container) {
  const auto it = table().constFind(keyOf(shell, id));
  return it == table().constEnd() ? nullptr : (*it)(container);
}

}  // namespace app
