// Files handed to the desktop's share side: copied into a share folder of the data folder, refused with
// a reason when they cannot be sent, kept across a restart until the app is done with them, and handed
// by a second start to the running one.
#include "host/share_door.h"
#include "host/share_in_channel.h"
#include "platform/channels/channels.h"
#include "wait_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <future>

#include <gtest/gtest.h>

namespace {

// The folder must exist already, since opening a file does not create it. A file of the same name
// is overwritten.
QString write(const QDir& dir, const QString& name, const QByteArray& bytes) {
  QFile f(dir.filePath(name));
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return f.fileName();
}

// Takes the next share, which uses it up for this inbox. A wrong folder is recorded as a failure,
// but the caller still gets the map and goes on.
QVariantMap arrivalOf(const QString& folder, host::ShareInbox& inbox) {
  const QVariantMap got = inbox.take().toMap();
  EXPECT_EQ(got.value(QStringLiteral("folder")).toString(), folder);
  return got;
}

// Gives "name=why" for each file left out, in the order of the arrival, so that a test can compare
// names, reasons and order at once.
QStringList whys(const QVariantMap& arrival) {
  QStringList out;
  for (const QVariant& v : arrival.value(QStringLiteral("leftOut")).toList())
    out.append(v.toMap().value(QStringLiteral("name")).toString() + u'=' + v.toMap().value(QStringLiteral("why")).toString());
  return out;
}

// Runs this thread's event loop while it waits, since what the tests wait for arrives through it;
// a plain sleep would hold it up. The condition is asked once more at the end, so one met just at
// the deadline still counts.
template <class Done>
bool spinUntil(Done done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(ShareInbox, copiesWhatCanBeSentAndNamesWhyTheRestStays) {
  QTemporaryDir tmp;
  QDir src(tmp.filePath(QStringLiteral("src")));
  src.mkpath(QStringLiteral("."));
  src.mkpath(QStringLiteral("a folder"));
  // These bytes are no JPEG, so the image/jpeg expected below has to come from the name.
  const QString photo = write(src, QStringLiteral("photo.jpg"), "jpegbytes");
  const QString empty = write(src, QStringLiteral("empty.pdf"), "");
  const QString huge = write(src, QStringLiteral("huge.pdf"), "%PDF");
  // Grows the file to one byte over the limit without writing the content, which keeps the test
  // quick.
  QFile(huge).resize(host::kShareCopyMaxBytes + 1);
  QDir other(tmp.filePath(QStringLiteral("other")));
  other.mkpath(QStringLiteral("."));
  // Two files of one name from different folders must both survive in a single share folder.
  const QString sameName = write(other, QStringLiteral("photo.jpg"), "second");
  const QString root = tmp.filePath(QStringLiteral("share"));
  // Opened before there is a share. The second inbox below, made after the copy, is the one that
  // has to find it on disk.
  host::ShareInbox inbox(root);

  const QString folder = host::copyShare(
      root, {photo, src.filePath(QStringLiteral("a folder")), empty, huge, src.filePath(QStringLiteral("gone.txt")), sameName});
  ASSERT_FALSE(folder.isEmpty());
  host::ShareInbox again(root);  // picks the new folder up as a share never taken
  const QVariantMap arrival = arrivalOf(folder, again);
  QStringList names, copies;
  for (const QVariant& v : arrival.value(QStringLiteral("items")).toList()) {
    const QVariantMap item = v.toMap();
    names.append(item.value(QStringLiteral("name")).toString() + u':' + item.value(QStringLiteral("size")).toString() +
                 u':' + item.value(QStringLiteral("mime")).toString());
    const QString path = item.value(QStringLiteral("path")).toString();
    // Both copies lie directly in the share folder, so their file names there must differ although
    // each item still shows the name photo.jpg.
    EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    copies.append(QString::fromUtf8(f.readAll()));
  }
  // The sizes are those of the test's own bytes: "jpegbytes" is 9 long and "second" is 6. Reading
  // the copies back shows that neither overwrote the other.
  EXPECT_EQ(names, (QStringList{QStringLiteral("photo.jpg:9:image/jpeg"), QStringLiteral("photo.jpg:6:image/jpeg")}));
  EXPECT_EQ(copies, (QStringList{QStringLiteral("jpegbytes"), QStringLiteral("second")}));
  // The reasons keep the order in which the files were given, with the good ones skipped. An empty
  // file counts as unreadable, just like one that does not exist.
  EXPECT_EQ(whys(arrival), (QStringList{QStringLiteral("a folder=unsupported"), QStringLiteral("empty.pdf=unreadable"),
                                        QStringLiteral("huge.pdf=tooBig"), QStringLiteral("gone.txt=unreadable")}));
  // The originals are the member's: untouched.
  EXPECT_TRUE(QFile::exists(photo));
}

TEST(ShareInbox, copiesThirtyOfAHundredAndNamesTheRestAsTooMany) {
  QTemporaryDir tmp;
  QDir src(tmp.filePath(QStringLiteral("src")));
  src.mkpath(QStringLiteral("."));
  QStringList paths;
  for (int i = 0; i < 100; ++i) paths.append(write(src, QStringLiteral("p%1.png").arg(i), "x"));
  const QString root = tmp.filePath(QStringLiteral("share"));
  const QString folder = host::copyShare(root, paths);
  host::ShareInbox inbox(root);
  const QVariantMap arrival = arrivalOf(folder, inbox);
  EXPECT_EQ(arrival.value(QStringLiteral("items")).toList().size(), 30);
  EXPECT_EQ(whys(arrival).size(), 70);
  // Files are taken in the order given: p0 to p29 make the 30 copies, so p30 is the first of the
  // 70 left out.
  EXPECT_EQ(whys(arrival).first(), QStringLiteral("p30.png=tooMany"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 31);  // the copies and the arrival file
}

TEST(ShareInbox, aTamperedArrivalFileNeverPointsOutsideItsFolder) {
  QTemporaryDir tmp;
  const QString root = tmp.filePath(QStringLiteral("share"));
  QDir(root).mkpath(QStringLiteral("s1"));
  // The first entry climbs out of the folder and must be dropped without losing the second. No
  // ok.txt is written, so an entry comes back even when its copy is not on disk.
  write(QDir(root + QStringLiteral("/s1")), QStringLiteral("arrival.json"),
        R"({"items":[{"file":"../../etc/passwd","name":"passwd","size":5},{"file":"ok.txt","name":"ok.txt","size":2}],"leftOut":[]})");
  host::ShareInbox inbox(root);
  const QVariantList items = inbox.take().toMap().value(QStringLiteral("items")).toList();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.first().toMap().value(QStringLiteral("path")).toString(), root + QStringLiteral("/s1/ok.txt"));
  // Nor does "done" remove anything but a share folder.
  const QString outside = tmp.filePath(QStringLiteral("keep"));
  QDir().mkpath(outside);
  inbox.done(outside);
  // This path begins with the root as text but leads to the folder outside, so comparing prefixes
  // without resolving the dots would delete it.
  inbox.done(root + QStringLiteral("/s1/../../keep"));
  // The root holds the shares but is not one itself; removing it would take s1 along.
  inbox.done(root);
  EXPECT_TRUE(QFileInfo::exists(outside));
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/s1")));
}

TEST(ShareInbox, aShareOutlivesAKillUntilTheAppIsDoneWithIt) {
  QTemporaryDir tmp;
  QDir src(tmp.filePath(QStringLiteral("src")));
  src.mkpath(QStringLiteral("."));
  const QString root = tmp.filePath(QStringLiteral("share"));
  const QString untaken = host::copyShare(root, {write(src, QStringLiteral("a.pdf"), "a")});
  const QString sending = host::copyShare(root, {write(src, QStringLiteral("b.pdf"), "b")});
  // A job.json in the folder marks a share whose sending has begun. It has to be there before the
  // inbox is made, as it would be after a restart.
  write(QDir(sending), QStringLiteral("job.json"), R"({"userId":"u"})");

  // A new start over the same folder: the share never taken is offered again, the cut-off send is
  // a leftover with its job, and nothing else is.
  pobi::Channels channels;
  auto inbox = std::make_shared<host::ShareInbox>(root);
  host::registerShareInChannel(channels, inbox);
  const QString ch = QString::fromLatin1(pobi::channel::kShareIn);
  const QVariantList left = waitTask(channels.invokeMethod(ch, QStringLiteral("leftovers"))).toList();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left.first().toMap().value(QStringLiteral("folder")).toString(), sending);
  // The job comes back as the text of the file, character for character.
  EXPECT_EQ(left.first().toMap().value(QStringLiteral("job")).toString(), QStringLiteral(R"({"userId":"u"})"));
  const QVariantMap taken = waitTask(channels.invokeMethod(ch, QStringLiteral("take"))).toMap();
  EXPECT_EQ(taken.value(QStringLiteral("folder")).toString(), untaken);
  // Null means nothing is left to offer: the share with a job is reported as a leftover and is not
  // handed out by take.
  EXPECT_TRUE(waitTask(channels.invokeMethod(ch, QStringLiteral("take"))).isNull());

  // Done clears both kinds, the leftover and the share just taken, and removes their folders from
  // disk.
  waitTask(channels.invokeMethod(ch, QStringLiteral("done"), QVariantMap{{QStringLiteral("folder"), sending}}));
  waitTask(channels.invokeMethod(ch, QStringLiteral("done"), QVariantMap{{QStringLiteral("folder"), untaken}}));
  EXPECT_TRUE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_TRUE(waitTask(channels.invokeMethod(ch, QStringLiteral("leftovers"))).toList().isEmpty());
}

TEST(ShareInbox, tellsArrivingThenArrivalsAndWaitsWhileCopying) {
  QTemporaryDir tmp;
  QDir src(tmp.filePath(QStringLiteral("src")));
  src.mkpath(QStringLiteral("."));
  pobi::Channels channels;
  auto inbox = std::make_shared<host::ShareInbox>(tmp.filePath(QStringLiteral("share")));
  host::registerShareInChannel(channels, inbox);
  const QString ch = QString::fromLatin1(pobi::channel::kShareIn);
  QStringList told;
  QVariantMap whileCopying;
  // Calls take from inside the first event, while the copy is still under way. It must then answer
  // with a waiting mark, since null would read as no share at all.
  auto sub = channels.listen(ch, {}, [&](const QVariant& e) {
    told.append(e.toString());
    if (told.size() == 1) whileCopying = inbox->take().toMap();
  });
  inbox->hand({write(src, QStringLiteral("a.pdf"), "a")});
  // The copy finishes on a later turn, so the loop has to run until the second event. Asserting
  // here stops the test before it looks at a share that never came.
  ASSERT_TRUE(spinUntil([&] { return told.size() == 2; }));
  EXPECT_EQ(told, (QStringList{QStringLiteral("arriving"), QStringLiteral("arrivals")}));
  EXPECT_EQ(whileCopying.value(QStringLiteral("waiting")), QVariant(true));
  EXPECT_EQ(inbox->take().toMap().value(QStringLiteral("items")).toList().size(), 1);
}

TEST(ShareInbox, aShareTakenButNeitherSentNorGivenBackComesAgainToTheNextSession) {
  QTemporaryDir tmp;
  QDir src(tmp.filePath(QStringLiteral("src")));
  src.mkpath(QStringLiteral("."));
  const QString root = tmp.filePath(QStringLiteral("share"));
  const QString asked = host::copyShare(root, {write(src, QStringLiteral("a.pdf"), "a")});
  const QString sending = host::copyShare(root, {write(src, QStringLiteral("b.pdf"), "b")});
  pobi::Channels channels;
  auto inbox = std::make_shared<host::ShareInbox>(root);
  host::registerShareInChannel(channels, inbox);
  const QString ch = QString::fromLatin1(pobi::channel::kShareIn);
  // This subscription stands for one session of the app. Cancelling it and listening again is what
  // makes a taken but unfinished share available once more.
  auto first = channels.listen(ch, {}, [](const QVariant&) {});
  // Shares are handed out in the order they were copied.
  EXPECT_EQ(inbox->take().toMap().value(QStringLiteral("folder")).toString(), asked);
  EXPECT_EQ(inbox->take().toMap().value(QStringLiteral("folder")).toString(), sending);
  write(QDir(sending), QStringLiteral("job.json"), "{}");  // its send began: a leftover from now on
  EXPECT_TRUE(inbox->take().isNull());
  first.cancel();
  // The app's session ended while the member was still choosing; the next one is asked again.
  auto second = channels.listen(ch, {}, [](const QVariant&) {});
  EXPECT_EQ(inbox->take().toMap().value(QStringLiteral("folder")).toString(), asked);
  // The share with a job.json stays out of the second round, or the same files could be sent
  // twice.
  EXPECT_TRUE(inbox->take().isNull());
}

TEST(ShareInbox, aShareOfNothingReadableIsEmptyAndLeavesNoFolder) {
  QTemporaryDir tmp;
  const QString root = tmp.filePath(QStringLiteral("share"));
  host::ShareInbox inbox(root);
  QDir(root).mkpath(QStringLiteral("s"));
  // Written by hand to get an arrival with neither items nor reasons.
  write(QDir(root + QStringLiteral("/s")), QStringLiteral("arrival.json"), R"({"items":[],"leftOut":[]})");
  host::ShareInbox again(root);
  // An empty share is told apart from no share: the answer is a map with the empty mark, not null,
  // and the folder is gone once it has been given.
  EXPECT_EQ(again.take().toMap(), (QVariantMap{{QStringLiteral("empty"), true}}));
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/s")));
}

TEST(ShareDoor, aSecondStartHandsItsFilesToTheFirstAndNeverOpensASecondDoor) {
  QTemporaryDir tmp;
  // The name depends on the data folder, so two Pobis with different folders do not answer for
  // each other.
  const QString name = host::shareDoorName(tmp.filePath(QStringLiteral("data")), QDir::homePath());
  EXPECT_NE(name, host::shareDoorName(tmp.filePath(QStringLiteral("other")), QDir::homePath()));
  host::ShareDoor first;
  ASSERT_TRUE(first.open(name));
  int raised = 0;
  QObject::connect(&first, &host::ShareDoor::raise, [&] { ++raised; });

  const QStringList files{QStringLiteral("/tmp/a.jpg"), QStringLiteral("/tmp/b.jpg")};
  // The hand-over runs on a thread of its own because the first door is served by this thread's
  // event loop, which spinUntil keeps turning meanwhile.
  auto second = std::async(std::launch::async, [&] { return host::handToRunning(name, files); });
  ASSERT_TRUE(spinUntil([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(second.get());
  // The files of one start stay together as one entry. Taking them empties the list, so they are
  // not handled twice.
  EXPECT_EQ(first.takeHanded(), (QVariantList{QVariant(files)}));
  EXPECT_TRUE(first.takeHanded().isEmpty());

  // A start without files has nothing to hand over and asks the running one to come forward
  // instead.
  auto bare = std::async(std::launch::async, [&] { return host::handToRunning(name, {}); });
  ASSERT_TRUE(spinUntil([&] { return bare.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(bare.get());
  // The count spans both hand-overs, so the one that brought files must not have raised.
  EXPECT_EQ(raised, 1);

  host::ShareDoor another;
  // The first door is still open here, so its name is refused; the next test shows that a name
  // with nobody behind it is not.
  EXPECT_FALSE(another.open(name));
}

TEST(ShareDoor, takesOverTheSocketACrashedStartLeft) {
  QTemporaryDir tmp;
  const QString name = host::shareDoorName(tmp.path(), QDir::homePath());
  // What a killed Pobi leaves: the socket's file with nobody behind it.
  const QString stale = QDir::tempPath() + u'/' + name;
  QFile(stale).open(QIODevice::WriteOnly);
  host::ShareDoor door;
  EXPECT_TRUE(door.open(name));
  // With no door behind the name the hand-over returns false rather than waiting without end.
  EXPECT_FALSE(host::handToRunning(name + QStringLiteral("-none"), {QStringLiteral("/x")}, 200));
}

TEST(ShareDoor, readsTheFilesOfAStartsArguments) {
  // Options and web links are dropped. A bare name is resolved against the folder given last, so
  // "a b.jpg" becomes /home/m/a b.jpg, and a file URL is decoded, its %20 turning into a space.
  EXPECT_EQ(host::filesFromArguments({QStringLiteral("--signed-out"), QStringLiteral("a b.jpg"),
                                      QStringLiteral("file:///tmp/c%20d.pdf"), QStringLiteral("https://x/y"),
                                      QStringLiteral("/abs/e.png")},
                                     QStringLiteral("/home/m")),
            (QStringList{QStringLiteral("/home/m/a b.jpg"), QStringLiteral("/tmp/c d.pdf"), QStringLiteral("/abs/e.png")}));
}

}  // namespace
