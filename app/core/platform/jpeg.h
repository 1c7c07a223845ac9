#pragma once
// The app's side of the host's JPEG encoder on the "pobi/jpeg" channel.
#include <QByteArray>
#include <QCoroTask>

#include <optional>

namespace pobi {
class Channels;
class Clock;
}  // namespace pobi

namespace app {

inline constexpr int kJpegQuality = 80;
inline constexpr qint64 kJpegWaitMs = 10'000;

// JPEG bytes of `rgba` (4 bytes a pixel, row after row) at quality 80. None when the host has no
// encoder, refuses, answers null or takes longer than 10 s; other failures reach the caller.
// `channels` and `clock` default to the process-wide ones.
QCoro::Task<std::optional<QByteArray>> encodeJpeg(QByteArray rgba, int width, int height,
                                                  pobi::Channels* channels = nullptr, pobi::Clock* clock = nullptr);

}  // namespace app
