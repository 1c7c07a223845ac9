/*
 * Keeps a map of hidden rows in notifier state and mirrors it as JSON in device preferences.
 * Building reads the profile for the storage key, then decodes the stored text. Each change copies
 * the state, edits the copy and passes it to save, which publishes it before writing. Filtering is
 * separate and pure: applyNeedsYouHidden asks needsYouRowHidden about each row with the current
 * count and day.
 */
#include "app/core/domain/admin/data/needs_you_hidden.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace app {

namespace {
const QString kAlways = QStringLiteral("always");
}  // namespace

QString needsYouHiddenKey(const QString& orgId, const QString& memberId) {
  return QStringLiteral("needs_you_hidden.") + orgId + QLatin1Char('.') + memberId;
}

NeedsYouHiddenRows decodeNeedsYouHidden(const QString& text, const std::optional<QString>& todayKey) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
  NeedsYouHiddenRows rows;
  const QJsonObject all = doc.object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    // One malformed entry discards the whole map, including entries already accepted, so callers
    // never get a partial result.
    if (!it->isObject()) return {};
    const QJsonObject e = it->toObject();
    const QJsonValue day = e.value(QLatin1String("day"));
    const QJsonValue n = e.value(QLatin1String("n"));
    if (!day.isString() || !n.isDouble()) return {};
    NeedsYouHide hide{int(n.toDouble()), day.toString(), day.toString() == kAlways};
    // Without a known today, entries of other days stay in the map; needsYouRowHidden still
    // compares the day, so they hide nothing by themselves.
    if (!hide.always && todayKey && hide.day != *todayKey) continue;
    rows.insert(it.key(), hide);
  }
  return rows;
}

QString encodeNeedsYouHidden(const NeedsYouHiddenRows& rows) {
  QJsonObject all;
  for (auto it = rows.begin(); it != rows.end(); ++it)
    all.insert(it.key(), QJsonObject{{QStringLiteral("n"), it->n}, {QStringLiteral("day"), it->day}});
  return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

bool needsYouRowHidden(const NeedsYouHiddenRows& rows, const QString& rowKey, int count, const QString& todayKey) {
  const auto it = rows.constFind(rowKey);
  if (it == rows.constEnd()) return false;
  // This check comes before the day comparison because such an entry stores the word "always" as
  // its day, which matches no date.
  if (it->always) return true;
  // A row hidden at count 3 stays hidden at 3 or 2 and returns at 4.
  return it->day == todayKey && count <= it->n;
}

NeedsYouShown applyNeedsYouHidden(const NeedsYouHiddenRows& hidden, const QList<QPair<QString, int>>& rows,
                                  const QString& todayKey) {
  NeedsYouShown out;
  for (int i = 0; i < rows.size(); ++i) {
    const auto& [key, count] = rows[i];
    if (!needsYouRowHidden(hidden, key, count, todayKey)) {
      out.shown << i;
      continue;
    }
    // A hidden row with nothing waiting appears in neither the shown indices nor the hidden
    // totals.
    if (count < 1) continue;
    ++out.hiddenCount;
    if (hidden.value(key).always) out.anyHiddenAlways = true;
  }
  return out;
}

NeedsYouHiddenRows NeedsYouHidden::build() {
  // Cleared first so that, while no profile is available, save cannot write under the key of an
  // earlier build.
  prefs_ = nullptr;
  key_.reset();
  const pobi::AsyncValue<ProfileValue> loaded = ref().watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  if (!value || !*value) return {};
  try {
    prefs_ = ref().read(sharedPreferencesProvider);
  } catch (...) {
    prefs_ = nullptr;
  }
  key_ = needsYouHiddenKey((*value)->orgId(), (*value)->id());
  const std::optional<QString> text = prefs_ ? prefs_->getString(*key_) : std::nullopt;
  if (!text) return {};
  std::optional<QString> todayKey;
  try {
    // Today is read, not watched, so this lookup does not subscribe the build to it.
    const pobi::AsyncValue<QDate> today = ref().read(orgTodayProvider);
    if (const QDate* day = today.valueOrNull()) todayKey = dayKey(*day);
  } catch (...) {
  }
  return decodeNeedsYouHidden(*text, todayKey);
}

void NeedsYouHidden::save(NeedsYouHiddenRows rows) {
  setState(rows);
  if (!key_ || !prefs_) return;
  try {
    prefs_->setString(*key_, encodeNeedsYouHidden(rows));
  } catch (...) {
    // A failed write leaves the rows hidden for this session only.
  }
}

void NeedsYouHidden::hide(const QString& rowKey, int n, const QString& dayKey, bool always) {
  NeedsYouHiddenRows rows = state();
  // The stored day doubles as the flag: decoding derives always from this text, so both must be
  // set together.
  rows.insert(rowKey, NeedsYouHide{n, always ? kAlways : dayKey, always});
  save(std::move(rows));
}

void NeedsYouHidden::unhide(const QString& rowKey) {
  NeedsYouHiddenRows rows = state();
  rows.remove(rowKey);
  save(std::move(rows));
}

void NeedsYouHidden::unhideAll() { save({}); }

const pobi::NotifierProvider<NeedsYouHidden> needsYouHiddenProvider{QStringLiteral("needsYouHiddenProvider")};

namespace {
const bool kResetHidden = OrgScopedCaches::instance().add(
    OrgCacheStep::needsYouHidden, QStringLiteral("needsYouHiddenProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(needsYouHiddenProvider); });
}  // namespace

}  // namespace app
