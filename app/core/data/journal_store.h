#pragma once
// Lists kept in journals beside a preferences store: a folder of the store's, one journal file per
// owner key, and one object per store and kind that holds the lists of every owner read so far and
// lives as long as the store. A change is noted as one record; once most records no longer count
// the journal is rewritten as one record of the lists, and deleted once nothing is left.
//
// A kind `K` derives from JournalStore<K, L> (its lists `L` derive from JournalLists) and gives:
//   static const QString kName, kFolder: the store's child, and the journals' folder;
//   static void fold(L&, const QList<QByteArray>&): records, oldest first, onto the lists;
//   static qsizetype live(const L&): the entries that still count;
//   static std::function<QByteArray()> snapshotOf(const L&): the lists as one record, made later
//     on the writer thread from copies taken now;
//   void adopt(const QString& key, L&): on load, what an older version kept elsewhere moved in
//     (may throw, and then nothing of the owner is held);
//   void reread(const QString& key, L&): after the journal gave up records, what it holds again.
#include "platform/prefs/journal.h"
#include "platform/prefs/prefs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace app {

// What the lists of every kind carry: their journal, and its records since its last rewrite.
struct JournalLists {
  std::unique_ptr<pobi::Journal> journal;
  qsizetype records = 0;
};

[[nodiscard]] inline QByteArray journalRecordOf(const QJsonObject& record) {
  return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

template <typename Kind, typename Lists>
class JournalStore : public QObject {
 public:
  static Kind& of(pobi::Prefs& prefs) {
    Kind* held = pobi::journals::held<Kind>(prefs, Kind::kName);
    return held ? *held : *new Kind(prefs);
  }

  static QString folderOf(const pobi::Prefs& prefs) { return pobi::journals::folderOf(prefs, Kind::kFolder); }

  // The owner's lists, read from its journal the first time.
  Lists& lists(const QString& key) {
    auto it = owners_.find(key);
    if (it == owners_.end()) it = owners_.emplace(key, load(key)).first;
    return it->second;
  }

  static void note(Lists& lists, const QJsonObject& record) {
    lists.journal->append(journalRecordOf(record));
    ++lists.records;
  }

  // Something left the lists.
  static void shed(Lists& lists) {
    const qsizetype live = Kind::live(lists);
    if (live == 0) {
      lists.journal->rewrite({});
      lists.records = 0;
    } else if (pobi::journals::spent(lists.records, live)) {
      restart(lists);
    }
  }

  // The journal rewritten as the one record of the lists.
  static void restart(Lists& lists) {
    lists.journal->rewrite(Kind::snapshotOf(lists));
    lists.records = 1;
  }

  // The lists read again from what the journal holds.
  static void readJournal(Lists& lists) {
    const QList<QByteArray>& records = lists.journal->records();
    Kind::fold(lists, records);
    lists.records = records.size();
  }

  // The owner's journal deleted, and its lists forgotten once its writes are done.
  void drop(const QString& key) {
    const auto it = owners_.find(key);
    if (it != owners_.end()) {
      it->second.journal->rewrite({});
      owners_.erase(it);
    } else {
      QFile::remove(folderOf(*prefs_) + QLatin1Char('/') + pobi::journals::fileOf(key));
    }
  }

  // The owners held now, then those with a journal in the folder, each once.
  [[nodiscard]] QStringList keys() const {
    QStringList out;
    for (const auto& [key, lists] : owners_) out.append(key);
    for (const QString& name : QDir(folderOf(*prefs_)).entryList({QStringLiteral("*.log")}, QDir::Files)) {
      const QString key = QString::fromUtf8(QByteArray::fromHex(name.chopped(4).toLatin1()));
      if (!out.contains(key)) out.append(key);
    }
    return out;
  }

 protected:
  explicit JournalStore(pobi::Prefs& prefs) : QObject(&prefs), prefs_(&prefs) { setObjectName(Kind::kName); }

  pobi::Prefs* prefs_;

 private:
  Kind& kind() { return static_cast<Kind&>(*this); }

  Lists load(const QString& key) {
    Lists l;
    l.journal = std::make_unique<pobi::Journal>(folderOf(*prefs_) + QLatin1Char('/') + pobi::journals::fileOf(key));
    readJournal(l);
    kind().adopt(key, l);
    QObject::connect(l.journal.get(), &pobi::Journal::lost, this, [this, key] {
      const auto it = owners_.find(key);
      if (it != owners_.end()) kind().reread(key, it->second);
    });
    return l;
  }

  std::map<QString, Lists> owners_;
};

}  // namespace app
