#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/l10n/app_localizations.h"
#include "app/main.h"
#include "app/root/feature_hooks.h"
#include "tests/support/crash_stack.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  pobitest::keepCrashStacks();
  QApplication qapp(argc, argv);
  // The app as app::main puts it together: its theme and style, and every feature's hooks (the real
  // conversation screen, profiles, openers), so the walk sees the screens a member sees.
  app::AppTheme::apply();
  app::KitStyle::install();
  app::installAppBehaviours();
  app::installFeatureHooks();
  app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en"))));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
