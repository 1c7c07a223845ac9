#pragma once
// The words a window shows as the server stored them: an inbox row of a type the app does not word
// itself keeps the title and body the server wrote, in the language the member spoke at that moment.
// They are data, not words the app left behind after a change of language.

#include "app/core/domain/notifications/data/app_notification.h"
#include "app/features/notifications/data/notification_text.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/language_checks.h"

#include <QSet>
#include <QWidget>

namespace pobitest {

inline QSet<QString> storedWordsShownIn(QWidget* window) {
  QSet<QString> out;
  const auto texts = app::AppLocalizations::current();
  if (!texts || !window) return out;
  for (const app::NotificationInboxScreen* inbox : window->findChildren<app::NotificationInboxScreen*>())
    for (const app::AppNotification& row : inbox->shownRows()) {
      // The zone only moves the app's own words; the stored ones stand as they are.
      if (app::NotificationText::of(*texts, row, QStringLiteral("UTC")) != app::NotificationText{row.title, row.body})
        continue;
      out << plainOf(row.title);
      if (row.body) out << plainOf(*row.body);
    }
  return out;
}

}  // namespace pobitest
