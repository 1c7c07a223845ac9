#pragma once

#include <QtGlobal>

namespace pobi {
class Channels;
}

namespace host {

// Installs "encode" on "pobi/jpeg": {"rgba", "width", "height", "quality"} -> JPEG bytes.
// A call of the wrong shape finds no implementation; a bad size or a failed encoding
// answers null. Encoding runs on a worker thread with libjpeg-turbo.
void registerJpegChannel(pobi::Channels& channels);

// Whether `byteCount` bytes hold width x height pixels of 4 bytes; false for sides that are not
// positive or whose product does not fit in 64 bits.
[[nodiscard]] bool rgbaCoversPicture(qint64 byteCount, qint64 width, qint64 height);

}  // namespace host
