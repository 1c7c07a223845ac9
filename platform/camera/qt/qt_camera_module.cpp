// The camera module: the computer's cameras over Qt Multimedia, with their live picture, stills
// written as JPEG files and clips recorded as MPEG-4. Qt Multimedia is mapped only once this module
// is loaded, the first time a sheet asks for a camera.
#include "platform/camera/camera.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <QCoroSignal>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using pobi::CameraFailure;

// How long a start, a still or a stop may take before the camera counts as not answering.
constexpr std::chrono::milliseconds kDeviceAnswer = 5s;
// The live picture is shown at most this wide; the stills keep the camera's own size.
constexpr int kPreviewWidth = 1080;
// The tallest live format taken: enough for a sharp still, without a 4K stream to convert per frame.
constexpr int kTallestFormat = 1080;

// A position Qt leaves unspecified, as attached webcams usually do, falls out of the switch and
// counts as external.
pobi::CameraLens lensOf(const QCameraDevice& device) {
  switch (device.position()) {
    case QCameraDevice::BackFace: return pobi::CameraLens::back;
    case QCameraDevice::FrontFace: return pobi::CameraLens::front;
    case QCameraDevice::UnspecifiedPosition: break;
  }
  return pobi::CameraLens::external;
}

// The id goes through Latin-1 here and again in the lookup of open(), so both sides compare the
// same text.
pobi::CameraInfo infoOf(const QCameraDevice& device) {
  return {QString::fromLatin1(device.id()), device.description(), lensOf(device)};
}

// The camera's largest format up to 1080 lines that still moves smoothly.
QCameraFormat highFormat(const QCameraDevice& device) {
  // Stays null when no format qualifies; the session then leaves the camera's own choice of format
  // alone.
  QCameraFormat best;
  for (const QCameraFormat& f : device.videoFormats()) {
    const QSize r = f.resolution();
    // The limit is on height, so 3840x2160 is out, and so is a portrait 1080x1920. A 1920x1080
    // format that reaches only 10 frames a second loses to 1280x720 at 30.
    if (r.height() > kTallestFormat || f.maxFrameRate() < 15) continue;
    const QSize b = best.resolution();
    // Compares pixel counts: 1920x1080 (2073600) replaces 1280x720 (921600). The comparison is
    // strict, so of two formats of equal size the first listed stays.
    if (best.isNull() || qint64(r.width()) * r.height() > qint64(b.width()) * b.height()) best = f;
  }
  return best;
}

// A wait on several signals at once: each watched signal pokes it, and the waiter looks again.
class Poke {
 public:
  // Single shot, so one poke gives one timeout instead of a timer that keeps firing.
  Poke() { timer_.setSingleShot(true); }
  // The zero timer fires only from the event loop. A signal emitted synchronously, before the
  // waiter has reached next(), is therefore still pending when it starts to wait, and several
  // pokes in one turn merge into one wake-up.
  void poke() { timer_.start(0); }
  [[nodiscard]] QObject* context() { return &timer_; }
  // False when `limit` passed without a poke.
  QCoro::Task<bool> next(std::chrono::milliseconds limit) {
    auto waiting = qCoro(&timer_, &QTimer::timeout, limit);
    co_return (co_await std::move(waiting)).has_value();
  }

 private:
  QTimer timer_;
};

