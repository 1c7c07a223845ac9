#pragma once
// The team: every current member with role and work tags, pay (to admins) and state, a search by
// name and a filter by role, the card of invites still open, and the add-person pill for admins.

#include "app/core/auth/profile.h"
#include "app/core/domain/pride/data/badges.h"
#include "app/core/domain/people/logic/pay_line.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/widgets/people/role_filter_pills.h"
#include "app/core/domain/ratings/data/work_rating.h"
#include "app/core/ui/shell/split_page.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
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
class GlassSearchField;

enum class AddPersonWay { invite, fromOthers };
QCoro::Task<std::optional<AddPersonWay>> showAddPersonChooser(QWidget* context, bool offerOthers);

// On a desktop the people fill the pane as a split page: the list under its title row with the add
// pill, the chosen person in the detail card beside it.
class AdminPeopleScreen : public QWidget, public PushedPageActions, public DesktopWidePage {
  Q_OBJECT
 public:
  explicit AdminPeopleScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] std::vector<QWidget*> titleActions() override;

  [[nodiscard]] const QList<RoleFilter>& roles() const { return roles_; }
  [[nodiscard]] QString query() const { return query_; }
  void setQuery(const QString& query);
  void setRoles(QList<RoleFilter> roles);

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void render();
  void rebuildPills();
  void refreshAll();
  QCoro::Task<void> openPerson(QString memberId);
  QWidget* invitesCard(const AppLocalizations& t);
  // What a row shows beside the member's own fields; read once per build.
  struct RowMarks {
    QHash<QString, RatingStats> ratings;
    bool prideOn = false;
    QDate today;
    QHash<QString, EarnedBadge> badges;
    QHash<QString, std::optional<QString>> titles;
  };
  QWidget* personRow(const Profile& member, bool viewerIsAdmin, bool usernameOnly, const RowMarks& marks);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  GlassSearchField* search_ = nullptr;
  QWidget* pills_ = nullptr;
  QWidget* body_ = nullptr;
  QList<RoleFilter> roles_;
  QString query_;
  bool renderedDesktop_ = false;
};

}  // namespace app
