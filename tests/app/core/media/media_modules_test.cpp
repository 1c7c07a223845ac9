// Video playback and PDF pages come from modules loaded on first use: the real modules play a clip
// and show a document's pages, and a module that cannot be loaded gives its caller the reason
// instead of a crash.
#include "app/core/ui/media/pdf_pages.h"
#include "app/core/ui/media/video_viewer.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/support/generated_clips.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using mediatest::runTask;
using mediatest::waitFor;

namespace {

// Serves both as the module to load and as the text to look for in the error, which shows that the
// reason names the file that failed.
constexpr const char* kMissing = "libPobiNoSuchModule.so";

// Draws one filled bar so that the page is not blank. The painter is ended explicitly because that
// writes the closing part of the PDF; left to the destructors, it could come after the bytes were
// returned.
QByteArray onePagePdf() {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  QPdfWriter writer(&b);
  QPainter p(&writer);
  p.fillRect(QRect(600, 600, 4000, 400), QColor(180, 140, 80));
  p.end();
  return out;
}

TEST(MediaModulesTest, PdfPagesShowAPagedDocumentAndNothingForOtherBytes) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool shown;
  };
  // The first 200 bytes keep the PDF header but lose the end of the file, so a check of the header
  // alone would wrongly accept this case.
  const Case cases[] = {{"a one-page PDF", onePagePdf(), true},
                        {"a PDF cut short", onePagePdf().left(200), false},
                        {"not a PDF", QByteArray("just some words"), false},
                        {"no bytes", QByteArray(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = std::make_unique<QWidget>();
    // Unreadable bytes give a null view and no exception; an exception is kept for a module that
    // cannot be loaded, as the next test shows.
    QWidget* view = runTask(pdfPageView(c.bytes, parent.get()));
    EXPECT_EQ(view != nullptr, c.shown);
    if (!view) continue;
    EXPECT_EQ(view->parent(), parent.get());
    EXPECT_EQ(view->objectName(), "file-pdf");
    EXPECT_TRUE(view->isHidden()) << "the caller shows it once it is placed";
    view->show();
    // A view closed on its own, then its parent: neither takes the other down with it.
    delete view;
    // Objects given to deleteLater are destroyed when this event is delivered, and no event loop
    // runs here to do it. Sending it now brings out trouble from the view's leftovers before the
    // parent goes at the end of the round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The parent going while the view stands.
  auto parent = std::make_unique<QWidget>();
  // QPointer turns null when its widget is destroyed, so the final check shows that the parent
  // took the view with it.
  QPointer<QWidget> view = runTask(pdfPageView(onePagePdf(), parent.get()));
  ASSERT_TRUE(view);
  view->show();
  parent.reset();
  EXPECT_FALSE(view);
}

TEST(MediaModulesTest, AModuleThatCannotBeLoadedSaysSoToItsCaller) {
  QWidget parent;
  try {
    (void)runTask(pdfPageView(onePagePdf(), &parent, 10'000, kMissing));
    ADD_FAILURE() << "no error";
  } catch (const PdfPagesUnavailable& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("PDF pages cannot be shown: ")) << e.what();
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(kMissing)) << e.what();
  }
  // A failed load must leave no half-built child in the caller's widget.
  EXPECT_TRUE(parent.children().isEmpty());

  // The player fails its load as a player would, with the reason; the viewer then offers a retry.
  VideoPlaybackFactory before = videoPlaybackFactory();
  // The factory is one value shared by the whole process, so the earlier one is saved and put back
  // at the end; later viewers would otherwise get the missing module too.
  videoPlaybackFactory() = [] { return moduleVideoPlayback(kMissing); };
  auto* window = new QWidget;
  auto* nav = new pobi::Navigator(new QWidget);
  (new QVBoxLayout(window))->addWidget(nav);
  window->resize(390, 844);
  window->show();
  QString said;
  auto running = showVideoViewer(nav->basePage(), std::nullopt, "clip.mp4", {}, QString("https://files/clip.mp4"));
  VideoViewerScreen* v = nullptr;
  // The viewer appears and fails while the event loop turns, so it is looked up again on each try
  // and v is set as part of the condition.
  ASSERT_TRUE(waitFor([&] { return (v = window->findChild<VideoViewerScreen*>()) && v->failed(); }));
  VideoPlayback* player = v->player();
  ASSERT_TRUE(player);
  // The first failure was signalled before this connection existed. Loading again makes the player
  // report its reason once more, this time into said.
  QObject::connect(player, &VideoPlayback::failed, [&](const QString& text) { said = text; });
  player->load(QUrl("https://files/clip.mp4"));
  ASSERT_TRUE(waitFor([&] { return !said.isEmpty(); }));
  EXPECT_TRUE(said.startsWith("video playback is not available: ")) << said.toStdString();
  EXPECT_TRUE(said.contains(kMissing)) << said.toStdString();
  EXPECT_FALSE(player->isReady());
  // Playing after a failed load must have no effect: the player stays stopped and has no frame to
  // show.
  player->play();
  EXPECT_FALSE(player->playing());
  EXPECT_TRUE(player->frame().isNull());
  EXPECT_TRUE(v->findChild<QAbstractButton*>("video-retry"));
  delete window;
  videoPlaybackFactory() = before;
}

TEST(MediaModulesTest, ThePlaybackModulePlaysAClipAndReportsAFileItCannotRead) {
  QTemporaryDir dir;
  const QString clip = dir.filePath("clip.mp4");
  ASSERT_TRUE(pobitest::writeClip(clip, {.seconds = 1, .audio = false}));
  std::unique_ptr<VideoPlayback> player = moduleVideoPlayback();
  QSignalSpy ready(player.get(), &VideoPlayback::ready);
  QSignalSpy failed(player.get(), &VideoPlayback::failed);
  player->load(QUrl::fromLocalFile(clip));
  // Waiting for either outcome ends the wait as soon as the player fails, and the next check can
  // print its reason.
  ASSERT_TRUE(waitFor([&] { return player->isReady() || !failed.isEmpty(); }))
      << "neither ready nor failed";
  ASSERT_TRUE(failed.isEmpty()) << failed.first().first().toString().toStdString();
  EXPECT_EQ(ready.size(), 1);
  // The clip lasts one second and the duration is in milliseconds, so anything from 900 to 1100
  // passes; containers and encoders may round to whole frames.
  EXPECT_NEAR(double(player->duration()), 1000.0, 100.0);
  player->play();
  ASSERT_TRUE(waitFor([&] { return !player->frame().isNull(); }));
  EXPECT_EQ(player->frame().size(), QSize(320, 240));

  std::unique_ptr<VideoPlayback> broken = moduleVideoPlayback();
  QSignalSpy brokenFailed(broken.get(), &VideoPlayback::failed);
  const QString junk = dir.filePath("junk.mp4");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  // Closing flushes the buffered bytes to disk before the player opens the file by its path; f
  // itself stays in scope until the test ends.
  f.close();
  broken->load(QUrl::fromLocalFile(junk));
  ASSERT_TRUE(waitFor([&] { return !brokenFailed.isEmpty(); }));
  EXPECT_FALSE(brokenFailed.first().first().toString().isEmpty());
  EXPECT_FALSE(broken->isReady());
}

}  // namespace
