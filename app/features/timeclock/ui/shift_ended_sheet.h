#pragma once
// After a clock-out from the shift page: the shift just ended (day, worked total, clock-in and
// clock-out times and places), its note, which the member can still change here, and two answers.
// A clock-out that still waits on the device offers neither the note change nor the edit.
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace app {

class StyledText;

enum class ShiftEndedAction { done, edit };

class ShiftEndedSheet : public QWidget {
  Q_OBJECT
 public:
  // `offerEdit`: the member can ask the office to change the recorded times from here.
  ShiftEndedSheet(pobi::ProviderContainer& container, Shift shift, bool waits, bool offerEdit = false,
                  QWidget* parent = nullptr);

  // The place of a punch as the rows show it.
  [[nodiscard]] static QString placeOf(const Shift& shift, const std::optional<QString>& address,
                                       std::optional<double> latitude, std::optional<double> longitude);
  [[nodiscard]] const std::optional<QString>& note() const { return note_; }
  [[nodiscard]] QString totalText() const;
  // The note's prompt and its save.
  QCoro::Task<void> editNote();

 private:
  void showNote();

  pobi::ProviderContainer& container_;
  Shift shift_;
  bool waits_;
  std::optional<QString> note_;
  StyledText* noteText_ = nullptr;
  StyledText* total_ = nullptr;
};

// Opens the sheet; none when it was dismissed.
QCoro::Task<std::optional<ShiftEndedAction>> showShiftEndedSheet(QWidget* context, pobi::ProviderContainer& container,
                                                                 Shift shift, bool waits, bool offerEdit = false);

}  // namespace app

Q_DECLARE_METATYPE(app::ShiftEndedAction)
