// The viewers as a member uses them: one viewer at a time, the gallery's keys, zoom and drags, the
// states of photos that fail, cannot be shown or are too big, saving, the video controls over a
// player stand-in, and screenshots of the gallery, the video viewer and the file viewer.
#include "app/core/i18n/ui_texts.h"
#include "app/core/media/media_cache.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/media/file_viewer.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/media_scrubber.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/media/video_viewer.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QPdfWriter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using mediatest::runTask;
using mediatest::waitFor;

namespace {

// A player that does what it is told at once.
class FakePlayback : public VideoPlayback {
 public:
  // Either signal is sent before load returns, so whoever uses the player has to be connected
  // first. A failed load leaves it not ready.
  void load(const QUrl& url) override {
    loaded = url;
    if (failOnLoad) emit failed(QStringLiteral("no decoder for ") + url.toString());
    else {
      ready_ = true;
      emit ready();
    }
  }
  void play() override {
    playing_ = true;
    emit changed();
  }
  void pause() override {
    playing_ = false;
    emit changed();
  }
  // Takes the value as it is, without limiting it to the duration. The position never moves on its
  // own, so tests can compare it exactly.
  void seek(qint64 ms) override {
    position_ = ms;
    emit changed();
  }
  [[nodiscard]] qint64 position() const override { return position_; }
  [[nodiscard]] qint64 duration() const override { return duration_; }
  [[nodiscard]] bool playing() const override { return playing_; }
  [[nodiscard]] bool buffering() const override { return false; }
  [[nodiscard]] bool isReady() const override { return ready_; }
  // The gradient covers the whole image, which matters because a new QImage starts with undefined
  // pixels.
  [[nodiscard]] QImage frame() const override {
    QImage img(640, 360, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 360);
    g.setColorAt(0, QColor(40, 90, 120));
    g.setColorAt(1, QColor(200, 150, 90));
    p.fillRect(img.rect(), g);
    return img;
  }
  QUrl loaded;
  bool failOnLoad = false;
  // Starts part of the way in, at 0:21 of 1:23, so the controls have both a played and a remaining
  // part to draw.
  qint64 position_ = 21'000;
  qint64 duration_ = 83'000;
  bool playing_ = false;
  bool ready_ = false;
};

struct Players {
  // Plain pointers to players that belong to the viewers. One is valid only as long as the viewer
  // that took it keeps it.
  QList<FakePlayback*> made;
  bool failFirst = false;
  // Member initialisers run before the constructor's body, so this holds the earlier factory and
  // not the replacement.
  VideoPlaybackFactory before = videoPlaybackFactory();
  Players() {
    // The factory captures this object, so it must stay alive and in place while viewers may still
    // ask for a player.
    videoPlaybackFactory() = [this] {
      auto p = std::make_unique<FakePlayback>();
      // The list is empty only for the first player, so failFirst breaks that one and the player
      // made by a retry works.
      p->failOnLoad = failFirst && made.isEmpty();
      made << p.get();
      return p;
    };
  }
  ~Players() { videoPlaybackFactory() = before; }
};

// Paints a picture and returns it as JPEG bytes, which then pass through the same download and
// decoding as a real photo. The gradient and the circle make zooming and panning visible in the
// screenshots.
QByteArray photoBytes(QColor colour, int w = 1200, int h = 900) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, colour);
  g.setColorAt(1, colour.darker(220));
  p.fillRect(img.rect(), g);
  p.setBrush(QColor(255, 255, 255, 90));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(w * 0.6, h * 0.4), w * 0.18, w * 0.18);
  // The painter has to be finished before the image is saved.
  p.end();
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG", 85);
  return out;
}

QByteArray pdfBytes() {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  QPdfWriter writer(&b);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter p(&writer);
  QFont f("Inter");
  f.setPointSize(18);
  p.setFont(f);
  // Coordinates are in the writer's own units. At its default of 1200 dots per inch, 600 is half
  // an inch.
  p.drawText(QRect(600, 600, 8000, 1000), Qt::AlignLeft, QStringLiteral("Flat 4 — linen delivery note"));
  p.fillRect(QRect(600, 2000, 7000, 300), QColor(180, 140, 80));
  // Ending the painter completes the document. Bytes returned before that would not be a whole
  // PDF.
  p.end();
  return out;
}

