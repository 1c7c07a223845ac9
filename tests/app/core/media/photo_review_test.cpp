// The review page of photos just taken, as a member leaves it: every way out and the answer it
// gives, removals and where the large item goes after them, where the page grows from, and
// screenshots.
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/media/media_viewer.h"
#include "app/core/ui/media/photo_review.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using mediatest::waitFor;

namespace {

// A camera photo with real JPEG bytes in one flat colour, so that the page has something to
// decode.
PickedPhoto photo(const QString& name, QColor fill, int w = 1200, int h = 900) {
  return PickedPhoto{.name = name, .bytes = mediatest::picture(w, h, "JPEG", fill), .mimeType = QString("image/jpeg"),
                     .source = TaskAttachmentSource::camera};
}

// A video item whose bytes cannot be decoded, so any picture shown for it has to come from the
// poster. Without one, posterBytes stays unset.
PickedPhoto clip(const QString& name, bool withPoster) {
  PickedPhoto p{.name = name, .bytes = QByteArray("not a picture"), .mimeType = QString("video/mp4"),
                .source = TaskAttachmentSource::camera, .isVideo = true};
  if (withPoster) p.posterBytes = mediatest::picture(720, 1280, "JPEG", QColor(60, 110, 150));
  return p;
}

// A landscape photo, a clip with a poster and a portrait photo. The tests rely on this order and
// on the names.
QList<PickedPhoto> three() {
  return {photo("a.jpg", QColor(170, 110, 60)), clip("b.mp4", true), photo("c.jpg", QColor(80, 150, 90), 900, 1200)};
}

// Replaces the removal question with a fixed answer, counting the asks.
struct Answering {
  // The hook is a static shared by the whole program, so the earlier one is kept here and put back
  // by the destructor.
  decltype(PendingMediaTile::confirmRemoval) saved = PendingMediaTile::confirmRemoval;
  bool yes = true;
  int asked = 0;
  Answering() {
    // The lambda holds a pointer to this object, so the object has to outlive any question still
    // being asked. The answer is read at the time of each ask, which lets a test change yes
    // between clicks.
    PendingMediaTile::confirmRemoval = [this](QWidget*, const AppLocalizations&) -> QCoro::Task<bool> {
      ++asked;
      co_return yes;
    };
  }
  ~Answering() { PendingMediaTile::confirmRemoval = saved; }
};

// Shows review pages in a phone-sized navigator window with motion reduced. open() starts a page
// as a running task, the test acts on that page, and answered() waits until the task has put the
// page's answer in got. The members are public because the cases in the tests are plain lambdas
// that reach the fixture through a pointer.
class ReviewTest : public ::testing::Test {
 public:
  void SetUp() override {
    PobiMotion::setReduced(true);
    window = mediatest::navigatorWindow(QSize(390, 844));
  }
  void TearDown() override {
    // The window goes while motion is still reduced, and only then is the shared setting put back
    // for other tests.
    delete window;
    PobiMotion::setReduced(false);
  }
  pobi::Navigator* nav() const { return window->findChild<pobi::Navigator*>(); }

  // Opens the page over the base page and returns it once it exists, or null if it does not appear
  // in time.
  PhotoReviewPage* open(QList<PickedPhoto> items) {
    // Clears the previous answer, otherwise answered() would succeed at once on the old one.
    got.reset();
    // The lambda object is gone as soon as this statement ends, while its coroutine goes on. That
    // is why it captures nothing and takes all it needs as parameters, which live in the
    // coroutine's own frame.
    running = std::make_unique<QCoro::Task<void>>(
        [](QWidget* at, QList<PickedPhoto> given, std::optional<PhotoReviewAnswer>* out) -> QCoro::Task<void> {
          *out = co_await showPhotoReviewPage(at, std::move(given));
        }(nav()->basePage(), std::move(items), &got));
    // A page that has answered may still be leaving the screen.
    PhotoReviewPage* page = nullptr;
    waitFor([&] {
      for (PhotoReviewPage* p : window->findChildren<PhotoReviewPage*>())
        if (!p->answer()) page = p;
      return page != nullptr;
    });
    return page;
  }
  bool answered() { return waitFor([&] { return got.has_value(); }); }
  // Looks a control up by object name and gives null when there is none, which tests also use to
  // show that something is absent.
  template <typename T = QAbstractButton>
  T* find(PhotoReviewPage* page, const QString& name) {
    return page->findChild<T*>(name);
  }

