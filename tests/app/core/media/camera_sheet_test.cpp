// The camera road of the photo sheet through the device's camera layer, with a fake camera that
// delivers a frame: what is taken lands in the tray, the review page keeps, retakes or throws it
// away, and the caller gets the same list a pick gives; the limit of 30, a clip, and the camera going
// dark while another program has the screen; the sheet of a platform without the camera, as the
// desktop build is. Then the screenshots of the live sheet.
#include "app/core/media/device_camera.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/media/photo_review.h"
#include "app/core/ui/text/styled_text.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/platform/camera/fake_camera.h"
#include "tests/support/generated_clips.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using mediatest::waitFor;

namespace camera_sheet_test {

// Clicks a control as the pointer does: the kit's pressables through their own tap.
void press(QWidget* w) {
  // ASSERT_NE returns from press() only. The caller goes on after a failure here, so a test that
  // needs the widget has to check it itself.
  ASSERT_NE(w, nullptr);
  // A GlassSheetButton is not pressed itself: press() gives the control inside it, which then goes
  // through the casts below.
  if (auto* button = qobject_cast<GlassSheetButton*>(w)) w = button->press();
  if (auto* p = qobject_cast<PressFeedback*>(w)) p->activate();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
  else FAIL() << w->objectName().toStdString() << " is not pressable";
}

// The members are public because the cases' lambdas reach them through a CameraSheetTest pointer,
// which protected members would not allow from the classes TEST_F derives.
class CameraSheetTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Reduced motion keeps the waits below from depending on full animations.
    PobiMotion::setReduced(true);
    // The camera is set before a sheet can be opened, since the sheet takes its camera from this
    // shared place.
    setDeviceCamera(camera);
    window = mediatest::navigatorWindow(QSize(390, 844));
  }
  // Undoes the shared state in order: the toast first, then the window with its sheets while the
  // camera is still set, and the camera and motion last, so the next test starts from the
  // defaults.
  void TearDown() override {
    AppFeedback::removeOver();
    delete window;
    setDeviceCamera(nullptr);
    PobiMotion::setReduced(false);
  }
  pobi::Navigator* nav() const { return window->findChild<pobi::Navigator*>(); }

  // Opens the sheet of several photos as a caller does; its answer lands in `got`.
  AddPhotoSheet* openMany(AddPhotosAsk ask = {}) {
    // Clears the earlier answer, so answered() can only be satisfied by the sheet opened now.
    got.reset();
    // The task is kept in running because it waits for as long as the sheet is open. The lambda
    // takes its data as parameters so that it lives in the coroutine's frame, and writes through a
    // pointer to got.
    running = std::make_unique<QCoro::Task<void>>(
        [](QWidget* at, AddPhotosAsk a, std::optional<QList<PickedPhoto>>* out) -> QCoro::Task<void> {
          *out = co_await showAddPhotosSheet(at, a);
        }(nav()->basePage(), ask, &got));
    return live();
  }
  // The open sheet once its camera runs.
  AddPhotoSheet* live() {
    AddPhotoSheet* sheet = nullptr;
    waitFor([&] {
      // Asks for both the running camera and its live view, which passes over sheets that are
      // closing or whose camera failed. If none turns up in time the result is null, so callers
      // assert on it.
      for (AddPhotoSheet* s : window->findChildren<AddPhotoSheet*>())
        if (s->cameraRunning() && s->findChild<QWidget*>("camera-live")) sheet = s;
      return sheet != nullptr;
    });
    return sheet;
  }
  bool answered() { return waitFor([&] { return got.has_value(); }); }
  // Takes photos one by one through the shutter. Each must have landed in the tray and the sheet
  // be idle again before the next press, or a press could fall in a capture still under way.
  void shoot(AddPhotoSheet* sheet, int times) {
    for (int i = 0; i < times; ++i) {
      const qsizetype before = sheet->taken().size();
      press(sheet->findChild<QWidget*>("shutter"));
      ASSERT_TRUE(waitFor([&] { return !sheet->busy() && sheet->taken().size() > before; }));
    }
  }
  PhotoReviewPage* review(AddPhotoSheet* sheet) {
    press(sheet->findChild<QWidget*>("taken-tray"));
    PhotoReviewPage* page = nullptr;
    waitFor([&] {
      // A page that has answered may still be a child of the window for a while, so only one
      // without an answer counts as the page just opened.
      for (PhotoReviewPage* p : window->findChildren<PhotoReviewPage*>())
        if (!p->answer()) page = p;
      return page != nullptr;
    });
    return page;
  }
  // Answers the sheet's confirmation with one of its buttons.
  void confirm(bool yes) {
    const QString key = yes ? QStringLiteral("sheet-confirm-yes") : QStringLiteral("sheet-confirm-cancel");
    QWidget* button = nullptr;
    // The assignment inside the condition is meant: the wait ends with button pointing at the
    // visible control.
    ASSERT_TRUE(waitFor([&] { return (button = shown(key)) != nullptr; }));
    press(button);
  }
  // The view of that name on screen now; closed ones may linger until deleted.
  QWidget* shown(const QString& key) const {
    for (QWidget* w : window->findChildren<QWidget*>(key))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // The toast over the sheet now.
  static QString toast() {
    // Empty text means that no toast is up, so comparing with the wanted words also checks that
    // there is one.
    QWidget* over = AppFeedback::overSheetToast();
    auto* title = over ? over->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
    return title ? title->text() : QString();
  }
  // No review page is open (one that answered may still be on its way out).
  bool reviewClosed() const {
    for (PhotoReviewPage* p : window->findChildren<PhotoReviewPage*>())
      if (!p->answer()) return false;
    return true;
  }

  // Declared first and so destroyed last, after the task and the camera that may still use the
  // folders.
  mediatest::ScopedFolders folders;
  // Shared with the device's camera layer; through log() the tests both set how the fake behaves
  // and read what was asked of it.
  std::shared_ptr<pobitest::FakeCamera> camera = std::make_shared<pobitest::FakeCamera>();
  QWidget* window = nullptr;
  // No value means the caller is still waiting; an empty list means it was answered with nothing.
  // The cases below depend on that difference.
  std::optional<QList<PickedPhoto>> got;
  std::unique_ptr<QCoro::Task<void>> running;
};

