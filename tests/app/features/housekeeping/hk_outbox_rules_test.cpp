// The rules of the housekeeper's writes that need no backend: the progress state machine, the outbox
// store (adding, refusing, the generation, room for photos, reading what a crash left), the owner
// switch and the start-up sweep, the state's queries and how failures are told apart.
#include <gtest/gtest.h>

#include "app/core/auth/sign_out.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/round_refusal.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "app/core/media/outbox_files.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "platform/device/device.h"
#include "platform/prefs/journal.h"
#include "tests/app/features/housekeeping/hk_test_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace app;

namespace {

// Organisation comes first, then member. Both parts make up the owner, so anna in another
// organisation counts as someone else.
const HkOwner kAnna{"org1", "anna"};

// The fixed default time matters to the sweep test, whose clock stands exactly three days later.
// The place is derived from the flat, so flat "A" gives "Flat A", the text that refusal records
// and ongoingBesides are checked against.
HkWaiting entry(const QString& id, HkKind kind, const QString& flat, const char* at = "2026-03-02T09:00:00Z") {
  HkWaiting e;
  e.id = id;
  e.kind = kind;
  e.flat = flat;
  e.place = "Flat " + flat;
  e.at = hktest::at(at);
  return e;
}

// Flat and lineId say which line is meant, while id names this one write. Two calls with the same
// lineId and different ids stand for a newer status of one line.
HkWaiting line(const QString& id, const QString& flat, const QString& lineId, const char* status = "done") {
  HkWaiting e = entry(id, HkKind::item, flat);
  e.item = lineId;
  e.status = QString::fromLatin1(status);
  return e;
}

HkWaiting progress(const QString& id, const QString& flat, const char* to) {
  HkWaiting e = entry(id, HkKind::progress, flat);
  e.progress = QString::fromLatin1(to);
  return e;
}

// Only the size is set and no file is written. A test that looks at the outbox folder has to write
// the file itself through OutboxFiles.
HkWaiting photo(const QString& id, const QString& flat, qint64 size) {
  HkWaiting e = entry(id, HkKind::photo, flat);
  e.size = size;
  return e;
}

// Keeps the order of the list, so comparisons with it check the sequence of the entries as well as
// which ones are there.
QStringList idsOf(const QList<HkWaiting>& list) {
  QStringList ids;
  for (const HkWaiting& e : list) ids << e.id;
  return ids;
}

// A device: its store and its outbox folder, both its own.
struct Device {
  // Members are built in the order they are declared and destroyed in reverse. The folder must
  // therefore stay first and prefs must stay before store, or the preferences would open on a path
  // that is not there yet.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  HkOutboxStore store{prefs};
  // The folders are set on a process-wide instance, so a second Device alive at the same time
  // would redirect the first one's outbox. The resets drop static state that an earlier test may
  // have left.
  Device() {
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    OutboxFiles::resetForTests();
    HkOutboxOwner::resetForTests();
  }
  // This body runs before the members are destroyed, so the process-wide folders are unhooked
  // while the temporary directory still exists.
  ~Device() {
    OutboxFiles::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
  }
  // Gives an empty list when there is no outbox folder, so a test can compare the result without
  // checking for the folder first.
  QStringList files() const {
    const auto folder = OutboxFiles::folder();
    QStringList names = folder ? QDir(*folder).entryList(QDir::Files) : QStringList();
    names.sort();
    return names;
  }
};

TEST(HkProgressMachine, ActionsUnderEachStartMode) {
  // Wrapped in an optional so that each row compares like with like. An empty optional means that
  // the action leads to no change at all.
  const std::optional<ProgressChange> start = kStartChange;
  const std::optional<ProgressChange> none;
  struct Case {
    const char* what;
    std::optional<ProgressChange> got;
    std::optional<ProgressChange> expected;
  } cases[] = {
      {"manual: opening starts nothing", onOpen(Progress::notStarted, StartMode::manualStart), none},
      {"manual: the first tick starts nothing", onFirstTick(Progress::notStarted, StartMode::manualStart), none},
      {"on open: opening starts", onOpen(Progress::notStarted, StartMode::autoOnOpen), start},
      {"on open: the first tick starts nothing", onFirstTick(Progress::notStarted, StartMode::autoOnOpen), none},
      {"on open: a started flat stays", onOpen(Progress::inProgress, StartMode::autoOnOpen), none},
      {"on first tick: the tick starts", onFirstTick(Progress::notStarted, StartMode::autoOnFirstTick), start},
      {"on first tick: a finished flat stays", onFirstTick(Progress::finished, StartMode::autoOnFirstTick), none},
      {"cleaned from not started also starts", markCleaned(Progress::notStarted),
       ProgressChange{Progress::finished, true, true, "mark_cleaned"}},
      {"cleaned while in progress", markCleaned(Progress::inProgress),
       ProgressChange{Progress::finished, false, true, "mark_cleaned"}},
      {"cleaned again is still a finish", markCleaned(Progress::finished),
       ProgressChange{Progress::finished, false, true, "mark_cleaned"}},
      {"through the checklist", finishViaChecklist(Progress::inProgress),
       ProgressChange{Progress::finished, false, true, "checklist"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // Pins the fields of the shared start value itself. The rows above only compare against it, so
  // they would still pass if it changed. The first flag marks a start and the second a finish, as
  // the rows for a cleaned flat show.
  EXPECT_EQ(kStartChange, (ProgressChange{Progress::inProgress, true, false, std::nullopt}));
}

TEST(HkOutboxStore, AddingKeepsOneEntryPerLineAndEachProgressChangeOnce) {
  Device d;
  const HkOutboxStore& s = d.store;
  EXPECT_EQ(s.add(kAnna, line("t1", "A", "L1")), HkAdd::kept);
  EXPECT_EQ(s.add(kAnna, line("t2", "A", "L2")), HkAdd::kept);
  EXPECT_EQ(s.add(kAnna, progress("p1", "A", "in_progress")), HkAdd::kept);
  // The newest status of a line replaces the older one, at the end.
  EXPECT_EQ(s.add(kAnna, line("t3", "A", "L1", "issue")), HkAdd::kept);
  // The same change of a flat is stored once, and still answered as kept.
  EXPECT_EQ(s.add(kAnna, progress("p2", "A", "in_progress")), HkAdd::kept);
  EXPECT_EQ(s.add(kAnna, progress("p3", "A", "finished")), HkAdd::kept);
  // Traced: t1, t2, p1 are added; t3 takes the place of t1 on line L1 but goes to the end, giving
  // t2, p1, t3; p2 repeats p1 and adds nothing; p3 is a different change and is appended.
  EXPECT_EQ(idsOf(s.waiting(kAnna)), QStringList({"t2", "p1", "t3", "p3"}));
  // Another organisation's list of the same member is its own.
  EXPECT_TRUE(s.waiting(HkOwner{"org2", "anna"}).isEmpty());

  // On disk once answered: a second store over the same folder reads it back.
  ASSERT_TRUE(pobitest::run(s.onDisk(kAnna)));
  // Opened while the first store is still alive, so what it returns has to come from the folder
  // and not from that store's memory. The wait for onDisk above is what makes this read
  // dependable.
  pobi::Prefs reopened(d.dir.path() + "/prefs");
  EXPECT_EQ(idsOf(HkOutboxStore(reopened).waiting(kAnna)), QStringList({"t2", "p1", "t3", "p3"}));

  s.remove(kAnna, "t2");
  // Removing an id that does not wait leaves the list as it was.
  s.remove(kAnna, "never");
  EXPECT_EQ(idsOf(s.waiting(kAnna)), QStringList({"p1", "t3", "p3"}));
  for (const char* id : {"p1", "t3", "p3"}) s.remove(kAnna, QString::fromLatin1(id));
  EXPECT_FALSE(d.prefs.contains(HkOutboxStore::keyOf(HkOutboxStore::kWaitingPrefix, kAnna)));
  // Nothing left: no journal either.
  ASSERT_TRUE(s.waitOnDisk(kAnna));
  EXPECT_TRUE(QDir(HkOutboxStore::folderOf(d.prefs)).entryList(QDir::Files).isEmpty());
}

// Simulates a crash during a write by replaying each possible prefix of a real journal. It first
// records a history of changes, then cuts the file at each length and compares what a new store
// reads with the last change that fits in the prefix.
TEST(HkOutboxStore, AJournalCutAtAnyByteKeepsEveryEntryAnsweredKeptAndNoTornOne) {
  Device d;
  const HkOutboxStore& s = d.store;
  // After each change answered as on the disk: the journal's length and the list it stands for.
  QList<std::pair<qint64, QStringList>> answered{{0, {}}};
  const QString folder = HkOutboxStore::folderOf(d.prefs);
  // Returns empty bytes unless the folder holds exactly one file. The size is tested before the
  // open, so with no file nothing is opened.
  auto journalBytes = [&] {
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QFile f(folder + "/" + files.value(0));
    return files.size() == 1 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // The length may be measured only after onDisk has answered, or it could miss bytes still on
  // their way. The ASSERT leaves just this lambda, not the test; the checks on the last answer
  // further down catch a history that went wrong.
  auto answer = [&] {
    ASSERT_TRUE(pobitest::run(s.onDisk(kAnna)));
    answered.append({journalBytes().size(), idsOf(s.waiting(kAnna))});
  };
  s.add(kAnna, line("t1", "A", "L1"));
  answer();
  HkWaiting noted = line("t2", "A", "L2", "issue");
  // Quotes and a line break have to be escaped in storage, so this entry shows whether text
  // survives the journal unchanged.
  noted.note = "Tap drips \"a lot\"\n";
  s.add(kAnna, noted);
  answer();
  s.add(kAnna, progress("p1", "A", "in_progress"));
  answer();
  s.add(kAnna, line("t3", "A", "L1", "issue"));
  answer();
  s.remove(kAnna, "p1");
  answer();
  // A refusal takes the entry off the waiting list and adds a record to the refused list. It comes
  // last in the history so that the loop below can tell by the position of the cut whether the
  // record must exist.
  s.refuse(kAnna, noted, HkWhy::finished, HkOutboxStore::era());
  answer();
  // The lists answered so far are: t1; t1 t2; t1 t2 p1; t2 p1 t3, as t3 replaces t1; t2 t3; and t3
  // alone.
  ASSERT_EQ(answered.last().second, QStringList{"t3"});
  const QByteArray whole = journalBytes();
  // Nothing may be appended after the last answer, or the cuts near the end would have no list to
  // be compared with.
  ASSERT_EQ(answered.last().first, whole.size());

  // The copies keep this name so that a store over another folder finds the journal as the same
  // owner's.
  const QString fileName = QDir(folder).entryList(QDir::Files).value(0);
  // Both ends are included: 0 gives an empty file and whole.size() the untouched journal. Each cut
  // gets a folder of its own, so nothing a store writes while reading can reach the next round.
  for (qint64 cut = 0; cut <= whole.size(); ++cut) {
    QTemporaryDir killed;
    // Has to match the folder that folderOf returns for these preferences, because the torn file
    // is opened there and QFile does not create missing folders.
    ASSERT_TRUE(QDir().mkpath(killed.path() + "/prefs/hk_outbox_journal"));
    pobi::Prefs prefs(killed.path() + "/prefs");
    QFile torn(HkOutboxStore::folderOf(prefs) + "/" + fileName);
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    torn.write(whole.left(cut));
    // Closing flushes the bytes, so the store below reads the full prefix.
    torn.close();
    // The last change answered before the cut is there whole; nothing after it is.
    qsizetype last = 0;
    while (last + 1 < answered.size() && answered[last + 1].first <= cut) ++last;
    const HkOutboxStore after(prefs);
    const QList<HkWaiting> read = after.waiting(kAnna);
    // If the answers ended at lengths 0, 100 and 250, a cut at 180 makes last 1: the list of the
    // first change is expected and the 80 bytes of the second are ignored.
    ASSERT_EQ(idsOf(read), answered[last].second) << "cut at " << cut;
    for (const HkWaiting& e : read)
      if (e.id == "t2") {
        EXPECT_EQ(e, noted) << "cut at " << cut;
      }
    // The record appears only with the final answer. Together with the list check this shows that
    // the refused entry is at every cut either still waiting or recorded, so a crash cannot lose
    // it between the two.
    EXPECT_EQ(after.notSaved(kAnna).size(), last == answered.size() - 1 ? 1 : 0) << "cut at " << cut;
  }
}

TEST(HkOutboxStore, AWriteThatCannotReachTheDiskIsNotKept) {
  Device d;
  const HkOutboxStore& s = d.store;
  s.add(kAnna, line("t1", "A", "L1"));
  // t1 has to be on the disk before writes start to fail, since it is the state the store must
  // fall back to.
  ASSERT_TRUE(pobitest::run(s.onDisk(kAnna)));
  pobi::Journal::failWritesForTests(true);
  // add answers from memory and cannot know yet that the write will fail. Only onDisk tells
  // whether the entry really landed.
  EXPECT_EQ(s.add(kAnna, line("t2", "A", "L2")), HkAdd::kept);
  // The result is stored and checked later, so that the process-wide failure switch is off again
  // before anything is asserted.
  const bool landed = pobitest::run(s.onDisk(kAnna));
  pobi::Journal::failWritesForTests(false);
  EXPECT_FALSE(landed);
  // The lists are again what the disk holds.
  EXPECT_EQ(idsOf(s.waiting(kAnna)), QStringList{"t1"});
  // The failure must not stick: the next write lands, and t2 does not come back with it.
  s.add(kAnna, line("t3", "A", "L3"));
  EXPECT_TRUE(pobitest::run(s.onDisk(kAnna)));
  pobi::Prefs reopened(d.dir.path() + "/prefs");
  EXPECT_EQ(idsOf(HkOutboxStore(reopened).waiting(kAnna)), QStringList({"t1", "t3"}));
}

TEST(HkOutboxStore, TheJournalShedsWhatLeftTheList) {
  Device d;
  const HkOutboxStore& s = d.store;
  // Each entry has its own line, otherwise the newer ones would replace the older and fewer than
  // 300 would wait.
  for (int i = 0; i < 300; ++i) s.add(kAnna, line(QString("t%1").arg(i), "A", QString("L%1").arg(i)));
  for (int i = 0; i < 290; ++i) s.remove(kAnna, QString("t%1").arg(i));
  ASSERT_TRUE(s.waitOnDisk(kAnna));
  const QStringList files = QDir(HkOutboxStore::folderOf(d.prefs)).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QList<QByteArray> records = pobi::Journal::read(HkOutboxStore::folderOf(d.prefs) + "/" + files[0]);
  // 300 adds and 290 removals are 590 changes, yet with ten entries left at most 53 records may
  // remain. The bound grows with the list that is left, not with its history.
  EXPECT_LE(records.size(), 2 * 10 + 33);
  pobi::Prefs reopened(d.dir.path() + "/prefs");
  // Compares whole entries, so shortening the journal must not have changed any field.
  EXPECT_EQ(HkOutboxStore(reopened).waiting(kAnna), s.waiting(kAnna));
  EXPECT_EQ(s.waiting(kAnna).size(), 10);
}

TEST(HkOutboxStore, RoomForPhotos) {
  constexpr qint64 kMiB = 1024 * 1024;
  struct Case {
    const char* what;
    int waiting;
    qint64 eachBytes;
    qint64 newBytes;
    HkAdd expected;
  } cases[] = {
      {"39 small photos take a 40th", 39, 1, 1, HkAdd::kept},
      {"40 photos take no 41st, however small", 40, 1, 1, HkAdd::full},
      {"300 MiB together is the limit", 1, 298 * kMiB, 2 * kMiB, HkAdd::kept},
      {"a byte more is refused", 1, 298 * kMiB, 2 * kMiB + 1, HkAdd::full},
      {"39 photos of 299 MiB leave no room for 2 MiB", 39, 299 * kMiB / 39, 2 * kMiB, HkAdd::full},
  };
  // In the last row 299 MiB / 39 rounds down to 8039082 bytes each, 26 bytes short of 299 MiB
  // together. With 2 MiB more that passes 300 MiB, while the count would only reach 40, so it is
  // the size that refuses.
  for (const auto& c : cases) {
    // A new device for each row, so that photos of the row before take up no room.
    Device d;
    for (int i = 0; i < c.waiting; ++i) ASSERT_EQ(d.store.add(kAnna, photo(QString::number(i), "A", c.eachBytes)), HkAdd::kept);
    // Line and progress entries take no room.
    d.store.add(kAnna, line("t", "A", "L1"));
    EXPECT_EQ(d.store.add(kAnna, photo("new", "A", c.newBytes)), c.expected) << c.what;
  }
}

TEST(HkOutboxStore, RefusedRecordsAndTheGeneration) {
  Device d;
  const HkOutboxStore& s = d.store;
  quint64 generation = HkOutboxStore::era();
  // One more than the twenty refused records that are kept, so that the limit is reached further
  // down.
  for (int i = 0; i < 21; ++i) s.add(kAnna, line(QString("t%1").arg(i), "A", QString("L%1").arg(i)));
  HkWaiting first = line("t0", "A", "L0");
  // The label is set on the entry handed to refuse and not on the one that waits, so "Beds" in the
  // record shows that its text comes from the argument.
  first.label = "Beds";
  s.refuse(kAnna, first, HkWhy::finished, generation);
  const QList<HkNotSaved> one = s.notSaved(kAnna);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0], (HkNotSaved{"t0", HkKind::item, "Flat A", hktest::at("2026-03-02T09:00:00Z"), HkWhy::finished,
                                QString("Beds"), std::nullopt, std::nullopt}));
  EXPECT_FALSE(idsOf(s.waiting(kAnna)).contains("t0"));

  // An entry that no longer waits gets no record; nor does a refusal from before a wipe.
  s.refuse(kAnna, first, HkWhy::gone, generation);
  // t1 still waits, so the old generation is the only reason this call does nothing. The loop
  // below refuses t1 again with the current one.
  s.refuse(kAnna, line("t1", "A", "L1"), HkWhy::said, generation - 1);
  EXPECT_EQ(s.notSaved(kAnna).size(), 1);

  for (int i = 1; i < 21; ++i) s.refuse(kAnna, line(QString("t%1").arg(i), "A", QString("L%1").arg(i)), HkWhy::said, generation);
  const QList<HkNotSaved> kept = s.notSaved(kAnna);
  ASSERT_EQ(kept.size(), 20);
  EXPECT_EQ(kept.first().id, "t1");  // the 21st pushed out the oldest
  EXPECT_EQ(kept.last().id, "t20");
  s.clearNotSaved(kAnna);
  EXPECT_TRUE(s.notSaved(kAnna).isEmpty());

  // A wipe moves the generation: work that began before it writes nothing afterwards.
  s.add(kAnna, line("w1", "A", "L1"));
  // Read before the wipe, as work would do that starts now and finishes late.
  generation = HkOutboxStore::era();
  HkOutboxStore::forgetAll(d.prefs);
  EXPECT_EQ(HkOutboxStore::era(), generation + 1);
  // The answer is off and not full: the entry was turned away because of its generation, not for
  // want of room.
  EXPECT_EQ(s.add(kAnna, line("w2", "A", "L2"), generation), HkAdd::off);
  s.remove(kAnna, "w1", generation);
  EXPECT_TRUE(s.waiting(kAnna).isEmpty());
  // The prefix covers the waiting and the refused lists alike, so this also shows that the two
  // late calls brought no key back.
  EXPECT_TRUE(d.prefs.keysWithPrefix("pobi_hk_").isEmpty());
  EXPECT_TRUE(s.owners().isEmpty());
}

TEST(HkOutboxStore, EntriesAsStoredAndWhatACrashCanLeave) {
  Device d;
  HkWaiting full = photo("e1", "A", 2048);
  full.item = "L1";
  full.file = "sink.jpg";
  full.mime = "image/jpeg";
  full.source = "camera";
  full.thumb = true;
  full.at = hktest::at("2026-03-02T09:00:00.123456Z");
  d.store.add(kAnna, full);
  const QJsonObject stored = HkWaiting(full).toJson();
  EXPECT_EQ(stored.value("at").toString(), "2026-03-02T09:00:00.123456Z");
  // Flags only when true, the size only when above 0.
  EXPECT_FALSE(stored.contains("video"));
  EXPECT_FALSE(progress("p", "A", "finished").toJson().contains("size"));
  // Fields left out of the JSON must come back as their defaults, or this round trip would not
  // give an equal entry.
  EXPECT_EQ(HkWaiting::fromJson(stored), full);

  // What an older or damaged writer may have left in the preferences: missing place, a real size,
  // unknown kinds. It moves into the journal, and out of the preferences once it is there.
  const HkOwner bob{"org1", "bob"};
  const QString key = HkOutboxStore::keyOf(HkOutboxStore::kWaitingPrefix, bob);
  const QString refusedKey = HkOutboxStore::keyOf(HkOutboxStore::kNotSavedPrefix, bob);
  d.prefs.setString(key, R"([{"id":"a","kind":"item","flat":"F","at":"2026-03-02T09:00:00+01:00"},
      {"id":"b","kind":"fax","flat":"F","at":"2026-03-02T09:00:00Z"}, 7,
      {"id":"c","kind":"photo","flat":"F","at":"2026-03-02T09:00:00Z","size":12.9},
      {"kind":"item","flat":"F","at":"2026-03-02T09:00:00Z"}])");
  d.prefs.setString(refusedKey, R"([{"id":"r","kind":"item","at":"2026-03-02T09:00:00Z","why":"gone"}])");
  // Reading is what triggers the move. Of the five elements a and c survive; the unknown kind
  // "fax", the bare number 7 and the entry without an id are dropped one by one without spoiling
  // the rest.
  const QList<HkWaiting> read = d.store.waiting(bob);
  ASSERT_EQ(idsOf(read), QStringList({"a", "c"}));
  EXPECT_EQ(read[0].place, "");
  // The stored time has an offset of one hour, so 09:00+01:00 is read as 08:00 UTC.
  EXPECT_EQ(read[0].at, hktest::at("2026-03-02T08:00:00Z"));
  // The fraction is cut off, not rounded: 12.9 becomes 12.
  EXPECT_EQ(read[1].size, 12);
  EXPECT_FALSE(d.prefs.contains(key));
  // Only the waiting list was asked for, yet the refused list has moved along with it.
  EXPECT_FALSE(d.prefs.contains(refusedKey));
  {
    pobi::Prefs reopened(d.dir.path() + "/prefs");
    EXPECT_EQ(HkOutboxStore(reopened).waiting(bob), read);
    ASSERT_EQ(HkOutboxStore(reopened).notSaved(bob).size(), 1);
    EXPECT_EQ(HkOutboxStore(reopened).notSaved(bob)[0].why, HkWhy::gone);
  }
  // An older list that could not be moved stays where it was, and still reads.
  const HkOwner eve{"org1", "eve"};
  const QString eveKey = HkOutboxStore::keyOf(HkOutboxStore::kWaitingPrefix, eve);
  d.prefs.setString(eveKey, R"([{"id":"e","kind":"item","flat":"F","at":"2026-03-02T09:00:00Z"}])");
  pobi::Journal::failWritesForTests(true);
  // Read while writes fail, so the move cannot succeed. Removing the key anyway would lose the
  // only copy of the entry.
  const QStringList eveRead = idsOf(d.store.waiting(eve));
  pobi::Journal::failWritesForTests(false);
  EXPECT_EQ(eveRead, QStringList{"e"});
  EXPECT_TRUE(d.prefs.contains(eveKey));

  const HkOwner dora{"org1", "dora"};
  // Here the whole text is unreadable, unlike bob's list with single bad elements, so nothing can
  // be rescued and the list reads as empty.
  d.prefs.setString(HkOutboxStore::keyOf(HkOutboxStore::kWaitingPrefix, dora), "{not json");
  EXPECT_TRUE(d.store.waiting(dora).isEmpty());
  // The next write of that owner replaces what could not be read.
  d.store.add(dora, line("n", "F", "L"));
  EXPECT_EQ(idsOf(d.store.waiting(dora)), QStringList{"n"});

  // Owners come from waiting lists whose key has exactly a member and an organisation.
  d.prefs.setString("pobi_hk_outbox.x.y.z", "[]");
  // Carl has only a refused list, so he must not show up among the owners.
  d.prefs.setString("pobi_hk_not_saved.carl.org1", "[]");
  QStringList owners;
  for (const HkOwner& o : d.store.owners()) owners << o.userId + "@" + o.orgId;
  owners.sort();
  EXPECT_EQ(owners, QStringList({"anna@org1", "bob@org1", "dora@org1", "eve@org1"}));
}

// Each row plays a series of sign-in states against lists and files of two members. For "bob after
// anna" the first call drops bob's list and the second drops anna's, which leaves nothing; after a
// signed-out start both are still there, so bob finds his own.
TEST(HkOutboxOwner, WhoseListsSurviveEachChangeOfMember) {
  using Calls = std::vector<std::optional<QString>>;
  struct Case {
    const char* what;
    Calls calls;
    bool signOutAsked;  // the last call follows a sign-out the member asked for
    QStringList listsLeft;
    QStringList filesLeft;
  } cases[] = {
      {"start-up signed in as anna keeps hers only", {"anna"}, false, {"anna"}, {"a1.bin"}},
      {"start-up without a stored sign-in keeps what waits", {std::nullopt}, false, {"anna", "bob"},
       {"a1.bin", "b1.bin"}},
      {"anna signs out", {"anna", std::nullopt}, true, {}, {}},
      {"anna's session ends without her asking", {"anna", std::nullopt}, false, {"anna"}, {"a1.bin"}},
      {"bob after anna", {"anna", "bob"}, false, {}, {}},
      {"bob signs in after a signed-out start", {std::nullopt, "bob"}, false, {"bob"}, {"b1.bin"}},
      {"anna again", {"anna", "anna"}, false, {"anna"}, {"a1.bin"}},
  };
  pobi::FakeClock clock;
  for (const auto& c : cases) {
    Device d;
    d.store.add(HkOwner{"org1", "anna"}, photo("a1", "A", 5));
    d.store.add(HkOwner{"org2", "bob"}, photo("b1", "B", 5));
    ASSERT_TRUE(pobitest::run(OutboxFiles::write("a1", "anna's")));
    ASSERT_TRUE(pobitest::run(OutboxFiles::write("b1", "bob's")));
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      const bool last = i + 1 == c.calls.size();
      // Has to come right before the last call, because only this mark tells a sign-out that was
      // asked for from a session that simply ended.
      if (last && c.signOutAsked) SigningOut::begin();
      pobitest::run(HkOutboxOwner::personIs(d.prefs, c.calls[i]));
    }
    // The mark outlives the sign-out for a while and is not tied to a device. Advancing the clock
    // by the linger time lets it run out, so that it does not colour the next row.
    SigningOut::endAfterLinger(clock);
    clock.advance(SigningOut::kLingerMs);
    QStringList lists;
    for (const HkOwner& o : d.store.owners()) lists << o.userId;
    lists.sort();
    EXPECT_EQ(lists, c.listsLeft) << c.what;
    EXPECT_EQ(d.files(), c.filesLeft) << c.what;
  }
}

TEST(HkOutboxOwner, TheSweepRetiresWhatWaitedOverThreeDays) {
  Device d;
  const HkOwner bob{"org2", "bob"};
  // Dated 09:00 on 2 March and swept at 09:00 on 5 March, this entry is exactly three days old and
  // stays. The next one is a single second older and goes.
  d.store.add(kAnna, line("exact", "A", "L1", "done"));
  HkWaiting older = line("older", "A", "L2");
  older.at = hktest::at("2026-03-02T08:59:59Z");
  d.store.add(kAnna, older);
  HkWaiting oldPhoto = photo("oldphoto", "A", 5);
  oldPhoto.at = older.at;
  d.store.add(bob, oldPhoto);
  HkWaiting young = photo("young", "A", 5);
  young.at = hktest::at("2026-03-04T09:00:00Z");
  d.store.add(bob, young);
  for (const char* id : {"oldphoto", "young", "orphan"}) ASSERT_TRUE(pobitest::run(OutboxFiles::write(id, "x")));
  // Files of no waiting photo go once they are an hour old.
  QFile orphan(*OutboxFiles::folder() + "/orphan.bin");
  // setFileTime needs an open file, and ReadWrite opens it without emptying it.
  ASSERT_TRUE(orphan.open(QIODevice::ReadWrite));
  ASSERT_TRUE(orphan.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200), QFileDevice::FileModificationTime));
  orphan.close();

  pobi::FakeClock clock(hktest::at("2026-03-05T09:00:00Z").toDateTime());
  pobitest::run(HkOutboxOwner::sweep(d.prefs, &clock));
  EXPECT_EQ(idsOf(d.store.waiting(kAnna)), QStringList{"exact"});
  EXPECT_EQ(idsOf(d.store.waiting(bob)), QStringList{"young"});
  ASSERT_EQ(d.store.notSaved(kAnna).size(), 1);
  EXPECT_EQ(d.store.notSaved(kAnna)[0].why, HkWhy::tooOld);
  EXPECT_EQ(d.store.notSaved(bob)[0].id, "oldphoto");
  // oldphoto.bin was written moments ago, but it goes along with its retired entry; the hour of
  // grace is for files that no entry claims.
  EXPECT_EQ(d.files(), QStringList{"young.bin"});
}