  QWidget* window = nullptr;
  // Empty until the page answers; the coroutine started by open() writes to it through a pointer.
  std::optional<PhotoReviewAnswer> got;
  // Keeps the task object for as long as its page is in use. The next open() replaces it.
  std::unique_ptr<QCoro::Task<void>> running;
};

TEST_F(ReviewTest, EveryWayOutAnswersWhatIsOnThePage) {
  const QList<PickedPhoto> items = three();
  // A way to leave the page and the answer it must give: the items, the index to retake if any,
  // and whether to upload.
  struct Case {
    const char* name;
    std::function<void(PhotoReviewPage*, ReviewTest*)> leave;
    PhotoReviewAnswer want;
  };
  const QList<Case> cases{
      {"close disc", [](PhotoReviewPage* p, ReviewTest* t) { t->find(p, "review-close")->click(); }, {items, std::nullopt, false}},
      {"escape", [](PhotoReviewPage* p, ReviewTest*) { QTest::keyClick(p, Qt::Key_Escape); }, {items, std::nullopt, false}},
      {"back request", [](PhotoReviewPage*, ReviewTest* t) { [[maybe_unused]] auto asked = t->nav()->maybePop(); },
       {items, std::nullopt, false}},
      {"retake the shown one",
       [](PhotoReviewPage* p, ReviewTest* t) {
         // Selects index 2 and steps back to 1 with the arrow key, so the expected 1 can only be
         // the item shown at that moment, not the first or the last.
         t->find(p, "review-thumb-2")->click();
         QTest::keyClick(p, Qt::Key_Left);
         t->find<PressFeedback>(p, "review-retake")->activate();
       },
       {items, 1, false}},
      {"upload tapped twice",
       [](PhotoReviewPage* p, ReviewTest* t) {
         // The second activation arrives when the page has already answered, and must not produce
         // another answer.
         auto* up = t->find<PressFeedback>(p, "review-upload");
         up->activate();
         up->activate();
       },
       {items, std::nullopt, true}},
      {"removed from outside after a removal",
       [](PhotoReviewPage* p, ReviewTest* t) {
         // Lives until the end of this lambda, which covers the wait for the removal, so no real
         // question is shown.
         Answering yes;
         [[maybe_unused]] auto removing = p->remove(0);
         waitFor([&] { return p->items().size() == 2; });
         // The route is taken away without the page being asked. The answer expected here is the
         // list as it was opened, all three items, though the page was down to two.
         t->nav()->removeRoute(t->nav()->top());
       },
       {items, std::nullopt, false}},
  };
  for (const Case& c : cases) {
    PhotoReviewPage* page = open(items);
    ASSERT_TRUE(page) << c.name;
    int answers = 0;
    QObject::connect(page, &PhotoReviewPage::answered, [&answers] { ++answers; });
    c.leave(page, this);
    ASSERT_TRUE(answered()) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
    // Two answers are the mistake looked for; a way out that never emits the signal is allowed.
    EXPECT_LE(answers, 1) << c.name;
    // The next case uses the same window, so it waits until the navigator is back to its base
    // page.
    EXPECT_TRUE(waitFor([&] { return nav()->depth() == 0; })) << c.name;
  }
}

TEST_F(ReviewTest, RemovalsAskFirstAndMoveTheLargeItemSensibly) {
  Answering answer;
  PhotoReviewPage* page = open(three());
  ASSERT_TRUE(page);
  ASSERT_TRUE(find(page, "review-thumb-2"));
  // With several items, each disc is a child of its own thumbnail. A single item has no strip, and
  // its disc is then a child of the page, as checked further down.
  EXPECT_EQ(find(page, "review-remove-0")->parentWidget(), find(page, "review-thumb-0")) << "no single disc beside the strip";

  answer.yes = false;
  find(page, "review-remove-1")->click();
  // Waits for the question itself, because a refused removal leaves no other change to wait for.
  ASSERT_TRUE(waitFor([&] { return answer.asked == 1; }));
  EXPECT_EQ(page->items().size(), 3) << "a cancelled question removes nothing";

  // The last one while it is shown: the new last one is shown.
  answer.yes = true;
  page->showItem(2);
  find(page, "review-remove-2")->click();
  ASSERT_TRUE(waitFor([&] { return page->items().size() == 2; }));
  // Index 2 no longer exists after the removal, so the shown index falls back to 1, the new last
  // item.
  EXPECT_EQ(page->current(), 1);
  EXPECT_EQ(page->items()[1].name, "b.mp4");

  // An earlier one: the index stays and now shows the next item.
  find(page, "review-remove-0")->click();
  ASSERT_TRUE(waitFor([&] { return page->items().size() == 1; }));
  // The clip was shown at index 1 and is now the only item, at index 0.
  EXPECT_EQ(page->current(), 0);
  EXPECT_EQ(page->items()[0].name, "b.mp4");
  EXPECT_FALSE(find(page, "review-thumb-0")) << "one item shows no strip";
  QAbstractButton* only = find(page, "review-remove-0");
  ASSERT_TRUE(only);
  EXPECT_EQ(only->parentWidget(), page);

  only->click();
  // No page without items remains open: the last removal itself gives the answer, with an empty
  // list.
  ASSERT_TRUE(answered());
  EXPECT_EQ(*got, (PhotoReviewAnswer{{}, std::nullopt, false})) << "removing the only item closes with nothing kept";
}

// Every remove disc on screen stands on the top end corner of a thumbnail that shows, inside the
// strip, in either direction, also when the direction changes while the page is open.
TEST_F(ReviewTest, EachRemoveDiscSitsOnItsShownPhoto) {
  QList<PickedPhoto> many = three();
  // A clip without a poster and a photo that cannot be decoded: their thumbnails have no picture
  // to paint, yet need their discs in the right place.
  many << clip("d.mp4", false) << PickedPhoto{.name = "broken.jpg", .bytes = QByteArray("no picture"),
                                              .mimeType = QString("image/jpeg"), .source = TaskAttachmentSource::camera};
  // Brings the list to ten. Ten squares of 56 are 560 wide, more than the 390 of the narrow
  // window, so the strip has to scroll there.
  for (int i = 0; i < 5; ++i) many << photo(QStringLiteral("more-%1.jpg").arg(i), QColor(40 * i, 90, 120));
  // Measures every disc in the visible part of the strip. It runs again after each change, with
  // the step named in any failure.
  auto check = [&](PhotoReviewPage* page, const char* when) {
    SCOPED_TRACE(when);
    pobitest::settleView();
    auto* strip = page->findChild<QWidget*>(QStringLiteral("review-strip"));
    ASSERT_NE(strip, nullptr);
    const auto* viewport = static_cast<QAbstractScrollArea*>(strip)->viewport();
    // The visible part of the strip in page coordinates, so that it can be compared with discs
    // mapped to the page.
    const QRect seen(viewport->mapTo(page, QPoint(0, 0)), viewport->size());
    int shown = 0;
    for (auto* disc : page->findChildren<QAbstractButton*>()) {
      if (!disc->objectName().startsWith(QStringLiteral("review-remove-")) || !disc->isVisible()) continue;
      const QRect at(disc->mapTo(page, QPoint(0, 0)), disc->size());
      // A widget scrolled out of the viewport still counts as visible to Qt, so position decides
      // whether the disc is on screen.
      if (!seen.intersects(at)) continue;
      ++shown;
      SCOPED_TRACE(disc->objectName().toStdString());
      auto* thumb = disc->parentWidget();
      // The third part between dashes: "review-remove-3" gives "3", which must be on the thumbnail
      // "review-thumb-3".
      const QString index = disc->objectName().section(QLatin1Char('-'), 2);
      ASSERT_EQ(thumb->objectName(), QStringLiteral("review-thumb-") + index);
      // The square a thumbnail paints: 56 wide, its start side away from the overhang.
      const bool rtl = thumb->layoutDirection() == Qt::RightToLeft;
      // In the thumbnail's own coordinates the square covers x 0 to 55 left to right and 6 to 61
      // right to left. The 6 pixels above it and at its end side are where the disc may overhang.
      const QRect square(rtl ? 6 : 0, 6, 56, 56);
      const QPoint centre = disc->geometry().center();
      EXPECT_TRUE(square.contains(centre)) << "the disc is off its photo";
      // The end corner is on the left only when reading right to left, so being left of the middle
      // has to equal rtl.
      EXPECT_EQ(centre.x() < square.center().x(), rtl) << "the disc is not on the end corner";
      const QRect squareOnPage(thumb->mapTo(page, square.topLeft()), square.size());
      // A disc may peek in at the edge of the strip only if at least the middle of its photo is in
      // view as well.
      EXPECT_TRUE(seen.contains(squareOnPage.center())) << "the disc shows without its photo";
    }
    // Without this, a strip with no discs in view would pass, as the loop would have checked
    // nothing.
    EXPECT_GT(shown, 0);
  };
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    window->resize(size);
    PhotoReviewPage* page = open(many);
    ASSERT_NE(page, nullptr);
    check(page, "as opened");
    // Moves to the far end, where the strip has to follow the shown item and different discs come
    // into view.
    page->showItem(int(many.size()) - 1);
    check(page, "at the last one");
    // Turned while the page is open and at its last item, so discs already placed have to move to
    // the other corner.
    page->setLayoutDirection(Qt::RightToLeft);
    check(page, "turned right to left");
    page->showItem(0);
    check(page, "back at the first");
    page->closeAsked();
    ASSERT_TRUE(answered());
  }
}

