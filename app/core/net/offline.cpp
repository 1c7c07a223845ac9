/*
 * Turns a caught failure into text and searches it for fixed marker phrases to decide whether the
 * network is missing. Both looksOffline overloads go through failureText into looksOfflineText, so
 * exceptions and plain text are judged by one case-sensitive list.
 */
#include "app/core/net/offline.h"

#include <QStringList>

namespace app {

QString failureText(const std::exception& failure) { return QString::fromUtf8(failure.what()); }

QString failureText(std::exception_ptr failure) {
  try {
    // A null pointer must not reach std::rethrow_exception, where it is undefined behaviour; it
    // falls through to the unknown text, which matches no marker.
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return failureText(e);
  } catch (...) {
  }
  return QStringLiteral("unknown failure");
}

bool looksOfflineText(const QString& text) {
  static const QStringList markers{
      QStringLiteral("SocketException"),    QStringLiteral("Failed host lookup"),
      QStringLiteral("ClientException"),    QStringLiteral("Connection closed"),
      QStringLiteral("Connection refused"), QStringLiteral("Connection timed out"),
      QStringLiteral("Network is unreachable"),
  };
  for (const QString& marker : markers)
    if (text.contains(marker, Qt::CaseSensitive)) return true;
  return false;
}

bool looksOffline(const std::exception& failure) { return looksOfflineText(failureText(failure)); }

bool looksOffline(std::exception_ptr failure) { return looksOfflineText(failureText(failure)); }

}  // namespace app
