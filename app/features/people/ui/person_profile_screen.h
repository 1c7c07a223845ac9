#pragma once
// One member as a manager or admin sees them: who they are, roles and title, account facts, pay
// terms for admins, how they use the app, and an admin's actions on them.

#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;

// "Every 2 weeks", "Every month", ...; none for any other cycle or without a number.
[[nodiscard]] std::optional<QString> payCycleText(const AppLocalizations& t, const Profile& member);
// "Build 412 · Mac"; "Not opened yet" without a build.
[[nodiscard]] QString appVersionText(const AppLocalizations& t, const Profile& member);

class PersonProfileScreen : public QWidget {
  Q_OBJECT
 public:
  PersonProfileScreen(pobi::ProviderContainer& container, QString personId, QWidget* parent = nullptr);
  [[nodiscard]] const QString& personId() const { return personId_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  QCoro::Task<void> menu(Profile member, Profile viewer);
  QCoro::Task<void> edit(Profile member);
  QCoro::Task<void> editTitle(Profile member, std::optional<QString> current);
  void refresh();

  pobi::ProviderContainer& container_;
  QString personId_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
  bool renderedDesktop_ = false;
};

// Opens the profile as a full page for admins and managers; does nothing for anyone else.
QCoro::Task<void> openPersonProfileScreen(QWidget* context, pobi::ProviderContainer& container, QString memberId);
// The title editor: asks for the member's title in the organisation, starting from `current`, and saves it.
QCoro::Task<void> editMemberTitle(QWidget* context, pobi::ProviderContainer& container, Profile member,
                                  std::optional<QString> current);

}  // namespace app
