#pragma once
// The member's row of "profiles": who they are, where they work, their role, how they are paid,
// how they appear to others and how they want to be notified. Also used for other members' rows.
#include "platform/backend/instant.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace app {
class AppLocalizations;

enum class AppRole { admin, manager, worker };
enum class PayBasis { hourly, perFlat, perDay, salary };
enum class UnderPolicy { deduct, ignore };
enum class OverPolicy { pay, ignore };
enum class PresenceMode { auto_, away };  // auto_: "auto" is taken by the language
enum class OwnRowChange { bookkeeping, orgChanged, changed };

// "AppRole.admin", "PresenceMode.auto", ...
[[nodiscard]] QString toString(AppRole v);
[[nodiscard]] QString toString(PayBasis v);
[[nodiscard]] QString toString(UnderPolicy v);
[[nodiscard]] QString toString(OverPolicy v);
[[nodiscard]] QString toString(PresenceMode v);
[[nodiscard]] QString toString(OwnRowChange v);

// admin 3, manager 2, worker 1.
[[nodiscard]] int appRoleRank(AppRole role);
// Exactly "admin" or "manager"; anything else, "Admin" included, is a worker.
[[nodiscard]] AppRole appRoleFromDb(const QJsonValue& value);
// Fixed English labels of the role segment control: "Admin", "Manager", "Worker".
[[nodiscard]] QString appRoleLabel(AppRole role);
// The role in the interface's language, for every label a member reads.
[[nodiscard]] QString appRoleLabel(AppRole role, const AppLocalizations& texts);
[[nodiscard]] PayBasis payBasisFromDb(const QJsonValue& value);
// "hourly", "per_flat", "per_day", "salary".
[[nodiscard]] QString payBasisToDb(PayBasis basis);
[[nodiscard]] PresenceMode presenceModeFromDb(const QJsonValue& value);

// A row that cannot be a profile: "id" or "org_id" not text, or a muted category not text.
class ProfileFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Profile {
 public:
  // Reads one backend row, with the notification preferences embedded under "notification_prefs"
  // (a map, or a list whose first element is the map). Throws ProfileFormatError.
  [[nodiscard]] static Profile fromJson(const QJsonObject& row);

  [[nodiscard]] const QString& id() const { return id_; }
  [[nodiscard]] const QString& orgId() const { return orgId_; }
  [[nodiscard]] const std::optional<QString>& fullName() const { return fullName_; }
  [[nodiscard]] const std::optional<QString>& username() const { return username_; }
  [[nodiscard]] const std::optional<QString>& contactEmail() const { return contactEmail_; }
  [[nodiscard]] AppRole role() const { return role_; }
  [[nodiscard]] bool isHousekeeper() const { return isHousekeeper_; }
  [[nodiscard]] bool isHandyman() const { return isHandyman_; }
  [[nodiscard]] bool isOwner() const { return isOwner_; }
  [[nodiscard]] const std::optional<QString>& title() const { return title_; }
  [[nodiscard]] const std::optional<pobi::Instant>& removedAt() const { return removedAt_; }
  [[nodiscard]] int otherOrgs() const { return otherOrgs_; }
  [[nodiscard]] const std::optional<QString>& timezone() const { return timezone_; }
  [[nodiscard]] const std::optional<QString>& language() const { return language_; }
  [[nodiscard]] bool active() const { return active_; }
  [[nodiscard]] std::optional<qint64> hourlyRate() const { return hourlyRate_; }
  [[nodiscard]] PayBasis payBasis() const { return payBasis_; }
  [[nodiscard]] const std::optional<QString>& payCycleType() const { return payCycleType_; }
  [[nodiscard]] std::optional<int> payCycleN() const { return payCycleN_; }
  // A calendar anchor: kept as written, never shifted to UTC.
  [[nodiscard]] const std::optional<QDateTime>& payCycleAnchor() const { return payCycleAnchor_; }
  [[nodiscard]] std::optional<qint64> dayRate() const { return dayRate_; }
  [[nodiscard]] std::optional<int> dayStandardMinutes() const { return dayStandardMinutes_; }
  [[nodiscard]] UnderPolicy underPolicy() const { return underPolicy_; }
  [[nodiscard]] std::optional<qint64> underRate() const { return underRate_; }
  [[nodiscard]] OverPolicy overPolicy() const { return overPolicy_; }
  [[nodiscard]] std::optional<qint64> overRate() const { return overRate_; }
  [[nodiscard]] bool netOverUnder() const { return netOverUnder_; }
  [[nodiscard]] std::optional<qint64> salary() const { return salary_; }
  [[nodiscard]] const std::optional<QString>& avatarUrl() const { return avatarUrl_; }
  [[nodiscard]] const std::optional<pobi::Instant>& memberSince() const { return memberSince_; }
  [[nodiscard]] const std::optional<pobi::Instant>& lastSeenAt() const { return lastSeenAt_; }
  [[nodiscard]] int sessionCount() const { return sessionCount_; }
  [[nodiscard]] std::optional<int> appBuild() const { return appBuild_; }
  [[nodiscard]] std::optional<int> appPatch() const { return appPatch_; }
  [[nodiscard]] const std::optional<QString>& appPlatform() const { return appPlatform_; }
  [[nodiscard]] const std::optional<pobi::Instant>& appOpenedAt() const { return appOpenedAt_; }
  [[nodiscard]] const std::optional<QString>& birthdayMd() const { return birthdayMd_; }
  [[nodiscard]] PresenceMode presenceMode() const { return presenceMode_; }
  [[nodiscard]] const std::optional<QString>& statusEmoji() const { return statusEmoji_; }
  [[nodiscard]] const std::optional<QString>& statusText() const { return statusText_; }
  [[nodiscard]] const std::optional<pobi::Instant>& statusClearAt() const { return statusClearAt_; }
  // A copy with presence and status as another member's device last announced them.
  [[nodiscard]] Profile withPresence(PresenceMode mode, std::optional<QString> emoji, std::optional<QString> text,
                                     std::optional<pobi::Instant> clearAt) const {
    Profile p = *this;
    p.presenceMode_ = mode;
    p.statusEmoji_ = std::move(emoji);
    p.statusText_ = std::move(text);
    p.statusClearAt_ = clearAt;
    return p;
  }
  [[nodiscard]] const std::optional<pobi::Instant>& notificationsPausedUntil() const {
    return notificationsPausedUntil_;
  }
  [[nodiscard]] bool pushEnabled() const { return pushEnabled_; }
  [[nodiscard]] const QStringList& pushMutedCategories() const { return pushMutedCategories_; }
  // The embedded preferences row as read, so a later row without it can be completed.
  [[nodiscard]] const std::optional<QJsonObject>& notificationPrefs() const { return notificationPrefs_; }

