#pragma once
// The organisation's invites, newest first, with their state; a live one can be shared again or
// cancelled.

#include "app/core/domain/people/data/invites.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;

// The state word of an invite card: Cancelled, Used, Expired or the days left.
[[nodiscard]] QString inviteStateText(const AppLocalizations& t, const Invite& invite, const QDateTime& now,
                                      bool cancelling);
// The roles line: Admin, Manager, Housekeeper, Handyman joined by " · ", or "Team member".
[[nodiscard]] QString inviteRolesText(const AppLocalizations& t, const Invite& invite);

class InvitesScreen : public QWidget {
  Q_OBJECT
 public:
  explicit InvitesScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] const QSet<QString>& cancelling() const { return cancelling_; }

 private:
  void render();
  QWidget* card(const Invite& invite, const QDateTime& now);
  QCoro::Task<void> cancel(QString id);
  QCoro::Task<void> createFirst();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QSet<QString> cancelling_;
};

}  // namespace app
