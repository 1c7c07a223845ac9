#pragma once
// The in-app camera facility as a small interface: which cameras there are, and one opened with its
// live picture, still photos and recorded clips. The desktop build offers none; the interface is what
// a platform with one, or a test, provides.
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace pobi {

// Where a camera looks: the back and front of a phone; an attached camera says neither.
enum class CameraLens { back, front, external };

struct CameraInfo {
  QString id;
  QString name;
  CameraLens lens = CameraLens::external;
  bool operator==(const CameraInfo&) const = default;
};

// A camera that did not do what it was asked. `code` says what: "none" (no camera), "start",
// "capture", "record".
class CameraFailure : public std::runtime_error {
 public:
  CameraFailure(QString code, const QString& why)
      : std::runtime_error((code + QStringLiteral(": ") + why).toStdString()), code(std::move(code)) {}
  QString code;
};

// One opened camera, on the UI thread. Letting it go stops the camera and drops a recording under way.
class CameraSession {
 public:
  virtual ~CameraSession() = default;
  // Completes once the live picture runs; throws CameraFailure when the camera does not start.
  virtual QCoro::Task<void> start() = 0;
  // The newest live picture; null before the first.
  [[nodiscard]] virtual QImage preview() const = 0;
  // Called for each new live picture while the session lives.
  virtual void setOnPreview(std::function<void()> onPreview) = 0;
  // Takes a still and writes it as a JPEG file at `path`; throws CameraFailure.
  virtual QCoro::Task<void> takePicture(QString path) = 0;
  // Records a clip into `path` (an MPEG-4 file); throws CameraFailure when it does not start.
  virtual QCoro::Task<void> startRecording(QString path) = 0;
  // The recorded clip's path; throws CameraFailure when nothing was recorded.
  virtual QCoro::Task<QString> stopRecording() = 0;
};

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  // The cameras attached now, the system's default first.
  [[nodiscard]] virtual QList<CameraInfo> cameras() const = 0;
  // Opens `camera` (not started yet); `withSound` records the microphone into clips. Throws
  // CameraFailure when there is no such camera.
  virtual std::unique_ptr<CameraSession> open(const CameraInfo& camera, bool withSound) = 0;
};

// A device without a camera.
class NoCamera : public CameraDevice {
 public:
  [[nodiscard]] QList<CameraInfo> cameras() const override { return {}; }
  std::unique_ptr<CameraSession> open(const CameraInfo&, bool) override {
    throw CameraFailure(QStringLiteral("none"), QStringLiteral("no cameras"));
  }
};

}  // namespace pobi