TEST_F(CameraSheetTest, AFrameTakenAndReviewedReachesTheCallerAsAPickDoes) {
  struct Case {
    const char* what;
    std::function<void(CameraSheetTest*, AddPhotoSheet*, PhotoReviewPage*)> act;
    int kept;  // what the caller gets; -1: nothing yet, the sheet still holds what was taken
  };
  const QList<Case> cases{
      {"upload both", [](CameraSheetTest*, AddPhotoSheet*, PhotoReviewPage* p) { p->upload(); }, 2},
      {"one removed, then uploaded",
       [](CameraSheetTest*, AddPhotoSheet*, PhotoReviewPage* p) {
         // The question before a removal is a replaceable static function. It is swapped for one
         // that says yes, and the old one is put back only after the item has gone, since the
         // removal asks while it runs.
         auto saved = PendingMediaTile::confirmRemoval;
         PendingMediaTile::confirmRemoval = [](QWidget*, const AppLocalizations&) -> QCoro::Task<bool> { co_return true; };
         // The task is kept in a variable so that it is not dropped while the removal is still
         // going on.
         [[maybe_unused]] auto removing = p->remove(0);
         waitFor([&] { return p->items().size() == 1; });
         PendingMediaTile::confirmRemoval = saved;
         p->upload();
       },
       1},
      {"closed, then thrown away",
       [](CameraSheetTest* t, AddPhotoSheet* s, PhotoReviewPage* p) {
         p->closeAsked();
         // Waits for the review to be answered and for the tray to finish opening it; both photos
         // are still in the tray after that, so closing the sheet has something to ask about.
         ASSERT_TRUE(waitFor([&] { return t->reviewClosed() && !s->trayOpening(); }));
         EXPECT_EQ(s->taken().size(), 2);
         press(s->findChild<QWidget*>("attach-close"));
         // Saying yes throws away both photos, and the caller gets an empty list, not an
         // unanswered call.
         t->confirm(true);
       },
       0},
      {"closed, then kept on a request from outside",
       [](CameraSheetTest* t, AddPhotoSheet* s, PhotoReviewPage* p) {
         p->closeAsked();
         ASSERT_TRUE(waitFor([&] { return t->reviewClosed() && !s->trayOpening(); }));
         // What the navigator asks of a back request, Escape or a tap beside the sheet.
         auto* guard = s->findChild<pobi::PopGuard*>();
         ASSERT_NE(guard, nullptr);
         // The guard answers false at once and does not wait for the person's choice: the
         // confirmation it brought up is still open and is answered in the next step.
         EXPECT_FALSE(mediatest::runTask(guard->allows()));
         t->confirm(false);
         // The confirmation has to be gone before the test removes the top route, or it would take
         // away the wrong one.
         ASSERT_TRUE(waitFor([&] { return !t->shown("sheet-confirm-cancel"); }));
       },
       -1},
  };
  // All cases run in the same window, one sheet after another, so each has to end with its sheet
  // answered.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddPhotoSheet* sheet = openMany();
    ASSERT_NE(sheet, nullptr);
    shoot(sheet, 2);
    EXPECT_TRUE(sheet->holding());
    PhotoReviewPage* page = review(sheet);
    ASSERT_NE(page, nullptr);
    // The review begins with the same items in the same order as the tray.
    EXPECT_EQ(page->items(), sheet->taken());
    c.act(this, sheet, page);
    if (c.kept < 0) {
      EXPECT_FALSE(got.has_value());
      EXPECT_TRUE(sheet->cameraRunning()) << "the sheet stays open";
      EXPECT_EQ(sheet->taken().size(), 2);
      // Removing the route closes the sheet without asking its guard, and the waiting caller is
      // still answered.
      nav()->removeRoute(nav()->top());
      ASSERT_TRUE(answered());
      continue;
    }
    ASSERT_TRUE(answered());
    ASSERT_EQ(got->size(), c.kept);
    for (const PickedPhoto& p : *got) {
      EXPECT_EQ(p.source, TaskAttachmentSource::camera);
      EXPECT_EQ(p.mimeType, QString("image/jpeg"));
      EXPECT_TRUE(p.name.startsWith("photo_") && p.name.endsWith(".jpg")) << p.name.toStdString();
      // Decoding the bytes shows that a whole picture arrived, with the size of the camera's
      // frame.
      EXPECT_EQ(mediatest::decoded(p.bytes).size(), camera->log()->frameSize);
    }
    // The camera goes with the sheet, and no still stays behind in the scratch folder.
    EXPECT_TRUE(waitFor([&] { return camera->log()->sessions == 0; }));
    EXPECT_TRUE(waitFor([&] { return QDir(folders.path() + "/tmp").entryList(QDir::Files).isEmpty(); }));
  }
}