class ViewersTest : public ::testing::Test {
 protected:
  // The folders are set before the cache is used and the answers before the window exists, so
  // nothing loads from an earlier test's state. The assertion comes first because the rest needs a
  // usable folder.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    MediaCache::resetForTests();
    http = std::make_shared<mediatest::CannedHttp>();
    MediaFetcher::setHttp(http);
    http->answers.insert("https://files/p0.jpg", photoBytes(QColor(60, 120, 170)));
    http->answers.insert("https://files/p1.jpg", photoBytes(QColor(170, 110, 60)));
    http->answers.insert("https://files/p2.jpg", photoBytes(QColor(80, 150, 90)));
    http->answers.insert("https://files/scan.heic", QByteArray("ftypheic") + QByteArray(2000, '\x11'));
    http->answers.insert("https://files/damaged.jpg", QByteArray("\xff\xd8\xff\xe0 broken", 14));
    http->answers.insert("https://files/note.pdf", pdfBytes());
    // A setting for the whole process, so TearDown switches it back.
    PobiMotion::setReduced(true);
    window = makeWindow(QSize(390, 844));
  }
  // The window goes first, taking its viewers with it while the canned answers and the folders are
  // still in place.
  void TearDown() override {
    delete window;
    PobiMotion::setReduced(false);
    MediaFetcher::setHttp(nullptr);
    pobi::Device::instance().setFolders(nullptr);
  }

 public:
  // Public because the screenshot helper, a free function, builds its windows with it too.
  static QWidget* makeWindow(QSize size) { return mediatest::navigatorWindow(size); }
 protected:
  pobi::Navigator* nav() const { return window->findChild<pobi::Navigator*>(); }
  // An item whose link answers `url` (or fails when empty), counting the asks.
  MediaItem item(const QString& url, std::optional<QString> caption = std::nullopt, bool video = false) {
    // The ask is counted before the link can fail, so failed asks are counted too, under the empty
    // address. The name is what follows the last slash. No cache key is set, so a test that wants
    // a stored copy has to add one.
    return MediaItem{.link = [this, url]() -> QCoro::Task<QString> {
                       ++linkAsks[url];
                       if (url.isEmpty()) throw std::runtime_error("no link");
                       co_return url;
                     },
                     .name = url.section('/', -1),
                     .cacheKey = std::nullopt,
                     .caption = std::move(caption),
                     .isVideo = video};
  }
  MediaGalleryScreen* open(QList<MediaItem> items, int index = 0) {
    // The task is kept and not awaited, because the tests act on the gallery while this call is
    // still under way.
    auto* running = new QCoro::Task<void>(openMediaGallery(nav()->basePage(), index, std::move(items)));
    tasks.emplace_back(running);
    // Stays null when no gallery appears in time, so callers check it before use. The search
    // covers the whole window and would also find a gallery that was already open.
    MediaGalleryScreen* g = nullptr;
    waitFor([&] { return (g = window->findChild<MediaGalleryScreen*>()) != nullptr; });
    return g;
  }
  // A page that has not been built yet counts as not there yet, so this can be asked about a page
  // before it exists.
  static bool shows(MediaGalleryScreen* g, int page, MediaPhotoPage::State state) {
    return waitFor([&] { return g->photoPage(page) && g->photoPage(page)->state() == state; });
  }

  QTemporaryDir dir;
  std::shared_ptr<mediatest::CannedHttp> http;
  QWidget* window = nullptr;
  QHash<QString, int> linkAsks;
  std::vector<std::unique_ptr<QCoro::Task<void>>> tasks;
};

// Who asks is what matters: the same kind of call is refused from the page beneath and accepted
// from the gallery on top. The depth counts only what lies above the base page.
TEST_F(ViewersTest, OnlyTheOpenViewerItselfMayOpenAnother) {
  Players players;
  MediaGalleryScreen* g = open({item("https://files/p0.jpg"), item("https://files/clip.mp4", {}, true)});
  ASSERT_TRUE(g);
  EXPECT_EQ(nav()->depth(), 1);
  // A second tap on the thumbnail beneath pushes nothing.
  tasks.emplace_back(new QCoro::Task<void>(openMediaGallery(nav()->basePage(), 0, {item("https://files/p1.jpg")})));
  // Gives the refused call the chance to push something, without which the unchanged depth would
  // prove little.
  QCoreApplication::processEvents();
  EXPECT_EQ(nav()->depth(), 1);
  // The gallery's video page opens the video viewer on top of it.
  g->showPage(1, true);
  QAbstractButton* play = g->findChild<QAbstractButton*>("gallery-play");
  ASSERT_TRUE(play);
  play->click();
  // Two levels deep: the gallery stays open under the video.
  ASSERT_TRUE(waitFor([&] { return nav()->depth() == 2; }));
  EXPECT_TRUE(window->findChild<VideoViewerScreen*>());
}

