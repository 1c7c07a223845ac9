#pragma once
// Where the app takes photos and videos or picks them from the computer: the library picks with their
// rules for kinds, sizes, lengths and counts, and the sheet with the camera area and the library pill.
// A platform with the in-app camera facility gets the live camera, a tray of what was taken and the
// review page; the desktop build has none, so its sheet says so and takes everything from the files.
#include "app/core/media/completer.h"
#include "app/core/media/picked_photo.h"
#include "platform/async/clock.h"
#include "platform/camera/camera.h"
#include "platform/device/device.h"

#include <QCoroTask>
#include <QMetaType>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppLocalizations;

inline constexpr int kPickLimit = 30;
inline constexpr qint64 kLibraryVideoMaxBytes = 26'214'400;

// A refusal's words, built in the language shown when the caller shows them.
using PickMessage = std::function<QString(const AppLocalizations&)>;
using PickReporter = std::function<void(PickMessage)>;

enum class AddPhotoMode { both, cameraOnly, libraryOnly };

// Whether the platform offers the in-app camera facility; the desktop build answers no.
[[nodiscard]] bool platformHasInAppCamera();

// A recording's time as whole minutes and two-digit seconds: 0:07, 1:00, 12:05.
[[nodiscard]] QString recordingClock(std::chrono::seconds elapsed);

// A newer pick replaced this one: nothing to say.
[[nodiscard]] bool isSupersededPick(const std::exception_ptr& error);
// The picker could not hand any chosen item over: said, not reported.
[[nodiscard]] bool isPhotosHandOverFailure(const std::exception_ptr& error);

// One still or video from a picked file; none (after a word to the reporter) when it is refused.
QCoro::Task<std::optional<PickedPhoto>> acceptLibraryStill(pobi::PickedFile file, PickReporter report);
QCoro::Task<std::optional<PickedPhoto>> acceptLibraryVideo(pobi::PickedFile file, PickReporter report);

QCoro::Task<std::optional<PickedPhoto>> pickLibraryMedia(bool allowVideo, PickReporter report);
// At most 30, in the picker's order; refused items are left out.
QCoro::Task<QList<PickedPhoto>> pickLibraryPhotosMany(bool allowVideo, PickReporter report);

// Exactly one photo, or none when the sheet is closed without one.
QCoro::Task<std::optional<PickedPhoto>> showAddPhotoSheet(QWidget* context,
                                                          pobi::CameraLens preferredLens = pobi::CameraLens::back);
struct AddPhotosAsk {
  bool allowVideo = false;
  std::optional<QString> eyebrow{};
  AddPhotoMode mode = AddPhotoMode::both;
  bool review = true;  // the tray opens the review page before the sheet answers
};
// Several photos (and videos when allowed); empty when nothing was chosen.
QCoro::Task<QList<PickedPhoto>> showAddPhotosSheet(QWidget* context, AddPhotosAsk ask);

class SheetHold;
namespace add_photo_views {
class CameraLive;
}

class AddPhotoSheet : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    bool multi = true;
    bool review = true;
    std::optional<QString> eyebrow{};
    pobi::CameraLens preferredLens = pobi::CameraLens::back;
    bool allowVideo = false;
    AddPhotoMode mode = AddPhotoMode::both;
  };
  explicit AddPhotoSheet(Settings settings, QWidget* parent = nullptr);
  ~AddPhotoSheet() override;

  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool videoMode() const { return videoMode_; }
  [[nodiscard]] bool cameraRunning() const { return camera_ != nullptr; }
  [[nodiscard]] bool cameraFailed() const { return cameraFailed_; }
  [[nodiscard]] bool recording() const { return recording_; }
  [[nodiscard]] bool flashing() const { return flash_; }
  [[nodiscard]] std::chrono::seconds elapsed() const { return elapsed_; }
  // Something taken is held: the sheet asks before it lets it go.
  [[nodiscard]] bool holding() const { return !taken_.isEmpty() || pending_ > 0; }
  [[nodiscard]] const QList<PickedPhoto>& taken() const { return taken_; }
  [[nodiscard]] int pending() const { return pending_; }
  [[nodiscard]] std::optional<int> retakeAt() const { return retakeAt_; }
  [[nodiscard]] bool trayOpening() const { return trayOpening_; }
  [[nodiscard]] std::shared_ptr<pobi::CameraSession> camera() const { return camera_; }

  // The controls' actions, public so tests press them as a tap would.
  QCoro::Task<void> pickFromLibrary();
  QCoro::Task<void> capture();
  QCoro::Task<void> toggleRecording();
  QCoro::Task<void> openTray();
  QCoro::Task<void> closeAsked();
  void flip();
  void cancelRetake();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  void sync();
  void showError(const PickMessage& message);
  QCoro::Task<void> initCamera();
  void releaseCamera();
  QCoro::Task<void> followRoute();
  void appStateChanged(Qt::ApplicationState state);
  void keep(const PickedPhoto& item);
  bool sayIfFull();
  QCoro::Task<void> stopRecording();
  QCoro::Task<void> stopRecordingThenPop();
  void startTicker();
  void stopTicker();
  void tick();
  [[nodiscard]] std::optional<QRect> traySlot() const;

  Settings s_;
  int desktop_ = -1;  // whether the sheet was last built for a desktop-size window
  bool hasCamera_ = false;
  bool started_ = false;
  bool closed_ = false;  // its route went: nothing starts, keeps or answers any more
  QWidget* body_;
  QWidget* cameraSlot_ = nullptr;
  QWidget* placeholder_ = nullptr;
  add_photo_views::CameraLive* live_ = nullptr;
  QWidget* headerSlot_ = nullptr;
  QWidget* modeSlot_ = nullptr;
  QWidget* pillSlot_ = nullptr;
  SheetHold* hold_ = nullptr;

  std::shared_ptr<pobi::CameraSession> camera_;
  bool cameraFailed_ = false;
  bool releasedForLifecycle_ = false;
  bool busy_ = false;
  bool videoMode_ = false;
  bool recording_ = false;
  std::chrono::seconds elapsed_{0};
  pobi::Timer ticker_;
  bool preparing_ = false;
  std::optional<pobi::CameraLens> lens_;
  bool canFlip_ = false;
  bool flash_ = false;
  QList<PickedPhoto> taken_;
  int pending_ = 0;
  // The end of the chain that processes recorded clips, one after another.
  std::shared_ptr<Completer<bool>> chain_;
  std::optional<int> retakeAt_;
  bool trayOpening_ = false;
  bool asking_ = false;
  bool fullSaid_ = false;
};

}  // namespace app

Q_DECLARE_METATYPE(app::PickedPhoto)
