#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en"))));
  // Exports land in a folder of this run, not in the Downloads of whoever runs the tests.
  QTemporaryDir folders;
  pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(folders.path()));
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  pobi::Device::instance().setFolders(nullptr);
  return failed;
}
