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
  if (dladdr(reinterpret_cast<void*>(&lazyModuleSymbol), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace

void* lazyModuleSymbol(const char* fileName, const char* symbol) {
  static std::mutex mutex;
  // Null once a module failed to load: it is not tried again on every call.
  static std::map<std::string, std::unique_ptr<QLibrary>> modules;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = modules.try_emplace(fileName);
  if (added) {
    auto module = std::make_unique<QLibrary>(appLibraryFolder() + QLatin1Char('/') + QString::fromUtf8(fileName));
    if (module->load()) {
      it->second = std::move(module);
    } else {
      qWarning().noquote() << "the module" << fileName << "could not be loaded:" << module->errorString();
    }
  }
  if (!it->second) return nullptr;
  return reinterpret_cast<void*>(it->second->resolve(symbol));
}

}  // namespace app
