#include "app/core/ui/prompts/past_date_sheet.h"

#include "app/core/i18n/resolve_locale.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"

namespace app {

bool isPastDay(const QDate& day, const std::optional<QDate>& today) {
  if (!today) return false;
  return day < *today;
}

QCoro::Task<bool> confirmPastDate(QWidget* context, QDate day, std::optional<QDate> today) {
  if (!isPastDay(day, today)) co_return true;
  const AppLocalizations& l = uiTexts(context);
  // "EEE d MMM" in the catalogue's language, as in Tue 15 Dec.
  const QString shown = formattingLocaleFor(l.localeName()).toString(day, QStringLiteral("ddd d MMM"));
  // Built before the await: temporaries inside an awaited call are not safe with this compiler.
  SheetConfirmAsk ask;
  ask.title = l.pastDateTitle();
  ask.message = l.pastDateBody(shown);
  ask.confirmLabel = l.pastDateConfirm();
  const bool answer = co_await showSheetConfirm(context, std::move(ask));
  co_return answer;
}

}  // namespace app
