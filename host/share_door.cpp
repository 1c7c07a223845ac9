/*
 * Passes file paths from a second process to the first over a local socket. The message is one
 * line holding a JSON array, answered by the line "ok". A start tries handToRunning first and
 * opens its own door only when nobody confirms. Received batches wait in batches_ until takeHanded
 * empties it, so the handed signal is only a nudge and batches that come before anyone is
 * connected are kept.
 */
#include "host/share_door.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

namespace host {

namespace {
// Limits the unread bytes of one connection, so a sender that never ends its line cannot fill the
// memory.
constexpr qint64 kMaxMessage = 4 * 1024 * 1024;
}

// Paths are cleaned first, so "/a/b/" and "/a/b" give the same name. The hash keeps the name at 25
// characters whatever the paths, as the system limits the length of a socket path.
QString shareDoorName(const QString& dataFolder, const QString& home) {
  const QString key = QDir::cleanPath(QDir(home).absolutePath()) + u'\n' + QDir::cleanPath(QDir(dataFolder).absolutePath());
  return QStringLiteral("pobi-") +
         QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

// From "/home/u", the argument "a/../b.pdf" becomes "/home/u/b.pdf", while "-v" is skipped.
// Whether the file exists is not checked.
QStringList filesFromArguments(const QStringList& arguments, const QString& workingDir) {
  QStringList out;
  for (const QString& a : arguments) {
    if (a.isEmpty() || a.startsWith(u'-')) continue;
    QString path = a;
    if (a.startsWith(QLatin1String("file:"))) {
      const QUrl url(a);
      if (!url.isLocalFile()) continue;
      path = url.toLocalFile();
    } else if (a.contains(QLatin1String("://"))) {
      continue;
    }
    out.append(QDir::cleanPath(QDir(workingDir).absoluteFilePath(path)));
  }
  return out;
}

// The timeout applies to each wait, not to the whole exchange, so the call can take several times
// as long.
bool handToRunning(const QString& name, const QStringList& paths, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message = QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
  // Compact JSON escapes line breaks inside strings, so this is the only newline and marks the end
  // of the message.
  message.append('\n');
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine().trimmed() == "ok";
}

ShareDoor::ShareDoor(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kObjectName)); }

bool ShareDoor::open(const QString& name) {
  // Someone answers there: that Pobi stays the one. (Listening with access options would replace its
  // socket rather than fail.)
  {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
  }
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    // A crashed Pobi's leftover socket.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (socket->bytesAvailable() > kMaxMessage) {
          socket->abort();
          return;
        }
        // A message may come in pieces; the part so far stays buffered until a later readyRead
        // completes the line.
        if (!socket->canReadLine()) return;
        const QJsonDocument doc = QJsonDocument::fromJson(socket->readLine());
        QStringList paths;
        // Text that is not a JSON array yields an empty one here and so ends as a plain raise.
        for (const QJsonValue& v : doc.array())
          if (v.isString() && QDir::isAbsolutePath(v.toString())) paths.append(v.toString());
        // The answer goes out before the signals, so the second start need not wait for what their
        // slots do.
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        if (paths.isEmpty()) emit raise();
        else hand(paths);
      });
    }
  });
  return true;
}

// The batch is stored before the signal, so a slot that calls takeHanded straight away finds it.
void ShareDoor::hand(const QStringList& paths) {
  if (paths.isEmpty()) return;
  batches_.append(QVariant(paths));
  emit handed();
}

QVariantList ShareDoor::takeHanded() { return std::exchange(batches_, {}); }

}  // namespace host
