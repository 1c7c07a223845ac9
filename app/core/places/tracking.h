#pragma once
// The location recorder. Nothing records on this build yet, so there is nothing to stop.

namespace app {

class TrackingService {
 public:
  TrackingService() = delete;
  static void stop();
};

}  // namespace app
