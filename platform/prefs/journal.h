#pragma once
// An append-only file of records for lists that must survive a kill the moment they were changed,
// without a write of the whole list on the UI thread. Each record is one line: its CRC-32 in hex, a
// space, the record, a newline. Appends are handed to one writer thread shared by every journal,
// which writes what has gathered in one go and syncs it to the disk; onDisk() completes after that.
//
// Opening reads the file and cuts a damaged tail (a record cut short or not matching its CRC, and
// everything after it): a kill tears at most the records whose sync had not finished.
// rewrite() replaces the whole file atomically (a copy synced, then renamed), which is how a
// journal sheds records that no longer count; an empty rewrite deletes the file.
//
// When a write fails the journal gives up every record not on disk yet, cuts the file back to its
// last synced size, reads it again (records()) and emits lost(); the waiting onDisk() calls answer
// false.
#include "platform/prefs/prefs.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace pobi {

class Journal : public QObject {
  Q_OBJECT
 public:
  // Reads `path` now; its folder is made on the first write.
  explicit Journal(const QString& path, QObject* parent = nullptr);
  // Waits until this journal's queued writes are done.
  ~Journal() override;

  [[nodiscard]] const QString& path() const { return path_; }
  // What the file held at open, or after the last loss.
  [[nodiscard]] const QList<QByteArray>& records() const { return records_; }

  // Queue a record (no newline in it); answers its number.
  quint64 append(QByteArray record);
  // Replaces the file with the one record `snapshot` makes, on the writer thread (none: deletes
  // the file). Records appended later follow it.
  quint64 rewrite(std::function<QByteArray()> snapshot);
  // Completes once every record queued so far is on the disk: true, or false when it was lost.
  [[nodiscard]] QFuture<bool> onDisk();
  // Blocks until every record queued so far is on the disk, or lost (then handled before it
  // returns, as the event would be); answers whether it landed.
  bool waitOnDisk();

  // The records of a journal file in order, up to the first damaged one; `good` gets the length
  // of the sound part.
  [[nodiscard]] static QList<QByteArray> read(const QString& path, qint64* good = nullptr);
  // Writes `records` as a whole new journal at `path`, synced, replacing what was there.
  [[nodiscard]] static bool writeWhole(const QString& path, const QList<QByteArray>& records);
  // One framed line of a record.
  [[nodiscard]] static QByteArray frame(const QByteArray& record);

  // While set, every write fails as on a full disk.
  static void failWritesForTests(bool fail);

  struct Core;

 signals:
  // Queued records were given up; records() holds what the file holds again.
  void lost();

 private:
  friend class JournalWriter;
  void landed(quint64 upTo);
  void failed();
  void settle();

  QString path_;
  QList<QByteArray> records_;
  std::shared_ptr<Core> core_;
  quint64 queued_ = 0;
  quint64 durable_ = 0;
  struct Waiter;
  QList<std::shared_ptr<Waiter>> waiters_;
};

// Journals kept beside a preferences store: a folder of their own, one file per owner, and one
// object holding them per store, which lives as long as the store.
namespace journals {

// The child of `prefs` named `name`; none before it is made.
template <typename T>
T* held(Prefs& prefs, const QString& name) {
  // By name: a class without its own meta-object would match any child.
  return static_cast<T*>(prefs.findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
}
// The folder `name` beside the store's file.
[[nodiscard]] QString folderOf(const Prefs& prefs, const QString& name);
// The file of an owner's key: in hex, so no key can reach outside the folder.
[[nodiscard]] QString fileOf(const QString& key);
// Whether a journal of `records` holding lists of `live` entries is mostly spent, and best rewritten.
[[nodiscard]] inline bool spent(qsizetype records, qsizetype live) { return records > 2 * live + 32; }

}  // namespace journals

}  // namespace pobi
