#pragma once
// Decoding images that come from outside the app (picked files, downloads). Every decode has an
// allocation limit, so a small file that claims a huge picture is refused instead of filling the
// memory, and a photo's EXIF orientation is applied.
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace app {

// The most a single decoded picture may take.
inline constexpr int kDecodeLimitMiB = 256;

// Width and height from the header alone, as stored (before the orientation is applied); none
// when the bytes are not a readable image.
[[nodiscard]] std::optional<QSize> imageSizeOf(const QByteArray& bytes);

// The first frame, decoded at `storedSize` (a size in the stored orientation; the decoder scales
// while it reads where the format allows) and then turned upright. A null image on any failure.
[[nodiscard]] QImage decodeImage(const QByteArray& bytes, std::optional<QSize> storedSize = std::nullopt);

// The first frame, no wider than `width` pixels (aspect kept, never enlarged), turned upright.
[[nodiscard]] QImage decodeToFitWidth(const QByteArray& bytes, int width);

// Rounds half away from zero and holds the result within 1..limit.
[[nodiscard]] int scaledSide(int side, double scale, int limit);

}  // namespace app
