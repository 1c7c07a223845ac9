#pragma once
// A screen framed as a shell shows one of its places: on a desktop-size window in the desktop shell,
// beside its sidebar; on a phone-size one as the page the tab pushes, under its own title bar. For the
// screenshots of list screens whose detail opens beside the list.
#include "app/core/data/providers_of.h"
#include "app/core/ui/shell/desktop_shell.h"
#include "app/core/ui/shell/split_page.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QVBoxLayout>

namespace pobitest {

inline QWidget* destinationFrame(pobi::ProviderContainer& c, QSize size, const QString& title, QWidget* screen) {
  auto* frame = new QWidget;
  app::ProvidersOf::setScope(frame, &c);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  if (size.width() < pobi::Desktop::kBreakpoint) {
    layout->addWidget(new pobi::Navigator(new app::PushedPage(app::namedTitle(title), screen)));
    return frame;
  }
  const QString id = QStringLiteral("place");
  layout->addWidget(new app::DesktopShell({{id, app::LumoGlyph::home, title, 0, {}}}, {},
                                          {{id, app::namedTitle(title), [screen] { return screen; }, false, true}}, id,
                                          [](QString) {}));
  return frame;
}

}  // namespace pobitest