// The waiting methods share one pattern: connect the signals to a local Poke, trigger the action,
// then loop on the real state until it is reached, an error text is set or a wait times out. The
// connections use the Poke's timer as context, so they end with the call and the lambdas'
// references to locals do not outlive it.
class QtCameraSession : public pobi::CameraSession {
 public:
  QtCameraSession(const QCameraDevice& device, bool withSound) : camera_(device) {
    if (const QCameraFormat format = highFormat(device); !format.isNull()) camera_.setCameraFormat(format);
    capture_.setFileFormat(QImageCapture::JPEG);
    capture_.setQuality(QImageCapture::HighQuality);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_.setMediaFormat(format);
    recorder_.setQuality(QMediaRecorder::HighQuality);
    // Without a default microphone the session still opens, and its clips have no sound.
    if (withSound && !QMediaDevices::defaultAudioInput().isNull()) {
      microphone_ = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
      session_.setAudioInput(microphone_.get());
    }
    session_.setCamera(&camera_);
    session_.setImageCapture(&capture_);
    session_.setRecorder(&recorder_);
    session_.setVideoSink(&sink_);
    // Frames may come from the backend's own thread: the context queues them onto this one.
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &context_, [this](const QVideoFrame& frame) {
      QImage picture = frame.toImage();
      // A frame that cannot be converted is dropped, and the previous picture stays current.
      if (picture.isNull()) return;
      // Only shrinks, keeping the proportions: 1920x1080 becomes 1080 wide and about 608 high,
      // while a 640 wide frame stays as it is.
      if (picture.width() > kPreviewWidth) picture = picture.scaledToWidth(kPreviewWidth, Qt::FastTransformation);
      // Stored before the callback runs, so a listener that calls preview() from it gets this
      // picture.
      preview_ = std::move(picture);
      if (onPreview_) onPreview_();
    });
  }

  ~QtCameraSession() override {
    // Comes first so that no frame reaches onPreview_ while the recorder and camera are being
    // stopped.
    QObject::disconnect(&sink_, nullptr, &context_, nullptr);
    if (recorder_.recorderState() != QMediaRecorder::StoppedState) recorder_.stop();
    camera_.stop();
  }

  QCoro::Task<void> start() override {
    QString failure;
    Poke poke;
    QObject::connect(&camera_, &QCamera::activeChanged, poke.context(), [&poke] { poke.poke(); });
    QObject::connect(&camera_, &QCamera::errorOccurred, poke.context(), [&](QCamera::Error, const QString& why) {
      failure = why.isEmpty() ? QStringLiteral("the camera failed") : why;
      poke.poke();
    });
    camera_.start();
    // State is checked before waiting, so a camera that is active at once needs no signal. A poke
    // says only that something changed, hence the loop; each poke also begins a new five second
    // limit, which bounds the silence and not the whole start.
    while (!camera_.isActive() && failure.isEmpty()) {
      QCoro::Task<bool> waiting = poke.next(kDeviceAnswer);
      if (!co_await std::move(waiting)) failure = QStringLiteral("the camera did not answer");
    }
    if (!failure.isEmpty()) {
      // Keeps a camera that answers late from running on after the caller has been told that the
      // start failed.
      camera_.stop();
      throw CameraFailure(QStringLiteral("start"), failure);
    }
  }

  [[nodiscard]] QImage preview() const override { return preview_; }
  void setOnPreview(std::function<void()> onPreview) override { onPreview_ = std::move(onPreview); }

  QCoro::Task<void> takePicture(QString path) override {
    if (!camera_.isActive()) throw CameraFailure(QStringLiteral("capture"), QStringLiteral("the camera is not running"));
    Poke poke;
    QObject::connect(&capture_, &QImageCapture::readyForCaptureChanged, poke.context(), [&poke] { poke.poke(); });
    // The capture can be briefly unready, for example just after the start or while an earlier
    // still is in progress, so this waits instead of refusing at once.
    while (!capture_.isReadyForCapture()) {
      QCoro::Task<bool> waiting = poke.next(kDeviceAnswer);
      if (!co_await std::move(waiting)) throw CameraFailure(QStringLiteral("capture"), QStringLiteral("the camera is not ready"));
    }
    bool saved = false;
    QString failure;
    // Starts at -2 because -1 is Qt's number for a failed request; until the real number is known,
    // no still can match.
    int id = -2;  // the still's number, once asked for
    QObject::connect(&capture_, &QImageCapture::imageSaved, poke.context(), [&](int at, const QString&) {
      // Answers to other stills carry other numbers and are ignored.
      if (at == id) saved = true, poke.poke();
    });
    QObject::connect(&capture_, &QImageCapture::errorOccurred, poke.context(),
                     [&](int at, QImageCapture::Error, const QString& why) {
                       // An error numbered -1 belongs to no particular still and is taken as a
                       // failure of this one.
                       if (at != id && at != -1) return;
                       failure = why.isEmpty() ? QStringLiteral("the still was not taken") : why;
                       poke.poke();
                     });
    id = capture_.captureToFile(path);
    if (id == -1) failure = capture_.errorString();
    while (!saved && failure.isEmpty()) {
      QCoro::Task<bool> waiting = poke.next(kDeviceAnswer);
      if (!co_await std::move(waiting)) failure = QStringLiteral("the still was not written");
    }
    if (!failure.isEmpty() || !QFile::exists(path)) throw CameraFailure(QStringLiteral("capture"), failure);
  }

  QCoro::Task<void> startRecording(QString path) override {
    if (!camera_.isActive()) throw CameraFailure(QStringLiteral("record"), QStringLiteral("the camera is not running"));
    recorder_.setOutputLocation(QUrl::fromLocalFile(path));
    // Kept as the fallback for stopRecording(), in case the recorder reports no location of its
    // own.
    path_ = path;
    QString failure;
    Poke poke;
    QObject::connect(&recorder_, &QMediaRecorder::recorderStateChanged, poke.context(), [&poke] { poke.poke(); });
    QObject::connect(&recorder_, &QMediaRecorder::errorOccurred, poke.context(), [&](QMediaRecorder::Error, const QString& why) {
      failure = why.isEmpty() ? QStringLiteral("the recording failed") : why;
      poke.poke();
    });
    recorder_.record();
    // record() only asks for the start; the recording counts as running once the recorder's state
    // says so.
    while (recorder_.recorderState() != QMediaRecorder::RecordingState && failure.isEmpty()) {
      QCoro::Task<bool> waiting = poke.next(kDeviceAnswer);
      if (!co_await std::move(waiting)) failure = QStringLiteral("the recording did not start");
    }
    if (!failure.isEmpty()) {
      // Withdraws the request, so that a recorder that is slow to start does not go on writing
      // after the failure was reported.
      recorder_.stop();
      throw CameraFailure(QStringLiteral("record"), failure);
    }
  }

  QCoro::Task<QString> stopRecording() override {
    // Only the stopped state is refused; a paused recording can still be ended here.
    if (recorder_.recorderState() == QMediaRecorder::StoppedState)
      throw CameraFailure(QStringLiteral("record"), QStringLiteral("nothing is being recorded"));
    Poke poke;
    QObject::connect(&recorder_, &QMediaRecorder::recorderStateChanged, poke.context(), [&poke] { poke.poke(); });
    recorder_.stop();
    while (recorder_.recorderState() != QMediaRecorder::StoppedState) {
      QCoro::Task<bool> waiting = poke.next(kDeviceAnswer);
      // Running out of time is not a failure by itself: the check for a file below decides the
      // outcome.
      if (!co_await std::move(waiting)) break;
    }
    // The recorder may write to a location other than the one requested, so its own answer takes
    // precedence over path_.
    const QString written = recorder_.actualLocation().toLocalFile();
    const QString path = written.isEmpty() ? path_ : written;
    if (path.isEmpty() || !QFile::exists(path)) throw CameraFailure(QStringLiteral("record"), QStringLiteral("no clip was written"));
    co_return path;
  }

 private:
  // Members are destroyed in reverse order of declaration, so moving one changes what is still
  // alive when session_ and context_ go.
  QCamera camera_;
  QImageCapture capture_;
  QMediaRecorder recorder_;
  QVideoSink sink_;
  std::unique_ptr<QAudioInput> microphone_;
  QMediaCaptureSession session_;  // let go first: it holds the pieces above
  QImage preview_;
  std::function<void()> onPreview_;
  QString path_;
  QObject context_;  // connections end before anything else goes
};

