// The thumbnails and tiles of stored media, driven offscreen: what shows while waiting, after a
// failure and after a retry, and the tiles of uploads that wait or failed.
#include "app/core/ui/media/media_thumbs.h"

#include "app/core/data/providers_of.h"
#include "app/core/media/completer.h"
#include "app/core/media/media_cache.h"
#include "app/core/time/signature_format.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/app/core/ui/sheet_test_support.h"

#include <QDir>
#include <QPixmapCache>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using app::MediaThumb;
using mediatest::picture;
using mediatest::waitFor;

namespace {

// Drives thumbnails, pending upload tiles, the PDF square and the signature stamp, with canned
// answers standing in for the network. A test fills the answers or statuses by address, builds a
// widget from inputs, shows it and pumps events until named child widgets appear or vanish. The
// media cache, the fetcher and Qt's pixmap cache are shared by the whole process, so the fixture
// clears them before each test. The tile tests add a provider container, which the tiles reach
// through the widget they sit in.
class MediaThumbsTest : public ::testing::Test {
 protected:
  // English is fixed because the tests compare accessible names and stamps word for word. A
  // picture left in one of the shared caches by an earlier test could show without a request and
  // upset the request counts.
  MediaThumbsTest() {
    app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale("en")));
    app::MediaCache::resetForTests();
    app::MediaFetcher::resetForTests();
    app::MediaFetcher::setHttp(http);
    QPixmapCache::clear();
  }
  // The body runs before the members are destroyed, so the fetcher lets go of the canned answers
  // and the cache is reset while the temporary folders still exist.
  ~MediaThumbsTest() override {
    app::MediaFetcher::setHttp(nullptr);
    app::MediaCache::resetForTests();
  }
  // An empty link leaves the input's link at its default instead of setting an empty address. That
  // is how a test builds a thumb that has a path but nothing to load from.
  static MediaThumb::Inputs photoAt(const QString& path, double width, const QString& link = {}) {
    MediaThumb::Inputs in;
    in.storagePath = path;
    if (!link.isEmpty()) in.link = pobi::AsyncValue<QString>::data(link);
    in.width = width;
    return in;
  }
  // Asks whether the child would show if the root did, so a hidden parent in between counts but
  // the root need not be on screen. A child that was never built also counts as not visible, so a
  // false answer covers both cases.
  static bool visible(QWidget* root, const char* name) {
    auto* w = root->findChild<QWidget*>(name);
    return w && w->isVisibleTo(root);
  }

  mediatest::ScopedFolders folders;
  // Shared with the fetcher, so a test can change an answer between two loads of the same address
  // and read how many requests went out.
  std::shared_ptr<mediatest::CannedHttp> http = std::make_shared<mediatest::CannedHttp>();
};

// The widths 119 and 120 sit on either side of the limit for explaining a failure. The video is
// 200 wide and still stays quiet, so width alone does not decide.
TEST_F(MediaThumbsTest, AFailedPhotoExplainsItselfOnlyWhenWideEnough) {
  http->statuses["http://x/narrow"] = 404;
  http->statuses["http://x/wide"] = 404;
  http->statuses["http://x/clip"] = 404;
  MediaThumb narrow(photoAt("narrow", 119, "http://x/narrow"));
  MediaThumb wide(photoAt("wide", 120, "http://x/wide"));
  auto videoIn = photoAt("clip", 200, "http://x/clip");
  videoIn.video = true;
  MediaThumb video(videoIn);
  for (MediaThumb* t : {&narrow, &wide, &video}) t->show();
  // Read straight after showing, before the wait below has pumped any events.
  EXPECT_TRUE(visible(&wide, "media-thumb-waiting"));
  // The wait ends when the waiting sign goes, whether the load worked or not. The checks after it
  // tell the two outcomes apart.
  ASSERT_TRUE(waitFor([&] { return !visible(&wide, "media-thumb-waiting"); }));
  ASSERT_TRUE(waitFor([&] { return !visible(&narrow, "media-thumb-waiting") && !visible(&video, "media-thumb-waiting"); }));

  EXPECT_TRUE(visible(&wide, "media-thumb-failed"));
  EXPECT_EQ(wide.findChild<QWidget*>("media-thumb-failed")->accessibleName(), "Couldn't load the photo");
  EXPECT_TRUE(visible(&wide, "media-thumb-retry"));
  EXPECT_EQ(wide.findChild<QWidget*>("media-thumb-retry")->accessibleName(), "Try again");
  for (MediaThumb* quiet : {&narrow, &video}) {
    EXPECT_FALSE(visible(quiet, "media-thumb-failed"));
    EXPECT_FALSE(visible(quiet, "media-thumb-retry"));
  }

  // Pressing the failed card tries again at once, with a fresh load.
  http->statuses.remove("http://x/wide");
  http->answers["http://x/wide"] = picture(300, 200);
  // Taken just before the press, so the check holds however many attempts the first load needed.
  // The count is read again without pumping events, which shows that the press starts the new
  // attempt itself.
  const int before = wide.attempt();
  QTest::mouseClick(wide.findChild<QWidget*>("media-thumb-failed"), Qt::LeftButton);
  EXPECT_EQ(wide.attempt(), before + 1);
  // With neither the waiting sign nor the failure left, the second load has gone through.
  ASSERT_TRUE(waitFor([&] { return !visible(&wide, "media-thumb-waiting") && !visible(&wide, "media-thumb-failed"); }));
}

