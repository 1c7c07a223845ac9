/*
 * Points per-user native QSettings at the folder's "settings" subfolder; an empty name changes
 * nothing.
 */
#include "host/data_folder.h"

#include <QDir>
#include <QSettings>

namespace host {

void keepSettingsIn(const QString& dir) {
  if (dir.isEmpty()) return;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir(dir).absolutePath() + QStringLiteral("/settings"));
}

}  // namespace host
