/*
 * Runs the tests under a QApplication with English texts installed, since widgets need an
 * application object; the platform defaults to offscreen unless the environment names one.
 */
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app::AppLocalizations::setCurrent(std::shared_ptr<const app::AppLocalizations>(
      app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")))));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
