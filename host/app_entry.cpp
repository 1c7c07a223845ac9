// The app side of the Pobi program, a module the launcher loads once its window's first frame is on
// screen: it holds the App library and everything the app needs, registers the host's channels and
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

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// The loader reads the module's relocation table once, while it maps the module, and never again
// (calls bind through their own small table): its megabytes need not stay in the window's memory.
// They stay in the file, so nothing is lost if something reads them after all.
void releaseRelocationTable(void* inModule) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(inModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) return;
  std::uintptr_t table = 0;
  std::uintptr_t size = 0;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_RELA) table = d->d_un.d_ptr;
    if (d->d_tag == DT_RELASZ) size = d->d_un.d_val;
  }
  if (table == 0 || size == 0) return;
  // The loader leaves the address as linked or moves it by the module's base, by platform.
  if (table < map->l_addr) table += map->l_addr;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (table + page - 1) / page * page;
  const std::uintptr_t to = (table + size) / page * page;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

extern "C" Q_DECL_EXPORT void pobiTakeOver(QMainWindow* window) {
  releaseRelocationTable(reinterpret_cast<void*>(&pobiTakeOver));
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
