#pragma once
// The organisation's milestones for its admins: the number reached, the next one with its progress
// and the reached ones with their days; the header or the next one opens the whole set with its rules.

#include "app/core/domain/pride/data/pride_records.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;

class MilestonesCard : public QWidget {
  Q_OBJECT
 public:
  MilestonesCard(const OrgMilestones& milestones, std::function<void(OrgMilestone)> onShare, std::function<void()> onOpen,
                 QWidget* parent = nullptr);
};

class MilestoneSetList : public QWidget {
  Q_OBJECT
 public:
  explicit MilestoneSetList(const OrgMilestones& milestones, QWidget* parent = nullptr);
};

// The block placed first in the organisation settings; nothing while pride is off.
class SettingsMilestones : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsMilestones(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

QCoro::Task<void> openMilestoneSet(QWidget* context, OrgMilestones milestones);
// The current organisation's name among the member's memberships; none while unknown.
[[nodiscard]] std::optional<QString> currentOrgName(pobi::WatchScope& watch);

// Opens the share card sheet of a reached milestone; completes when it closes.
QCoro::Task<void> showMilestoneShare(QWidget* context, pobi::ProviderContainer& container, OrgMilestone milestone,
                                     QString orgName);
// The manager home's row of a milestone reached lately: "Seaside Lets reached 50 people" over
// "Tue 4 Mar · shows here for a day · tap to share".
[[nodiscard]] QString homeMilestoneTitle(const AppLocalizations& t, const QString& orgName, MilestoneKind kind);
[[nodiscard]] QString homeMilestoneLineOf(const AppLocalizations& t, const OrgMilestone& milestone);

}  // namespace app
