#pragma once
// Cutting a still photo to a rectangle and turning it by quarter turns before it goes into a chat: a
// frame with corner marks over the picture whose corners, edges and inside drag, by mouse or touch.
// Done renders the chosen part into a new image; the original stays untouched.
#include "app/core/media/picked_photo.h"
#include "app/features/chat/logic/crop_edit.h"

#include <QCoroTask>
#include <QCursor>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PhotoPill;
class PhotoDisc;

[[nodiscard]] Qt::CursorShape cropCursorFor(std::optional<CropGrip> grip);
// Where the turned picture lies on a canvas (24 points in from every side), and the frame on it.
[[nodiscard]] QRectF cropImageRect(QSizeF canvas, QSize picture, int quarterTurns);
[[nodiscard]] QRectF cropFrameRect(const QRectF& image, const CropRect& crop);
// The chosen part of the picture, turned, in whole pixels.
[[nodiscard]] QImage bakeCrop(const QImage& picture, const CropEdit& edit);

class PhotoCropPage : public QWidget {
  Q_OBJECT
 public:
  using OnDone = std::function<void(std::optional<PickedPhoto>)>;
  explicit PhotoCropPage(PickedPhoto photo, QWidget* parent = nullptr);
  void setOnDone(OnDone onDone) { onDone_ = std::move(onDone); }
  [[nodiscard]] bool decoded() const { return !picture_.isNull(); }
  [[nodiscard]] bool loadFailed() const { return failed_; }
  [[nodiscard]] const CropEdit& edit() const { return edit_; }
  [[nodiscard]] std::optional<CropGrip> activeGrip() const { return grip_; }
  [[nodiscard]] QWidget* canvas() const;
  // Pointer handling, in canvas points.
  void down(QPointF at);
  void move(QPointF delta);
  void up();
  void hoverAt(std::optional<QPointF> at);
  void rotate();
  void reset();
  QCoro::Task<void> finish();
  [[nodiscard]] QRectF imageRect() const;
  [[nodiscard]] QRectF frameRect() const;

 private:
  class Canvas;
  QCoro::Task<void> decode();
  void refresh();
  void done(std::optional<PickedPhoto> result);
  PickedPhoto photo_;
  OnDone onDone_;
  QImage picture_;
  bool failed_ = false;
  bool busy_ = false;
  bool finishing_ = false;
  CropEdit edit_;
  std::optional<CropGrip> grip_;
  CropEdit startEdit_;
  QPointF dragOffset_;
  std::optional<CropGrip> hover_;
  Canvas* canvas_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* bottom_ = nullptr;
  PhotoPill* reset_ = nullptr;
  PhotoPill* done_ = nullptr;
  PhotoDisc* rotate_ = nullptr;
};

// A new photo when Done was pressed with a changed crop; none otherwise.
QCoro::Task<std::optional<PickedPhoto>> showPhotoCropPage(QWidget* context, PickedPhoto photo);

}  // namespace app
