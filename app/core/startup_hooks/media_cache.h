#pragma once
// The media cache and its helpers as start-up and sign-out call them. Nothing is cached on disk on
// this build yet: the cache only remembers who it belongs to.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

class MediaCache {
 public:
  MediaCache() = delete;
  static QCoro::Task<void> warm();
  static QCoro::Task<void> prune();
  static QCoro::Task<void> personIs(std::optional<QString> memberId);
  static void clear();
  [[nodiscard]] static std::optional<QString> person();
};

class MediaFetcher {
 public:
  MediaFetcher() = delete;
  static void listenForComeBack();
};

class Leftovers {
 public:
  Leftovers() = delete;
  static QCoro::Task<void> sweep();
};

}  // namespace app