// The first thumb lives in a block of its own and is destroyed before the second is built. What
// the second shows at once can then come only from what the caches kept, and the request count
// stays at 1.
TEST_F(MediaThumbsTest, APictureInMemoryShowsOnTheFirstFrame) {
  http->answers["http://x/p"] = picture(300, 300);
  {
    MediaThumb first(photoAt("p", 104, "http://x/p"));
    first.show();
    ASSERT_TRUE(waitFor([&] { return !visible(&first, "media-thumb-waiting"); }));
  }
  MediaThumb again(photoAt("p", 104, "http://x/p"));
  again.show();
  EXPECT_FALSE(visible(&again, "media-thumb-waiting"));
  EXPECT_EQ(http->requests, 1);
}

TEST_F(MediaThumbsTest, AVanishedCopyIsTriedAgainOnTheNextFrameNotShownAsFailed) {
  // Believed cached, but its file is gone and there is no link: the load fails with MediaCopyGone.
  mediatest::runTask(app::MediaCache::put("gone", picture(10, 10)));
  // The entry has to exist before the result is dereferenced, which the finished put above
  // ensures. Deleting the file directly, not through the cache, is what leaves the cache believing
  // it still has a copy.
  QFile::remove(*app::MediaCache::fileFor("gone"));
  MediaThumb thumb(photoAt("gone", 160));
  thumb.show();
  const int first = thumb.attempt();
  // Waits for exactly one further attempt, the one made on the thumb's own account: nothing in
  // this test presses a retry.
  ASSERT_TRUE(waitFor([&] { return thumb.attempt() == first + 1; }));
  EXPECT_FALSE(visible(&thumb, "media-thumb-failed"));
  // With nothing left to show from, the thumb settles on its placeholder.
  EXPECT_FALSE(visible(&thumb, "media-thumb-waiting"));
}

TEST_F(MediaThumbsTest, AFailedLinkOffersARetryOnlyWhenTheCallerCanRefreshIt) {
  auto in = photoAt("linked", 160);
  // An error state that never held a link. The thumb has nothing to request, so its failure shows
  // straight after it is built, without any waiting.
  in.link = pobi::AsyncValue<QString>::loading().withError(std::make_exception_ptr(std::runtime_error("no link")));
  MediaThumb thumb(in);
  thumb.show();
  EXPECT_TRUE(visible(&thumb, "media-thumb-failed"));
  EXPECT_FALSE(visible(&thumb, "media-thumb-retry"));

  int refreshed = 0;
  // Width and error stay the same as before, so the callback alone makes the retry appear.
  in.onRetry = [&] { ++refreshed; };
  thumb.setInputs(in);
  EXPECT_TRUE(visible(&thumb, "media-thumb-retry"));
  // The press lands on the failed card and not on the retry button. The card as a whole passes the
  // request on to the caller.
  QTest::mouseClick(thumb.findChild<QWidget*>("media-thumb-failed"), Qt::LeftButton);
  EXPECT_EQ(refreshed, 1);

  // When the provider later yields a link, the picture loads without any retry.
  http->answers["http://x/linked"] = picture(200, 200);
  in.link = pobi::AsyncValue<QString>::data("http://x/linked");
  thumb.setInputs(in);
  ASSERT_TRUE(waitFor([&] { return !visible(&thumb, "media-thumb-waiting") && !visible(&thumb, "media-thumb-failed"); }));
  // Still 1: the new link was picked up from the inputs, not by calling back for a refresh.
  EXPECT_EQ(refreshed, 1);
}

