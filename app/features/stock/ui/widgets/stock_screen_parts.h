#pragma once
// What the stock lists and their pages build the same way: the item-name sheet, the reorder hint and
// the scrolling column.

#include "app/core/ui/prompts/sheet_menu.h"

#include <QCoroTask>
#include <QMargins>
#include <QString>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace app {

// Asks for a stock item's name with the ask's title, body, start and button; a blank name is refused
// under the field.
QCoro::Task<std::optional<QString>> askStockItemName(QWidget* context, SheetPromptAsk ask);

// The line under a list that reorders by dragging: the drag dots and the words.
[[nodiscard]] QHBoxLayout* stockDragHint(const QString& words, const QString& key);

// Fills the page with a scrolling column held to the page width and hands back the column's layout.
QVBoxLayout* stockScrollColumn(QWidget* page, const QString& scrollKey, QMargins margins);

}  // namespace app
