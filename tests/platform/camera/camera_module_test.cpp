// The desktop's camera module, loaded as the app loads it. It lists the cameras the system has; on a
// machine without one it has none to open, and says so plainly rather than fail in the dark.
#include "platform/camera/camera.h"

#include <QCameraDevice>
#include <QLibrary>
#include <QMediaDevices>

#include <gtest/gtest.h>

namespace {

const pobi::CameraModule* loadModule() {
  static QLibrary library(QStringLiteral(POBI_CAMERA_MODULE));
  using Entry = const pobi::CameraModule* (*)();
  auto entry = reinterpret_cast<Entry>(library.resolve(pobi::kCameraModuleEntry));
  return entry ? entry() : nullptr;
}

TEST(CameraModule, ListsTheSystemsCamerasAndOpensNoneThatIsNotThere) {
  const pobi::CameraModule* module = loadModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->version, pobi::kCameraModuleVersion);
  std::unique_ptr<pobi::CameraDevice> device(module->createDevice());
  const QList<pobi::CameraInfo> cameras = device->cameras();
  EXPECT_EQ(cameras.size(), QMediaDevices::videoInputs().size());
  for (const pobi::CameraInfo& c : cameras) EXPECT_FALSE(c.id.isEmpty());
  try {
    (void)device->open({QStringLiteral("no-such-camera"), QStringLiteral("Nothing"), pobi::CameraLens::back}, false);
    ADD_FAILURE() << "a camera that is not there opened";
  } catch (const pobi::CameraFailure& f) {
    EXPECT_EQ(f.code, QStringLiteral("none"));
  }
}

}  // namespace