TEST_F(CameraSheetTest, ARetakeReplacesTheChosenItemInPlace) {
  AddPhotoSheet* sheet = openMany();
  ASSERT_NE(sheet, nullptr);
  shoot(sheet, 3);
  PhotoReviewPage* page = review(sheet);
  ASSERT_NE(page, nullptr);
  page->showItem(1);
  page->retake();
  // Places count from 0 and the pill's words from 1, so the item at 1 is announced as photo 2.
  ASSERT_TRUE(waitFor([&] { return sheet->retakeAt() == 1; }));
  auto* pill = sheet->findChild<QWidget*>("retake-pill");
  ASSERT_TRUE(pill && pill->isVisible());
  EXPECT_EQ(pill->accessibleName(), "Retaking photo 2");
  const QList<PickedPhoto> before = sheet->taken();
  // A new colour for the next frame makes the retaken photo tell itself apart from the old one.
  camera->log()->colour = QColor(220, 200, 40);
  press(sheet->findChild<QWidget*>("shutter"));
  // The tray keeps three items through a retake, so the wait compares contents where shoot()
  // compares sizes.
  ASSERT_TRUE(waitFor([&] { return !sheet->busy() && sheet->taken() != before; }));
  ASSERT_EQ(sheet->taken().size(), 3);
  // The neighbours at 0 and 2 must be equal to what they were; only the middle photo changes.
  EXPECT_EQ(sheet->taken()[0], before[0]);
  EXPECT_EQ(sheet->taken()[2], before[2]);
  EXPECT_EQ(mediatest::decoded(sheet->taken()[1].bytes).pixelColor(10, 10).red(), QColor(220, 200, 40).red());
  EXPECT_FALSE(sheet->retakeAt().has_value());
  EXPECT_FALSE(pill->isVisible());

  // The pill's cancel leaves everything as it was.
  page = review(sheet);
  page->retake();
  // The newly opened review starts at the first item, so a retake without choosing one is for
  // place 0.
  ASSERT_TRUE(waitFor([&] { return sheet->retakeAt() == 0; }));
  press(sheet->findChild<QWidget*>("retake-cancel"));
  EXPECT_FALSE(sheet->retakeAt().has_value());
  EXPECT_EQ(sheet->taken().size(), 3);
  nav()->removeRoute(nav()->top());
  ASSERT_TRUE(answered());
}

