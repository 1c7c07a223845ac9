#pragma once
// The share pictures of an earned badge and of a reached milestone, both of the fixed share-card size,
// and the names of their files.

#include "app/core/domain/pride/data/badges.h"
#include "app/core/domain/pride/data/pride_records.h"

#include <QString>
#include <QWidget>

namespace app {

// "pobi-first_week.png": the wire name as it is.
[[nodiscard]] QString badgeShareFileName(BadgeKind kind);
// "pobi-five-star-100.png": underscores turned into hyphens.
[[nodiscard]] QString milestoneShareFileName(MilestoneKind kind);

class BadgeShareCard : public QWidget {
  Q_OBJECT
 public:
  BadgeShareCard(EarnedBadge badge, QString firstName, QString initials, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class MilestoneShareCard : public QWidget {
  Q_OBJECT
 public:
  MilestoneShareCard(QString orgName, OrgMilestone milestone, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