// A link provider of the test: each path's link comes when its completer does.
QHash<QString, app::Completer<QString>>& linkGates() {
  // One table for the whole process, used by the provider and the test alike. It outlives a test,
  // so a test that uses it empties it first.
  static QHash<QString, app::Completer<QString>> gates;
  return gates;
}
// Looking up a path creates its completer when there is none, so the provider may ask before or
// after the test answers. With autoDispose the provider lives only as long as something listens,
// which is why the listener count is checked below.
const pobi::FutureProviderFamily<QString, QString> gatedLinkProvider{
    QStringLiteral("gatedLinkProvider"),
    [](pobi::Ref&, const QString& path) -> QCoro::Task<QString> { co_return co_await linkGates()[path].future(); },
    pobi::Lifetime::autoDispose};

TEST_F(MediaThumbsTest, AThumbFillsItselfWhenItsLinkOrItsCopyArrivesAfterItWasBuilt) {
  linkGates().clear();
  // Declared before the thumbs and so destroyed after them, since they keep a pointer to it.
  pobi::ProviderContainer container;
  http->answers["http://x/late"] = picture(300, 200);
  // The link itself stays unset. The thumb gets the provider and its container and has to listen
  // for the link on its own.
  auto linked = [&](const QString& path, double width = 104) {
    MediaThumb::Inputs in = photoAt(path, width);
    in.linkProvider = gatedLinkProvider(path);
    in.container = &container;
    return in;
  };
  // Built while its link loads; nobody hands it anything after.
  MediaThumb late(linked("late"));
  // The gate for this path is never completed, so a picture here can come only from the stored
  // copy.
  MediaThumb copied(linked("copied"));
  for (MediaThumb* t : {&late, &copied}) t->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(visible(&late, "media-thumb-waiting"));
  EXPECT_FALSE(late.showsPicture());
  // Its provider stays alive for it while it waits, and its link fills it.
  EXPECT_EQ(container.listenerCount(gatedLinkProvider("late")), 1);
  linkGates()["late"].complete("http://x/late");
  ASSERT_TRUE(waitFor([&] { return late.showsPicture(); }));
  EXPECT_FALSE(visible(&late, "media-thumb-waiting"));

  // Another view stores a copy of the second one's object: it shows without any link.
  EXPECT_FALSE(copied.showsPicture());
  // Stored under the same key as the thumb's storage path, which is how the waiting thumb is
  // matched to the new copy.
  mediatest::runTask(app::MediaCache::put("copied", picture(120, 120)));
  ASSERT_TRUE(waitFor([&] { return copied.showsPicture(); }));
  // The one request is for the late link's picture. The copied one never went to the network.
  EXPECT_EQ(http->requests, 1);

  // A failed link offers the retry, which asks the provider again.
  MediaThumb refused(linked("refused", 160));
  refused.show();
  linkGates()["refused"].fail(std::make_exception_ptr(std::runtime_error("no link")));
  ASSERT_TRUE(waitFor([&] { return visible(&refused, "media-thumb-retry"); }));
  // A completer that has failed would hand the same failure to the next ask. Once it is removed,
  // the next lookup of the path creates a fresh one, whether the provider or the test gets there
  // first.
  linkGates().remove("refused");
  http->answers["http://x/refused"] = picture(200, 200);
  QTest::mouseClick(refused.findChild<QWidget*>("media-thumb-failed"), Qt::LeftButton);
  linkGates()["refused"].complete("http://x/refused");
  ASSERT_TRUE(waitFor([&] { return refused.showsPicture(); }));
}

