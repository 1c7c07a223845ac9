#pragma once
// The organisations the member belongs to, to move between them, start another or join one with a
// code; and the one-time question of which company to open for a member of several.

#include "app/core/orgs/org_memberships.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace app {

inline const QString kSwitcherCreate = QStringLiteral("+create");
inline const QString kSwitcherJoin = QStringLiteral("+join");

// "org_seen_" followed by the member id: the company question was shown on this device.
[[nodiscard]] QString whichCompanySeenKey(const QString& userId);

// Closes with the chosen organisation id, kSwitcherCreate, kSwitcherJoin, or nothing.
class OrgSwitcherSheet : public QWidget {
  Q_OBJECT
 public:
  OrgSwitcherSheet(QList<OrgMembership> memberships, std::optional<QString> currentOrgId, bool canCreate,
                   QWidget* parent = nullptr);
};

// More than one membership, the cached list standing in until the query answers.
[[nodiscard]] bool canSwitchOrgFrom(const pobi::AsyncValue<QList<OrgMembership>>& memberships,
                                    const std::optional<QList<OrgMembership>>& cached);

// Opens the switcher and carries out the choice: a switch, the create sheet or the join flow.
QCoro::Task<void> showOrgSwitcher(QWidget* context, pobi::ProviderContainer& container);

// Opens the company question for the list; completes when it closes.
QCoro::Task<void> showWhichCompanySheet(QWidget* context, pobi::ProviderContainer& container,
                                        QList<OrgMembership> memberships);
// For the shells' set-up: once the memberships are known, asks a member of two or more
// organisations, once per member on this device, which one to open.
void askWhichCompanyOnce(QWidget* shell, pobi::ProviderContainer& container);

// True from a shell's set-up while the company question may still be asked or stands open: what would
// open over the home (a badge's celebration) waits until the company is chosen.
class CompanyQuestionPending : public pobi::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool pending) {
    if (pending != state()) setState(pending);
  }
};
extern const pobi::NotifierProvider<CompanyQuestionPending> companyQuestionPendingProvider;

}  // namespace app
