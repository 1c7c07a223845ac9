// Lists kept in journals beside a preferences store: one store object per preferences store, one
// file per owner key named as the app has always named it, owners listed from the disk, and an
// owner dropped whether its lists were read or not.
#include "app/core/data/journal_store.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A small string-list store built on app::JournalStore goes through writing, shedding, reopening
// and dropping against real files. Each helper changes the list in memory and then notes the
// matching record, so replaying the records in fold has to arrive at the same list. The first half
// runs in an inner scope, and a second preferences store is then opened on the same directory, so
// what it reads back has to come from the disk.
struct Notes : app::JournalLists {
  QStringList items;
};

// Records: the whole list ("all"), one added ("add") or one gone ("gone").
class NoteJournals : public app::JournalStore<NoteJournals, Notes> {
 public:
  static inline const QString kName = QStringLiteral("noteJournals");
  static inline const QString kFolder = QStringLiteral("note_journal");

  explicit NoteJournals(pobi::Prefs& prefs) : JournalStore(prefs) {}

  // Records apply in order on top of what the list already holds: a, b and c added and then b gone
  // leaves a and c. A record with neither "all" nor "add" is handled as a removal.
  static void fold(Notes& notes, const QList<QByteArray>& records) {
    for (const QByteArray& bytes : records) {
      const QJsonObject record = QJsonDocument::fromJson(bytes).object();
      if (record.contains(QLatin1String("all")))
        notes.items = record.value(QLatin1String("all")).toVariant().toStringList();
      else if (record.contains(QLatin1String("add")))
        notes.items << record.value(QLatin1String("add")).toString();
      else
        notes.items.removeAll(record.value(QLatin1String("gone")).toString());
    }
  }
  static qsizetype live(const Notes& notes) { return notes.items.size(); }
  static std::function<QByteArray()> snapshotOf(const Notes& notes) {
    // The list is captured by value, so the function can run later and still write the items as
    // they were when it was made.
    return [items = notes.items] {
      return app::journalRecordOf({{QStringLiteral("all"), QJsonArray::fromStringList(items)}});
    };
  }
  void adopt(const QString&, Notes&) {}
  void reread(const QString&, Notes& notes) {
    // Added records append, so replaying them onto a list that still held its items would double
    // them.
    notes.items.clear();
    readJournal(notes);
  }
};

void add(NoteJournals& store, const QString& key, const QString& item) {
  Notes& notes = store.lists(key);
  notes.items << item;
  NoteJournals::note(notes, {{QStringLiteral("add"), item}});
}

void remove(NoteJournals& store, const QString& key, const QString& item) {
  Notes& notes = store.lists(key);
  // All equal items go, just as in fold, so memory and replay agree on duplicates.
  notes.items.removeAll(item);
  NoteJournals::note(notes, {{QStringLiteral("gone"), item}});
  NoteJournals::shed(notes);
}

// Hex keeps a key with a line break usable as a file name: "a\n" becomes "610a.log".
QString fileNameOf(const QByteArray& key) { return QString::fromLatin1(key.toHex()) + QStringLiteral(".log"); }

TEST(JournalStore, OwnersAreReadBackListedFromTheDiskAndDroppedByKey) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/note_journal");
  const QString anna = QStringLiteral("anna\norg-1");  // two ids in one key
  {
    pobi::Prefs prefs(dir.path());
    NoteJournals& store = NoteJournals::of(prefs);
    EXPECT_EQ(&store, &NoteJournals::of(prefs)) << "one object per preferences store";
    for (const char* item : {"a", "b", "c"}) add(store, anna, QString::fromLatin1(item));
    remove(store, anna, QStringLiteral("b"));
    add(store, QStringLiteral("ben"), QStringLiteral("x"));
    // Ben ends with an empty list: he still counts among the owners held below, but has no file
    // afterwards.
    remove(store, QStringLiteral("ben"), QStringLiteral("x"));
    add(store, QStringLiteral("cara"), QStringLiteral("y"));
    ASSERT_TRUE(store.lists(anna).journal->waitOnDisk());
    ASSERT_TRUE(store.lists(QStringLiteral("cara")).journal->waitOnDisk());
    EXPECT_EQ(store.keys(), QStringList({anna, QStringLiteral("ben"), QStringLiteral("cara")})) << "the owners held";
  }
  QStringList files = QDir(folder).entryList(QDir::Files);
  files.sort();
  QStringList expected{fileNameOf("anna\norg-1"), fileNameOf("cara")};
  expected.sort();
  EXPECT_EQ(files, expected) << "an emptied owner leaves no file";

  pobi::Prefs prefs(dir.path());
  NoteJournals& store = NoteJournals::of(prefs);
  // The keys are asked for before any list is read here, so this store can know the owners from
  // the folder alone.
  QStringList onDisk = store.keys();
  onDisk.sort();
  EXPECT_EQ(onDisk, QStringList({anna, QStringLiteral("cara")}));
  EXPECT_EQ(store.lists(anna).items, QStringList({"a", "c"}));

  store.drop(anna);
  store.drop(QStringLiteral("cara"));  // never read here
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

}  // namespace
