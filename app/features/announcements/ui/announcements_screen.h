#pragma once
// The announcements page: one card per active post, newest first, each marked seen when it is built;
// a manager archives any post and reads the receipts of their own; a worker acknowledges with "Got it".
// The receipts sheet lists who of the post's audience has seen it.
#include "app/core/domain/announcements/data/announcement_models.h"

#include <QCoroTask>
#include <QWidget>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class Profile;

// "d MMM, HH:mm" in the viewer's zone, named when it is not the organisation's.
[[nodiscard]] QString announcementWhen(const AppLocalizations& t, const pobi::Instant& at, const QString& zone);
[[nodiscard]] QString announcementAudienceLabel(const AppLocalizations& t, AnnouncementAudience audience);
// Who a post is for now, without its author: the group's members in roster order, or its chosen people.
[[nodiscard]] QStringList announcementAudienceIds(const Announcement& a, const std::vector<Profile>& members);

// Marks the post seen for the signed-in member, dropping the outcome; nothing without a profile.
void markAnnouncementSeen(pobi::ProviderContainer& providers, const Announcement& a);

class AnnouncementsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AnnouncementsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* body_ = nullptr;
};

QCoro::Task<void> showAnnouncementReceiptsSheet(QWidget* context, Announcement announcement);
// Pushes the page titled "Announcements".
QCoro::Task<void> openAnnouncements(QWidget* context);
// The composer, then on a post the refresh and the toast; for the tasks row and the empty page.
QCoro::Task<void> composeAnnouncement(QWidget* context);

}  // namespace app
