#pragma once
// What the profile and manage-account screens show of features that live elsewhere: badges and
// pride cards, the ratings card, a member's own timesheet, the notification settings, the device's
// storage, the title editor, chat senders hidden on this device, and what may be lost at log-out.
// Each feature registers its part once; a part nobody registered is simply not shown.
#include "app/core/auth/profile.h"
#include "app/core/media/picked_photo.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

struct AccountParts {
  using Section = std::function<QWidget*(pobi::ProviderContainer&, const Profile&)>;
  using Open = std::function<void(QWidget*)>;

  // Under the name and above the photo pills; the pride cards; the months row; the birthday card.
  Section badgeMarks, prideCards, monthsRow, birthdayCard;
  // The ratings card of the member (nullptr to leave it out); `owner` says whether they own the
  // organisation.
  std::function<QWidget*(pobi::ProviderContainer&, const Profile&, bool owner)> ratingsCard;
  // Menu rows that open another feature's screen.
  Open ownTimesheet;
  std::function<QString()> notificationsTitle;
  Open notificationSettings;
  Open storage;
  // The organisation's settings page, for admins and managers.
  Open orgSettings;
  std::function<std::optional<QString>(pobi::ProviderContainer&)> storageSubtitle;
  std::function<QCoro::Task<void>(QWidget*, pobi::ProviderContainer&, Profile, std::optional<QString>)> editTitle;
  // Senders hidden in group chats on this device, and showing one again.
  std::function<QStringList(pobi::ProviderContainer&)> hiddenSenders;
  std::function<QCoro::Task<void>(pobi::ProviderContainer&, QString memberId)> showSenderAgain;
  // Whether logging out may lose waiting work; nothing waits when no queue says otherwise.
  std::function<QCoro::Task<bool>(QWidget*, pobi::ProviderContainer&)> mayLogOut;
  // The photo for the avatar: the camera-and-library sheet where one is registered, else a file.
  std::function<QCoro::Task<std::optional<PickedPhoto>>(QWidget*)> pickPhoto;
  // The help centre.
  Open help;

  static AccountParts& instance();
};

// A still photo scaled to at most 512 pixels on its long edge; a video, or a photo that cannot be
// read, as it came.
QCoro::Task<PickedPhoto> shrinkForAvatar(PickedPhoto photo);
// The desktop's pick: an image file through the platform's picker.
QCoro::Task<std::optional<PickedPhoto>> pickPhotoFile(QWidget* context);

}  // namespace app
