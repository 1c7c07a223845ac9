/*
 * Reads the org_settings row into an OrgSettings value, filling missing columns with defaults, and
 * writes edits back as changed columns only. toUpdate defines what may be written, changesFrom
 * compares two such objects, and saveOrgSettings sends the difference, checks that a row came back
 * and then announces the write. A changed effective currency also invalidates timesheets and
 * roster. The provider is registered for live writes and for the organisation reset.
 */
#include "app/core/orgs/org_settings.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/json_row.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/live/table_writes.h"
#include "app/core/money/currency.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace app {

namespace {

using SettingsRow = JsonRow;

// Cuts fractions toward zero, so 7.9 gives 7. The fallback stands in for an absent value alone: a
// stored 0 stays 0. No range is applied either; a week_start of 9 passes through here and
// readOrgWeekStart turns it into 1.
int wholeNumber(const SettingsRow& row, const QString& key, int fallback) {
  const auto v = row.optReal(key);
  return v ? int(std::trunc(*v)) : fallback;
}

const bool kOrgSettingsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::orgSettings, QStringLiteral("orgSettingsProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(orgSettingsProvider); });
// Whatever reads a setting watches this provider, so a write of the row rebuilds only it.
const bool kOrgSettingsWritten = LiveInvalidations::instance().add(orgSettingsProvider);

}  // namespace

StartMode startModeFromWire(const std::optional<QString>& wire) {
  // Comparing an empty optional with a string is false, so an absent mode needs no check of its
  // own and ends, like an unknown name, as manual start.
  if (wire == QLatin1String("auto_on_open")) return StartMode::autoOnOpen;
  if (wire == QLatin1String("auto_on_first_tick")) return StartMode::autoOnFirstTick;
  return StartMode::manualStart;
}

QString startModeWire(StartMode mode) {
  switch (mode) {
    case StartMode::autoOnOpen: return QStringLiteral("auto_on_open");
    case StartMode::autoOnFirstTick: return QStringLiteral("auto_on_first_tick");
    // Shares the return after the switch, which also gives a value outside the enum a valid wire
    // name. Without a default case the compiler can warn when a new mode is not handled.
    case StartMode::manualStart: break;
  }
  return QStringLiteral("manual_start");
}

OrgSettings OrgSettings::defaultsFor(const QString& orgId, bool hasCurrencyColumn) {
  OrgSettings s;
  s.orgId_ = orgId;
  // There is no row to learn this from, so the caller has to say it; it decides whether toUpdate
  // mentions the currency and whether the time zone may suggest one.
  s.hasCurrencyColumn_ = hasCurrencyColumn;
  return s;
}

// An unset field in the change keeps the present value: a change holding just weekStart 7 gives a
// copy that differs in nothing else. Fields the change cannot carry, such as the ping settings,
// are copied as they are.
OrgSettings OrgSettings::copyWith(const Change& c) const {
  OrgSettings s = *this;
  if (c.timezone) s.timezone_ = *c.timezone;
  if (c.weekStart) s.weekStart_ = *c.weekStart;
  if (c.longShiftWarnHours) s.longShiftWarnHours_ = *c.longShiftWarnHours;
  if (c.clockInNeedsPlan) s.clockInNeedsPlan_ = *c.clockInNeedsPlan;
  if (c.clockInEarlyMinutes) s.clockInEarlyMinutes_ = *c.clockInEarlyMinutes;
  if (c.managersSeeManagersOnMap) s.managersSeeManagersOnMap_ = *c.managersSeeManagersOnMap;
  if (c.currency) s.currency_ = *c.currency;
  return s;
}

// The full set of writable columns, keyed by column name. org_id is absent because it selects the
// row, and share_highlights is read but never sent.
QJsonObject OrgSettings::toUpdate(bool mayChangeMapVisibility) const {
  QJsonObject o{
      {QStringLiteral("timezone"), timezone_},
      {QStringLiteral("week_start"), weekStart_},
      {QStringLiteral("progress_start_mode"), startModeWire(startMode_)},
      {QStringLiteral("ping_interval_minutes"), pingIntervalMinutes_},
      {QStringLiteral("ping_retention_days"), pingRetentionDays_},
      {QStringLiteral("housekeeping_retention_days"), housekeepingRetentionDays_},
      {QStringLiteral("long_shift_warn_hours"), longShiftWarnHours_},
      {QStringLiteral("clock_in_needs_plan"), clockInNeedsPlan_},
      {QStringLiteral("clock_in_early_minutes"), clockInEarlyMinutes_},
      {QStringLiteral("tasks_auto_archive"), tasksAutoArchive_},
  };
  // Left out entirely for a member who may not change it, so their save does not touch the column.
  if (mayChangeMapVisibility) o.insert(QStringLiteral("managers_see_managers_on_map"), managersSeeManagersOnMap_);
  // An update naming an unknown column would be refused as a whole, so the key appears only where
  // the column exists; no chosen currency is then sent as null.
  if (hasCurrencyColumn_) o.insert(QStringLiteral("currency"), currency_ ? QJsonValue(*currency_) : QJsonValue());
  return o;
}

QJsonObject OrgSettings::changesFrom(const OrgSettings& before, bool mayChangeMapVisibility) const {
  const QJsonObject was = before.toUpdate(mayChangeMapVisibility);
  QJsonObject changed;
  const QJsonObject now = toUpdate(mayChangeMapVisibility);
  // With week_start 1 before and 7 now and all else equal, the result is just week_start 7. A key
  // that the earlier object lacks compares as undefined and so counts as changed, even if its
  // value is null.
  for (auto it = now.begin(); it != now.end(); ++it)
    if (was.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  return changed;
}

bool OrgSettings::currencyChanged(const std::optional<OrgSettings>& before, const OrgSettings& after) {
  // Compares what is shown, not what is stored: choosing "GBP" where GBP was already the fallback
  // is no change. Without an earlier value there is nothing to compare, so the answer is false.
  return before && before->currencyEffective() != after.currencyEffective();
}

// Returns the message to show, or none when the value is accepted; both limits are themselves
// allowed. longShiftHours follows the same contract.
std::optional<QString> OrgSettingsLimits::earlyMinutes(std::optional<int> value, const AppLocalizations& t) {
  if (!value) return t.orgEnterMinutes();
  if (*value < kEarlyMin || *value > kEarlyMax) return t.orgBetweenMinutes(kEarlyMin, kEarlyMax);
  return std::nullopt;
}

std::optional<QString> OrgSettingsLimits::longShiftHours(std::optional<int> value, const AppLocalizations& t) {
  if (!value) return t.orgEnterHours();
  if (*value < kHoursMin || *value > kHoursMax) return t.orgBetweenHours(kHoursMin, kHoursMax);
  return std::nullopt;
}

OrgSettings OrgSettings::fromJson(const QJsonObject& row) {
  const SettingsRow r(row, "org_settings", raiseRowFailure<OrgSettingsFormatError>);
  OrgSettings s;
  // Read without a fallback, since this id later selects the row that a save writes to.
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
  // Taken from the raw row: only a JSON true turns it on, and a missing, null or differently typed
  // value reads as false.
  s.shareHighlights_ = row.value(QLatin1String("share_highlights")) == QJsonValue(true);
  // Tests for the key, not its value: a null currency still shows that the column exists.
  s.hasCurrencyColumn_ = row.contains(QLatin1String("currency"));
  s.currency_ = r.optText(QStringLiteral("currency"));
  return s;
}

QString OrgSettings::currencyEffective() const {
  // The stored currency wins, then a guess from the time zone, then GBP. The guess needs the
  // column: a row without it gives GBP whatever its zone.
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
         managersSeeManagersOnMap_ == o.managersSeeManagersOnMap_ && shareHighlights_ == o.shareHighlights_ &&
         currency_ == o.currency_;
}

QCoro::Task<OrgSettings> loadOrgSettings(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  // No organisation filter is sent, so the member must be able to see exactly one row; single
  // fails on none or several.
  co_return OrgSettings::fromJson(co_await client->from(QStringLiteral("org_settings")).select().single());
}

QCoro::Task<std::optional<OrgSettings>> orgSettingsIfAny(pobi::Ref& ref) {
  try {
    co_return co_await ref.future(orgSettingsProvider);
  } catch (const pobi::PostgrestException& e) {
    // PGRST116 is PostgREST's code for a single-row request that did not get exactly one row.
    // Other failures are rethrown, so an outage is not mistaken for missing settings.
    if (e.code != QLatin1String("PGRST116")) throw;
  }
  co_return std::nullopt;
}

// base is the value the edit started from. Sending only the difference to it leaves alone any
// column that somebody else changed meanwhile and this edit did not.
QCoro::Task<void> saveOrgSettings(pobi::ProviderContainer& container, OrgSettings base, OrgSettings settings,
                                  bool mayChangeMapVisibility) {
  // Taken before the await, because the container may be gone when the request returns; after that
  // it is reached through this handle alone.
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  // Read before the write, as the currency its readers were using; it may differ from base. If
  // nothing was loaded, no currency change is reported.
  const auto held = container.read(orgSettingsProvider);
  const std::optional<OrgSettings> before =
      held.valueOrNull() ? std::optional<OrgSettings>(*held.valueOrNull()) : std::nullopt;
  const QJsonObject changes = settings.changesFrom(base, mayChangeMapVisibility);
  // With nothing changed the request is skipped, but the write is still announced below.
  if (!changes.isEmpty()) {
    pobi::BackendClient* client = container.read(supabaseClientProvider);
    auto query = client->from(QStringLiteral("org_settings"));
    query.update(changes).eq(QStringLiteral("org_id"), settings.orgId()).select(QStringLiteral("org_id"));
    const QJsonArray rows = co_await query.rows();
    // No row back: the row is not this member's to write; that is no success.
    if (rows.isEmpty()) throw std::runtime_error("org_settings: no row written");
  }
  auto live = core.lock();
  // The row is already written by now, so a disposed container ends the save quietly instead of
  // failing it.
  if (!live || live->disposed) co_return;
  pobi::ProviderContainer& c = liveContainer(core);
  written(QStringLiteral("org_settings"), c);
  if (OrgSettings::currencyChanged(before, settings)) {
    invalidateTimesheetsIn(c);
    invalidateRosterIn(c);
  }
}

}  // namespace app
