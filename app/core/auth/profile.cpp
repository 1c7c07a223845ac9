/*
 * Turns a backend row into a Profile, then answers questions about it: what to call the member,
 * who may see what, and whether a changed row matters. Reading is lenient: most columns of the
 * wrong type become none or a default, while a bad id, organisation or muted list throws. A
 * realtime row takes the same path: it is completed with the remembered preferences, read by
 * fromJson and compared field by field with the current profile. A column that screens show
 * therefore has to be both read in fromJson and listed in sameVisible.
 */
#include "app/core/auth/profile.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/money/money.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <tuple>

namespace app {

namespace {

// Empty text stays a present value here; profileTrimmedNonEmpty is what turns blanks into none.
std::optional<QString> profileText(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

QString profileRequiredText(const QJsonObject& row, QLatin1String key) {
  const QJsonValue v = row.value(key);
  // The message is built from the raw pointer, so the key must view a null-terminated literal, as
  // both callers pass.
  if (!v.isString()) throw ProfileFormatError("profile row: \"" + std::string(key.data()) + "\" is not text");
  return v.toString();
}

// The default also stands in for a value of the wrong type: the text "false" with a default of
// true gives true.
bool profileFlag(const QJsonValue& v, bool missing) { return v.isBool() ? v.toBool() : missing; }

// A number truncated towards zero; anything else (or out of range) is none.
std::optional<int> profileInt(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = std::trunc(v.toDouble());
  // The range is checked before the cast, because converting an out-of-range double to int is
  // undefined behaviour. 7.9 gives 7 and -7.9 gives -7.
  if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(d);
}

std::optional<pobi::Instant> profileInstant(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return pobi::Instant::parse(v.toString());
}

// A date, or a date and time, kept in the zone it was written in (local when none is written),
// so its calendar date is the one stored.
std::optional<QDateTime> profileDateTimeAsWritten(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  // The zone sits inside the optional time group, so "2024-03-01Z" does not match, while
  // "2024-03-01 09:30" and "2024-03-01T09:30:00+02" do.
  static const QRegularExpression re(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?\z)"));
  const auto m = re.match(v.toString().trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // The fraction is cut or padded to three digits: ".5" becomes 500 and ".123456" becomes 123.
  const int msecs = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
  // Groups that took no part in the match are empty and convert to 0, so a bare date becomes
  // midnight.
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msecs);
  // The pattern checks only the shape; "2024-02-30" or an hour of 25 is turned away here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) return QDateTime(date, time, Qt::LocalTime);
  int offset = 0;
  if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
    // Drops the sign and the colon so that all the offset forms read alike: "+05:30" becomes
    // "0530" and gives 19800 seconds, "-08" gives -28800.
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59) return std::nullopt;
    offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
  }
  return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// The preferences row embedded by the profile read: a map, or a list whose first element is one.
std::optional<QJsonObject> profileEmbeddedPrefs(const QJsonValue& v) {
  if (v.isObject()) return v.toObject();
  if (v.isArray()) {
    const QJsonArray list = v.toArray();
    // An empty list, or one whose first element is not a map, counts as having no preferences row.
    if (!list.isEmpty() && list.first().isObject()) return list.first().toObject();
  }
  return std::nullopt;
}

// The preferences row wins; where it is missing or holds null, the profile row's own column counts.
QJsonValue profilePreference(const std::optional<QJsonObject>& prefs, const QJsonObject& row, QLatin1String key) {
  if (prefs) {
    const QJsonValue v = prefs->value(key);
    // Only null and missing fall through. A false in the preferences row stands, even when the
    // profile row's own column says true.
    if (!v.isNull() && !v.isUndefined()) return v;
  }
  return row.value(key);
}

QStringList profileMutedCategories(const QJsonValue& v) {
  // Missing and null both mean that nothing is muted. Any other wrong shape throws and so rejects
  // the whole row, unlike most columns.
  if (v.isNull() || v.isUndefined()) return {};
  if (!v.isArray()) throw ProfileFormatError("profile row: \"push_muted_categories\" is not a list");
  QStringList out;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) throw ProfileFormatError("profile row: a muted category is not text");
    out.append(item.toString());
  }
  return out;
}

