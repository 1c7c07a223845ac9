/*
 * Loads shared libraries from the App library's folder on first request and looks up symbols in
 * them. One map, guarded by one mutex, remembers each module by file name, including those that
 * failed, so loading is tried once per name. Both public functions hold that mutex for their whole
 * run.
 */
#include "app/core/modules/lazy_module.h"

#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace app {

namespace {

// The folder of the App library, wherever the program that loaded it stands.
QString appLibraryFolder() {
  Dl_info info{};
  // dladdr names the library file that holds this function's address; the program's own folder may
  // differ.
  if (dladdr(reinterpret_cast<void*>(&lazyModuleSymbol), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace

namespace {

struct Loaded {
  // Null once the module failed to load: it is not tried again on every call.
  std::unique_ptr<QLibrary> library;
  QString error;
};

std::mutex& modulesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, Loaded>& modules() {
  static std::map<std::string, Loaded> loaded;
  return loaded;
}

}  // namespace

void* lazyModuleSymbol(const char* fileName, const char* symbol) {
  std::lock_guard<std::mutex> lock(modulesMutex());
  auto [it, added] = modules().try_emplace(fileName);
  if (added) {
    auto module = std::make_unique<QLibrary>(appLibraryFolder() + QLatin1Char('/') + QString::fromUtf8(fileName));
    if (module->load()) {
      it->second.library = std::move(module);
    } else {
      it->second.error = module->errorString();
      qWarning().noquote() << "the module" << fileName << "could not be loaded:" << it->second.error;
    }
  }
  if (!it->second.library) return nullptr;
  void* found = reinterpret_cast<void*>(it->second.library->resolve(symbol));
  // Cleared on success, so the error speaks of the latest symbol only. A load error stays, since
  // the return above comes first.
  it->second.error = found ? QString() : it->second.library->errorString();
  return found;
}

QString lazyModuleError(const char* fileName) {
  std::lock_guard<std::mutex> lock(modulesMutex());
  const auto it = modules().find(fileName);
  // Looking up with find adds no entry; an added one would pass for a module that failed to load.
  return it == modules().end() ? QString() : it->second.error;
}

}  // namespace app
