/*
 * Reads the organisation's settings row into an OrgSettings value, filling a default for each
 * field but the id and the currency. loadOrgSettings fetches the single row and fromJson decodes
 * it. Currency is kept as read, and currencyEffective works out the fallback when it is asked for.
 */
#include "app/features/settings/data/org_settings.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/json_row.h"
#include "app/core/money/currency.h"

#include <cmath>

namespace app {

namespace {

using SettingsRow = JsonRow;

// Drops the fraction instead of rounding: 7.9 gives 7. A missing value gives the fallback.
int wholeNumber(const SettingsRow& row, const QString& key, int fallback) {
  const auto v = row.optReal(key);
  return v ? int(std::trunc(*v)) : fallback;
}

// Drops the loaded settings when the organisation-scoped caches are reset, so one organisation's
// row is not shown for another.
const bool kOrgSettingsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::orgSettings, QStringLiteral("orgSettingsProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(orgSettingsProvider); });

}  // namespace

// A missing or unknown text falls back to the manual start, so a new server value does not fail
// the row.
StartMode startModeFromWire(const std::optional<QString>& wire) {
  if (wire == QLatin1String("auto_on_open")) return StartMode::autoOnOpen;
  if (wire == QLatin1String("auto_on_first_tick")) return StartMode::autoOnFirstTick;
  return StartMode::manualStart;
}

OrgSettings OrgSettings::fromJson(const QJsonObject& row) {
  const SettingsRow r(row, "org_settings", raiseRowFailure<OrgSettingsFormatError>);
  OrgSettings s;
  s.orgId_ = r.text(QStringLiteral("org_id"));
  s.timezone_ = r.optText(QStringLiteral("timezone")).value_or(QStringLiteral("Europe/London"));
  s.weekStart_ = wholeNumber(r, QStringLiteral("week_start"), 1);
  s.startMode_ = startModeFromWire(r.optText(QStringLiteral("progress_start_mode")));
  s.pingIntervalMinutes_ = wholeNumber(r, QStringLiteral("ping_interval_minutes"), 1);
  s.pingRetentionDays_ = wholeNumber(r, QStringLiteral("ping_retention_days"), 90);
  s.housekeepingRetentionDays_ = wholeNumber(r, QStringLiteral("housekeeping_retention_days"), 400);
  s.longShiftWarnHours_ = wholeNumber(r, QStringLiteral("long_shift_warn_hours"), 16);
  s.clockInNeedsPlan_ = r.flag(QStringLiteral("clock_in_needs_plan"), false);
  s.clockInEarlyMinutes_ = wholeNumber(r, QStringLiteral("clock_in_early_minutes"), 30);
  s.tasksAutoArchive_ = r.flag(QStringLiteral("tasks_auto_archive"), true);
  s.managersSeeManagersOnMap_ = r.flag(QStringLiteral("managers_see_managers_on_map"), false);
  // Tells a row without the key from one where it is null; optText alone would give none for both.
  s.hasCurrencyColumn_ = row.contains(QLatin1String("currency"));
  s.currency_ = r.optText(QStringLiteral("currency"));
  return s;
}

// Takes the stored currency first. If the key came but was null, the time zone is tried; without
// the key the zone is not consulted and the result is GBP.
QString OrgSettings::currencyEffective() const {
  if (currency_) return *currency_;
  if (hasCurrencyColumn_) {
    if (auto guess = currencyForZone(timezone_)) return *guess;
  }
  return QStringLiteral("GBP");
}

bool OrgSettings::operator==(const OrgSettings& o) const {
  return orgId_ == o.orgId_ && timezone_ == o.timezone_ && weekStart_ == o.weekStart_ &&
         startMode_ == o.startMode_ && pingIntervalMinutes_ == o.pingIntervalMinutes_ &&
         pingRetentionDays_ == o.pingRetentionDays_ && housekeepingRetentionDays_ == o.housekeepingRetentionDays_ &&
         longShiftWarnHours_ == o.longShiftWarnHours_ && clockInNeedsPlan_ == o.clockInNeedsPlan_ &&
         clockInEarlyMinutes_ == o.clockInEarlyMinutes_ && tasksAutoArchive_ == o.tasksAutoArchive_ &&
         managersSeeManagersOnMap_ == o.managersSeeManagersOnMap_ && currency_ == o.currency_;
}

// A row that cannot be decoded, like a failed request, surfaces as this task's error.
QCoro::Task<OrgSettings> loadOrgSettings(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  co_return OrgSettings::fromJson(co_await client->from(QStringLiteral("org_settings")).select().single());
}

}  // namespace app