// Makes blank text count as none, so that name() can move on to its next choice.
std::optional<QString> profileTrimmedNonEmpty(const std::optional<QString>& s) {
  if (!s) return std::nullopt;
  const QString t = s->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

QString toString(AppRole v) {
  // With no default case, a compiler that checks enum switches can point out a role added later.
  // The return after the switch is for values outside the enum.
  switch (v) {
    case AppRole::admin: return QStringLiteral("AppRole.admin");
    case AppRole::manager: return QStringLiteral("AppRole.manager");
    case AppRole::worker: return QStringLiteral("AppRole.worker");
  }
  return {};
}

QString toString(PayBasis v) {
  switch (v) {
    case PayBasis::hourly: return QStringLiteral("PayBasis.hourly");
    case PayBasis::perFlat: return QStringLiteral("PayBasis.perFlat");
    case PayBasis::perDay: return QStringLiteral("PayBasis.perDay");
    case PayBasis::salary: return QStringLiteral("PayBasis.salary");
  }
  return {};
}

QString toString(UnderPolicy v) {
  return v == UnderPolicy::deduct ? QStringLiteral("UnderPolicy.deduct") : QStringLiteral("UnderPolicy.ignore");
}

QString toString(OverPolicy v) {
  return v == OverPolicy::pay ? QStringLiteral("OverPolicy.pay") : QStringLiteral("OverPolicy.ignore");
}

QString toString(PresenceMode v) {
  return v == PresenceMode::away ? QStringLiteral("PresenceMode.away") : QStringLiteral("PresenceMode.auto");
}

QString toString(OwnRowChange v) {
  switch (v) {
    case OwnRowChange::bookkeeping: return QStringLiteral("OwnRowChange.bookkeeping");
    case OwnRowChange::orgChanged: return QStringLiteral("OwnRowChange.orgChanged");
    case OwnRowChange::changed: return QStringLiteral("OwnRowChange.changed");
  }
  return {};
}

// canSeeDetailsOf compares these numbers, so what matters is their order. A value outside the enum
// gets the lowest rank.
int appRoleRank(AppRole role) {
  switch (role) {
    case AppRole::admin: return 3;
    case AppRole::manager: return 2;
    case AppRole::worker: return 1;
  }
  return 1;
}

AppRole appRoleFromDb(const QJsonValue& value) {
  // toString() gives empty text for a value that is not a string, so null, a number or a missing
  // column ends as worker, the role with the least access.
  const QString s = value.toString();
  if (s == QLatin1String("admin")) return AppRole::admin;
  if (s == QLatin1String("manager")) return AppRole::manager;
  return AppRole::worker;
}

QString appRoleLabel(AppRole role) {
  switch (role) {
    case AppRole::admin: return QStringLiteral("Admin");
    case AppRole::manager: return QStringLiteral("Manager");
    case AppRole::worker: return QStringLiteral("Worker");
  }
  return {};
}

QString appRoleLabel(AppRole role, const AppLocalizations& texts) {
  switch (role) {
    case AppRole::admin: return texts.roleAdmin();
    case AppRole::manager: return texts.roleManager();
    case AppRole::worker: return texts.roleWorker();
  }
  return {};
}

PayBasis payBasisFromDb(const QJsonValue& value) {
  const QString s = value.toString();
  if (s == QLatin1String("per_flat")) return PayBasis::perFlat;
  if (s == QLatin1String("per_day")) return PayBasis::perDay;
  if (s == QLatin1String("salary")) return PayBasis::salary;
  // An unknown or missing word reads as hourly, the same as the field's own default.
  return PayBasis::hourly;
}

// The words must stay the ones payBasisFromDb reads; one it does not know would come back as
// hourly.
QString payBasisToDb(PayBasis basis) {
  switch (basis) {
    case PayBasis::hourly: return QStringLiteral("hourly");
    case PayBasis::perFlat: return QStringLiteral("per_flat");
    case PayBasis::perDay: return QStringLiteral("per_day");
    case PayBasis::salary: return QStringLiteral("salary");
  }
  return QStringLiteral("hourly");
}

PresenceMode presenceModeFromDb(const QJsonValue& value) {
  return value.toString() == QLatin1String("away") ? PresenceMode::away : PresenceMode::auto_;
}

// The profile is built in a local and returned at the end, so a throw part-way leaves no half-read
// profile behind.
Profile Profile::fromJson(const QJsonObject& row) {
  Profile p;
  p.id_ = profileRequiredText(row, QLatin1String("id"));
  p.orgId_ = profileRequiredText(row, QLatin1String("org_id"));
  p.fullName_ = profileText(row.value(QLatin1String("full_name")));
  p.username_ = profileText(row.value(QLatin1String("username")));
  p.contactEmail_ = profileText(row.value(QLatin1String("contact_email")));
  p.role_ = appRoleFromDb(row.value(QLatin1String("role")));
  p.isHousekeeper_ = profileFlag(row.value(QLatin1String("is_housekeeper")), false);
  p.isHandyman_ = profileFlag(row.value(QLatin1String("is_handyman")), false);
  p.isOwner_ = profileFlag(row.value(QLatin1String("is_owner")), false);
  p.title_ = profileText(row.value(QLatin1String("title")));
  p.removedAt_ = profileInstant(row.value(QLatin1String("removed_at")));
  p.otherOrgs_ = profileInt(row.value(QLatin1String("other_orgs"))).value_or(0);
  p.timezone_ = profileText(row.value(QLatin1String("timezone")));
  p.language_ = profileText(row.value(QLatin1String("language")));
  // A row without this column counts as active, unlike the flags above, which default to false.
  p.active_ = profileFlag(row.value(QLatin1String("active")), true);
  p.hourlyRate_ = penceFromDb(row.value(QLatin1String("hourly_rate")));
  p.payBasis_ = payBasisFromDb(row.value(QLatin1String("pay_basis")));
  p.payCycleType_ = profileText(row.value(QLatin1String("pay_cycle_type")));
  p.payCycleN_ = profileInt(row.value(QLatin1String("pay_cycle_n")));
  // Read as a written date and not as an instant: "2024-03-01T00:00+02:00" moved to UTC would fall
  // on 29 February and shift the pay cycle's anchor by a day.
  p.payCycleAnchor_ = profileDateTimeAsWritten(row.value(QLatin1String("pay_cycle_anchor")));
  p.dayRate_ = penceFromDb(row.value(QLatin1String("day_rate")));
  p.dayStandardMinutes_ = profileInt(row.value(QLatin1String("day_standard_minutes")));
  // Here and for over_policy just one exact word switches the policy on; anything else, null
  // included, gives ignore.
  p.underPolicy_ = row.value(QLatin1String("under_policy")).toString() == QLatin1String("deduct")
                       ? UnderPolicy::deduct
                       : UnderPolicy::ignore;
  p.underRate_ = penceFromDb(row.value(QLatin1String("under_rate")));
  p.overPolicy_ =
      row.value(QLatin1String("over_policy")).toString() == QLatin1String("pay") ? OverPolicy::pay : OverPolicy::ignore;
  p.overRate_ = penceFromDb(row.value(QLatin1String("over_rate")));
  p.netOverUnder_ = profileFlag(row.value(QLatin1String("net_over_under")), false);
  p.salary_ = penceFromDb(row.value(QLatin1String("salary")));
  p.avatarUrl_ = profileText(row.value(QLatin1String("avatar_url")));
  p.memberSince_ = profileInstant(row.value(QLatin1String("member_since")));
  p.lastSeenAt_ = profileInstant(row.value(QLatin1String("last_seen_at")));
  p.sessionCount_ = profileInt(row.value(QLatin1String("session_count"))).value_or(0);
  p.appBuild_ = profileInt(row.value(QLatin1String("app_build")));
  p.appPatch_ = profileInt(row.value(QLatin1String("app_patch")));
  p.appPlatform_ = profileText(row.value(QLatin1String("app_platform")));
  p.appOpenedAt_ = profileInstant(row.value(QLatin1String("app_opened_at")));
  p.birthdayMd_ = profileText(row.value(QLatin1String("birthday_md")));
  p.presenceMode_ = presenceModeFromDb(row.value(QLatin1String("presence_mode")));
  p.statusEmoji_ = profileText(row.value(QLatin1String("status_emoji")));
  p.statusText_ = profileText(row.value(QLatin1String("status_text")));
  p.statusClearAt_ = profileInstant(row.value(QLatin1String("status_clear_at")));

  // Found before the three settings below, since each looks here first and then in the row's own
  // column.
  const std::optional<QJsonObject> prefs = profileEmbeddedPrefs(row.value(QLatin1String("notification_prefs")));
  p.notificationsPausedUntil_ =
      profileInstant(profilePreference(prefs, row, QLatin1String("notifications_paused_until")));
  p.pushEnabled_ = profileFlag(profilePreference(prefs, row, QLatin1String("push_enabled")), true);
  p.pushMutedCategories_ = profileMutedCategories(profilePreference(prefs, row, QLatin1String("push_muted_categories")));
  // Holds just the embedded row, not values taken from the row's own columns, because
  // profileEchoIsBookkeeping puts this object back under the same key.
  p.notificationPrefs_ = prefs;
  return p;
}

// A full name of only spaces with the username " sam " gives "sam".
std::optional<QString> Profile::name() const {
  if (auto full = profileTrimmedNonEmpty(fullName_)) return full;
  return profileTrimmedNonEmpty(username_);
}

QString Profile::displayName(const std::optional<QString>& fallback) const {
  if (const std::optional<QString> n = name()) return *n;
  // A given fallback is used as it stands, even when it is empty.
  return fallback ? *fallback : uiTexts().peopleUnnamed();
}

// Decided by the role alone; isOwner_ plays no part.
bool Profile::hasAdminAccess() const { return role_ == AppRole::admin || role_ == AppRole::manager; }

bool Profile::canSeeMoneyOf(const QString& memberId) const { return role_ == AppRole::admin || memberId == id_; }

bool Profile::isBirthdayOn(const QDate& date) const {
  if (!birthdayMd_ || !date.isValid()) return false;
  // Both parts are padded to two digits, so 5 March is compared as "03-05"; a stored "3-5" would
  // not match.
  const QString md = QStringLiteral("%1-%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10,
                                                                                            QLatin1Char('0'));
  if (md == *birthdayMd_) return true;
  // For "02-29", 28 February 2023 matches here. In 2024 the 28th does not, and the 29th has
  // already matched above.
  return *birthdayMd_ == QLatin1String("02-29") && date.month() == 2 && date.day() == 28 &&
         !QDate::isLeapYear(date.year());
}

bool Profile::sameVisible(const Profile& o) const {
  const auto visible = [](const Profile& p) {
    // The tuple holds references, so nothing is copied; both profiles outlive the comparison. A
    // field left out of this list can change without being noticed: classifyOwnRowChange then
    // reports bookkeeping.
    return std::tie(p.id_, p.orgId_, p.fullName_, p.username_, p.contactEmail_, p.role_, p.isHousekeeper_,
                    p.isHandyman_, p.timezone_, p.language_, p.active_, p.hourlyRate_, p.payBasis_, p.payCycleType_,
                    p.payCycleN_, p.payCycleAnchor_, p.dayRate_, p.dayStandardMinutes_, p.underPolicy_, p.underRate_,
                    p.overPolicy_, p.overRate_, p.netOverUnder_, p.salary_, p.avatarUrl_, p.presenceMode_,
                    p.statusEmoji_, p.statusText_, p.statusClearAt_, p.notificationsPausedUntil_, p.birthdayMd_,
                    p.memberSince_);
  };
  return visible(*this) == visible(o);
}

QString personName(const Profile* profile, const std::optional<QString>& fallback) {
  if (profile) return profile->displayName(fallback);
  return fallback ? *fallback : uiTexts().peopleUnnamed();
}

QString personName(const std::optional<Profile>& profile, const std::optional<QString>& fallback) {
  // The pointer into the optional is used only during this call, and the name comes back by value.
  return personName(profile ? &*profile : nullptr, fallback);
}

bool canSeeDetailsOf(const Profile* viewer, const Profile& member) {
  if (!viewer) return false;
  // Tested before the ranks, so members see themselves even if the two profiles hold different
  // roles.
  if (viewer->id() == member.id()) return true;
  // Equal ranks pass: a worker may open another worker (1 against 1) but not a manager (1 against
  // 2).
  return appRoleRank(viewer->role()) >= appRoleRank(member.role());
}

bool profileEchoIsBookkeeping(const Profile* current, const QJsonObject& row) {
  // With no profile to compare against, the row cannot be called unchanged.
  if (!current) return false;
  QJsonObject completed = row;
  const QLatin1String prefsKey("notification_prefs");
  // A row that does carry the key, even with null, is left as it came. Without this step a pause
  // known only from the embedded preferences would seem to have ended, and a mere bookkeeping
  // change would count as visible.
  if (!completed.contains(prefsKey)) {
    completed.insert(prefsKey, current->notificationPrefs() ? QJsonValue(*current->notificationPrefs())
                                                            : QJsonValue(QJsonValue::Null));
  }
  try {
    return Profile::fromJson(completed).sameVisible(*current);
  } catch (const std::exception&) {
    // A row that cannot be read, such as one without "org_id", is reported as a change and not
    // dropped as bookkeeping.
    return false;
  }
}

OwnRowChange classifyOwnRowChange(const Profile* current, const QJsonObject& row) {
  // Asking this first hides no move between organisations, since sameVisible compares the
  // organisation too.
  if (profileEchoIsBookkeeping(current, row)) return OwnRowChange::bookkeeping;
  const QJsonValue org = row.value(QLatin1String("org_id"));
  // Needs a current profile and a text "org_id"; without either, the answer is the general
  // changed.
  if (current && org.isString() && org.toString() != current->orgId()) return OwnRowChange::orgChanged;
  return OwnRowChange::changed;
}

bool isOwnWork(const Profile* me, const QString& workerId, const QString& orgId) {
  // Work with an empty worker id belongs to nobody. The organisation must match as well, so the
  // member's own work elsewhere gives false.
  return me && !workerId.isEmpty() && workerId == me->id() && orgId == me->orgId();
}

}  // namespace app
