#pragma once
// The full page of the member's running shift: a large running timer, where the shift was clocked
// in, the day's total, a note about the work and a pinned "End shift" button. It closes itself as
// soon as no shift is running, whoever ended it. Pausing is done on the clock card.
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/async/clock.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <optional>
#include <tuple>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class GlassPlainField;
class PatientBusy;
class StyledText;

class ActiveShiftScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ActiveShiftScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  // Where the shift was clocked in, as the page says it.
  [[nodiscard]] static QString clockInPlace(const Shift& shift);
  [[nodiscard]] QString elapsedText() const;
  [[nodiscard]] QString totalTodayText() const;
  [[nodiscard]] bool ticking() const { return ticker_.isActive(); }
  [[nodiscard]] bool ending() const { return ending_; }
  void setNote(const QString& note);
  QCoro::Task<void> endShift();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void render();
  void buildBody();
  void showShift(const Shift& shift);
  void startTicking(const Shift& shift);
  void tick();
  void leave();
  void setEnding(bool ending);
  void refreshClocks();
  QCoro::Task<bool> waitsToSend(const Shift& ended);
  [[nodiscard]] pobi::Instant now() const;

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  QWidget* stateHost_;
  QWidget* state_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* foot_ = nullptr;
  StyledText* elapsed_ = nullptr;
  StyledText* place_ = nullptr;
  StyledText* total_ = nullptr;
  GlassPlainField* note_ = nullptr;
  QWidget* pillFace_ = nullptr;
  QWidget* pill_ = nullptr;
  PatientBusy* pillBusy_ = nullptr;
  std::optional<Shift> shown_;
  QList<Shift> today_;
  pobi::Timer ticker_;
  std::optional<std::tuple<qint64, qint64, qint64>> tickKey_;
  bool ending_ = false;
  bool guardSheet_ = false;
  bool hadAnswer_ = false;
};

}  // namespace app
