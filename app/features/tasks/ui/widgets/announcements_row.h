#pragma once
// The card at the top of the managers' task list that sums up the organisation's announcements in one
// line: how many the member has not read and the day of the latest, with a pill to post a new one for
// admins and managers. It changes nothing itself: both actions are the screen's.
#include "app/core/auth/profile.h"
#include "platform/backend/instant.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

// What the row reads of an announcement.
struct AnnouncementStamp {
  std::optional<QString> orgId;
  pobi::Instant createdAt;
};

struct AnnouncementsSummary {
  QString subtitle;
  int unread = 0;
  bool offerPost = false;
};

// Announcements of another organisation count for nothing; one without an organisation counts for
// everybody. The day is "Today" in the viewer's zone, else the latest one's weekday.
[[nodiscard]] AnnouncementsSummary announcementsSummary(const std::optional<Profile>& profile,
                                                        const QList<AnnouncementStamp>& active,
                                                        const QList<AnnouncementStamp>& unread,
                                                        const pobi::Instant& now, const AppLocalizations& l10n);

class AnnouncementsRow : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::optional<Profile> profile;
    QList<AnnouncementStamp> active;  // while loading or failed: the last list, else empty
    QList<AnnouncementStamp> unread;
    pobi::Instant now;
  };
  AnnouncementsRow(Inputs inputs, std::function<void()> onPost, std::function<void()> onOpen,
                   QWidget* parent = nullptr);
  [[nodiscard]] const AnnouncementsSummary& summary() const { return summary_; }
  // Whether the post pill stands under the texts (a narrow row) rather than beside them.
  [[nodiscard]] bool pillUnder() const { return underAt(width()); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  [[nodiscard]] bool underAt(int width) const;
  // The texts' width and the subtitle's height (it wraps to a second line when it must).
  [[nodiscard]] double textWidthAt(int width) const;
  [[nodiscard]] double subHeightAt(int width) const;
  void place();
  AnnouncementsSummary summary_;
  QWidget* pill_ = nullptr;
  QWidget* press_ = nullptr;
  bool under_ = false;
};

}  // namespace app
