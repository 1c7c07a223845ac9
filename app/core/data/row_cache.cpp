/*
 * Keeps each feature's rows as JSON arrays on disk and serves them back. RowCache turns a member
 * and a name into a key, converts the JSON and keeps the last user and organisation in the
 * preferences store, while RowCacheFiles holds the texts. Writes and queued wipes change its
 * memory first and queue one flush, which removes old files before writing new texts. Reads look
 * at that same memory before the disk, so they see a change whose file work is still to come.
 * Failures of reads and of queued work end as debug lines; the immediate wipe throws instead.
 */
#include "app/core/data/row_cache.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QTimer>

namespace app {

namespace {

const QString kRowFilesObjectName = QStringLiteral("pobi-row-cache-files");

QString rowCacheDash() { return QStringLiteral(" \u2014 "); }

// The row lists of one preferences store: a child of the store, so every RowCache over that store
// sees the same pending writes, and whatever is still pending reaches disk when the store goes.
class RowCacheFiles : public QObject {
public:
    // Finds the store's existing child or makes one, which the store then owns as its parent. Two
    // instances over one store would each have their own pending_ and miss the other's writes.
    static RowCacheFiles& of(pobi::Prefs& prefs)
    {
        const auto children = prefs.findChildren<QObject*>(kRowFilesObjectName, Qt::FindDirectChildrenOnly);
        for (QObject* child : children) {
            if (auto* files = dynamic_cast<RowCacheFiles*>(child))
                return *files;
        }
        return *new RowCacheFiles(prefs);
    }

    // QObject deletes children after the store's own members are gone, so this flush must rely on
    // nothing but dir_ and the pending state held here.
    ~RowCacheFiles() override { flush(); }

    [[nodiscard]] QString directory() const { return dir_; }

    // Names may hold colons, slashes or anything else a feature chose; a hash keeps the file name
    // plain and short whatever the key is.
    [[nodiscard]] QString pathFor(const QString& key) const
    {
        const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QDir(dir_).filePath(QString::fromLatin1(digest) + QStringLiteral(".json"));
    }

    // The text kept under the key; none when there is none. Throws when a file exists but cannot be read.
    [[nodiscard]] std::optional<QByteArray> get(const QString& key) const
    {
        // The order matters. A text put after a queued wipe must still be found, and for every
        // other key the file on disk is stale until the flush removes it.
        const auto it = pending_.constFind(key);
        if (it != pending_.constEnd())
            return it->text;
        if (wipePending_)
            return std::nullopt;
        QFile file(pathFor(key));
        if (!file.exists())
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw RowCacheError(file.errorString());
        return file.readAll();
    }

    void put(const QString& key, const QString& name, QByteArray text)
    {
        pending_.insert(key, Pending{name, std::move(text)});
        flushLater();
    }

    void wipeLater()
    {
        // Texts put before the wipe belong to what is being wiped; left here, the flush would
        // write them back after removing the files.
        pending_.clear();
        wipePending_ = true;
        flushLater();
    }

    // Removes every row file now; throws the first failure after trying all.
    void wipeNow()
    {
        // A flush may already be queued; with both cleared it finds nothing left to do.
        pending_.clear();
        wipePending_ = false;
        const QString failure = removeAllFiles();
        if (!failure.isEmpty())
            throw RowCacheError(failure);
    }

    void flush()
    {
        // The wipe goes first because whatever is pending now was put after it; the other order
        // would delete the new files.
        if (wipePending_) {
            wipePending_ = false;
            const QString failure = removeAllFiles();
            if (!failure.isEmpty())
                qDebug().noquote() << QStringLiteral("RowCache: could not remove rows") + rowCacheDash() + failure;
        }
        // Taken out before writing, so a text whose write fails is logged and dropped, not tried
        // again.
        const auto pending = std::exchange(pending_, {});
        if (pending.isEmpty())
            return;
        if (!QDir().mkpath(dir_)) {
            for (const Pending& p : pending)
                qDebug().noquote() << QStringLiteral("RowCache: could not write ") + p.name + rowCacheDash()
                        + QStringLiteral("cannot make ") + dir_;
            return;
        }
        for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
            const QString error = writeOne(pathFor(it.key()), it->text);
            if (!error.isEmpty())
                qDebug().noquote() << QStringLiteral("RowCache: could not write ") + it->name + rowCacheDash() + error;
        }
    }

private:
    struct Pending {
        QString name;
        QByteArray text;
    };

    explicit RowCacheFiles(pobi::Prefs& prefs)
        : QObject(&prefs), dir_(QFileInfo(prefs.filePath()).absoluteDir().filePath(RowCache::kRowsFolder))
    {
        setObjectName(kRowFilesObjectName);
    }

