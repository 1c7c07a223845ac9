/*
 * Copies files shared with the program into a folder of their own under one root and offers each
 * folder to the app as an arrival. hand() copies on a worker thread and queues the finished folder
 * in pending_; take() moves it to taken_ and describes it; done() deletes it. The state also lives
 * on disk: arrival.json marks a complete copy, and job.json keeps a folder from being offered
 * again and lists it among the leftovers instead. The stream carries only short words, upon which
 * the app is to call take().
 */
#include "host/share_in_channel.h"

#include "platform/channels/channels.h"

#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace host {

namespace {

// Both names are reserved in a share folder: freeName renames a shared file that bears one of
// them.
constexpr const char* kArrivalFile = "arrival.json";
constexpr const char* kJobFile = "job.json";

// A name that stays a plain file name inside the share folder, unique there.
QString freeName(const QDir& dir, QString name) {
  name.replace(u'/', u'_').replace(u'\\', u'_');
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name == QLatin1String(kArrivalFile) || name == QLatin1String(kJobFile))
    name.prepend(QStringLiteral("file-"));
  if (!dir.exists(name)) return name;
  const QFileInfo info(name);
  const QString base = info.completeBaseName(), ext = info.suffix();
  for (int i = 2;; ++i) {
    // A second "a.pdf" becomes "a-2.pdf" and "x.tar.gz" becomes "x.tar-2.gz". A name such as
    // ".profile" has no base, so the number goes at its end: ".profile-2".
    const QString candidate = ext.isEmpty() || base.isEmpty() ? QStringLiteral("%1-%2").arg(name).arg(i)
                                                              : QStringLiteral("%1-%2.%3").arg(base).arg(i).arg(ext);
    if (!dir.exists(candidate)) return candidate;
  }
}

QJsonObject leftOut(const QString& name, const char* why) {
  return {{QStringLiteral("name"), name}, {QStringLiteral("why"), QString::fromLatin1(why)}};
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader finds the whole text
// or no new file. A failed write makes commit return false.
bool writeText(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

// A plain file name of the folder, never a way out of it.
bool plainName(const QString& name) {
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

}  // namespace

QString shareFolderOf(const QString& dataDir) {
  const QString base =
      dataDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : QDir(dataDir).absolutePath();
  return base + QStringLiteral("/share");
}

// Runs on a worker thread and so touches no inbox state. A file that cannot be taken does not fail
// the share but is listed under "leftOut" with a reason. An empty result means that the folder or
// its arrival.json could not be written.
QString copyShare(const QString& root, const QStringList& paths) {
  // The fixed-width UTC stamp comes first, so sorting by name is sorting by time, which the
  // constructor and leftovers() use. The random part separates shares made in the same
  // millisecond.
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
  const QString folderName =
      stamp + u'-' + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0');
  QDir dir(root);
  if (!dir.mkpath(folderName)) return {};
  dir.cd(folderName);
  const QMimeDatabase mimes;
  QJsonArray items, left;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // A path ending in a slash has no file name, so the whole path stands in for it.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    // Counts the files copied so far, not the paths seen. Once the cap is reached, every further
    // path is "tooMany", whatever it is.
    if (items.size() >= kShareCopyCap) {
      left.append(leftOut(name, "tooMany"));
    } else if (info.isDir()) {
      left.append(leftOut(name, "unsupported"));
    } else if (!info.isFile() || !info.isReadable() || info.size() <= 0) {
      left.append(leftOut(name, "unreadable"));
    } else if (info.size() > kShareCopyMaxBytes &&
               !mimes.mimeTypeForFile(info).name().startsWith(QLatin1String("image/"))) {
      left.append(leftOut(name, "tooBig"));
    } else {
      const QString file = freeName(dir, name);
      if (!QFile::copy(path, dir.filePath(file))) {
        // Clears whatever a failed copy left, so no unlisted file stays in the folder.
        QFile::remove(dir.filePath(file));
        left.append(leftOut(name, "unreadable"));
        continue;
      }
      // The size is taken from the copy, since the source may have changed meanwhile.
      QJsonObject item{{QStringLiteral("file"), file}, {QStringLiteral("name"), name},
                       {QStringLiteral("size"), QFileInfo(dir.filePath(file)).size()}};
      const QMimeType mime = mimes.mimeTypeForFile(info);
      // The default type only says "unknown", so the key is left out.
      if (mime.isValid() && !mime.isDefault()) item.insert(QStringLiteral("mime"), mime.name());
      items.append(item);
    }
  }
  const QJsonObject arrival{{QStringLiteral("items"), items}, {QStringLiteral("leftOut"), left}};
  // Written last, because its presence tells a later start that the copy is complete. It is
  // written even when every file was left out, so the app can still learn why.
  if (!writeText(dir.filePath(QLatin1String(kArrivalFile)), QJsonDocument(arrival).toJson(QJsonDocument::Compact))) {
    dir.removeRecursively();
    return {};
  }
  return dir.absolutePath();
}

// Queues the shares of earlier runs that were copied but have no job yet, oldest first. A folder
// whose copying was cut short has no arrival.json and is passed over.
ShareInbox::ShareInbox(QString root, QObject* parent) : QObject(parent), root_(QDir(root).absolutePath()) {
  QDir dir(root_);
  dir.mkpath(QStringLiteral("."));
  for (const QFileInfo& f : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QDir share(f.absoluteFilePath());
    if (share.exists(QLatin1String(kArrivalFile)) && !share.exists(QLatin1String(kJobFile)))
      pending_.append(f.absoluteFilePath());
  }
}

// Without a callback the word is lost, but the share stays queued for take().
void ShareInbox::tell(const QString& what) {
  if (onSignal) onSignal(what);
}

void ShareInbox::hand(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // Counted before the signal, so a take() made in answer to "arriving" reports "waiting" rather
  // than nothing.
  ++copying_;
  tell(QStringLiteral("arriving"));
  auto* watcher = new QFutureWatcher<QString>(this);
  // Runs back on the inbox's own thread, so copying_ and pending_ need no lock. "arrivals" is sent
  // even after a failed copy, since someone told to wait must learn that the wait is over.
  connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
    watcher->deleteLater();
    --copying_;
    const QString folder = watcher->result();
    if (!folder.isEmpty()) pending_.append(folder);
    tell(QStringLiteral("arrivals"));
  });
  watcher->setFuture(QtConcurrent::run(copyShare, root_, paths));
}

