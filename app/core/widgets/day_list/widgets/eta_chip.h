#pragma once
// The guests' arrival time of a flat's day: "Set ETA" or the time, opening the time sheet on a tap
// and clearing the time on a long press; read-only (and empty without a time) without an action.

#include <QCoroTask>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PressFeedback;

class EtaChip : public QWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(std::optional<QTime>)>;
  explicit EtaChip(std::optional<QTime> value, OnChanged onChanged = {}, QWidget* parent = nullptr);
  // "09:05".
  [[nodiscard]] static QString format(const QTime& time);
  [[nodiscard]] std::optional<QTime> value() const { return value_; }
  [[nodiscard]] PressFeedback* press() const { return press_; }
  // The long press: the time is cleared.
  void clear();

 private:
  QCoro::Task<void> pick();
  std::optional<QTime> value_;
  OnChanged onChanged_;
  PressFeedback* press_ = nullptr;
};

}  // namespace app
