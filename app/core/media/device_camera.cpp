#include "app/core/media/device_camera.h"

#include "app/core/modules/lazy_module.h"

#include <QDebug>

namespace app {

namespace {

std::shared_ptr<pobi::CameraDevice> loadedCamera() {
  if (qEnvironmentVariable("POBI_DEVICE_CAMERA") == QLatin1String("none")) return std::make_shared<pobi::NoCamera>();
  using Entry = const pobi::CameraModule* (*)();
  auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(pobi::kCameraModuleFile, pobi::kCameraModuleEntry));
  const pobi::CameraModule* module = entry ? entry() : nullptr;
  if (!module || module->version != pobi::kCameraModuleVersion) {
    if (module) qWarning() << "the camera module is from another build";
    return std::make_shared<pobi::NoCamera>();
  }
  return std::shared_ptr<pobi::CameraDevice>(module->createDevice());
}

std::shared_ptr<pobi::CameraDevice>& current() {
  static std::shared_ptr<pobi::CameraDevice> camera;
  return camera;
}

}  // namespace

pobi::CameraDevice& deviceCamera() {
  if (!current()) current() = loadedCamera();
  return *current();
}

void setDeviceCamera(std::shared_ptr<pobi::CameraDevice> camera) { current() = std::move(camera); }

}  // namespace app