// Gives one share per call. {"empty": true} means a share with nothing to show, {"waiting": true}
// means the queue is empty but a copy still runs, and an invalid value means there is nothing at
// all.
QVariant ShareInbox::take() {
  while (!pending_.isEmpty()) {
    const QString folder = pending_.takeFirst();
    // Remembered until done() is called, so offerTakenAgain can bring the share back if the app
    // never finishes it.
    taken_.append(folder);
    QFile file(QDir(folder).filePath(QLatin1String(kArrivalFile)));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonObject arrival = QJsonDocument::fromJson(file.readAll()).object();
    QVariantList items, left;
    for (const QJsonValue& v : arrival.value(QStringLiteral("items")).toArray()) {
      const QJsonObject o = v.toObject();
      const QString name = o.value(QStringLiteral("file")).toString();
      // The name is read from disk and joined to the folder, so one that could lead elsewhere is
      // skipped.
      if (!plainName(name)) continue;
      QVariantMap item{{QStringLiteral("path"), QDir(folder).filePath(name)},
                       {QStringLiteral("name"), o.value(QStringLiteral("name")).toString()},
                       {QStringLiteral("size"), o.value(QStringLiteral("size")).toInteger()}};
      if (o.value(QStringLiteral("mime")).isString()) item.insert(QStringLiteral("mime"), o.value(QStringLiteral("mime")).toString());
      items.append(item);
    }
    for (const QJsonValue& v : arrival.value(QStringLiteral("leftOut")).toArray()) left.append(v.toObject().toVariantMap());
    if (items.isEmpty() && left.isEmpty()) {
      done(folder);
      return QVariantMap{{QStringLiteral("empty"), true}};
    }
    return QVariantMap{{QStringLiteral("items"), items}, {QStringLiteral("leftOut"), left},
                       {QStringLiteral("folder"), folder}};
  }
  if (copying_ > 0) return QVariantMap{{QStringLiteral("waiting"), true}};
  return {};
}

// Accepts only a real folder directly under the root and returns its canonical path. With the root
// "/d/share", "/d/share/a" passes, while "/d/share/a/b" and "/d/share" itself give an empty
// string. The root is resolved too, so a link higher up in its path does no harm.
QString ShareInbox::inRoot(const QString& folder) const {
  const QFileInfo info(folder);
  if (!info.isDir() || info.isSymLink()) return {};
  const QString canonical = info.canonicalFilePath();
  const QString root = QFileInfo(root_).canonicalFilePath();
  if (root.isEmpty() || QFileInfo(canonical).path() != root) return {};
  return canonical;
}

