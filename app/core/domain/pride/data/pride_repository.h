#pragma once
// Team pride's reads and writes through the backend client. The backend scopes every call to the
// signed-in member's organisation and decides what they may read; nothing is cached here.

#include "app/core/domain/pride/data/badges.h"
#include "app/core/domain/pride/data/pride_records.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

namespace app {

class PrideRepository {
 public:
  explicit PrideRepository(pobi::BackendClient* client) : client_(client) {}

  // True only when the backend answers the boolean true.
  [[nodiscard]] QCoro::Task<bool> status() const;
  // The member's own counters ("pride_my_progress") when `self`, else "pride_progress_of".
  [[nodiscard]] QCoro::Task<std::optional<BadgeProgress>> progress(QString userId, bool self) const;
  // Newest first, at most 200; rows that do not read are dropped.
  [[nodiscard]] QCoro::Task<QList<EarnedBadge>> badgesOf(QString orgId, QString userId) const;
  // Each member's latest badge; a later row of a member replaces an earlier one.
  [[nodiscard]] QCoro::Task<QHash<QString, EarnedBadge>> latestBadges() const;
  // No request for an empty list.
  [[nodiscard]] QCoro::Task<void> markSeen(QStringList ids) const;
  // Milestones reached in the last week, newest first.
  [[nodiscard]] QCoro::Task<QList<OrgMilestone>> recentMilestones() const;
  [[nodiscard]] QCoro::Task<std::optional<OrgMilestones>> orgMilestones() const;
  // Members whose shown birthday is today in the organisation's zone.
  [[nodiscard]] QCoro::Task<QList<BirthdayToday>> birthdaysToday() const;
  [[nodiscard]] QCoro::Task<std::optional<Birthday>> birthdayOf(QString userId) const;
  [[nodiscard]] QCoro::Task<std::optional<Birthday>> myBirthday() const;
  // The table carries no month best.
  [[nodiscard]] QCoro::Task<QHash<StreakKind, Streak>> streaksOf(QString orgId, QString userId) const;
  // No date removes it.
  [[nodiscard]] QCoro::Task<void> setMyBirthday(std::optional<QDate> date, bool visible) const;
  [[nodiscard]] QCoro::Task<void> setBirthdayOf(QString userId, std::optional<QDate> date) const;

 private:
  pobi::BackendClient* client_;
};

}  // namespace app
