// The app's native calls: neutral answers without a native side, one shared power query, the JPEG
// time limit, saving under a free name, and the picker's failure shape.
#include "app/core/media/safe_file_name.h"
#include "app/core/platform/file_pick.h"
#include "app/core/platform/jpeg_encode.h"
#include "app/core/platform/phone_shims.h"
#include "app/core/platform/power_mode.h"
#include "app/core/platform/save_on_device.h"
#include "platform/async/clock.h"
#include "platform/channels/channels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"
#include "tests/support/event_wait.h"

using namespace app;

namespace {

pobi::Channels& channels() { return pobi::Channels::instance(); }
const QString kPower = pobi::channel::kPower;
const QString kPowerChanges = pobi::channel::kPowerChanges;

// The power query keeps state between calls, so it is reset on both sides of each test, and the
// handlers go too, since some of their lambdas refer to locals of a test body.
class PowerMode : public ::testing::Test {
 protected:
  void SetUp() override { resetPowerModeForTests(); }
  void TearDown() override {
    channels().setMethodHandler(kPower, "isLowPower", nullptr);
    channels().setStreamHandler(kPowerChanges, {});
    resetPowerModeForTests();
  }
};

// Nothing registered, or a native side with no power service to ask (it answers nothing).
TEST_F(PowerMode, NoNativeSideMeansNotLowAndNoChanges) {
  for (const bool registered : {false, true}) {
    resetPowerModeForTests();
    if (registered) channels().setSyncMethodHandler(kPower, "isLowPower", [](const QVariant&) { return QVariant(); });
    // Changes the native side would send, were it asked: none may reach the listener.
    pobi::Channels::StreamHandler handler;
    handler.onListen = [](const QVariant&, pobi::EventSink sink) { sink.success(true); };
    if (registered) channels().setStreamHandler(kPowerChanges, handler);
    EXPECT_FALSE(waitTask(isLowPower())) << registered;
    bool done = false;
    int events = 0;
    auto sub = lowPowerChanges().listen([&](bool) { ++events; }, {}, [&] { done = true; });
    // The stream has to end by itself rather than stay open and silent. Events are counted only
    // after that end.
    EXPECT_TRUE(pobitest::waitUntil([&] { return done; }, 5000)) << registered;
    EXPECT_EQ(events, 0) << registered;
  }
}

TEST_F(PowerMode, CallsWhileAQueryRunsShareIt) {
  int calls = 0;
  pobi::FakeClock clock;
  // Counts the call first, then stays unfinished for 100 ms of the fake clock, so the second ask
  // comes while the first query is still running.
  channels().setMethodHandler(kPower, "isLowPower", [&](const QVariant&) -> QCoro::Task<QVariant> {
    ++calls;
    co_await clock.sleep(100);
    co_return true;
  });
  std::vector<bool> answers;
  // A QCoro task starts running at the call and goes on after its handle is dropped, so ask()
  // needs no waiting. The closure must outlive its coroutines, as they reach answers through it.
  auto ask = [&]() -> QCoro::Task<void> { answers.push_back(co_await isLowPower()); };
  ask();
  ask();
  EXPECT_EQ(calls, 1);
  clock.advance(100);
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  // The answer is shared only while a query runs, not kept: this ask comes after the end and makes
  // the second call.
  ask();
  EXPECT_EQ(calls, 2);
  clock.advance(100);
  EXPECT_EQ(answers.size(), 3u);
}

TEST_F(PowerMode, AnswersAndChangesFromTheChannel) {
  // Only a real boolean counts. The text "true" would become true through QVariant::toBool, yet it
  // must read as not low, as must an empty answer.
  struct Case {
    QVariant answer;
    bool low;
  } cases[] = {{true, true}, {false, false}, {QVariant(), false}, {QString("true"), false}};
  for (const auto& c : cases) {
    channels().setSyncMethodHandler(kPower, "isLowPower", [a = c.answer](const QVariant&) { return a; });
    EXPECT_EQ(waitTask(isLowPower()), c.low);
  }
  channels().setSyncMethodHandler(kPower, "isLowPower",
                                  [](const QVariant&) -> QVariant { throw pobi::PlatformFailure("x", "y"); });
  EXPECT_FALSE(waitTask(isLowPower()));

  pobi::Channels::StreamHandler handler;
  handler.onListen = [](const QVariant&, pobi::EventSink sink) {
    sink.success(true);
    // A value of another type is not skipped but heard as not low, so three events arrive: true,
    // false, false.
    sink.success(QString("on"));
    sink.success(false);
  };
  channels().setStreamHandler(kPowerChanges, handler);
  std::vector<bool> seen;
  auto sub = lowPowerChanges().listen([&](bool low) { seen.push_back(low); });
  EXPECT_TRUE(pobitest::waitUntil([&] { return seen.size() == 3; }, 5000));
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

TEST(JpegEncode, NoneWithoutAnEncoderOrPastTheLimit) {
  const QString jpeg = pobi::channel::kJpeg;
  channels().setMethodHandler(jpeg, "encode", nullptr);
  EXPECT_EQ(waitTask(encodeJpeg(QByteArray(16, '\0'), 2, 2)), std::nullopt);

  QVariantMap sent;
  channels().setSyncMethodHandler(jpeg, "encode", [&](const QVariant& args) -> QVariant {
    sent = args.toMap();
    return QByteArray("\xFF\xD8jpeg");
  });
  EXPECT_EQ(waitTask(encodeJpeg(QByteArray(16, '\0'), 2, 2)), QByteArray("\xFF\xD8jpeg"));
  EXPECT_EQ(sent.value("quality").toInt(), 80);
  EXPECT_EQ(sent.value("width").toInt(), 2);

  channels().setSyncMethodHandler(jpeg, "encode", [](const QVariant&) { return QVariant(); });
  EXPECT_EQ(waitTask(encodeJpeg(QByteArray(16, '\0'), 2, 2)), std::nullopt);

  pobi::FakeClock clock;
  // encodeJpeg takes its time limit from the scoped clock, so the limit and the encoder's sleep
  // below run on the same hand-moved time.
  pobi::ScopedClock scoped(clock);
  channels().setMethodHandler(jpeg, "encode", [&](const QVariant&) -> QCoro::Task<QVariant> {
    co_await clock.sleep(60'000);
    co_return QByteArray("late");
  });
  // The outer optional tells whether the call has ended, the inner one what it gave. At 9,999 ms
  // the outer is still empty; at 10,000 ms it holds an empty inner one, long before the encoder's
  // 60,000 ms.
  std::optional<std::optional<QByteArray>> result;
  auto run = [&]() -> QCoro::Task<void> { result = co_await encodeJpeg(QByteArray(16, '\0'), 2, 2); };
  run();
  clock.advance(9'999);
  EXPECT_FALSE(result);
  clock.advance(1);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::nullopt);
  // Lets the sleeping encoder finish while the clock and the handler it uses still exist; only
  // then is the handler taken off.
  clock.advance(60'000);
  channels().setMethodHandler(jpeg, "encode", nullptr);
}

TEST(SaveOnDevice, FreeNamesAndSafeNames) {
  QTemporaryDir dir;
  auto touch = [&](const QString& name) {
    QFile f(dir.path() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  touch("report.pdf");
  touch("report (2).pdf");
  touch(".env");
  QDir(dir.path()).mkdir("notes");
  // Numbering starts at 2 and goes before the extension: with report.pdf and report (2).pdf taken,
  // the next is report (3).pdf. A folder takes a name as a file does, and the leading dot of .env
  // starts no extension, so its number goes last.
  const std::pair<const char*, const char*> free[] = {
      {"report.pdf", "report (3).pdf"}, {"notes", "notes (2)"}, {".env", ".env (2)"}, {"new.txt", "new.txt"},
  };
  for (auto [name, expected] : free) EXPECT_EQ(freeFileName(dir.path(), name), dir.path() + "/" + expected) << name;

  // The wanted name loses its folders and trailing dots and gets an extension from the type,
  // though text/plain adds none to "notes". A blank one gives way to the file's own name, and with
  // nothing usable left the name is "file".
  struct Case {
    const char* file;
    const char* mime;
    const char* wanted;
    const char* name;
  } names[] = {
      {"", "image/png", "Photo...", "Photo.png"},
      {"", "text/plain", "notes", "notes"},
      {"/tmp/x/IMG_1.jpeg", "image/jpeg", "  ", "IMG_1.jpeg"},
      {"", "application/pdf", "../../etc/passwd", "passwd.pdf"},
      {"", "video/quicktime", "clip", "clip.mov"},
      {"", "image/png", "...", "file.png"},
  };
  for (const auto& c : names) EXPECT_EQ(androidShareName(c.file, c.mime, c.wanted), QString(c.name)) << c.wanted;
}

TEST(SaveOnDevice, SafeFileNames) {
  // Names are held to 120 characters with a short extension kept: 116 x's and the 4 of .pdf. A
  // 30-letter ending is not kept as an extension, so that name is cut to 120 x's. The fallback
  // serves when only separators or control characters came in.
  const std::pair<QString, QString> cases[] = {
      {"../a/b/../report.pdf", "report.pdf"},
      {"..report.pdf", "report.pdf"},
      {"a....b", "a.b"},
      {"///", "fallback"},
      {QString("\x01\x02\x1f"), "fallback"},
      {"dir\\name.txt", "name.txt"},
      {QString(200, 'x') + ".pdf", QString(116, 'x') + ".pdf"},
      {QString(200, 'x') + "." + QString(30, 'e'), QString(120, 'x')},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(safeFileName(in, "fallback"), out) << in.toStdString();
}

class FixedFolders : public pobi::Folders {
 public:
  explicit FixedFolders(std::optional<QString> d) : d_(std::move(d)) {}
  std::optional<QString> downloads() const override { return d_; }

 private:
  std::optional<QString> d_;
};

TEST(SaveOnDevice, IntoDownloadsOrAClearFailure) {
  QTemporaryDir dir;
  pobi::Device::instance().setFolders(std::make_shared<FixedFolders>(dir.path()));
  EXPECT_EQ(waitTask(saveOnDevice("one", "application/pdf", "Payroll March")),
            (SavedFile{SavedTo::downloads, "Payroll March.pdf"}));
  EXPECT_EQ(waitTask(saveOnMac("two", "application/pdf", "Payroll March")),
            (SavedFile{SavedTo::downloads, "Payroll March (2).pdf"}))
      << "the name the file got, for the member to find it by";
  QFile second(dir.path() + "/Payroll March (2).pdf");
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_EQ(second.readAll(), "two");

  pobi::Device::instance().setFolders(std::make_shared<FixedFolders>(std::nullopt));
  EXPECT_THROW(waitTask(saveOnMac("x", "image/png", "p")), NoDownloadsFolder);
  pobi::Device::instance().setFolders(nullptr);
}

class ScriptedPicker : public pobi::FilePicker {
 public:
  // Left empty, both picks answer as if the person cancelled. When set, it throws inside the
  // coroutine, so the failure comes out where the task is awaited.
  std::function<void()> fail;
  QCoro::Task<std::optional<pobi::PickedFile>> pickOne(Kind, QStringList) override {
    if (fail) fail();
    co_return std::nullopt;
  }
  QCoro::Task<QList<pobi::PickedFile>> pickMany(Kind) override {
    if (fail) fail();
    co_return QList<pobi::PickedFile>{};
  }
};

TEST(FilePick, CancelIsNothingAndOtherFailuresArePickFailed) {
  auto picker = std::make_shared<ScriptedPicker>();
  pobi::Device::instance().setFilePicker(picker);
  EXPECT_EQ(waitTask(pickOneFile(pobi::FilePicker::Kind::any)), std::nullopt);
  EXPECT_TRUE(waitTask(pickManyFiles(pobi::FilePicker::Kind::image)).isEmpty());

  // An ordinary exception becomes a PlatformFailure with its text as the message; a
  // PlatformFailure, as further down, keeps its own code.
  picker->fail = [] { throw std::runtime_error("disk on fire"); };
  try {
    waitTask(pickOneFile(pobi::FilePicker::Kind::any));
    FAIL();
  } catch (const pobi::PlatformFailure& f) {
    EXPECT_EQ(f.code, "pick_failed");
    EXPECT_EQ(f.message, "disk on fire");
  }
  picker->fail = [] { throw pobi::PlatformFailure("denied", "no access"); };
  try {
    waitTask(pickManyFiles(pobi::FilePicker::Kind::any));
    FAIL();
  } catch (const pobi::PlatformFailure& f) {
    EXPECT_EQ(f.code, "denied");
  }
  pobi::Device::instance().setFilePicker(nullptr);
}

TEST(PhoneShims, AnswerNothingAtOnce) {
  EXPECT_EQ(waitTask(shareOnAndroid({"a.jpg"}, "hi")), std::nullopt);
  EXPECT_EQ(waitTask(androidSdkInt()), std::nullopt);
  EXPECT_EQ(browserPushNote(), BrowserPushNote::none);
}

}  // namespace
