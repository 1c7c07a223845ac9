#pragma once
// One worker's pay terms, changed from their timesheet: the pay settings form in a sheet that saves
// what it drafts. Per-flat prices are edited in the person editor; here that basis shows a note.
#include "app/core/auth/profile.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace app {

class GlassSheetButton;
class FieldErrorLine;
class PaySettingsForm;

class RateSettingsSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kSavedPauseMs = 900;
  RateSettingsSheet(pobi::ProviderContainer& container, Profile profile, QDate today, QWidget* parent = nullptr);

  [[nodiscard]] PaySettingsForm* form() const { return form_; }
  [[nodiscard]] bool saving() const { return saving_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  QCoro::Task<void> save();

 private:
  void refresh();
  pobi::ProviderContainer& container_;
  Profile profile_;
  bool saving_ = false;
  bool saved_ = false;
  std::optional<QString> error_;
  PaySettingsForm* form_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassSheetButton* save_ = nullptr;
};

// True after the terms were saved; false when the sheet was closed without saving.
QCoro::Task<bool> showRateSettingsSheet(QWidget* context, pobi::ProviderContainer& container, Profile profile);

}  // namespace app
