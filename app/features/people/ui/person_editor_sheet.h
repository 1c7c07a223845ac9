#pragma once
// The sheet in which an admin changes a member's username, pay terms and own per-flat prices, access
// level and work; opened without a member, it adds somebody from the admin's other organisations.

#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

namespace pobi {
struct ContainerCore;
class ProviderContainer;
}  // namespace pobi

namespace app {

class FieldErrorLine;
class GlassPlainField;
class GlassSheetButton;
class GlassSwitchRow;
class PaySettingsForm;
class PersonFlatPrices;
class StyledText;

class PersonEditorSheet : public QWidget {
  Q_OBJECT
 public:
  // No member: somebody from the admin's other organisations is to be added.
  PersonEditorSheet(pobi::ProviderContainer& container, std::optional<Profile> member, QWidget* parent = nullptr);
  [[nodiscard]] AppRole role() const { return role_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  // The zone the member works in; none for the organisation's own.
  [[nodiscard]] const std::optional<QString>& zone() const { return zone_; }
  // Shown to an admin only: the member's pay terms and own per-flat prices.
  [[nodiscard]] PaySettingsForm* payForm() const { return payForm_; }
  [[nodiscard]] PersonFlatPrices* flatPrices() const { return flatPrices_; }

 private:
  void refresh();
  QCoro::Task<void> save();
  QCoro::Task<void> pickFromOtherOrgs();
  QCoro::Task<void> pickZone();

  std::weak_ptr<pobi::ContainerCore> core_;
  std::optional<Profile> member_;
  AppRole role_;
  bool housekeeper_;
  bool handyman_;
  std::optional<QString> zone_;
  bool canGrantAdmin_ = false;
  bool busy_ = false;
  std::optional<QString> error_;
  QString seedName_;
  GlassPlainField* name_ = nullptr;
  QWidget* pills_ = nullptr;
  QWidget* zoneBox_ = nullptr;
  GlassSwitchRow* housekeeperRow_ = nullptr;
  GlassSwitchRow* handymanRow_ = nullptr;
  StyledText* roleLine_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassSheetButton* button_ = nullptr;
  PaySettingsForm* payForm_ = nullptr;
  PersonFlatPrices* flatPrices_ = nullptr;
};

// True after a save or an attach; nothing when dismissed.
QCoro::Task<std::optional<bool>> showPersonEditorSheet(QWidget* context, pobi::ProviderContainer& container,
                                                       std::optional<Profile> member);

}  // namespace app
