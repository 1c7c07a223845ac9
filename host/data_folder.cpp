#include "host/data_folder.h"

#include "platform/device/device.h"
#include "platform/prefs/prefs.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace host {

namespace {

class KeptFolders final : public pobi::RootedFolders {
 public:
  using RootedFolders::RootedFolders;
  [[nodiscard]] std::optional<QString> downloads() const override {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  }
};

}  // namespace

void keepDataIn(const QString& dir) {
  if (dir.isEmpty()) return;
  const QString root = QDir(dir).absolutePath();
  keepSettingsIn(root);
  pobi::Device::instance().setFolders(std::make_shared<KeptFolders>(root));
  // The store lives where the support folder is, as it does by default.
  if (qEnvironmentVariableIsEmpty(pobi::Prefs::kDirEnv))
    qputenv(pobi::Prefs::kDirEnv, QFile::encodeName(root + QStringLiteral("/support")));
}

}  // namespace host