// The name comes from the channel's caller and ends in a recursive delete, hence the check by
// inRoot.
void ShareInbox::done(const QString& folder) {
  const QString inside = inRoot(folder);
  if (inside.isEmpty()) return;
  // The lists may hold the folder as it was given or in its canonical form, so both are removed.
  for (QStringList* list : {&pending_, &taken_}) {
    list->removeAll(folder);
    list->removeAll(inside);
  }
  QDir(inside).removeRecursively();
}

// For a listener that starts anew: shares taken but neither finished nor given a job are offered
// again. They go ahead of the pending ones because they came earlier.
void ShareInbox::offerTakenAgain() {
  QStringList again;
  for (const QString& folder : std::exchange(taken_, {})) {
    const QDir share(folder);
    if (share.exists(QLatin1String(kArrivalFile)) && !share.exists(QLatin1String(kJobFile)) && !pending_.contains(folder))
      again.append(folder);
  }
  pending_ = again + pending_;
}

QVariantList ShareInbox::leftovers() const {
  QVariantList out;
  for (const QFileInfo& f : QDir(root_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    QFile job(QDir(f.absoluteFilePath()).filePath(QLatin1String(kJobFile)));
    // A folder without a readable job.json is not a leftover.
    if (!job.open(QIODevice::ReadOnly)) continue;
    out.append(QVariantMap{{QStringLiteral("folder"), f.absoluteFilePath()},
                           {QStringLiteral("job"), QString::fromUtf8(job.readAll())}});
  }
  return out;
}

void ShareInbox::pullFrom(QObject* door) {
  door_ = door;
  if (!door_) return;
  // Connected by signature, since the door is known here only as a QObject. The pull() below
  // fetches the batches handed in before this connection.
  connect(door_, SIGNAL(handed()), this, SLOT(pull()));
  connect(door_, SIGNAL(raise()), this, SIGNAL(raiseWindow()));
  pull();
}

void ShareInbox::pull() {
  if (!door_) return;
  QVariantList batches;
  // A direct call, as the return value is needed at once. Each batch becomes a share of its own.
  QMetaObject::invokeMethod(door_, "takeHanded", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, batches));
  for (const QVariant& b : batches) hand(b.toStringList());
  if (!batches.isEmpty()) emit raiseWindow();
}

void registerShareInChannel(pobi::Channels& channels, std::shared_ptr<ShareInbox> inbox) {
  const QString name = QString::fromLatin1(pobi::channel::kShareIn);
  channels.setSyncMethodHandler(name, QStringLiteral("take"), [inbox](const QVariant&) { return inbox->take(); });
  channels.setSyncMethodHandler(name, QStringLiteral("done"), [inbox](const QVariant& args) {
    inbox->done(args.toMap().value(QStringLiteral("folder")).toString());
    return QVariant();
  });
  channels.setSyncMethodHandler(name, QStringLiteral("leftovers"),
                                [inbox](const QVariant&) { return QVariant(inbox->leftovers()); });
  auto sinks = std::make_shared<QList<pobi::EventSink>>();
  // Captures the sinks but not the inbox: a shared pointer to the inbox inside its own member
  // would keep it alive for good.
  inbox->onSignal = [sinks](const QString& what) {
    sinks->removeIf([](const pobi::EventSink& s) { return !s.isListening(); });
    for (const pobi::EventSink& s : *sinks) s.success(what);
  };
  channels.setStreamHandler(name, {.onListen =
                                       [sinks, inbox](const QVariant&, pobi::EventSink sink) {
                                         // No word is sent for the shares offered again; a new
                                         // listener finds them by calling take().
                                         inbox->offerTakenAgain();
                                         sinks->append(sink);
                                       },
                                   .onCancel = {}});
}

namespace {

// Takes only drags that carry at least one local file; others go on to the window. As a child of
// the window it is deleted with it.
class DropCatcher : public QObject {
 public:
  DropCatcher(QWidget* window, std::function<void(const QStringList&)> hand)
      : QObject(window), hand_(std::move(hand)) {}

  static QStringList files(const QMimeData* data) {
    QStringList out;
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) out.append(url.toLocalFile());
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (files(e->mimeData()).isEmpty()) return false;
        e->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList paths = files(e->mimeData());
        if (paths.isEmpty()) return false;
        e->acceptProposedAction();
        hand_(paths);
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  std::function<void(const QStringList&)> hand_;
};

}  // namespace

// Without setAcceptDrops the window gets no drag events, and the filter would have nothing to
// catch.
void acceptShareDrops(QWidget* window, std::function<void(const QStringList&)> hand) {
  window->setAcceptDrops(true);
  window->installEventFilter(new DropCatcher(window, std::move(hand)));
}

}  // namespace host
