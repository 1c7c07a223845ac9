// The welcome intro: page sizing, the dots, the back gesture, and the three pictures fitting their
// boxes; and the screenshots of the intro and the welcome screen's first step.
#include "app/core/theme/app_motion.h"
#include "app/features/auth/ui/intro_pictures.h"
#include "app/features/auth/ui/welcome_intro_screen.h"
#include "app/features/auth/ui/welcome_screen.h"
#include "platform/state/provider.h"
#include "tests/support/screenshots.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::WelcomeIntroScreen;

// Drives the welcome intro as a live widget: real mouse and key events go in, and page index,
// swipe position, heights and dot widths come out, with child widgets found by object name. The
// fixture holds reduced motion on for each test's whole life and turns it off again at the end,
// since that switch is global. Each make() replaces the screen, so pointers taken from an earlier
// one must not be used. The pictures are tested apart from the screen, by rendering them into
// boxes of several heights and by recomputing the sums they show. The last test renders the pages
// through the shared screenshot helper.
struct IntroFixture : ::testing::Test {
  IntroFixture() { app::PobiMotion::setReduced(true); }
  ~IntroFixture() override {
    // The screen was built on the container, so it goes first; disposing the container under a
    // living screen would pull its state away.
    screen.reset();
    container.dispose();
    app::PobiMotion::setReduced(false);
  }
  // Builds and shows a screen, then lets it settle so that sizes can be read. The fixture keeps
  // ownership: the returned pointer lasts until the next make() or the end of the test.
  WelcomeIntroScreen* make(QSize size) {
    screen = std::make_unique<WelcomeIntroScreen>(container, [] {}, [] {});
    screen->resize(size);
    screen->show();
    pobitest::settleView();
    return screen.get();
  }
  // Needs a screen from make() and the index of an existing dot, as the child is used without a
  // null check. The width comes from a dynamic property rather than from the geometry, so
  // fractions such as 14.5 survive.
  double dotWidth(int i) const {
    return screen->findChild<QWidget*>(QStringLiteral("intro-dot-%1").arg(i))->property("dotWidth").toDouble();
  }
  pobi::ProviderContainer container;
  std::unique_ptr<WelcomeIntroScreen> screen;
};

TEST_F(IntroFixture, ThePictureGivesWayAndTheTitlesKeepTheirHeight) {
  struct Case {
    int height;
    bool picture;
  } cases[] = {{1400, true}, {844, true}, {300, false}};
  for (const auto& c : cases) {
    WelcomeIntroScreen* s = make(QSize(390, c.height));
    // The titles are measured at 342, the 390 of the screen less 48. The screen's height plays no
    // part in this, so the comparison shows that a low window takes its space from the picture and
    // not from the text.
    const double titles = WelcomeIntroScreen::titleHeightFor(s, 390 - 48);
    EXPECT_EQ(s->titleHeight(), titles) << c.height;
    EXPECT_GT(titles, 60) << "two lines of 31 points";
    EXPECT_LE(s->pictureHeight(), WelcomeIntroScreen::kMaxPicture);
    EXPECT_EQ(s->pictureHeight() > 0, c.picture) << c.height;
  }
  // The loop leaves the 300 high screen in place, the case without a picture. The 0 in the sum is
  // that missing picture, and ceil rounds a fractional title height up to a whole pixel.
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("intro-pages"))->height(),
            int(std::ceil(6 + 0 + 24 + screen->titleHeight())));
}