    static QString writeOne(const QString& path, const QByteArray& text)
    {
        // Replaced whole, so a crash leaves the old list or the new one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        if (file.write(text) != text.size()) {
            // Read before cancelling; commit after cancelWriting discards the temporary file and
            // leaves the existing one as it was.
            const QString error = file.errorString();
            file.cancelWriting();
            file.commit();
            return error;
        }
        if (!file.commit())
            return file.errorString();
        return {};
    }

    // The first failure, or an empty text.
    QString removeAllFiles() const
    {
        QDir dir(dir_);
        if (!dir.exists())
            return {};
        QString first;
        // Hidden and system files count too; subfolders are not listed and stay.
        const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            QFile file(entry.absoluteFilePath());
            if (!file.remove() && first.isEmpty())
                first = entry.fileName() + QStringLiteral(": ") + file.errorString();
        }
        return first;
    }

    void flushLater()
    {
        if (queued_)
            return;
        queued_ = true;
        // With this as context the timer dies with the object, and the destructor then flushes
        // what it would have written.
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            flush();
        });
    }

    QString dir_;
    QHash<QString, Pending> pending_;
    bool wipePending_ = false;
    bool queued_ = false;
};

bool rowCacheHasId(const std::optional<QString>& id) { return id && !id->isEmpty(); }

} // namespace

// Member "m7" and name "tasks" give "rows_m7_tasks"; a missing or empty id gives
// "rows_anon_tasks".
QString RowCache::keyFor(const std::optional<QString>& memberId, const QString& name)
{
    return kPrefix + (rowCacheHasId(memberId) ? *memberId : kAnon) + QLatin1Char('_') + name;
}

QString RowCache::rowsDirectory() const { return RowCacheFiles::of(*prefs_).directory(); }

QString RowCache::filePathFor(const QString& key) const { return RowCacheFiles::of(*prefs_).pathFor(key); }

std::optional<QString> RowCache::lastUserId() const
{
    auto id = prefs_->getString(kLastUserKey);
    if (!rowCacheHasId(id))
        return std::nullopt;
    return id;
}

std::optional<RowCache::Rows> RowCache::read(const QString& name) const
{
    std::optional<QByteArray> text;
    try {
        // The key comes from the stored last user, so the caller needs no member id.
        text = RowCacheFiles::of(*prefs_).get(keyFor(lastUserId(), name));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("RowCache: could not read ") + name + rowCacheDash()
                + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << QStringLiteral("RowCache: could not read ") + name + rowCacheDash() + error.errorString();
        return std::nullopt;
    }
    if (!doc.isArray())
        return std::nullopt;
    Rows rows;
    for (const QJsonValue& element : doc.array()) {
        if (element.isObject())
            rows.append(element.toObject());
    }
    return rows;
}

QCoro::Task<void> RowCache::write(std::optional<QString> memberId, QString name, Rows rows) const
{
    pobi::Prefs* prefs = prefs_;
    try {
        // Stored first because read builds its key from it; with no id the last user stays as it
        // was.
        if (rowCacheHasId(memberId))
            prefs->setString(kLastUserKey, *memberId);
        QJsonArray array;
        for (const QJsonObject& row : rows)
            array.append(row);
        RowCacheFiles::of(*prefs).put(keyFor(memberId, name), name, QJsonDocument(array).toJson(QJsonDocument::Compact));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("RowCache: could not write ") + name + rowCacheDash()
                + QString::fromUtf8(e.what());
    }
    co_return;
}

void RowCache::adoptOrg(const QString& orgId) const
{
    if (prefs_->getString(kLastOrgKey) == orgId)
        return;
    // The prefix also covers the last user. The organisation key is skipped here and set at the
    // end, so a call cut short by an exception wipes again next time.
    for (const QString& key : prefs_->keysWithPrefix(kPrefix)) {
        if (key != kLastOrgKey)
            prefs_->remove(key);
    }
    RowCacheFiles::of(*prefs_).wipeLater();
    prefs_->setString(kLastOrgKey, orgId);
}

QCoro::Task<void> RowCache::clear() const
{
    pobi::Prefs* prefs = prefs_;
    // The store entries go first, so they are gone even when removing a file fails; that failure
    // is raised to whoever awaits the task.
    prefs->removeWithPrefix(kPrefix);
    RowCacheFiles::of(*prefs).wipeNow();
    co_return;
}

void RowCache::clearNow() const
{
    prefs_->removeWithPrefix(kPrefix);
    RowCacheFiles::of(*prefs_).wipeLater();
}

} // namespace app
