/*
 * Sends raw pixels to the host's encoder over a channel and waits for a limited time. The expected
 * failures become none, and other exceptions pass through. The pixels are taken by value, so the
 * coroutine owns them while it is suspended.
 */
#include "app/core/platform/jpeg.h"

#include "platform/async/timeout.h"
#include "platform/channels/channels.h"

#include <QVariantMap>

namespace app {

QCoro::Task<std::optional<QByteArray>> encodeJpeg(QByteArray rgba, int width, int height, pobi::Channels* channels,
                                                  pobi::Clock* clock) {
  pobi::Channels& registry = channels ? *channels : pobi::Channels::instance();
  const QVariantMap args{{QStringLiteral("rgba"), rgba},
                         {QStringLiteral("width"), width},
                         {QStringLiteral("height"), height},
                         {QStringLiteral("quality"), kJpegQuality}};
  // Named locals, not temporaries: g++ 12 mishandles temporaries inside co_await expressions.
  const QString method = QStringLiteral("encode");
  QVariant answer;
  try {
    QCoro::Task<QVariant> call = registry.invokeMethod(pobi::channel::kJpeg, method, args);
    // The time limit wraps the call, so a host that never answers ends in the TimeoutException
    // handled below.
    QCoro::Task<QVariant> limited = pobi::withTimeout(std::move(call), kJpegWaitMs, clock);
    answer = co_await std::move(limited);
  } catch (const pobi::MissingPlugin&) {
    co_return std::nullopt;
  } catch (const pobi::PlatformFailure&) {
    co_return std::nullopt;
  } catch (const pobi::TimeoutException&) {
    co_return std::nullopt;
  }
  // The type is tested before converting because toByteArray() would also turn a string into bytes
  // that look like a result. A null answer fails the same test.
  if (answer.typeId() != QMetaType::QByteArray) co_return std::nullopt;
  co_return answer.toByteArray();
}

}  // namespace app