TEST_F(CameraSheetTest, OnePhotoComesBackAtOnceAndACameraThatWillNotStartSaysSo) {
  std::optional<PickedPhoto> one;
  bool done = false;
  // Does for a single photo what openMany() does for several. The flag done is needed because an
  // empty answer looks the same as no answer yet.
  auto task = [](QWidget* at, std::optional<PickedPhoto>* out, bool* finished) -> QCoro::Task<void> {
    *out = co_await showAddPhotoSheet(at);
    *finished = true;
  }(nav()->basePage(), &one, &done);
  AddPhotoSheet* sheet = live();
  ASSERT_NE(sheet, nullptr);
  press(sheet->findChild<QWidget*>("shutter"));
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->source, TaskAttachmentSource::camera);
  EXPECT_FALSE(window->findChild<PhotoReviewPage*>()) << "a single photo needs no review";

  // Applies to the next start of the camera, so the sheet that already gave its photo is not
  // touched.
  camera->log()->failStart = true;
  AddPhotoSheet* failed = nullptr;
  auto again = showAddPhotosSheet(nav()->basePage(), {});
  // live() would be no use here, since it waits for a running camera; this looks for the sheet
  // that reports a failure.
  ASSERT_TRUE(waitFor([&] {
    for (AddPhotoSheet* s : window->findChildren<AddPhotoSheet*>())
      if (s->cameraFailed()) failed = s;
    return failed != nullptr;
  }));
  QWidget* placeholder = nullptr;
  // The sheet may hold more than one placeholder, so the visible one is picked.
  for (QWidget* p : failed->findChildren<QWidget*>("camera-placeholder"))
    if (p->isVisible()) placeholder = p;
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->accessibleName(), "Camera not available here");
  EXPECT_FALSE(failed->findChild<QWidget*>("shutter"));
  nav()->removeRoute(nav()->top());
}

TEST_F(CameraSheetTest, TheThirtiethIsTheLastAndTheLimitIsSaidOnceUntilTheReview) {
  int failures = 0;
  // The sink is shared and captures a local counter, so it must be cleared before this test
  // returns.
  AppHaptics::setSink([&](HapticKind k) { failures += k == HapticKind::failure; });
  AddPhotoSheet* sheet = openMany();
  ASSERT_NE(sheet, nullptr);
  shoot(sheet, 30);
  for (int i = 0; i < 2; ++i) {
    // Calls capture() directly because shoot() would wait for the tray to grow, which a full tray
    // must not do. The two tries give one failure haptic and one notice, and the count stays at
    // 30.
    auto pressing = sheet->capture();
    waitFor([&] { return !sheet->busy(); }, 200);
  }
  EXPECT_EQ(sheet->taken().size(), 30);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(toast(), "Up to 30 at a time");
  // A retake is not held to the limit: it replaces.
  PhotoReviewPage* page = review(sheet);
  page->retake();
  ASSERT_TRUE(waitFor([&] { return sheet->retakeAt() == 0; }));
  press(sheet->findChild<QWidget*>("shutter"));
  // Waits for the retake mark to clear, as the size is 30 both before and after.
  ASSERT_TRUE(waitFor([&] { return !sheet->retakeAt(); }));
  EXPECT_EQ(sheet->taken().size(), 30);
  // After the review the notice may come again.
  auto pressing = sheet->capture();
  EXPECT_EQ(failures, 2);
  AppHaptics::setSink({});
  nav()->removeRoute(nav()->top());
  ASSERT_TRUE(answered());
}

