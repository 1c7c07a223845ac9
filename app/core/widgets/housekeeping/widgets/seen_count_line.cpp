/*
 * Builds its text once from the numbers given, so new numbers need a new widget.
 */
#include "app/core/widgets/housekeeping/widgets/seen_count_line.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QVBoxLayout>

namespace app {

SeenCountLine::SeenCountLine(int seen, int total, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("seen-count-line"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (total == 0) {
    // With a total of 0 the widget still exists but has no height and no text, so it adds no line.
    setFixedHeight(0);
    return;
  }
  auto* text = new StyledText(uiTexts(this).seenHeaderCount(seen, total), [] { return AppType::bodySmall(); });
  l->addWidget(text);
}

}  // namespace app
