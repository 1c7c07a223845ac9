#pragma once
// The desktop's side of "pobi/share_in": files dropped on the window or handed over by the desktop's
// "Open with" are copied into a share folder of their own under the data folder, one folder a share,
// until the app says it is done with it. A share the app has not taken yet is offered again at the
// next start; one whose send was cut off is listed, with its job file, among the leftovers.
//   "take" -> {"waiting": true} while copying, an arrival {"items", "leftOut", "folder"},
//             {"empty": true} for a share of which nothing could be read, or null when none waits;
//   "done" {"folder"} removes that share folder; "leftovers" -> [{"folder", "job"}];
//   the channel's stream tells "arriving" when copying begins and "arrivals" when a share is ready.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace pobi {
class Channels;
}

namespace host {

// Where the shares of the data folder `dataDir` live (the system's data folder when none is given).
[[nodiscard]] QString shareFolderOf(const QString& dataDir);

// At most this many files of one share are copied; the rest are named as too many.
inline constexpr int kShareCopyCap = 30;
// Nothing but a picture over this size can go to a chat: such files are named as too big, not copied.
inline constexpr qint64 kShareCopyMaxBytes = 26'214'400;

// Copies `paths` into a new folder under `root` and writes its "arrival.json"; the folder's path.
// Folders, missing or unreadable files and empty ones are named with their refusal, never copied.
[[nodiscard]] QString copyShare(const QString& root, const QStringList& paths);

class ShareInbox : public QObject {
  Q_OBJECT

 public:
  // Shares under `root` that were never taken come back first, oldest first.
  explicit ShareInbox(QString root, QObject* parent = nullptr);
  [[nodiscard]] const QString& root() const { return root_; }

  // Copies in the background; "arriving" now, "arrivals" once the share can be taken.
  void hand(const QStringList& paths);
  [[nodiscard]] QVariant take();
  void done(const QString& folder);
  [[nodiscard]] QVariantList leftovers() const;
  // Shares taken but never sent nor given back (the app's session ended while asking) are offered
  // again, first: a new listener is a new session of the app.
  void offerTakenAgain();
  // Told "arriving" or "arrivals".
  std::function<void(const QString&)> onSignal;

 public slots:
  // Takes what the launcher's single-instance door was handed (the door is found by its name).
  void pullFrom(QObject* door);
  void pull();

 signals:
  void raiseWindow();

 private:
  [[nodiscard]] QString inRoot(const QString& folder) const;
  void tell(const QString& what);

  QString root_;
  QStringList pending_;  // share folders ready to take, oldest first
  QStringList taken_;
  int copying_ = 0;
  QObject* door_ = nullptr;
};

void registerShareInChannel(pobi::Channels& channels, std::shared_ptr<ShareInbox> inbox);
// Files dropped anywhere on `window` (where no part of it takes the drop itself) go to `hand`.
void acceptShareDrops(QWidget* window, std::function<void(const QStringList&)> hand);

}  // namespace host
