#include "app/l10n/app_localizations.h"
#include "tests/support/crash_stack.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  pobitest::keepCrashStacks();
  QApplication qapp(argc, argv);
  app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en"))));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
