#pragma once
// The app's own folders on the device. Everything the app writes, temporary files included, goes
// under these, never into a folder the system shares with other programs.
#include <QString>

namespace pobi {

class AppFolders {
 public:
  AppFolders() = delete;

  // Each is created with its parents when asked for; empty when that fails.
  [[nodiscard]] static QString cache();      // may be emptied by the system; the media cache lives here
  [[nodiscard]] static QString support();    // kept; queued work lives here
  [[nodiscard]] static QString temporary();  // the app's private scratch folder
  [[nodiscard]] static QString documents();

  // Puts all four under one folder ("cache", "support", "tmp", "documents"), for tests. An empty
  // root puts the system's locations back.
  static void setRoot(const QString& root);
};

}  // namespace pobi
