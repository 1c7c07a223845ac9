/*
 * Asks the JPEG encoder behind the process-wide channels for a picture under a time limit. A
 * time-out, a missing encoder, a refusal and an unusable answer all come back as none, so the
 * caller has one case to handle.
 */
#include "app/core/platform/jpeg_encode.h"

#include "platform/async/timeout.h"
#include "platform/channels/channels.h"

#include <QVariantMap>

namespace app {

QCoro::Task<std::optional<QByteArray>> encodeJpeg(QByteArray rgba, int width, int height) {
  const QVariantMap args{{QStringLiteral("rgba"), rgba},
                         {QStringLiteral("width"), width},
                         {QStringLiteral("height"), height},
                         {QStringLiteral("quality"), kJpegQuality}};
  QVariant answer;
  try {
    answer = co_await pobi::withTimeout(
        pobi::Channels::instance().invokeMethod(QString::fromLatin1(pobi::channel::kJpeg), QStringLiteral("encode"),
                                                args),
        kJpegEncodeLimitMs);
  } catch (const pobi::TimeoutException&) {
    co_return std::nullopt;
  } catch (const pobi::MissingPlugin&) {
    co_return std::nullopt;
  } catch (const pobi::PlatformFailure&) {
    co_return std::nullopt;
  }
  // Checking the type first keeps a string answer from being converted and taken for a picture. An
  // empty array counts as no picture, so a returned value has at least one byte.
  if (answer.typeId() != QMetaType::QByteArray || answer.toByteArray().isEmpty()) co_return std::nullopt;
  co_return answer.toByteArray();
}

}  // namespace app
