/*
 * Sends each video call through a table of function pointers handed out by the separately loaded
 * video module. The table is looked up once and shared by the four calls. When it is null, the two
 * queries answer none and the two writing calls return false.
 */
#include "app/core/media/video_codec.h"

#include "app/core/media/video_module.h"
#include "app/core/modules/lazy_module.h"

#include <QDebug>
#include <QFile>

namespace app {

namespace {

// The video module's calls; null when it is missing or from another build.
const VideoModule* videoModule() {
  // Initialised once even when threads race for the first call. A null result is kept as well, so
  // a failed lookup lasts until the process ends.
  static const VideoModule* const module = [] {
    using Entry = const VideoModule* (*)();
    auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(kVideoModuleFile, kVideoModuleEntry));
    const VideoModule* m = entry ? entry() : nullptr;
    if (m && m->version != kVideoModuleVersion) {
      qWarning() << "the video module is from another build; videos cannot be read";
      m = nullptr;
    }
    return m;
  }();
  return module;
}

}  // namespace

std::optional<qint64> videoDurationMicros(const QString& path) {
  const VideoModule* m = videoModule();
  return m ? m->durationMicros(path) : std::nullopt;
}

std::optional<VideoSize> videoSizeOf(const QString& path) {
  const VideoModule* m = videoModule();
  return m ? m->sizeOf(path) : std::nullopt;
}

bool compressVideoFile(const QString& source, const QString& target, const VideoCompressSettings& settings) {
  const VideoModule* m = videoModule();
  if (m) return m->compress(source, target, settings);
  // Keeps the header's promise for a failed call; an older file at the target goes too.
  QFile::remove(target);
  return false;
}

bool writeVideoPoster(const QString& video, const QString& target, int maxWidth) {
  const VideoModule* m = videoModule();
  if (m) return m->poster(video, target, maxWidth);
  QFile::remove(target);
  return false;
}

}  // namespace app
