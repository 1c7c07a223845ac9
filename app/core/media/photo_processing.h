#pragma once
// Still photos leave the device small: scaled to a longest edge and encoded again, as JPEG through
// the host's encoder, or as PNG where the picture may have see-through pixels or no JPEG came.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace app {

struct ProcessedPhoto {
  QByteArray bytes;
  QString fileName;
  QString mimeType;

  bool operator==(const ProcessedPhoto&) const = default;
};

inline constexpr int kPhotoMaxEdge = 1600;

// None when the bytes are not a decodable image or processing failed. A JPEG or PNG (type exactly
// "image/jpeg" or "image/png") that already fits passes untouched without being decoded.
QCoro::Task<std::optional<ProcessedPhoto>> processPickedPhoto(QByteArray bytes, std::optional<QString> mimeType,
                                                              QString fileName, int maxEdge = kPhotoMaxEdge);

// Encodes a decoded picture: JPEG first when `opaque`, PNG when not or when no JPEG came. None when
// the PNG encoder gave no bytes.
QCoro::Task<std::optional<ProcessedPhoto>> encodeStill(QImage picture, QString fileName, bool opaque);

// Whether the picture may hold transparent pixels, by its type or else by its name.
[[nodiscard]] bool maySeeThrough(const QString& fileName, const std::optional<QString>& mimeType);

[[nodiscard]] QString jpgName(const QString& fileName);
[[nodiscard]] QString pngName(const QString& fileName);

}  // namespace app