class QtCameraDevice : public pobi::CameraDevice {
 public:
  [[nodiscard]] QList<pobi::CameraInfo> cameras() const override {
    QList<pobi::CameraInfo> out;
    const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
    // The default goes in first and is skipped in the loop, so it is listed once: inputs A, B, C
    // with default B give B, A, C.
    if (!preferred.isNull()) out << infoOf(preferred);
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (d != preferred) out << infoOf(d);
    return out;
  }

  std::unique_ptr<pobi::CameraSession> open(const pobi::CameraInfo& camera, bool withSound) override {
    // The inputs are listed afresh, so a camera unplugged since cameras() was called ends in the
    // exception below.
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (QString::fromLatin1(d.id()) == camera.id) return std::make_unique<QtCameraSession>(d, withSound);
    throw CameraFailure(QStringLiteral("none"), QStringLiteral("no such camera: ") + camera.name);
  }
};

// Nothing here keeps or deletes the object; the pointer is handed out as it is.
pobi::CameraDevice* createDevice() { return new QtCameraDevice; }

const pobi::CameraModule kModule{pobi::kCameraModuleVersion, &createDevice};

}  // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by name in the loaded
// library. The result points to a static object and is valid only while the module stays loaded.
extern "C" Q_DECL_EXPORT const pobi::CameraModule* pobiCameraModule() { return &kModule; }
