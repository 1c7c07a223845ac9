/*
 * Keeps one shared camera device for the process and hands it out by reference, with a static
 * pobi::NoCamera standing in while none is set. A reference taken earlier does not keep a replaced
 * device alive.
 */
#include "app/core/media/device_camera.h"

namespace app {

namespace {

std::shared_ptr<pobi::CameraDevice>& current() {
  static std::shared_ptr<pobi::CameraDevice> camera;
  return camera;
}

}  // namespace

bool hasInAppCamera() { return current() != nullptr; }

pobi::CameraDevice& deviceCamera() {
  static pobi::NoCamera none;
  return current() ? *current() : none;
}

void setDeviceCamera(std::shared_ptr<pobi::CameraDevice> camera) { current() = std::move(camera); }

}  // namespace app