TEST_F(IntroFixture, DotsFollowTheSwipeAndBackGoesOnePageBackFirst) {
  WelcomeIntroScreen* s = make(QSize(390, 844));
  EXPECT_DOUBLE_EQ(dotWidth(0), 22);
  EXPECT_DOUBLE_EQ(dotWidth(1), 7);
  EXPECT_FALSE(s->handleBack()) << "the first page may be left";

  auto* pages = s->findChild<QWidget*>(QStringLiteral("intro-pages"));
  const int y = pages->height() / 2;
  QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(300, y));
  // The move is built by hand so that it reports the left button as held, which marks it as a
  // drag. Going from 300 to 105 covers 195, half of the 390 wide page, hence position 0.5 and two
  // dots of (22 + 7) / 2 = 14.5.
  QMouseEvent move(QEvent::MouseMove, QPointF(300 - 195, y), pages->mapToGlobal(QPointF(300 - 195, y)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(pages, &move);
  EXPECT_DOUBLE_EQ(s->position(), 0.5);
  EXPECT_DOUBLE_EQ(dotWidth(0), 14.5);
  EXPECT_DOUBLE_EQ(dotWidth(1), 14.5);
  QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(300 - 195, y));
  pobitest::settleView();
  EXPECT_EQ(s->page(), 1);

  QTest::keyClick(s, Qt::Key_Right);
  pobitest::settleView();
  EXPECT_EQ(s->page(), 2);
  EXPECT_TRUE(s->handleBack());
  pobitest::settleView();
  EXPECT_EQ(s->page(), 1);
}


// The pages turn the way the language reads: right to left the next page comes in from the left,
// a swipe to the right and the left arrow go forward, and the first dot stands at the right.
TEST_F(IntroFixture, PagesTurnTheWayTheLanguageReads) {
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    const bool rtl = dir == Qt::RightToLeft;
    WelcomeIntroScreen* s = make(QSize(390, 844));
    // The direction is set on a screen that is already showing, so the layout has to follow a
    // change at run time. The settle after it comes before the dots' places are read.
    s->setLayoutDirection(dir);
    pobitest::settleView();
    auto* pages = s->findChild<QWidget*>(QStringLiteral("intro-pages"));
    auto* dots = s->findChild<QWidget*>(QStringLiteral("intro-dots"));
    const QWidget* dot0 = s->findChild<QWidget*>(QStringLiteral("intro-dot-0"));
    const QWidget* dot1 = s->findChild<QWidget*>(QStringLiteral("intro-dot-1"));
    EXPECT_EQ(dot0->x() > dot1->x(), rtl) << "the first dot at the start, rtl " << rtl;
    // QRect::right() is x + width - 1, hence the extra 1. A 22 wide dot at x 28 in a strip of 50
    // has right() 49, and 50 - 49 - 1 gives a gap of 0.
    EXPECT_EQ(rtl ? dots->width() - dot0->geometry().right() - 1 : dot0->x(), 0) << rtl;
    // Both swipes cover 210, more than half of the 390 wide page, and differ only in their sign.
    const int y = pages->height() / 2, from = rtl ? 90 : 300, to = rtl ? 300 : 90;
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(from, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(to, y), pages->mapToGlobal(QPointF(to, y)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(pages, &move);
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(to, y));
    pobitest::settleView();
    EXPECT_EQ(s->page(), 1) << "a swipe against the reading direction turns forward, rtl " << rtl;
    QTest::keyClick(s, rtl ? Qt::Key_Left : Qt::Key_Right);
    pobitest::settleView();
    EXPECT_EQ(s->page(), 2) << "the arrow in the reading direction goes forward, rtl " << rtl;
    const QList<QWidget*> shown = pages->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Guards the index below. With page 2 current, child 1 is its neighbour: it must lie at a
    // positive x right to left, and not at one left to right.
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown[1]->x() > 0, rtl) << "the page before stands on the reading side, rtl " << rtl;
  }
}
TEST(IntroPictures, FitTheirBoxesScaledDownNeverUp) {
  pobi::ProviderContainer container;
  for (auto make : std::vector<std::function<app::IntroPanel*()>>{
           [] { return new app::IntroTeamPicture; }, [] { return new app::IntroFlatPicture; },
           [] { return new app::IntroPayPicture; }}) {
    std::unique_ptr<app::IntroPanel> panel(make());
    // One panel goes through all three heights, so the scale has to be worked out anew after a
    // resize and not just once.
    for (int h : {900, 200, 0}) {
      panel->resize(350, h);
      // A pixmap of height 0 is a null pixmap that cannot be painted on, so the canvas keeps at
      // least one row while the panel itself does get height 0.
      QPixmap canvas(350, std::max(1, h));
      panel->render(&canvas);  // a box of height 0 draws nothing and does not fail
      if (h == 900) {
        EXPECT_DOUBLE_EQ(panel->shownScale(), 1.0) << panel->objectName().toStdString();
      }
      if (h == 200) {
        EXPECT_LT(panel->shownScale(), 1.0) << panel->objectName().toStdString();
      }
    }
  }
  container.dispose();
}

