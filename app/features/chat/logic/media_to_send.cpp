/*
 * Derives the size payload and changed copies of a media item, leaving the original untouched.
 */
#include "app/features/chat/logic/media_to_send.h"

#include <cmath>

namespace app {

QJsonObject MediaToSend::sizePayload() const {
  if (!size || size->width() <= 0 || size->height() <= 0) return {};
  return QJsonObject{{QStringLiteral("w"), static_cast<qint64>(std::round(size->width()))},
                     {QStringLiteral("h"), static_cast<qint64>(std::round(size->height()))}};
}

MediaToSend MediaToSend::withPhoto(const PickedPhoto& edited) const {
  // Only the caption carries over: the old size would not fit the edited photo, and the result is
  // no longer a video.
  return MediaToSend{edited.name, edited, std::nullopt, caption, std::nullopt};
}

MediaToSend MediaToSend::withCaption(const QString& text) const {
  MediaToSend out = *this;
  out.caption = text;
  return out;
}

}  // namespace app
