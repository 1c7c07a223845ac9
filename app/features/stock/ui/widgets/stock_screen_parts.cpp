/*
 * Holds what stock pages share: a prompt for an item name, a hint line and a scrolling page
 * column. The two layout builders return a layout for the caller to place or to fill.
 */
#include "app/features/stock/ui/widgets/stock_screen_parts.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QCoro::Task<std::optional<QString>> askStockItemName(QWidget* context, SheetPromptAsk ask) {
  const AppLocalizations& t = uiTexts(context);
  const QString required = t.stockNameRequired();
  ask.label = t.stockItemNameHint();
  ask.capitalization = Capitalization::sentences;
  ask.fieldKey = QStringLiteral("stock-name");
  // Copies the message, because the check runs while the sheet is open and must not depend on this
  // function's locals. Trimming is for the test only: a name of spaces is refused, while one with
  // spaces around it passes this check unchanged.
  ask.validate = [required](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return required;
    return std::nullopt;
  };
  return showSheetPrompt(context, std::move(ask));
}

// The layout has no parent; its icon and text get one when the caller adds it to a widget's
// layout.
QHBoxLayout* stockDragHint(const QString& words, const QString& key) {
  auto* hint = new QHBoxLayout;
  hint->setContentsMargins(4, 0, 4, 0);
  hint->setSpacing(8);
  hint->addWidget(new LumoIcon(LumoGlyph::dragDots, 16, AppTheme::colors().faint), 0, Qt::AlignTop);
  auto* text = new StyledText(words, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  text->setObjectName(key);
  hint->addWidget(text, 1);
  return hint;
}

QVBoxLayout* stockScrollColumn(QWidget* page, const QString& scrollKey, QMargins margins) {
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(scrollKey);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(margins);
  l->setSpacing(12);
  // The column has its layout before setWidget, as QScrollArea needs it to.
  scroll->setWidget(new PageWidth(column));
  // The page must not have a layout yet, since this installs one on it.
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  return l;
}

}  // namespace app
