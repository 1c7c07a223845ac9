#pragma once
// The app's video facility over FFmpeg's libraries: how long a clip runs, a smaller H.264/AAC copy
// laid out for streaming, and a JPEG poster of its first frame. Plain blocking calls: callers run
// them off the UI thread. FFmpeg lives in the video module, loaded on the first call; without it
// every call answers as for a file that is no readable video.
#include <QString>

#include <algorithm>
#include <optional>

namespace app {

struct VideoCompressSettings {
  qint64 videoBitRate = 1'800'000;
  qint64 audioBitRate = 128'000;
  // Medium quality: the picture is held within this box (either way round), never enlarged.
  int longSide = 1280;
  int shortSide = 720;
};

// The clip's length in microseconds; none when the file is not a readable video.
[[nodiscard]] std::optional<qint64> videoDurationMicros(const QString& path);

// The picture size of the first video stream; none when there is none.
struct VideoSize {
  int width = 0;
  int height = 0;
};
[[nodiscard]] std::optional<VideoSize> videoSizeOf(const QString& path);

// Writes an MP4 (H.264 video, AAC audio, index at the front) of `source` to `target`. False on any
// failure, with `target` removed.
[[nodiscard]] bool compressVideoFile(const QString& source, const QString& target,
                                     const VideoCompressSettings& settings = {});

// Writes the frame at 0 ms as a JPEG of quality 80, at most `maxWidth` pixels wide (height by the
// video's proportions). False on any failure, with `target` removed.
[[nodiscard]] bool writeVideoPoster(const QString& video, const QString& target, int maxWidth = 480);

// A side rounded down to an even number of pixels, at least 2, as the encoder needs it.
[[nodiscard]] inline int evenVideoSide(double v) { return std::max(2, int(v) & ~1); }

// The size held within the settings' box, even sides as the encoder needs them.
[[nodiscard]] inline VideoSize compressedSize(VideoSize source, const VideoCompressSettings& settings = {}) {
  if (source.width <= 0 || source.height <= 0) return {2, 2};
  const bool wide = source.width >= source.height;
  const double boxW = wide ? settings.longSide : settings.shortSide;
  const double boxH = wide ? settings.shortSide : settings.longSide;
  const double scale = std::min({1.0, boxW / source.width, boxH / source.height});
  return {evenVideoSide(source.width * scale), evenVideoSide(source.height * scale)};
}

}  // namespace app
