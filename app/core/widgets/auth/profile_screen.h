#pragma once
// The signed-in member's own page: photo, name, badges and pride, ratings, and the menu of personal
// settings (name, username, title, time zone, pay, notifications, storage, password, support ID,
// account, log out); and the avatar button of the shells' top bars that opens it.
#include "app/core/auth/profile.h"
#include "app/core/media/picked_photo.h"
#include "app/core/ui/behaviour/action_guards.h"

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

// A view that rebuilds from the providers it watches, in the container given or, once shown, in
// the one of its view tree.
class WatchedView : public QWidget {
 protected:
  using QWidget::QWidget;
  void showEvent(QShowEvent*) override;
  void attach(pobi::ProviderContainer& container);
  virtual void render() = 0;

  pobi::ProviderContainer* container_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

class ProfileScreen : public WatchedView {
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

 private:
  void render() override;
  QWidget* build(const Profile& profile);
  QWidget* menu(const Profile& profile);
  void toast(const QString& message);
  // One photo change at a time: busy while it runs, the photo links renewed after it.
  using PhotoChange = std::function<QCoro::Task<void>(pobi::ProviderContainer&)>;
  QCoro::Task<void> changePhoto(PhotoChange change);

  PickPhoto pick_;
  AsyncView* body_ = nullptr;
  bool photoBusy_ = false;
  bool loggingOut_ = false;
  OneAtATime logOutGuard_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ProfileAvatarButton : public WatchedView {
  Q_OBJECT
 public:
  explicit ProfileAvatarButton(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }

 private:
  void render() override;
  QVBoxLayout* slot_ = nullptr;
  QString shown_;
};

}  // namespace app