TEST(HkOutboxState, WhatTheScreensAsk) {
  HkOutboxState s;
  HkWaiting startA = progress("1", "A", "in_progress");
  HkWaiting tick1 = line("2", "A", "L1");
  HkWaiting tick1Again = line("3", "A", "L1", "issue");
  HkWaiting startB = progress("4", "B", "in_progress");
  HkWaiting finishA = progress("5", "A", "finished");
  HkWaiting photoA = photo("6", "A", 1);
  HkWaiting photoL = photo("7", "C", 1);
  photoL.item = "L9";
  s.waiting = {startA, tick1, tick1Again, startB, photoL};

  EXPECT_EQ(s.progressOf("A"), "in_progress");
  EXPECT_EQ(s.progressOf("C"), std::nullopt);
  // Both entries for L1 are in the list, and the later one wins.
  EXPECT_EQ(s.itemsOf("A").value("L1").id, "3");
  EXPECT_TRUE(s.hasWorkFor("A"));
  EXPECT_FALSE(s.hasWorkFor("C"));  // photos do not count
  EXPECT_TRUE(s.hasAnyFor("C"));
  EXPECT_EQ(idsOf(s.photosOf("C", QString("L9"))), QStringList{"7"});
  // Without a line the question is for photos of the flat itself, not for all its photos, so the
  // one attached to L9 is left out.
  EXPECT_TRUE(s.photosOf("C", std::nullopt).isEmpty());
  EXPECT_TRUE(s.hasProgressWaiting());

  // A queued start without a queued finish is work going on elsewhere.
  EXPECT_EQ(s.ongoingBesides("B"), "Flat A");
  EXPECT_EQ(s.ongoingBesides("A"), "Flat B");
  s.waiting.append(finishA);
  s.waiting.append(photoA);
  EXPECT_EQ(s.ongoingBesides("B"), std::nullopt);
  // Flat A now has its finish queued, but B has only a start, so any flat other than B still gets
  // B as the answer.
  EXPECT_EQ(s.ongoingBesides("Z"), "Flat B");
  EXPECT_EQ(s.progressOf("A"), "finished");
  // Refused records never count.
  HkOutboxState refused;
  refused.notSaved = {HkNotSaved{"9", HkKind::progress, "Flat A", {}, HkWhy::noShift, {}, QString("in_progress"), {}}};
  EXPECT_FALSE(refused.hasProgressWaiting());
}

