#pragma once
// The device's camera: the module over Qt Multimedia, loaded the first time a sheet asks, or what a
// test put in its place. "POBI_DEVICE_CAMERA=none" keeps it shut: the device then has no camera and
// the module is never loaded.
#include "platform/camera/camera.h"

#include <memory>

namespace app {

[[nodiscard]] pobi::CameraDevice& deviceCamera();
// Null puts the device's own camera back.
void setDeviceCamera(std::shared_ptr<pobi::CameraDevice> camera);

}  // namespace app