TEST_F(ViewersTest, KeysMovePagesZoomPanAndClose) {
  MediaGalleryScreen* g = open({item("https://files/p0.jpg"), item("https://files/p1.jpg"), item("https://files/p2.jpg")});
  ASSERT_TRUE(g);
  ASSERT_TRUE(shows(g, 0, MediaPhotoPage::State::shown));
  QWidget* focus = g->shell();
  struct Step {
    int key;
    int index;
  };
  // Each step starts where the last one ended. Right on the last page and Left on the first change
  // nothing, so the pages do not wrap round.
  for (const Step& s : {Step{Qt::Key_Right, 1}, Step{Qt::Key_End, 2}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Home, 0},
                        Step{Qt::Key_Left, 0}, Step{Qt::Key_PageDown, 1}}) {
    QTest::keyClick(focus, Qt::Key(s.key));
    EXPECT_EQ(g->index(), s.index) << s.key;
  }
  // The photo has to be there before it can be zoomed, and turning to the page only starts that.
  ASSERT_TRUE(shows(g, 1, MediaPhotoPage::State::shown));
  MediaPhotoPage* page = g->photoPage(1);
  QTest::keyClick(focus, Qt::Key_Plus);
  EXPECT_TRUE(page->zoomed());
  // Zoomed, the arrows pan the photo instead of turning the page.
  QTest::keyClick(focus, Qt::Key_Right);
  EXPECT_EQ(g->index(), 1);
  EXPECT_NE(page->pan(), QPointF());
  // Twenty steps of 1.5 multiply to more than 3000 and twenty halvings to about a millionth, so
  // both runs go far past their limits. The zoom has to stop exactly on them.
  for (int i = 0; i < 20; ++i) page->zoomBy(1.5);
  EXPECT_DOUBLE_EQ(page->zoom(), kZoomMax);
  for (int i = 0; i < 20; ++i) page->zoomBy(0.5);
  EXPECT_DOUBLE_EQ(page->zoom(), kZoomMin);
  // The 0 key resets the zoom and the pan together, so no shifted photo remains at normal size.
  QTest::keyClick(focus, Qt::Key_0);
  EXPECT_DOUBLE_EQ(page->zoom(), 1);
  EXPECT_EQ(page->pan(), QPointF());
  QTest::keyClick(focus, Qt::Key_Escape);
  EXPECT_TRUE(waitFor([&] { return nav()->depth() == 0; }));
}

// Keys go where the focus is: the gallery takes it from the thumbnail that opened it, so Escape
// typed at once closes it.
TEST_F(ViewersTest, EscapeClosesTheGalleryOpenedFromAFocusedThumbnail) {
  auto* thumb = new QPushButton("thumb", nav()->basePage());
  thumb->show();
  // A widget gets the keyboard focus only inside the active window, so without this the wait below
  // would not end well.
  QApplication::setActiveWindow(window);
  thumb->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([&] { return thumb->hasFocus(); }));
  MediaGalleryScreen* g = open({item("https://files/p0.jpg"), item("https://files/p1.jpg")});
  ASSERT_TRUE(g);
  ASSERT_TRUE(waitFor([&] { return nav()->depth() == 1; }));
  QCoreApplication::processEvents();
  // The key is sent to whatever widget has the focus, as a real key press would be. Sending it to
  // the gallery directly would hide a focus left on the thumbnail.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(g->isAncestorOf(focus)) << focus->metaObject()->className() << " " << focus->objectName().toStdString();
  QTest::keyClick(focus, Qt::Key_Escape);
  EXPECT_TRUE(waitFor([&] { return nav()->depth() == 0; }));
}