TEST_F(MediaThumbsTest, TheNetworkComingBackRetriesEveryFailedThumbOnce) {
  http->statuses["http://x/a"] = 404;
  http->statuses["http://x/b"] = 404;
  MediaThumb a(photoAt("a", 160, "http://x/a"));
  // At 60 wide this thumb is too narrow to offer a retry of its own, yet the returning network has
  // to reach it too.
  MediaThumb b(photoAt("b", 60, "http://x/b"));
  http->answers["http://x/c"] = picture(50, 50);
  MediaThumb fine(photoAt("c", 160, "http://x/c"));
  for (MediaThumb* t : {&a, &b, &fine}) t->show();
  ASSERT_TRUE(waitFor([&] { return http->requests == 3 && !visible(&a, "media-thumb-waiting") &&
                                   !visible(&fine, "media-thumb-waiting"); }));
  const int attemptsA = a.attempt(), attemptsB = b.attempt(), attemptsFine = fine.attempt();
  // The attempts are compared with no events pumped in between, so the signal must reach the
  // thumbs during the call. The one that already shows its picture must not load again.
  app::MediaFetcher::comeBack().raise();
  EXPECT_EQ(a.attempt(), attemptsA + 1);
  EXPECT_EQ(b.attempt(), attemptsB + 1);
  EXPECT_EQ(fine.attempt(), attemptsFine);
}

// Ties a provider container to a plain widget, so tiles built as its children find the upload list
// there. The scope is declared after the container and therefore destroyed first, taking its child
// tiles with it while the container still exists.
class PendingTilesTest : public MediaThumbsTest {
 protected:
  PendingTilesTest() { app::ProvidersOf::setScope(&scope, &container); }
  ~PendingTilesTest() override { app::ProvidersOf::setScope(&scope, nullptr); }
  // Parks an upload and then marks it failed by its id. The entry is read back from the list
  // because the one returned by park predates the failure. Taking the first is right only when the
  // list was empty before. The retry callback writes through the pointer, so the counter must
  // outlive the entry.
  app::PendingUpload parkFailed(int* retried) {
    auto& list = container.notifier(app::pendingUploadsProvider("t/attachment"));
    const app::PendingUpload entry =
        list.park({"a.png", picture(80, 60, "PNG"), QString("image/png"), {}, false, {}}, [retried] { ++*retried; });
    list.failed(entry.id, std::make_exception_ptr(std::runtime_error("refused")));
    return container.read(app::pendingUploadsProvider("t/attachment")).first();
  }
  // Counts under the same key that parkFailed and the tiles use. A tile built with another key
  // would not change this number.
  int parked() { return int(container.read(app::pendingUploadsProvider("t/attachment")).size()); }

  pobi::ProviderContainer container;
  QWidget scope;
};

// Puts the tile's own question back after a test that answers it.
struct OwnQuestion {
  // Saved as soon as the object is made, so it has to be declared before the test swaps the
  // question. The destructor puts it back even when an assertion leaves the test early.
  decltype(app::PendingMediaTile::confirmRemoval) saved = app::PendingMediaTile::confirmRemoval;
  ~OwnQuestion() { app::PendingMediaTile::confirmRemoval = saved; }
};

