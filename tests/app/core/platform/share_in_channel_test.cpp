// The app's door to the share side over "pobi/share_in", against a host of the test's own: shares are
// taken and read, folders given back, leftovers listed, and the host's signals reach the listener.
// Without a host the program has no share side and every call answers nothing.
#include "app/core/platform/share_in.h"
#include "platform/channels/channels.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"
#include "tests/support/event_wait.h"

using namespace app;

namespace {

const QString kChannel = pobi::channel::kShareIn;

class ShareInChannel : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* m : {"take", "done", "leftovers"}) pobi::Channels::instance().setSyncMethodHandler(kChannel, m, nullptr);
    pobi::Channels::instance().setStreamHandler(kChannel, {});
  }
  ShareInPlatform& platform = ShareInPlatform::instance();
};

TEST_F(ShareInChannel, WithoutAHostThereIsNoShareSideAndNothingToTake) {
  EXPECT_FALSE(platform.active());
  EXPECT_FALSE(waitTask(platform.take()).has_value());
  EXPECT_TRUE(waitTask(platform.leftovers()).isEmpty());
  waitTask(platform.done(QStringLiteral("/nowhere")));
}

TEST_F(ShareInChannel, TakesReadsGivesBackAndHearsTheHost) {
  auto& channels = pobi::Channels::instance();
  QStringList given;
  QList<QVariantMap> answers{
      {{QStringLiteral("waiting"), true}},
      {{QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("path"), QStringLiteral("/s/1/a.jpg")},
                                                          {QStringLiteral("name"), QStringLiteral("a.jpg")},
                                                          {QStringLiteral("size"), 3},
                                                          {QStringLiteral("mime"), QStringLiteral("image/jpeg")}}}},
       {QStringLiteral("leftOut"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("docs")},
                                                            {QStringLiteral("why"), QStringLiteral("unsupported")}}}},
       {QStringLiteral("folder"), QStringLiteral("/s/1")}}};
  channels.setSyncMethodHandler(kChannel, QStringLiteral("take"), [&](const QVariant&) -> QVariant {
    return answers.isEmpty() ? QVariant() : QVariant(answers.takeFirst());
  });
  channels.setSyncMethodHandler(kChannel, QStringLiteral("done"), [&](const QVariant& args) {
    given.append(args.toMap().value(QStringLiteral("folder")).toString());
    return QVariant();
  });
  channels.setSyncMethodHandler(kChannel, QStringLiteral("leftovers"), [](const QVariant&) {
    return QVariant(QVariantList{QVariantMap{{QStringLiteral("folder"), QStringLiteral("/s/0")},
                                             {QStringLiteral("job"), QStringLiteral("{}")}}});
  });
  std::optional<pobi::EventSink> sink;
  channels.setStreamHandler(kChannel, {.onListen = [&](const QVariant&, pobi::EventSink s) { sink = s; }, .onCancel = {}});
  ASSERT_TRUE(platform.active());

  EXPECT_TRUE(std::holds_alternative<ShareWaiting>(waitTask(platform.take())->value));
  const std::optional<ShareTake> next = waitTask(platform.take());
  ASSERT_TRUE(next && std::holds_alternative<ShareArrival>(next->value));
  const ShareArrival& arrival = std::get<ShareArrival>(next->value);
  EXPECT_EQ(arrival.folder, QStringLiteral("/s/1"));
  ASSERT_EQ(arrival.items.size(), 1);
  EXPECT_EQ(arrival.items[0].path, QStringLiteral("/s/1/a.jpg"));
  EXPECT_EQ(arrival.leftOut, (QList<SharedLeftOut>{{QStringLiteral("docs"), SharedRefusal::unsupported}}));
  EXPECT_FALSE(waitTask(platform.take()).has_value());

  waitTask(platform.done(QStringLiteral("/s/1")));
  EXPECT_EQ(given, QStringList{QStringLiteral("/s/1")});
  const QVariantList left = waitTask(platform.leftovers());
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].toMap().value(QStringLiteral("folder")).toString(), QStringLiteral("/s/0"));

  QStringList heard;
  auto sub = platform.listen([&] { heard.append(QStringLiteral("arrivals")); },
                             [&] { heard.append(QStringLiteral("arriving")); });
  ASSERT_TRUE(pobitest::waitUntil([&] { return sink.has_value(); }, 2000));
  sink->success(QStringLiteral("arriving"));
  sink->success(QStringLiteral("something else"));
  sink->success(QStringLiteral("arrivals"));
  EXPECT_TRUE(pobitest::waitUntil([&] { return heard.size() == 2; }, 2000));
  EXPECT_EQ(heard, (QStringList{QStringLiteral("arriving"), QStringLiteral("arrivals")}));
}

TEST(SharedPlatformFile, StandsForTheSharedCopyAsAPickedFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("my photo.jpg"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("jpeg");
  f.close();
  const SharedPlatformFile shared{SharedFile{.path = path, .name = QStringLiteral("Photo.JPG"), .size = 99, .mime = {}}};
  EXPECT_EQ(shared.picked().path, path);
  EXPECT_EQ(shared.picked().name, QStringLiteral("Photo.JPG"));
  EXPECT_EQ(shared.uri(), QUrl::fromLocalFile(path).toString());
  EXPECT_TRUE(shared.uri().startsWith(QStringLiteral("file:")));
  // The told size, not the disk's.
  EXPECT_EQ(shared.length(), 99);
  EXPECT_EQ(shared.readAsBytes(), QByteArray("jpeg"));
  QFile::remove(path);
  EXPECT_EQ(shared.lengthSync(), 99);
  EXPECT_THROW((void)shared.readAsBytes(), std::runtime_error);
}

}  // namespace
