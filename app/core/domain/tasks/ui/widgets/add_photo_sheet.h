#pragma once
// Where the app takes photos and videos or picks them from the computer: the library picks with their
// rules for kinds, sizes, lengths and counts, and the sheet with the camera area and the library pill.
// This desktop build has no in-app camera, so its sheet says so and takes everything from the files.
#include "app/core/media/picked_photo.h"
#include "platform/device/device.h"

#include <QCoroTask>
#include <QMetaType>
#include <QList>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

inline constexpr int kPickLimit = 30;
inline constexpr qint64 kLibraryVideoMaxBytes = 26'214'400;

// A refusal's words, built in the language shown when the caller shows them.
using PickMessage = std::function<QString(const AppLocalizations&)>;
using PickReporter = std::function<void(PickMessage)>;

enum class AddPhotoMode { both, cameraOnly, libraryOnly };

// Whether this build offers the in-app camera (the desktop build does not).
[[nodiscard]] bool platformHasInAppCamera();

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
QCoro::Task<std::optional<PickedPhoto>> showAddPhotoSheet(QWidget* context);
struct AddPhotosAsk {
  bool allowVideo = false;
  std::optional<QString> eyebrow{};
  AddPhotoMode mode = AddPhotoMode::both;
};
// Several photos (and videos when allowed); empty when nothing was chosen.
QCoro::Task<QList<PickedPhoto>> showAddPhotosSheet(QWidget* context, AddPhotosAsk ask);

class AddPhotoSheet : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    bool multi = true;
    std::optional<QString> eyebrow{};
    bool allowVideo = false;
    AddPhotoMode mode = AddPhotoMode::both;
  };
  explicit AddPhotoSheet(Settings settings, QWidget* parent = nullptr);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool videoMode() const { return videoMode_; }
  // The library pill's action, public so tests press it as a tap would.
  QCoro::Task<void> pickFromLibrary();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  void showError(const PickMessage& message);
  Settings s_;
  int desktop_ = -1;  // whether the sheet was last built for a desktop-size window
  QWidget* camera_ = nullptr;
  bool busy_ = false;
  bool videoMode_ = false;
  QWidget* body_;
};

}  // namespace app

Q_DECLARE_METATYPE(app::PickedPhoto)
