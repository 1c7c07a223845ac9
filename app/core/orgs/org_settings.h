#pragma once
// The organisation's row of "org_settings": its clock, week, ping and retention periods, the clock-in
// rules, its currency and whether team highlights are shared, with the defaults that stand for a
// missing or null column. Whatever reads a setting reads it through orgSettingsProvider, so that a
// write of the row rebuilds every reader.
#include "app/core/session/app_providers.h"
#include "platform/state/provider.h"

#include <QJsonObject>
#include <QString>

#include <functional>

#include <optional>
#include <stdexcept>

namespace app {

enum class StartMode { manualStart, autoOnOpen, autoOnFirstTick };

// "auto_on_open" and "auto_on_first_tick" exactly; anything else, none included, is manualStart.
[[nodiscard]] StartMode startModeFromWire(const std::optional<QString>& wire);

[[nodiscard]] QString startModeWire(StartMode mode);

// A settings row with a value of the wrong type, or without "org_id".
class OrgSettingsFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OrgSettings {
 public:
  // Throws OrgSettingsFormatError.
  [[nodiscard]] static OrgSettings fromJson(const QJsonObject& row);

  [[nodiscard]] const QString& orgId() const { return orgId_; }
  [[nodiscard]] const QString& timezone() const { return timezone_; }
  [[nodiscard]] int weekStart() const { return weekStart_; }
  [[nodiscard]] StartMode startMode() const { return startMode_; }
  [[nodiscard]] int pingIntervalMinutes() const { return pingIntervalMinutes_; }
  [[nodiscard]] int pingRetentionDays() const { return pingRetentionDays_; }
  [[nodiscard]] int housekeepingRetentionDays() const { return housekeepingRetentionDays_; }
  [[nodiscard]] int longShiftWarnHours() const { return longShiftWarnHours_; }
  [[nodiscard]] bool clockInNeedsPlan() const { return clockInNeedsPlan_; }
  [[nodiscard]] int clockInEarlyMinutes() const { return clockInEarlyMinutes_; }
  [[nodiscard]] bool tasksAutoArchive() const { return tasksAutoArchive_; }
  [[nodiscard]] bool managersSeeManagersOnMap() const { return managersSeeManagersOnMap_; }
  // Only the boolean true shares them; the settings screen does not edit it.
  [[nodiscard]] bool shareHighlights() const { return shareHighlights_; }
  [[nodiscard]] const std::optional<QString>& currency() const { return currency_; }
  // Whether the row carried "currency" at all (a backend without the column does not).
  [[nodiscard]] bool hasCurrencyColumn() const { return hasCurrencyColumn_; }

  // The chosen currency; else, where the column exists, the zone's; else "GBP".
  [[nodiscard]] QString currencyEffective() const;

  // Every field but hasCurrencyColumn.
  bool operator==(const OrgSettings& other) const;

  // The values the settings screen edits; a value left out keeps the present one, so a chosen
  // currency cannot be cleared.
  struct Change {
    std::optional<QString> timezone;
    std::optional<int> weekStart;
    std::optional<int> longShiftWarnHours;
    std::optional<bool> clockInNeedsPlan;
    std::optional<int> clockInEarlyMinutes;
    std::optional<bool> managersSeeManagersOnMap;
    std::optional<QString> currency;
  };
  [[nodiscard]] OrgSettings copyWith(const Change& change) const;

  // The whole row a save could send: every column but "org_id"; the map visibility only for an
  // owner, the currency only where the column exists.
  [[nodiscard]] QJsonObject toUpdate(bool mayChangeMapVisibility) const;
  // Only the columns of toUpdate whose value differs from `before`: a save must not put back a
  // value another admin changed meanwhile.
  [[nodiscard]] QJsonObject changesFrom(const OrgSettings& before, bool mayChangeMapVisibility) const;

  // Whether the currency in force moved; false without a row before.
  [[nodiscard]] static bool currencyChanged(const std::optional<OrgSettings>& before, const OrgSettings& after);

  // A record with the defaults of every column (tests and first paints).
  [[nodiscard]] static OrgSettings defaultsFor(const QString& orgId, bool hasCurrencyColumn = true);

 private:
  OrgSettings() = default;

  QString orgId_;
  QString timezone_ = QStringLiteral("Europe/London");
  int weekStart_ = 1;
  StartMode startMode_ = StartMode::manualStart;
  int pingIntervalMinutes_ = 1;
  int pingRetentionDays_ = 90;
  int housekeepingRetentionDays_ = 400;
  int longShiftWarnHours_ = 16;
  bool clockInNeedsPlan_ = false;
  int clockInEarlyMinutes_ = 30;
  bool tasksAutoArchive_ = true;
  bool managersSeeManagersOnMap_ = false;
  bool shareHighlights_ = false;
  std::optional<QString> currency_;
  bool hasCurrencyColumn_ = false;
};

class AppLocalizations;

// The two numbers the settings screen lets a member type; the error text, or none when valid.
struct OrgSettingsLimits {
  static constexpr int kEarlyMin = 0, kEarlyMax = 180, kHoursMin = 4, kHoursMax = 24;
  [[nodiscard]] static std::optional<QString> earlyMinutes(std::optional<int> value, const AppLocalizations& texts);
  [[nodiscard]] static std::optional<QString> longShiftHours(std::optional<int> value, const AppLocalizations& texts);
};

QCoro::Task<OrgSettings> loadOrgSettings(pobi::Ref& ref);

// The current organisation's settings: exactly one row comes back, the member's organisation's.
inline const pobi::FutureProvider<OrgSettings> orgSettingsProvider{QStringLiteral("orgSettingsProvider"),
                                                                   loadOrgSettings};

// The row as orgSettingsProvider holds it, the caller rebuilding with it; none while the member's
// organisation has no row (no organisation yet). Other failures are raised.
QCoro::Task<std::optional<OrgSettings>> orgSettingsIfAny(pobi::Ref& ref);

// Writes what changed between `base` (the row the editor started from) and `settings`, then
// refreshes the readers of the row. Nothing changed: nothing is sent. Raises the backend's refusal
// ("OW010" for an owners-only column) and then refreshes nothing.
QCoro::Task<void> saveOrgSettings(pobi::ProviderContainer& container, OrgSettings base, OrgSettings settings,
                                  bool mayChangeMapVisibility);

}  // namespace app