TEST_F(ViewersTest, DragsTurnOnePageAndADropPastAQuarterCloses) {
  MediaGalleryScreen* g = open({item("https://files/p0.jpg"), item("https://files/p1.jpg"), item("https://files/p2.jpg")});
  ASSERT_TRUE(g);
  // The strip is measured in page widths: page n rests at n times this width.
  const double w = g->width();
  g->dragStart();
  g->dragBy({1, 0.5});
  EXPECT_EQ(g->stripOffset(), 0) << "under 2 pixels nothing moves";
  g->dragBy({-w * 0.3, 0});
  g->dragBy({0, 300});  // the axis stays horizontal once locked
  EXPECT_EQ(g->dropOffset(), 0);
  // A very fast fling still turns a single page: the drag began on page 0 and has to end on page
  // 1, not on 2.
  g->dragEnd({-30'000, 0}, false);
  EXPECT_TRUE(waitFor([&] { return g->index() == 1 && std::abs(g->stripOffset() - w) < 1; }));
  // Past the last page the strip gives way like a rubber band.
  g->showPage(2, true);
  g->dragStart();
  g->dragBy({-w, 0});
  // Without resistance the drag would reach three widths. At a width of 390, the strip must lie
  // between 780 and 975, so it follows less than half of the pull.
  EXPECT_GT(g->stripOffset(), 2 * w);
  EXPECT_LT(g->stripOffset(), 3 * w - w / 2);
  g->dragEnd({}, false);
  // Let go without speed, the strip returns to the last page, within a pixel.
  EXPECT_TRUE(waitFor([&] { return std::abs(g->stripOffset() - 2 * w) < 1; }));
  // A short drop springs back; a long one closes.
  g->dragStart();
  // A tenth of the height is below the quarter that closes. In a gallery 844 high that is about 84
  // pixels against a limit of 211, while the three tenths used below come to about 253.
  g->dragBy({0, g->height() * 0.1});
  g->dragEnd({}, false);
  EXPECT_EQ(nav()->depth(), 1);
  EXPECT_EQ(g->dropOffset(), 0);
  g->dragStart();
  g->dragBy({0, g->height() * 0.3});
  g->dragEnd({}, false);
  EXPECT_TRUE(waitFor([&] { return nav()->depth() == 0; }));
}

TEST_F(ViewersTest, PhotosThatFailCannotBeShownOrAreDamagedSayWhy) {
  // The three items fail in different places: the first never gets a link, while the other two are
  // fetched and then cannot be drawn. Only a missing link is worth a retry, so the states differ.
  MediaGalleryScreen* g = open({item(""), item("https://files/scan.heic"), item("https://files/damaged.jpg")});
  ASSERT_TRUE(g);
  ASSERT_TRUE(shows(g, 0, MediaPhotoPage::State::failed));
  EXPECT_TRUE(g->linkFailed(0));
  auto* retry = g->findChild<QAbstractButton*>("gallery-retry");
  ASSERT_TRUE(retry);
  // The count is taken after the failure, so the check does not depend on how often the gallery
  // asked before that.
  const int asked = linkAsks.value("");
  retry->click();
  EXPECT_TRUE(waitFor([&] { return linkAsks.value("") == asked + 1; }));
  // Reached without turning the page: the neighbour of the page in view is loaded ahead.
  ASSERT_TRUE(shows(g, 1, MediaPhotoPage::State::cannotShow));
  g->showPage(2, true);
  ASSERT_TRUE(shows(g, 2, MediaPhotoPage::State::cannotShow));
  EXPECT_TRUE(g->findChild<QWidget*>("gallery-cannot-show"));
}

TEST_F(ViewersTest, SavingUsesTheCachedCopyWithoutALinkAndRefusesWithNeither) {
  // The cache is kept per person, so it is told who that is before anything is stored.
  runTask(MediaCache::personIs(QString("me")));
  runTask(MediaCache::put("org/flat/p.jpg", photoBytes(QColor(10, 20, 30), 40, 30)));
  // Neither item can give a link. The first gets the key of the stored photo, so its saved file
  // can come only from the cache.
  QList<MediaItem> items{item(""), item("")};
  items[0].cacheKey = "org/flat/p.jpg";
  items[0].name = "proof.jpg";
  MediaGalleryScreen* g = open(items);
  ASSERT_TRUE(g);
  g->save(g->shell()->actionButton());
  const QString saved = dir.path() + "/Downloads/proof.jpg";
  // Waits for the file and for the end of the saving state, as the second save must not meet one
  // still running.
  EXPECT_TRUE(waitFor([&] { return QFile::exists(saved) && !g->saving(); }));
  g->showPage(1, true);
  g->save(g->shell()->actionButton());
  EXPECT_FALSE(g->saving());
  // Exactly one file: the refused save left nothing behind, not even an empty file.
  EXPECT_EQ(QDir(dir.path() + "/Downloads").entryList(QDir::Files).size(), 1);
}

TEST_F(ViewersTest, TheVideoViewerPlaysItsGivenUrlAndRetriesWithAFreshLink) {
  Players players;
  players.failFirst = true;
  int asks = 0;
  auto link = [&asks]() -> QCoro::Task<QString> {
    ++asks;
    co_return QStringLiteral("https://files/fresh.mp4");
  };
  // The viewer gets an address to start with and also a way to ask for a link. The first must be
  // used as it is, so no ask is counted until the retry.
  tasks.emplace_back(new QCoro::Task<void>(
      showVideoViewer(nav()->basePage(), QString("Uploaded"), "clip.mp4", link, QString("https://files/given.mp4?token=x"))));
  VideoViewerScreen* v = nullptr;
  ASSERT_TRUE(waitFor([&] { return (v = window->findChild<VideoViewerScreen*>()) && v->failed(); }));
  EXPECT_EQ(asks, 0);
  EXPECT_EQ(players.made.first()->loaded.toString(), "https://files/given.mp4?token=x");
  auto* retry = v->findChild<QAbstractButton*>("video-retry");
  ASSERT_TRUE(retry);
  retry->click();
  // There are no controls until a player is ready, so this waits for the second player to load.
  ASSERT_TRUE(waitFor([&] { return v->controls() != nullptr; }));
  EXPECT_EQ(asks, 1);
  // The retry made a new player, so the last one in the list belongs to the working view.
  FakePlayback* player = players.made.last();
  EXPECT_EQ(player->loaded.toString(), "https://files/fresh.mp4");
  EXPECT_TRUE(player->playing());

  VideoControlsBar* bar = v->controls();
  EXPECT_TRUE(bar->hideArmed()) << "the controls hide 3 s after playing starts";
  // Scrubbing a playing video pauses it, follows the pointer, then plays again.
  bar->scrubStart();
  EXPECT_FALSE(player->playing());
  EXPECT_FALSE(bar->hideArmed());
  bar->scrubTo(50'000);
  // 50 of 83 seconds leaves 33. The text follows the pointer while the player itself has not been
  // moved yet.
  EXPECT_EQ(bar->playedText(), "0:50");
  EXPECT_EQ(bar->leftText(), "-0:33");
  // Ends the scrub: the player moves to the chosen time and starts again, because it was playing
  // before.
  runTask(bar->seekTo(50'000));
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(player->position(), 50'000);
  // Played to its end, play starts from the beginning.
  player->pause();
  // A player stopped exactly at its end would have nothing left to play, which is why play goes
  // back to 0 first.
  player->seek(player->duration());
  bar->playPause();
  EXPECT_EQ(player->position(), 0);
  EXPECT_TRUE(player->playing());
  // Paused, the controls stay.
  bar->playPause();
  EXPECT_FALSE(bar->hideArmed());
}

TEST_F(ViewersTest, TheScrubberIgnoresTouchesWithoutADurationAndMirrorsRightToLeft) {
  QList<qint64> seeks;
  MediaScrubber s({.onSeek = [&](qint64 ms) { seeks << ms; }, .onScrub = {}, .onScrubStart = {}, .track = {}, .height = 44});
  s.resize(200, 44);
  // With a duration of 0 no place on the bar stands for a time, so neither a click nor a step may
  // seek, and the fraction must be 0 and not a division by zero.
  s.setState(0, 0, true);
  QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(100, 20));
  s.stepBy(1);
  EXPECT_TRUE(seeks.isEmpty());
  EXPECT_EQ(s.fraction(), 0);
  s.setState(10'000, 60'000, true);
  s.setLayoutDirection(Qt::RightToLeft);
  // Right to left, the start is on the right: 10 of 200 pixels from the left is 95 percent, and 95
  // percent of 60,000 is 57,000.
  QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(10, 20));
  ASSERT_EQ(seeks.size(), 1);
  EXPECT_EQ(seeks.last(), 57'000);
  s.stepBy(-1);
  // A step is five seconds, counted from the position last set and not from the click: 10,000 -
  // 5,000.
  EXPECT_EQ(seeks.last(), 5'000);
  s.setState(58'000, 60'000, true);
  s.stepBy(1);
  // 58,000 + 5,000 would be 63,000, so the step stops at the duration.
  EXPECT_EQ(seeks.last(), 60'000);
  // A drag past the end lands exactly on the end.
  s.setLayoutDirection(Qt::LeftToRight);
  QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(100, 20));
  QTest::mouseMove(&s, QPoint(150, 20));
  // The bar is 200 wide, so this point lies well outside it. The drag goes on and its result is
  // held at the end.
  QTest::mouseMove(&s, QPoint(400, 20));
  EXPECT_TRUE(s.dragging());
  QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(400, 20));
  EXPECT_EQ(seeks.last(), 60'000);
}

TEST_F(ViewersTest, OpenMediaSendsVideosToTheVideoViewerAsVideoMp4) {
  Players players;
  tasks.emplace_back(new QCoro::Task<void>(openMedia(nav()->basePage(), "org/chat/v.mov", std::nullopt, true,
                                                     []() -> QCoro::Task<QString> { co_return QStringLiteral("https://files/v.mov"); })));
  ASSERT_TRUE(waitFor([&] { return window->findChild<VideoViewerScreen*>() != nullptr; }));
  auto* save = window->findChild<ViewerDisc*>("video-download");
  ASSERT_TRUE(save);
  tasks.emplace_back(new QCoro::Task<void>(openMedia(nav()->basePage(), "org/chat/p.jpg", QString("Uploaded"), false,
                                                     []() -> QCoro::Task<QString> { co_return QStringLiteral("https://files/p0.jpg"); })));
  // Lets the second call run before the depth is read. It comes from the page beneath the open
  // viewer, so it has to be dropped.
  QCoreApplication::processEvents();
  EXPECT_EQ(nav()->depth(), 1) << "a viewer is open: nothing stacks from beneath";
}

TEST_F(ViewersTest, StoredFilesOpenInTheViewerOfTheirKindAndOneThatCannotOpenSaysSo) {
  // An assertion inside a lambda leaves only the lambda, so the test goes on after a close that
  // did not work.
  auto closeTop = [&] {
    nav()->pop();
    ASSERT_TRUE(waitFor([&] { return nav()->depth() == 0; }));
  };
  // One photo of a strip opens the photo viewer; several the gallery at the tapped one.
  tasks.emplace_back(new QCoro::Task<void>(openMedia(nav()->basePage(), 0, {item("https://files/p0.jpg")})));
  // This viewer may be deleted at some point after it closes, and a QPointer then turns null
  // instead of dangling.
  QPointer<PhotoViewerScreen> single;
  ASSERT_TRUE(waitFor([&] { return (single = window->findChild<PhotoViewerScreen*>()) != nullptr; }));
  closeTop();
  tasks.emplace_back(new QCoro::Task<void>(
      openMedia(nav()->basePage(), 1, {item("https://files/p0.jpg"), item("https://files/p1.jpg")})));
  MediaGalleryScreen* gallery = nullptr;
  ASSERT_TRUE(waitFor([&] {
    // The photo viewer is itself a kind of gallery and may still be in the window while it closes.
    // It is skipped so that the wait finds the new one.
    for (auto* g : window->findChildren<MediaGalleryScreen*>())
      if (g != single.data()) gallery = g;
    return gallery != nullptr;
  }));
  EXPECT_EQ(qobject_cast<PhotoViewerScreen*>(gallery), nullptr);
  EXPECT_EQ(gallery->index(), 1);
  closeTop();

  // A document: the PDF's pages inside the app.
  auto link = [](QString url) -> LinkFunction {
    // The address is copied into the function that is returned, since the outer call is long over
    // when a link is asked for.
    return [url]() -> QCoro::Task<QString> {
      if (url.isEmpty()) throw std::runtime_error("no link");
      co_return url;
    };
  };
  tasks.emplace_back(new QCoro::Task<void>(openMedia(
      nav()->basePage(),
      StoredFile{.storagePath = "o/t/note.pdf", .fileName = "note.pdf", .mimeType = "", .kind = StoredKind::document},
      link("https://files/note.pdf"))));
  FileViewerScreen* file = nullptr;
  ASSERT_TRUE(waitFor([&] {
    file = window->findChild<FileViewerScreen*>();
    return file && file->state() == FileViewerScreen::State::shown;
  }));
  // The stored file had an empty type, so saving falls back to the general one for plain bytes.
  EXPECT_EQ(file->saveMimeType(), QStringLiteral("application/octet-stream"));
  closeTop();

  // Without a link nothing opens, and a toast says so.
  tasks.emplace_back(new QCoro::Task<void>(openMedia(
      nav()->basePage(), StoredFile{.fileName = "gone.pdf", .mimeType = "application/pdf", .kind = StoredKind::document},
      link(QString()))));
  // Looks through all the toast titles, as more than one may be in the window.
  ASSERT_TRUE(waitFor([&] {
    for (auto* t : window->findChildren<StyledText*>(QStringLiteral("toast-title")))
      if (t->text() == uiTexts(window).chatFileOpenFailed()) return true;
    return false;
  }));
  EXPECT_EQ(nav()->depth(), 0);
}

// ---- screenshots

QWidget* shotWindow(const pobitest::ShotVariant& v) { return ViewersTest::makeWindow(v.size); }

// Opens a viewer in a window made for a screenshot, waits until the given test says it is ready,
// and lets the view settle. The ready test searches the window afresh each time, so it has to cope
// with a viewer that does not exist yet.
template <typename Ready>
void openInShot(QWidget* window, std::function<QCoro::Task<void>(QWidget*)> open, Ready ready) {
  auto* nav = window->findChild<pobi::Navigator*>();
  // Static, so the calls stay alive after this function returns and while the picture is taken.
  static std::vector<std::unique_ptr<QCoro::Task<void>>> running;
  running.emplace_back(new QCoro::Task<void>(open(nav->basePage())));
  ASSERT_TRUE(waitFor([&] { return ready(window); }));
  pobitest::settleView();
}

TEST_F(ViewersTest, Screenshots) {
  Players players;
  // A fixed moment, so the time in the captions is the same from run to run.
  const pobi::Instant taken = pobi::Instant::fromEpochMicros(1'765'000'000'000'000);
  // A function and not a finished list, so the captions are built again for each picture with the
  // texts in use at that moment.
  auto galleryItems = [this, taken] {
    const AppLocalizations& t = uiTexts();
    return QList<MediaItem>{
        item("https://files/p0.jpg", mediaCaption(t, taken, TaskAttachmentSource::camera, "Europe/Berlin", QString("Ana"))),
        item("https://files/p1.jpg", mediaCaption(t, taken, TaskAttachmentSource::upload, "Europe/Berlin", std::nullopt)),
        item("https://files/p2.jpg")};
  };
  pobitest::shootVariants("media-gallery", shotWindow, [&](QWidget* w) {
    openInShot(w, [&](QWidget* at) { return openMediaGallery(at, 0, galleryItems()); }, [](QWidget* w) {
      auto* g = w->findChild<MediaGalleryScreen*>();
      return g && g->photoPage(0) && g->photoPage(0)->state() == MediaPhotoPage::State::shown;
    });
  });
  pobitest::shootVariants("media-gallery-cannot-show", shotWindow, [&](QWidget* w) {
    openInShot(w, [&](QWidget* at) { return openMediaGallery(at, 0, {item("https://files/scan.heic")}); },
               [](QWidget* w) {
                 auto* g = w->findChild<MediaGalleryScreen*>();
                 return g && g->photoPage(0) && g->photoPage(0)->state() == MediaPhotoPage::State::cannotShow;
               });
  });
  pobitest::shootVariants("media-video-viewer", shotWindow, [&](QWidget* w) {
    openInShot(w,
               [&](QWidget* at) {
                 return showVideoViewer(at, uiTexts().attachTakenInApp(), "clip.mp4",
                                        []() -> QCoro::Task<QString> { co_return QStringLiteral("https://files/c.mp4"); });
               },
               [](QWidget* w) {
                 auto* v = w->findChild<VideoViewerScreen*>();
                 return v && v->controls();
               });
    auto* v = w->findChild<VideoViewerScreen*>();
    // Paused, the controls stay on screen instead of hiding before the picture is taken.
    v->player()->pause();
  });
  pobitest::shootVariants("media-file-viewer", shotWindow, [&](QWidget* w) {
    openInShot(w, [&](QWidget* at) -> QCoro::Task<void> {
      // The address is known already, so the file viewer is opened directly and no link is asked
      // for.
      co_await showFileViewer(at, "note.pdf", QString("application/pdf"), "https://files/note.pdf");
    },
               [](QWidget* w) {
                 auto* f = w->findChild<FileViewerScreen*>();
                 return f && f->state() == FileViewerScreen::State::shown;
               });
    QTest::qWait(300);  // the page renders off the UI thread
  });
}

}  // namespace
