#include "host/data_folder.h"

#include "platform/device/device.h"
#include "platform/prefs/prefs.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace host {

void keepDataIn(const QString& dir) {
  if (dir.isEmpty()) return;
  const QString root = QDir(dir).absolutePath();
  keepSettingsIn(root);
  pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(root));
  // The store lives where the support folder is, as it does by default.
  if (qEnvironmentVariableIsEmpty(pobi::Prefs::kDirEnv))
    qputenv(pobi::Prefs::kDirEnv, QFile::encodeName(root + QStringLiteral("/support")));
}

}  // namespace host
