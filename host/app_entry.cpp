// The app side of the Pobi program, a module the launcher loads once its window's first frame is on
// screen: it brings the App library and everything the app needs, registers the host's channels and
// starts the app in the window the launcher shows.
#include "app/main.h"
#include "host/app_entry.h"
#include "host/data_folder.h"
#include "host/jpeg_channel.h"
#include "host/power_channel.h"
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
  app::main();
}
