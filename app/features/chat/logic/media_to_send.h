#pragma once
// A photo or video on its way into a media message.
#include "app/core/media/picked_photo.h"

#include <QJsonObject>
#include <QSizeF>
#include <QString>

#include <optional>

namespace app {

struct MediaToSend {
  QString key;  // the picked item's identity; a photo's file name
  PickedPhoto photo;
  std::optional<QString> videoPath;  // none for a photo
  QString caption;
  std::optional<QSizeF> size;  // once measured

  // {"w", "h"} rounded, when the size is known and positive both ways; else empty.
  [[nodiscard]] QJsonObject sizePayload() const;
  // After a crop or mark-up: the new photo, its size measured again before sending.
  [[nodiscard]] MediaToSend withPhoto(const PickedPhoto& edited) const;
  [[nodiscard]] MediaToSend withCaption(const QString& text) const;
};

}  // namespace app
