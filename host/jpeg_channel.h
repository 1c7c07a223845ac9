#pragma once

namespace pobi {
class Channels;
}

namespace host {

// Installs "encode" on "pobi/jpeg": {"rgba", "width", "height", "quality"} -> JPEG bytes.
// A call of the wrong shape finds no implementation; a bad size or a failed encoding
// answers null. Encoding runs off the UI thread.
void registerJpegChannel(pobi::Channels& channels);

}  // namespace host
