// The app side of the Pobi program, a module the launcher loads once its window's first frame is on
// screen: it brings the App library and everything the app needs, registers the host's channels and
// starts the app in the window the launcher shows.
#include "app/main.h"
#include "host/app_entry.h"
#include "host/data_folder.h"
#include "host/jpeg_channel.h"
#include "host/power_channel.h"
#include "host/share_in_channel.h"
#include "host/system_channels.h"
#include "platform/channels/channels.h"
#include "platform/shell/shell.h"

#include <QMainWindow>

extern "C" Q_DECL_EXPORT void pobiTakeOver(QMainWindow* window) {
  host::keepDataIn(qEnvironmentVariable(host::kDataDirVariable));
  pobi::Shell::setWindow(window);
  host::registerJpegChannel(pobi::Channels::instance());
  host::registerTimezoneChannel(pobi::Channels::instance());
  host::registerPowerChannels(pobi::Channels::instance());
  // Files dropped on the window or handed over by a second start wait in the data folder's shares.
  auto inbox = std::make_shared<host::ShareInbox>(host::shareFolderOf(qEnvironmentVariable(host::kDataDirVariable)));
  host::registerShareInChannel(pobi::Channels::instance(), inbox);
  host::acceptShareDrops(window, [inbox](const QStringList& paths) { inbox->hand(paths); });
  QObject::connect(inbox.get(), &host::ShareInbox::raiseWindow, window, [window] {
    window->showNormal();
    window->raise();
    window->activateWindow();
  });
  inbox->pullFrom(window->findChild<QObject*>(QStringLiteral("pobiShareDoor")));
  app::main();
}
