#pragma once
// The device's in-app camera facility. The desktop build has none: its photo sheets say "Camera not
// available here" and take everything from the computer's files. A platform with a facility (a test's
// fake camera) puts it in place here, and the sheets then run the camera road.
#include "platform/camera/camera.h"

#include <memory>

namespace app {

// Whether the platform offers the in-app camera facility.
[[nodiscard]] bool hasInAppCamera();
// The facility in place; without one, a device that has no cameras.
[[nodiscard]] pobi::CameraDevice& deviceCamera();
// Null takes the facility away again.
void setDeviceCamera(std::shared_ptr<pobi::CameraDevice> camera);

}  // namespace app
