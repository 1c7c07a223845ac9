#pragma once
// The route recorder: while one shift of the signed-in worker runs it reads the device's position at
// start and then every interval, and hands each usable reading to the ping repository. It publishes
// what it does as a TrackingStatus. This desktop has no native background recorder: the recorder
// runs on a timer while the app does.
#include "app/core/domain/tracking/data/ping_repository.h"

#include "platform/async/clock.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace app {

class AppLocalizations;

// whileOpen: the app's own timer records the shift, for as long as the app runs.
enum class TrackingHealth { off, full, limited, whileOpen, broken };

struct TrackingStatus {
  bool tracking = false;
  bool native = false;
  bool background = false;
  // The app's own timer reads the position while the app is open: what this desktop has.
  bool whileOpen = false;
  bool always = false;
  bool needsAlways = false;
  int intervalMinutes = 0;
  std::optional<QString> error;

  bool operator==(const TrackingStatus&) const = default;

  [[nodiscard]] TrackingHealth health() const;
  // The status row offers a fix.
  [[nodiscard]] bool isActionable() const;
  // The clock-out reminder may show.
  [[nodiscard]] bool remindsToClockOut() const;
  [[nodiscard]] QString diagnostics() const;
  [[nodiscard]] QString toString() const;
  [[nodiscard]] QString label(const AppLocalizations& t) const;
  [[nodiscard]] QString detail(const AppLocalizations& t) const;
};

size_t qHash(const TrackingStatus& status, size_t seed = 0);

// The phones' background recorder, which keeps its own copy of the sign-in. This desktop has none:
// a session handed to it changes nothing.
class AndroidBackgroundRecorder {
 public:
  AndroidBackgroundRecorder() = delete;
  static QCoro::Task<void> updateSession(QString accessToken, qint64 expiresAtSecs);
};

class TrackingService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultIntervalMinutes = 3;
  static constexpr qint64 kPositionLimitMs = 30'000;
  // Readings vaguer than this say nothing of where the worker went.
  static constexpr double kWorstAccuracyM = 500;

  explicit TrackingService(std::shared_ptr<PingRepository> repository, QObject* parent = nullptr);
  ~TrackingService() override;

  // Completes after the first reading has been handled and the timer is armed. An interval below one
  // minute records every minute.
  QCoro::Task<void> start(int intervalMinutes, QString orgId, QString shiftId, QString workerId);
  void stop();
  [[nodiscard]] QCoro::Task<bool> isRecordingShift(QString shiftId);
  [[nodiscard]] const TrackingStatus& status() const { return status_; }
  [[nodiscard]] bool isRecording() const { return shiftId_.has_value() && timer_ != 0; }

  // Stops every live recorder: what the session reset, the clock-out and deleting an organisation
  // ask of the recorder.
  static void stopAll();

 signals:
  void statusChanged(const app::TrackingStatus& status);

 private:
  QCoro::Task<void> recordOnce();
  void arm();
  void stopLocal();
  void publish();

  std::shared_ptr<PingRepository> repository_;
  pobi::TimerId timer_ = 0;
  std::optional<QString> shiftId_;
  std::optional<QString> orgId_;
  std::optional<QString> workerId_;
  int intervalMinutes_ = kDefaultIntervalMinutes;
  // Bumped by every start and stop, so a reading in flight knows it is no longer wanted.
  quint64 generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TrackingStatus status_;
};

}  // namespace app
