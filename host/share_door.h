#pragma once
// One Pobi per data folder: a second start hands the files it was given ("Open with", a drop on the
// launcher) to the running one over a local socket and ends. The socket is keyed on the data folder,
// so separate checkouts and test runs never reach each other.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace host {

// The socket's name for the data folder `dataFolder` of the user whose home is `home`.
[[nodiscard]] QString shareDoorName(const QString& dataFolder, const QString& home);

// The files among a start's arguments: options are skipped, file URLs read as their paths, relative
// paths taken from `workingDir`.
[[nodiscard]] QStringList filesFromArguments(const QStringList& arguments, const QString& workingDir);

// Gives `paths` (possibly none: the running one then only comes to the front) to the Pobi listening on
// `name`; false when none listens or it did not confirm within `timeoutMs`.
bool handToRunning(const QString& name, const QStringList& paths, int timeoutMs = 3000);

// The running Pobi's end of the socket. The app module finds it by its object name and reaches it
// only through its meta-object, since it lives in the launcher.
class ShareDoor : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "pobiShareDoor";
  explicit ShareDoor(QObject* parent = nullptr);
  // Listens on `name`, taking over a socket a crashed Pobi left; false when another one listens.
  bool open(const QString& name);
  // A batch of files from this start itself (its own arguments).
  void hand(const QStringList& paths);
  // The batches handed so far, oldest first; each is one share.
  Q_INVOKABLE QVariantList takeHanded();

 signals:
  void handed();
  // A second start without files: the member wants the window.
  void raise();

 private:
  QLocalServer* server_ = nullptr;
  QVariantList batches_;
};

}  // namespace host
