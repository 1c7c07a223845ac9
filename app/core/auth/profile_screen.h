#pragma once
// The signed-in member's own page: photo, name, badges and pride, ratings, and the menu of personal
// settings (name, username, title, time zone, pay, notifications, storage, password, support ID,
// account, log out); and the avatar button of the shells' top bars that opens it.
#include "app/core/auth/profile.h"
#include "app/core/ui/action_guards.h"
#include "app/features/tasks/data/picked_photo.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AsyncView;
class PersonAvatar;

// "Your ID: …" and "Organisation ID: …" as shown: every hyphen non-breaking, so a code never breaks.
[[nodiscard]] QString supportIdShown(const QString& copyText);
// Bytes as the storage screens write them: B, KB without decimals, MB and GB with one.
[[nodiscard]] QString readableBytes(qint64 bytes);

// The rename prompt for the member's own name; saves through the override so the name shows at once.
QCoro::Task<void> editOwnName(QWidget* context, Profile profile);

class ProfileScreen : public QWidget {
  Q_OBJECT
 public:
  using PickPhoto = std::function<QCoro::Task<std::optional<PickedPhoto>>(QWidget*)>;
  // No container: the one of the view tree, found when first shown. No pick: the registered
  // camera-and-library sheet, else an image file.
  explicit ProfileScreen(pobi::ProviderContainer* container = nullptr, PickPhoto pickPhoto = {},
                         QWidget* parent = nullptr);
  ~ProfileScreen() override;

  [[nodiscard]] bool photoBusy() const { return photoBusy_; }
  [[nodiscard]] bool loggingOut() const { return loggingOut_; }

  QCoro::Task<void> setPhoto();
  QCoro::Task<void> removePhoto();
  QCoro::Task<void> logOut();
  QCoro::Task<void> pickTimezone();

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void attach(pobi::ProviderContainer& container);
  void render();
  QWidget* build(const Profile& profile);
  QWidget* menu(const Profile& profile);
  void toast(const QString& message);

  pobi::ProviderContainer* container_ = nullptr;
  PickPhoto pick_;
  pobi::WatchScope* watch_ = nullptr;
  AsyncView* body_ = nullptr;
  bool photoBusy_ = false;
  bool loggingOut_ = false;
  OneAtATime logOutGuard_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ProfileAvatarButton : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileAvatarButton(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void attach(pobi::ProviderContainer& container);
  void render();
  pobi::ProviderContainer* container_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* slot_ = nullptr;
  QString shown_;
};

}  // namespace app
