/*
 * Gives shell pages a scrolling column whose top room follows the height the bar reserves, and
 * records on a screen, as a dynamic property, which shell place it stands for.
 */
#include "app/core/ui/shell/shell_pages.h"

#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>

namespace app {

int ShellPages::topInsetOf(const QWidget* page) { return TopReserve::of(page); }

QWidget* ShellPages::scrolledColumn(QWidget* page, const QString& scrollName) {
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(scrollName);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  column->setAutoFillBackground(false);
  auto* width = new PageWidth(column);
  scroll->setWidget(width);
  // QScrollArea::setWidget turns background filling on for its widget, so this has to come after
  // it.
  scroll->widget()->setAutoFillBackground(false);
  // At the top of a shell's tab, the rows start below the bar and pass under it.
  QPointer<PageWidth> room(width);
  TopReserve::scrolls(scroll, [room](int height) {
    if (room) room->setTopRoom(height);
  });
  // The page must not have a layout yet, since Qt refuses a second one.
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll);
  return column;
}

void ShellPages::markPlace(QWidget* screen, const QString& id) {
  if (screen) screen->setProperty("pobiShellPlace", id);
}

QString ShellPages::placeOf(const QWidget* pushed) {
  if (!pushed) return {};
  // A pushed page wraps the screen that markPlace() marked, so the id is read from the inner
  // screen. An unmarked widget yields an empty string.
  if (const auto* page = qobject_cast<const PushedPage*>(pushed); page && page->screen())
    return page->screen()->property("pobiShellPlace").toString();
  return pushed->property("pobiShellPlace").toString();
}

}  // namespace app