TEST(IntroPictures, ThePayPeriodAddsUpAndKeepsItsPatternsAndPounds) {
  for (const auto& row : app::IntroPayPicture::kRows) {
    const qint64 m = row.hours * 60 + row.minutes;
    // Whole-number rounding to the nearest penny: adding 30, half of 60, before the division. For
    // 8 h 10 min, m is 490, and 637000 + 30 over 60 gives 1061 7 as 10617 pence; without the 30 it
    // would be 10616.
    EXPECT_EQ(row.pence, (m * 1300 + 30) / 60) << row.day << ": 13.00 an hour, to the penny";
  }
  EXPECT_EQ(app::IntroPayPicture::pounds(81250, QStringLiteral("en")), QStringLiteral("£812.50"));
  const QString arabic = app::IntroPayPicture::pounds(81250, QStringLiteral("ar"));
  // Just the whole pounds are compared, which leaves the decimal separator and the place of the
  // sign to the locale.
  EXPECT_TRUE(arabic.contains(QStringLiteral("812"))) << arabic.toStdString() << ": digits 0-9";
  // The plain pound sign in every language, never the locale's "UK£".
  for (const char* lang : {"ar", "de", "fr", "es", "it", "pt"}) {
    const QString text = app::IntroPayPicture::pounds(81250, QString::fromLatin1(lang));
    EXPECT_TRUE(text.contains(QChar(0x00a3)) && !text.contains(QStringLiteral("UK"))) << lang << ": " << text.toStdString();
  }
  EXPECT_TRUE(app::IntroPayPicture::periodText(QStringLiteral("en")).startsWith(QStringLiteral("14 – 27 Sep")));
  // German is held to the day range alone, because the month after it is written in the language
  // of the text.
  EXPECT_TRUE(app::IntroPayPicture::periodText(QStringLiteral("de")).startsWith(QStringLiteral("14 – 27")));
}

TEST(FirstRunShots, TheIntroAndTheWayInEverySizeAndDirection) {
  pobi::ProviderContainer container;
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("welcome-intro"),
                                    [&](const pobitest::ShotVariant&) {
                                      return new WelcomeIntroScreen(container, [] {}, [] {});
                                    })
                .size(),
            5);
  // Two forward keys lead to the third page. The settle between them lets the first turn end
  // before the second key arrives, and the direction is read from the application at that moment
  // because it differs between variants.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("welcome-intro-pay"),
                                    [&](const pobitest::ShotVariant&) {
                                      return new WelcomeIntroScreen(container, [] {}, [] {});
                                    },
                                    [](QWidget* w) {
                                      // Forward is the way the language reads.
                                      const Qt::Key forward = QApplication::layoutDirection() == Qt::RightToLeft
                                                                  ? Qt::Key_Left
                                                                  : Qt::Key_Right;
                                      QTest::keyClick(w, forward);
                                      pobitest::settleView();
                                      QTest::keyClick(w, forward);
                                    })
                .size(),
            5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("welcome-way-in"),
                                    [&](const pobitest::ShotVariant&) { return new app::WelcomeScreen(container); })
                .size(),
            5);
  container.dispose();
}

}  // namespace
