// Video compression, run by hand: build/<preset>/bench/video_bench
// Makes a 10 s 1080p clip with FFmpeg's libraries, compresses it with the app's settings (H.264 at
// 1.8 Mbit/s within 1280 x 720, AAC at 128 kbit/s, index at the front) and prints time and output
// size beside the ffmpeg command-line tool at the same settings; without that tool, its line says so.
#include "app/core/media/video_codec.h"
#include "tests/support/generated_clips.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  QTemporaryDir dir;
  const QString source = dir.filePath("source.mp4");
  const app::VideoCompressSettings settings;
  std::printf("making a 10 s 1920x1080 clip at 30 fps...\n");
  if (!pobitest::writeClip(source, {.width = 1920, .height = 1080, .fps = 30, .seconds = 10, .audio = true,
                                    .videoBitRate = 12'000'000})) {
    std::printf("could not make the clip\n");
    return 1;
  }
  std::printf("source: %.1f MB\n", QFileInfo(source).size() / 1e6);

  const QString ours = dir.filePath("ours.mp4");
  QElapsedTimer t;
  t.start();
  const bool ok = app::compressVideoFile(source, ours, settings);
  const qint64 oursMs = t.elapsed();
  std::printf("app:    %s in %lld ms, %.2f MB\n", ok ? "done" : "FAILED", static_cast<long long>(oursMs),
              QFileInfo(ours).size() / 1e6);

  const QString tool = QStandardPaths::findExecutable("ffmpeg");
  if (tool.isEmpty()) {
    std::printf("ffmpeg: not installed, no comparison\n");
    return ok ? 0 : 1;
  }
  const QString theirs = dir.filePath("theirs.mp4");
  const QStringList args{"-v", "error", "-y", "-i", source,
                         "-vf", QString("scale=%1:%2").arg(settings.longSide).arg(settings.shortSide),
                         "-c:v", "libx264", "-preset", "veryfast", "-b:v", QString::number(settings.videoBitRate),
                         "-maxrate", QString::number(settings.videoBitRate * 2), "-bufsize",
                         QString::number(settings.videoBitRate * 2), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                         QString::number(settings.audioBitRate), "-movflags", "+faststart", theirs};
  t.restart();
  const int code = QProcess::execute(tool, args);
  const qint64 theirsMs = t.elapsed();
  std::printf("ffmpeg: %s in %lld ms, %.2f MB\n", code == 0 ? "done" : "FAILED", static_cast<long long>(theirsMs),
              QFileInfo(theirs).size() / 1e6);
  if (theirsMs > 0) std::printf("time ratio app/ffmpeg: %.2f\n", double(oursMs) / double(theirsMs));
  return ok && code == 0 ? 0 : 1;
}
