/*
 * Keeps the window's geometry in QSettings under one key and brings a restored frame up to the
 * minimum size.
 */
#include "host/window_frame.h"

#include <QMainWindow>
#include <QSettings>

namespace host {

namespace {
constexpr const char* kFrameKey = "window/frame";
}

QRect grownContent(const QRect& content, QSize minimum) {
  if (content.width() >= minimum.width() && content.height() >= minimum.height()) return content;
  // Each side grows separately: 300 x 900 becomes 390 x 900.
  return QRect(content.topLeft(), content.size().expandedTo(minimum));
}

void restoreFrame(QMainWindow& window, QSize fallback) {
  window.setMinimumSize(kMinimumContent);
  QSettings settings;
  // With nothing saved the array is empty and restoreGeometry returns false.
  if (!window.restoreGeometry(settings.value(QLatin1String(kFrameKey)).toByteArray())) {
    window.resize(fallback);
    return;
  }
  window.setGeometry(grownContent(window.geometry()));
}

void saveFrame(const QMainWindow& window) {
  QSettings settings;
  settings.setValue(QLatin1String(kFrameKey), window.saveGeometry());
}

}  // namespace host
