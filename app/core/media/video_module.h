#pragma once
// What the video module hands the App library: its calls, by address. Both sides are built
// together, so the version only guards against a module left over from another build.
#include "app/core/media/video_codec.h"

namespace app {

inline constexpr int kVideoModuleVersion = 1;
inline constexpr const char* kVideoModuleFile = "libPobiVideo.so";
inline constexpr const char* kVideoModuleEntry = "pobiVideoModule";

struct VideoModule {
  int version;
  std::optional<qint64> (*durationMicros)(const QString& path);
  std::optional<VideoSize> (*sizeOf)(const QString& path);
  bool (*compress)(const QString& source, const QString& target, const VideoCompressSettings& settings);
  bool (*poster)(const QString& video, const QString& target, int maxWidth);
};

}  // namespace app