TEST_F(PendingTilesTest, AFailedTileIsKeptRemovedOrRetried) {
  OwnQuestion restore;
  int retried = 0;
  bool answer = false;
  app::PendingMediaTile::confirmRemoval = [&answer](QWidget*, const app::AppLocalizations&) -> QCoro::Task<bool> {
    co_return answer;
  };
  const app::PendingUpload entry = parkFailed(&retried);
  auto* tile = new app::PendingMediaTile(entry, "t/attachment", 104, &scope);
  EXPECT_EQ(tile->objectName(), "pending-" + entry.id);
  EXPECT_EQ(tile->accessibleName(), "Didn't upload");
  EXPECT_EQ(tile->findChild<QWidget*>("pending-ring-" + entry.id), nullptr);

  QTest::mouseClick(tile->findChild<QPushButton*>("pending-dismiss-" + entry.id), Qt::LeftButton);
  EXPECT_EQ(parked(), 1) << "Keep it";
  answer = true;
  QTest::mouseClick(tile->findChild<QPushButton*>("pending-dismiss-" + entry.id), Qt::LeftButton);
  EXPECT_EQ(parked(), 0) << "Remove";
  EXPECT_EQ(retried, 0);

  // The list is empty again after the removal, so the entry handed back is the new one.
  const app::PendingUpload again = parkFailed(&retried);
  auto* second = new app::PendingMediaTile(again, "t/attachment", 72, &scope);
  QTest::mouseClick(second->findChild<QPushButton*>("pending-retry-" + again.id), Qt::LeftButton);
  EXPECT_EQ(parked(), 0);
  // A retry takes the entry off the list and runs its callback once, while the removal above left
  // the counter at 0.
  EXPECT_EQ(retried, 1);

  // This entry was never parked; the tile draws itself from the entry alone. It lives on the stack
  // and leaves its parent when destroyed, so the scope does not delete it again.
  app::PendingMediaTile uploading({"pending-x", {"v.mp4", "v", QString("video/mp4"), {}, true, {}}, nullptr, {}},
                                  "t/attachment", 104, &scope);
  EXPECT_EQ(uploading.accessibleName(), "Uploading…");
  EXPECT_NE(uploading.findChild<QWidget*>("pending-ring-pending-x"), nullptr);
  EXPECT_NE(uploading.findChild<QWidget*>("pending-video-pending-x"), nullptr);
}

// Letting a failed photo go asks first, on the confirmation sheet: "Keep it" keeps the tile.
TEST_F(PendingTilesTest, LettingGoAsksOnTheConfirmationSheet) {
  int retried = 0;
  sheettest::Window w;
  // The sheet needs a real window with a navigator, so the providers are attached to its base
  // page. The fixture's own scope is not a parent of this tile.
  app::ProvidersOf::setScope(w.base, &container);
  const app::PendingUpload entry = parkFailed(&retried);
  auto* tile = new app::PendingMediaTile(entry, "t/attachment", 104, w.base);
  tile->show();
  // Cancelling comes first because it keeps the entry: one is parked after it and none after the
  // confirmation. The same tile is asked both times.
  for (const char* answer : {"sheet-confirm-cancel", "sheet-confirm-yes"}) {
    QTest::mouseClick(tile->findChild<QPushButton*>("pending-dismiss-" + entry.id), Qt::LeftButton);
    sheettest::finishMotion(w.nav);
    QCoreApplication::processEvents();
    QStringList texts;
    for (app::StyledText* t : w.window.findChildren<app::StyledText*>()) texts << t->text();
    EXPECT_TRUE(texts.contains("Remove this one?")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("It hasn't been uploaded and will be lost.")) << texts.join('|').toStdString();
    // The newest sheet's button: a closed sheet may still be on its way out.
    const QList<QWidget*> buttons = w.window.findChildren<QWidget*>(answer);
    // Stops here when no button was found, because last() must not be called on an empty list.
    ASSERT_FALSE(buttons.isEmpty()) << answer;
    sheettest::tap(buttons.last());
    sheettest::finishMotion(w.nav);
    EXPECT_TRUE(sheettest::pumpUntil([&] { return parked() == (answer == std::string("sheet-confirm-yes") ? 0 : 1); }))
        << answer;
  }
  EXPECT_EQ(retried, 0);
  // The fixture's destructor clears only its own scope, so this one is detached here.
  app::ProvidersOf::setScope(w.base, nullptr);
}