TEST(HkOutboxFailures, ReasonsAndWhatMayWait) {
  const HkWaiting start = progress("p", "A", "in_progress");
  const HkWaiting finish = progress("f", "A", "finished");
  const HkWaiting tick = line("t", "A", "L1");
  const HkWaiting proof = photo("ph", "A", 1);
  struct Reason {
    const char* code;
    // A reference, so the entries above must outlive the table.
    const HkWaiting& entry;
    HkWhy expected;
  } reasons[] = {
      {"HK005", tick, HkWhy::finished},     {"23503", proof, HkWhy::gone},     {"HK004", start, HkWhy::oneAtATime},
      {"HK002", start, HkWhy::noShift},     {"HK002", finish, HkWhy::checklist}, {"HK002", tick, HkWhy::said},
      {"HK002", proof, HkWhy::said},        {"23514", finish, HkWhy::said},     {"P0001", tick, HkWhy::said},
  };
  // The entry matters as well as the code: HK002 means noShift for a start and checklist for a
  // finish, but only said for a line or a photo. Codes without a rule of their own also end as
  // said.
  for (const auto& r : reasons)
    EXPECT_EQ(HkOutboxFlusher::reasonFor(r.code, r.entry), r.expected) << r.code << " " << hkKindName(r.entry.kind).toStdString();

  struct Trouble {
    const char* what;
    std::exception_ptr failure;
    bool networkTrouble;
  } troubles[] = {
      {"no network", std::make_exception_ptr(pobi::TransportException("SocketException: Connection refused")), true},
      {"a time-out", std::make_exception_ptr(pobi::TimeoutException(20'000)), true},
      {"the backend refused", std::make_exception_ptr(pobi::PostgrestException("x", QString("HK002"))), false},
      {"storage refused", std::make_exception_ptr(pobi::StorageException("x", QString("403"))), false},
      {"the row is gone", std::make_exception_ptr(RoundRowGone()), false},
      {"a fault of ours", std::make_exception_ptr(std::logic_error("bad")), false},
  };
  // Only a missing connection and a time-out count as network trouble. An answer from the backend
  // or storage, or a fault in the program, does not, since the same write would not be helped by a
  // better connection.
  for (const auto& t : troubles) EXPECT_EQ(isNetworkTrouble(t.failure), t.networkTrouble) << t.what;

  EXPECT_TRUE(isFlatInProgressRefusal(std::make_exception_ptr(pobi::PostgrestException("busy", QString("HK007")))));
  // HK004 also concerns a flat in progress, as reasonFor turns it into oneAtATime, but this check
  // answers to HK007 and not to it.
  EXPECT_FALSE(isFlatInProgressRefusal(std::make_exception_ptr(pobi::PostgrestException("busy", QString("HK004")))));
  // An empty exception pointer is a valid argument and means no refusal.
  EXPECT_FALSE(isFlatInProgressRefusal(nullptr));
}

}  // namespace
