/*
 * Lays a picture above the rest of a page and sizes it by what the rest leaves free. PictureRoom
 * holds the rule in plain numbers; RoomForPicture measures the rest, asks for the slot and places
 * both children. heightForWidth() and place() go through the same helpers, so the height asked for
 * matches the height filled.
 */
#include "app/core/widgets/auth/room_for_picture.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace app {

// With full 300 and a rest of 400, a viewport of 722 gives the whole 300, 600 gives 200 - 22 =
// 178, and 560 leaves 138, below the fold of 150, so 0.
double PictureRoom::pictureHeight(double viewport, double full, double restHeight) {
  const double room = viewport - restHeight;
  if (room >= full + kGap) return full;
  const double least = std::min(full, kFold);
  if (room - kGap >= least) return room - kGap;
  return 0;
}

double PictureRoom::slotHeight(double viewport, double full, double restHeight) {
  const double h = pictureHeight(viewport, full, restHeight);
  return h > 0 ? h + kGap : 0;
}

RoomForPicture::RoomForPicture(double viewport, double full, QWidget* picture, QWidget* rest, QWidget* parent)
    : QWidget(parent), viewport_(viewport), full_(full), picture_(picture), rest_(rest) {
  picture->setParent(this);
  rest->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void RoomForPicture::setViewport(double viewport) {
  if (viewport == viewport_) return;
  viewport_ = viewport;
  updateGeometry();
  place();
}

void RoomForPicture::setFull(double full) {
  if (full == full_) return;
  full_ = full;
  updateGeometry();
  place();
}

int RoomForPicture::restHeightFor(int width) const {
  if (!rest_) return 0;
  return rest_->hasHeightForWidth() ? rest_->heightForWidth(width) : rest_->sizeHint().height();
}

int RoomForPicture::pictureTakes(int width, double slot) const {
  if (!picture_ || slot <= 0) return 0;
  const int wish = picture_->hasHeightForWidth() ? picture_->heightForWidth(width) : picture_->sizeHint().height();
  // Rounded down so the picture never exceeds its slot; a negative wish becomes 0.
  return std::clamp(wish, 0, int(std::floor(slot)));
}

int RoomForPicture::heightForWidth(int width) const {
  const int rest = restHeightFor(width);
  return rest + pictureTakes(width, PictureRoom::slotHeight(viewport_, full_, rest));
}

QSize RoomForPicture::sizeHint() const {
  const int w = rest_ ? rest_->sizeHint().width() : 0;
  return {w, heightForWidth(std::max(w, width()))};
}

QSize RoomForPicture::minimumSizeHint() const {
  return {rest_ ? rest_->minimumSizeHint().width() : 0, 0};
}

void RoomForPicture::resizeEvent(QResizeEvent*) { place(); }

bool RoomForPicture::event(QEvent* e) {
  // A child taken elsewhere is no longer this room's to place or show.
  if (e->type() == QEvent::ChildRemoved) {
    QObject* gone = static_cast<QChildEvent*>(e)->child();
    // QPointer clears itself only when a widget is destroyed, not when it moves to another parent.
    if (gone == picture_) picture_ = nullptr;
    if (gone == rest_) rest_ = nullptr;
  }
  // A child asked for another size (the picture animating, the rest growing): lay out again.
  if (e->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return QWidget::event(e);
}

void RoomForPicture::place() {
  const int w = width();
  const int rest = restHeightFor(w);
  const double slot = PictureRoom::slotHeight(viewport_, full_, rest);
  // Records the height the rule allows, which may be more than an animating picture takes.
  shown_ = slot > 0 ? slot - PictureRoom::kGap : 0;
  const int taken = pictureTakes(w, slot);
  if (picture_) {
    picture_->setGeometry(0, 0, w, taken);
    picture_->setVisible(taken > 0);
  }
  if (rest_) rest_->setGeometry(0, taken, w, rest);
}

}  // namespace app