  // Trimmed full name, else trimmed username, else none.
  [[nodiscard]] std::optional<QString> name() const;
  // Without a fallback, the catalogue's word for a member without a name, in the app's language.
  [[nodiscard]] QString displayName(const std::optional<QString>& fallback = std::nullopt) const;
  // Admins and managers: the manager shell and every manager-only control.
  [[nodiscard]] bool hasAdminAccess() const;
  // Admins see everyone's pay; anyone else only their own. Managers do not see others' pay.
  [[nodiscard]] bool canSeeMoneyOf(const QString& memberId) const;
  // A "02-29" birthday is kept on 28 February in years without a 29th.
  [[nodiscard]] bool isBirthdayOn(const QDate& date) const;
  // Equal in every field a screen shows; bookkeeping columns (last seen, session count, app build,
  // title, push settings, ...) are left out so their changes do not rebuild anything.
  [[nodiscard]] bool sameVisible(const Profile& other) const;

 private:
  Profile() = default;

  QString id_;
  QString orgId_;
  std::optional<QString> fullName_;
  std::optional<QString> username_;
  std::optional<QString> contactEmail_;
  AppRole role_ = AppRole::worker;
  bool isHousekeeper_ = false;
  bool isHandyman_ = false;
  bool isOwner_ = false;
  std::optional<QString> title_;
  std::optional<pobi::Instant> removedAt_;
  int otherOrgs_ = 0;
  std::optional<QString> timezone_;
  std::optional<QString> language_;
  bool active_ = true;
  std::optional<qint64> hourlyRate_;
  PayBasis payBasis_ = PayBasis::hourly;
  std::optional<QString> payCycleType_;
  std::optional<int> payCycleN_;
  std::optional<QDateTime> payCycleAnchor_;
  std::optional<qint64> dayRate_;
  std::optional<int> dayStandardMinutes_;
  UnderPolicy underPolicy_ = UnderPolicy::ignore;
  std::optional<qint64> underRate_;
  OverPolicy overPolicy_ = OverPolicy::ignore;
  std::optional<qint64> overRate_;
  bool netOverUnder_ = false;
  std::optional<qint64> salary_;
  std::optional<QString> avatarUrl_;
  std::optional<pobi::Instant> memberSince_;
  std::optional<pobi::Instant> lastSeenAt_;
  int sessionCount_ = 0;
  std::optional<int> appBuild_;
  std::optional<int> appPatch_;
  std::optional<QString> appPlatform_;
  std::optional<pobi::Instant> appOpenedAt_;
  std::optional<QString> birthdayMd_;
  PresenceMode presenceMode_ = PresenceMode::auto_;
  std::optional<QString> statusEmoji_;
  std::optional<QString> statusText_;
  std::optional<pobi::Instant> statusClearAt_;
  std::optional<pobi::Instant> notificationsPausedUntil_;
  bool pushEnabled_ = true;
  QStringList pushMutedCategories_;
  std::optional<QJsonObject> notificationPrefs_;
};

// The name of an optional profile, or the fallback when there is no profile or no name (by default
// the catalogue's word for a member without a name).
[[nodiscard]] QString personName(const Profile* profile, const std::optional<QString>& fallback = std::nullopt);
[[nodiscard]] QString personName(const std::optional<Profile>& profile,
                                 const std::optional<QString>& fallback = std::nullopt);

// Whether the viewer may open the member's details: themselves always, others when the viewer's
// role ranks at least as high. No viewer sees nothing.
[[nodiscard]] bool canSeeDetailsOf(const Profile* viewer, const Profile& member);

// A realtime echo of the member's own row that changes nothing a screen shows. The echo carries
// no embedded preferences, so the current ones are put back before comparing.
[[nodiscard]] bool profileEchoIsBookkeeping(const Profile* current, const QJsonObject& row);
[[nodiscard]] OwnRowChange classifyOwnRowChange(const Profile* current, const QJsonObject& row);

// The open work belongs to the signed-in member in the organisation they are working in.
[[nodiscard]] bool isOwnWork(const Profile* me, const QString& workerId, const QString& orgId);

}  // namespace app