TEST_F(CameraSheetTest, ARecordedClipIsPreparedIntoTheTray) {
  const QString source = folders.path() + "/recorded.mp4";
  // Writes a real clip of one second, which the fake camera hands over as its recording, so the
  // preparation has something to work on.
  ASSERT_TRUE(pobitest::writeClip(source, {.seconds = 1}));
  camera->log()->clip = source;
  AddPhotoSheet* sheet = openMany({.allowVideo = true});
  ASSERT_NE(sheet, nullptr);
  // Sound is asked for as soon as the sheet allows video, before the video mode has been chosen.
  EXPECT_TRUE(camera->log()->withSound);
  press(sheet->findChild<QWidget*>("video-mode-video"));
  ASSERT_TRUE(waitFor([&] { return sheet->videoMode(); }));
  // In video mode the same button starts a recording and, pressed again, stops it.
  press(sheet->findChild<QWidget*>("shutter"));
  ASSERT_TRUE(waitFor([&] { return sheet->recording(); }));
  auto* counter = sheet->findChild<QWidget*>("recording-counter");
  ASSERT_TRUE(counter && counter->isVisible());
  // Time recorded so far over the longest clip allowed, one minute.
  EXPECT_EQ(counter->accessibleName(), "0:00 / 1:00");
  press(sheet->findChild<QWidget*>("shutter"));
  ASSERT_TRUE(waitFor([&] { return !sheet->recording(); }));
  EXPECT_TRUE(sheet->holding()) << "a clip being prepared is held";
  // Preparing a clip takes longer than the usual waits, hence the limit of 30 seconds.
  ASSERT_TRUE(waitFor([&] { return sheet->pending() == 0; }, 30'000));
  ASSERT_EQ(sheet->taken().size(), 1);
  const PickedPhoto& clip = sheet->taken()[0];
  EXPECT_TRUE(clip.isVideo);
  // A clip carries a still picture of its own beside the video.
  EXPECT_TRUE(clip.posterBytes.has_value());
  EXPECT_TRUE(clip.name.startsWith("video_")) << clip.name.toStdString();
  EXPECT_EQ(clip.source, TaskAttachmentSource::camera);
  nav()->removeRoute(nav()->top());
  ASSERT_TRUE(answered());
}

TEST_F(CameraSheetTest, TheCameraGoesDarkWhileAnotherProgramHasTheScreen) {
  AddPhotoSheet* sheet = openMany();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(camera->log()->sessions, 1);
  // Emits the signal by hand in place of a real switch of programs. The checks follow with no
  // wait, so the camera must be let go within the signal's handler.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(sheet->cameraRunning());
  EXPECT_EQ(camera->log()->sessions, 0);
  ASSERT_TRUE(waitFor([&] {
    auto* placeholder = sheet->findChild<QWidget*>("camera-placeholder");
    return placeholder && placeholder->accessibleName() == "Starting camera…";
  }));
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(waitFor([&] { return sheet->cameraRunning(); }));
  // Two starts in all: one on opening the sheet and one on coming back to it.
  EXPECT_EQ(camera->log()->started, 2);
  // A resume without an earlier release starts nothing.
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  // A second signal of the same state must leave the number of openings at 2.
  EXPECT_EQ(camera->log()->opened, 2);
  nav()->removeRoute(nav()->top());
  ASSERT_TRUE(answered());
}

// Where the platform has no camera facility (the desktop build) the sheet starts no camera and says
// so; its pill names the computer's files in a wide window. Where it has one, the pill names the
// library at every size, as it does in a narrow window without one.
TEST_F(CameraSheetTest, ThePillAndTheCameraAreaFollowThePlatformsCameraAndTheWindow) {
  struct Case {
    const char* what;
    bool facility;
    QSize size;
    const char* pill;  // none: the sheet has no pill
    AddPhotoMode mode = AddPhotoMode::both;
  };
  const Case cases[] = {
      {"camera, wide window", true, QSize(1280, 800), "Photo library"},
      {"no camera, wide window", false, QSize(1280, 800), "Add from this computer"},
      {"camera, narrow window", true, QSize(390, 844), "Photo library"},
      {"no camera, narrow window", false, QSize(390, 844), "Photo library"},
      {"the chat's camera button, no camera", false, QSize(1280, 800), nullptr, AddPhotoMode::cameraOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own window size and camera, so the window from SetUp or the case before
    // goes first; TearDown deletes the last one.
    delete window;
    setDeviceCamera(c.facility ? camera : nullptr);
    EXPECT_EQ(platformHasInAppCamera(), c.facility);
    window = mediatest::navigatorWindow(c.size);
    AddPhotoSheet* sheet = nullptr;
    const AddPhotosAsk ask{.allowVideo = true, .mode = c.mode};
    // openMany() ends in live(), which never finds a sheet without a running camera. The other
    // branch therefore opens the sheet itself and waits for the placeholder.
    if (c.facility) {
      sheet = openMany(ask);
    } else {
      got.reset();
      running = std::make_unique<QCoro::Task<void>>(
          [](QWidget* at, AddPhotosAsk a, std::optional<QList<PickedPhoto>>* out) -> QCoro::Task<void> {
            *out = co_await showAddPhotosSheet(at, a);
          }(nav()->basePage(), ask, &got));
      waitFor([&] { return (sheet = window->findChild<AddPhotoSheet*>()) && shown("camera-placeholder"); });
    }
    ASSERT_NE(sheet, nullptr);
    // The switch between photo and video is there in every case, with or without a camera.
    EXPECT_TRUE(shown("video-mode-toggle"));
    QWidget* pill = shown("photo-library");
    if (c.pill) {
      ASSERT_NE(pill, nullptr);
      EXPECT_EQ(pill->accessibleName(), QString(c.pill));
    } else {
      EXPECT_EQ(pill, nullptr);
    }
    if (!c.facility) {
      EXPECT_EQ(shown("camera-placeholder")->accessibleName(), "Camera not available here");
      EXPECT_FALSE(shown("shutter"));
      // With no facility the sheet must not even try to start a camera.
      EXPECT_FALSE(sheet->cameraRunning());
    }
    nav()->removeRoute(nav()->top());
    ASSERT_TRUE(answered());
  }
}

TEST(RecordingClock, MinutesAndTwoDigitSeconds) {
  using std::chrono::seconds;
  // The last case shows that minutes may pass nine: 725 seconds are 12 times 60 plus 5, so
  // "12:05", with the seconds padded to two digits.
  for (const auto& [at, want] : {std::pair{seconds(0), "0:00"}, std::pair{seconds(7), "0:07"}, std::pair{seconds(60), "1:00"},
                                 std::pair{seconds(725), "12:05"}})
    EXPECT_EQ(recordingClock(at), QString(want));
}

TEST_F(CameraSheetTest, Screenshots) {
  // The shots build their own sheets, so the fixture's window is not needed. Setting the pointer
  // to null makes the delete in TearDown harmless.
  delete window;
  window = nullptr;
  camera->log()->frameSize = QSize(1280, 720);
  pobitest::shootSheetVariants(QStringLiteral("media-camera-sheet"), [](const pobitest::ShotVariant&) {
    return new AddPhotoSheet({.multi = true, .allowVideo = true});
  }, [](QWidget* content) {
    // The cast holds because the builder above returns an AddPhotoSheet for each variant.
    auto* sheet = static_cast<AddPhotoSheet*>(content);
    ASSERT_TRUE(waitFor([&] { return sheet->cameraRunning(); }));
    for (int i = 0; i < 2; ++i) {
      const qsizetype before = sheet->taken().size();
      auto taking = sheet->capture();
      // Also waits for the flash of the shutter to end, or it could show in the picture.
      ASSERT_TRUE(waitFor([&] { return sheet->taken().size() > before && !sheet->busy() && !sheet->flashing(); }));
    }
    // Lets the view come to rest with two photos in the tray before the shot is taken.
    pobitest::settleView();
  });
}

}  // namespace camera_sheet_test
