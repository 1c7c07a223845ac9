/*
 * Hands out a reference, so the English fallback is a static, built on first need and kept until
 * the program ends.
 */
#include "app/core/i18n/ui_texts.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <memory>

namespace app {

const AppLocalizations& uiTexts(const QObject* context) {
  if (auto* l = AppLocalizations::maybeOf(context)) return *l;
  static const std::shared_ptr<const AppLocalizations> english(lookupAppLocalizations(L10nLocale(QStringLiteral("en"))));
  return *english;
}

}  // namespace app
