/*
 * Runs the linked tests under one QApplication, with English set as the current texts beforehand.
 */
#include "app/l10n/app_localizations.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en"))));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