TEST(ReviewZoom, GrowsFromTheTrayOrTheBottomCentre) {
  struct Case {
    std::optional<QRect> origin;
    QSize route;
    QPointF want;
  };
  // The result runs from -1 to 1 on each axis with 0 in the middle, so {0, 1} is the bottom
  // centre, used when there is no origin or the route has no width to divide by. The last
  // rectangle has its middle at 16 + 28 = 44 and 760 + 28 = 788, which gives about -0.774 and
  // 0.867.
  for (const Case& c : {Case{std::nullopt, {390, 844}, {0, 1}}, Case{QRect(0, 0, 40, 40), {0, 844}, {0, 1}},
                        Case{QRect(175, 402, 40, 40), {390, 844}, {0, 0}},
                        Case{QRect(16, 760, 56, 56), {390, 844}, {44.0 / 390 * 2 - 1, 788.0 / 844 * 2 - 1}}}) {
    const QPointF at = reviewZoomCentre(c.origin, c.route);
    EXPECT_NEAR(at.x(), c.want.x(), 1e-9);
    EXPECT_NEAR(at.y(), c.want.y(), 1e-9);
  }
}

TEST_F(ReviewTest, Screenshots) {
  // Kept past the windows: a page still open when its window goes never answers.
  static std::vector<std::unique_ptr<QCoro::Task<PhotoReviewAnswer>>> pages;
  // Takes one set of pictures under the given name, opening the page anew in a window of each
  // variant's size.
  auto shoot = [&](const QString& name, QList<PickedPhoto> items) {
    pobitest::shootVariants(name, [](const pobitest::ShotVariant& v) { return mediatest::navigatorWindow(v.size); }, [&](QWidget* w) {
      auto* navigator = w->findChild<pobi::Navigator*>();
      pages.emplace_back(new QCoro::Task<PhotoReviewAnswer>(showPhotoReviewPage(navigator->basePage(), items)));
      ASSERT_TRUE(waitFor([&] { return w->findChild<PhotoReviewPage*>() != nullptr; }));
      // Lets the view come to rest before the picture is taken; the page existing does not mean
      // that it is laid out.
      pobitest::settleView();
    });
  };
  QList<PickedPhoto> many = three();
  many << clip("d.mp4", false) << photo("e.jpg", QColor(120, 90, 160));
  shoot("media-photo-review", many);
  // A single item is shot separately because the page then has no strip and a different place for
  // the remove disc.
  shoot("media-photo-review-one", {photo("a.jpg", QColor(170, 110, 60))});
}

}  // namespace