TEST_F(MediaThumbsTest, APdfSquareIgnoresTapsWhileBusy) {
  int taps = 0;
  app::PdfSquare square("ratings-pdf", true, [&] { ++taps; });
  square.show();
  QTest::mouseClick(&square, Qt::LeftButton);
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(square.findChild<app::BusySpinner*>()->isVisible());
  square.setBusy(false);
  QTest::mouseClick(&square, Qt::LeftButton);
  QTest::keyClick(&square, Qt::Key_Return);
  // One from the click and one from the Return key. The click made while busy was dropped, not
  // saved up for later.
  EXPECT_EQ(taps, 2);
  // Built without a callback. There is nothing to compare: the test passes by getting through the
  // click.
  app::PdfSquare inert("report-pdf", false, {});
  QTest::mouseClick(&inert, Qt::LeftButton);
}

TEST(SignatureStamp, TodayShowsTheTimeOtherDaysTheDateAndOtherZonesTheirName) {
  // Early March is before summer time starts in either place, so London equals UTC and New York is
  // five hours behind.
  pobi::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(15, 0), Qt::UTC));
  pobi::ScopedClock scoped(clock);
  app::OrgClock::setTimezone("Europe/London");
  const auto at = [](int day, int hour) {
    return pobi::Instant::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, 5), Qt::UTC));
  };
  EXPECT_EQ(app::SignatureFormat::stamp(at(4, 14), "Europe/London"), "14:05");
  // The last argument asks for the date even on the same day.
  EXPECT_EQ(app::SignatureFormat::stamp(at(4, 14), "Europe/London", true), "4 Mar, 14:05");
  EXPECT_EQ(app::SignatureFormat::stamp(at(3, 14), "Europe/London"), "3 Mar, 14:05");
  // 14:05 UTC is 09:05 in New York, still the same day, so no date appears. The city is named
  // because the zone differs from the organisation's.
  EXPECT_EQ(app::SignatureFormat::stamp(at(4, 14), "America/New_York"), "09:05 New York");
}

// One picture of the tiles in their states, to look at.
TEST_F(PendingTilesTest, ScreenshotOfTheTiles) {
  http->answers["http://x/photo"] = picture(400, 300, "JPEG", QColor(90, 140, 200));
  http->statuses["http://x/broken"] = 404;
  scope.resize(560, 140);
  scope.setAutoFillBackground(true);
  scope.move(0, 0);
  int x = 8;
  // Lays the tiles out in a row with 8 pixels between them. The first stands at 8, and one that is
  // 104 wide would put the next at 8 + 104 + 8 = 120.
  const auto place = [&](QWidget* w) {
    w->setParent(&scope);
    w->move(x, 8);
    x += w->width() + 8;
  };
  place(new app::StampedMediaTile({.storagePath = QString("photo"),
                                   .link = pobi::AsyncValue<QString>::data("http://x/photo"),
                                   .takenInApp = true,
                                   .time = pobi::Instant::now(),
                                   .zone = "Europe/London",
                                   .stampKey = "stamp-1"},
                                  &scope));
  // Three days back and in another zone, so that the stamp differs from the first tile's, with a
  // link that answers 404.
  place(new app::StampedMediaTile({.storagePath = QString("broken"),
                                   .link = pobi::AsyncValue<QString>::data("http://x/broken"),
                                   .video = true,
                                   .time = pobi::Instant::now().addSecs(-86'400 * 3),
                                   .zone = "America/New_York",
                                   .stampKey = "stamp-2"},
                                  &scope));
  int retried = 0;
  place(new app::PendingMediaTile(parkFailed(&retried), "t/attachment", 104, &scope));
  place(new app::PendingMediaTile({"pending-y", {"b.png", picture(80, 80, "PNG"), QString("image/png"), {}, false, {}},
                                   nullptr, {}},
                                  "t/attachment", 104, &scope));
  place(new app::PdfSquare("pdf", false, [] {}, &scope));
  scope.show();
  ASSERT_TRUE(waitFor([&] { return http->requests >= 2; }));
  // The condition is never true, so this simply keeps events running for the whole time and lets
  // the answers be drawn. Its result is ignored on purpose.
  waitFor([] { return false; }, 600);
  const QString dir = QString::fromUtf8(POBI_SCREENSHOT_DIR);
  // Saving fails when the folder is missing, so it is created first.
  QDir().mkpath(dir);
  EXPECT_TRUE(scope.grab().save(dir + "/media_tiles.png"));
}

}  // namespace
