#pragma once
// Videos members record or attach are held to 60 s and, after compression, 25 MiB, and leave with
// a JPEG poster frame. The compressor and the poster maker are replaceable, so the rules test
// without encoding anything.
#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace app {

inline constexpr qint64 kVideoMaxBytes = 26'214'400;
inline constexpr qint64 kVideoMaxMicros = 60'000'000;
inline constexpr int kVideoMaxMegabytes = 25;
inline constexpr int kVideoMaxSeconds = 60;

// At most 60 s; exactly 60 s passes.
[[nodiscard]] bool videoDurationOk(std::chrono::microseconds duration);

struct ProcessedVideo {
  QByteArray bytes;
  QByteArray posterBytes;
  QString mimeType;
  bool operator==(const ProcessedVideo&) const = default;
};

class VideoTooBigException : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "VideoTooBigException"; }
};
class VideoProcessingException : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "VideoProcessingException"; }
};

// "video/" types of the video extensions (lower-cased comparison); none for anything else.
[[nodiscard]] std::optional<QString> videoMimeForExtension(const QString& extension);

class VideoProcessor {
 public:
  // Source path to the path of a compressed copy (the source itself when compressing gains
  // nothing), or none.
  using Compress = std::function<QCoro::Task<std::optional<QString>>(QString source)>;
  // Video path to the path of a JPEG poster file, or none.
  using Thumbnail = std::function<QCoro::Task<std::optional<QString>>(QString video)>;
  using AndroidSdk = std::function<QCoro::Task<std::optional<int>>()>;

  struct Options {
    Compress compress;
    Thumbnail thumbnail;
    AndroidSdk androidSdk;
    bool isAndroid = false;
  };

  VideoProcessor();
  explicit VideoProcessor(Options options);

  // Fails with VideoTooBigException, VideoProcessingException or a file error. The source file is
  // never deleted; the compressed copy always is.
  QCoro::Task<ProcessedVideo> process(QString source) const;
  // The poster's bytes; the poster file is deleted. Fails with VideoProcessingException.
  QCoro::Task<QByteArray> poster(QString video) const;

  // The FFmpeg facility, off the UI thread. Outputs go to the compressor folders the start-up sweep
  // clears.
  static QCoro::Task<std::optional<QString>> compressWithLibrary(QString source);
  static QCoro::Task<std::optional<QString>> posterWithLibrary(QString video);

 private:
  QCoro::Task<ProcessedVideo> takeWhole(QString source) const;
  Options o_;
};

// A file could not be read.
class VideoFileUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace app
