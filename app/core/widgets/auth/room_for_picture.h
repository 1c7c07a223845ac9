#pragma once
// A picture stacked above the rest of a page that gets only the height the page can spare: whole
// when it fits, shortened (never below the fold) when only that fits, otherwise none at all.

#include <QPointer>
#include <QWidget>

namespace app {

enum class RoomSlot { picture, rest };

struct PictureRoom {
  static constexpr double kFold = 150;
  static constexpr double kGap = 22;
  // The picture's height for a rest of `restHeight` in a viewport; 0 when it does not fit.
  [[nodiscard]] static double pictureHeight(double viewport, double full, double restHeight);
  // The height the picture's slot takes (picture and gap), 0 without a picture.
  [[nodiscard]] static double slotHeight(double viewport, double full, double restHeight);
};

// The picture goes on top at the height the rule gives it (the gap under it is part of its slot:
// the picture widget leaves it free itself); the rest below it. The rest is measured at the final
// width before the picture is sized, once per layout.
class RoomForPicture : public QWidget {
  Q_OBJECT
 public:
  RoomForPicture(double viewport, double full, QWidget* picture, QWidget* rest, QWidget* parent = nullptr);

  void setViewport(double viewport);
  void setFull(double full);
  [[nodiscard]] double viewport() const { return viewport_; }
  [[nodiscard]] double full() const { return full_; }
  [[nodiscard]] QWidget* child(RoomSlot slot) const { return slot == RoomSlot::picture ? picture_ : rest_; }
  // The picture's height the last layout gave (without the gap).
  [[nodiscard]] double pictureShown() const { return shown_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  [[nodiscard]] int restHeightFor(int width) const;
  // What the picture takes of its slot: its own wish (animated pictures shrink) within the slot.
  [[nodiscard]] int pictureTakes(int width, double slot) const;
  void place();

  double viewport_;
  double full_;
  QPointer<QWidget> picture_;
  QPointer<QWidget> rest_;
  double shown_ = 0;
};

}  // namespace app
