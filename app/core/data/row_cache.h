#pragma once
// The last rows each feature read, per member, kept on the device so a screen can paint at once and
// still show something without a network.
//
// Keys: "rows_" + member id (or "anon") + "_" + a name the feature picks. "rows_last_user" and
// "rows_last_org" live in the preferences store itself. The row lists live in small files of their
// own beside the store's file (one per key, in "rows/"): the store rewrites its one file on every
// change, and a feature writing 50 chat messages should not pay for every other cached list too.
// Like the store, a write lands in memory at once and reaches its file at the end of the event-loop
// turn; writes of one key within a turn cost one file write.

#include "app/core/session/app_providers.h"
#include "platform/prefs/prefs.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

namespace app {

// A row file could not be removed by RowCache::clear.
class RowCacheError : public std::runtime_error {
public:
    explicit RowCacheError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

class RowCache {
public:
    using Rows = QList<QJsonObject>;

    static inline const QString kPrefix = QStringLiteral("rows_");
    static inline const QString kLastUserKey = QStringLiteral("rows_last_user");
    static inline const QString kLastOrgKey = QStringLiteral("rows_last_org");
    static inline const QString kAnon = QStringLiteral("anon");
    // Folder of the row files, beside the store's file.
    static inline const QString kRowsFolder = QStringLiteral("rows");

    // Holds the store, does not own it. Every RowCache over one store shares its pending writes.
    explicit RowCache(pobi::Prefs& prefs) : prefs_(&prefs) {}

    // The rows last written under `name` for lastUserId() (or "anon"); none when nothing is kept or
    // the kept text is not a JSON array. Elements that are not objects are skipped.
    [[nodiscard]] std::optional<Rows> read(const QString& name) const;

    // Stores the member as the last user (when given), then the rows. Never raises: a failure is a
    // debug line.
    QCoro::Task<void> write(std::optional<QString> memberId, QString name, Rows rows) const;

    [[nodiscard]] std::optional<QString> lastUserId() const;

    // A different organisation than the last adopted one wipes every kept row (all members, all
    // names, and the last user) before the new organisation's rows arrive. Does not wait for disk.
    void adoptOrg(const QString& orgId) const;

    // Removes everything this cache keeps, "rows_last_org" included. Raises the first removal that
    // failed, after trying all of them.
    QCoro::Task<void> clear() const;
    // The same, without waiting for disk; failures are ignored.
    void clearNow() const;

    // "rows_" + (member id or "anon") + "_" + name.
    [[nodiscard]] static QString keyFor(const std::optional<QString>& memberId, const QString& name);
    [[nodiscard]] QString rowsDirectory() const;
    // Where the rows of a key are kept on disk (for inspection; reads and writes go through the cache).
    [[nodiscard]] QString filePathFor(const QString& key) const;

private:
    pobi::Prefs* prefs_;
};

// The cache over the app's preferences store; none when the store was not set up, and features then
// work without a cache. Rebuilt when the store provider changes.
inline const pobi::Provider<std::optional<RowCache>> rowCacheProvider{
    QStringLiteral("rowCacheProvider"), [](pobi::Ref& ref) -> std::optional<RowCache> {
        try {
            pobi::Prefs* prefs = ref.watch(sharedPreferencesProvider);
            if (!prefs)
                return std::nullopt;
            return RowCache(*prefs);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }};

// Shows cached rows while a provider's first load is still under way. A failure or an earlier value
// wins over the snapshot.
template <typename T>
[[nodiscard]] pobi::AsyncValue<T> orSnapshot(const pobi::AsyncValue<T>& value, std::optional<T> snapshot)
{
    if (snapshot && !value.hasValue() && !value.hasError())
        return pobi::AsyncValue<T>::data(std::move(*snapshot));
    return value;
}

} // namespace app
