// The sign-in page frame, the room for its picture and the face slide, as views.
#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/widgets/auth/room_for_picture.h"
#include "app/core/widgets/auth/sign_in_picture.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "app/core/theme/app_motion.h"
#include "app/features/auth/ui/auth_doors.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/drawn_text.h"
#include "tests/support/screenshots.h"

using namespace app;

namespace {

// A rest of a fixed height.
class Block : public QWidget {
 public:
  // The height is fixed at construction, so a test can set the height of the rest to the pixel and
  // work out the picture's share from it by hand.
  explicit Block(int h) : h_(h) {}
  [[nodiscard]] QSize sizeHint() const override { return {300, h_}; }
  // Saying yes makes layouts ask heightForWidth(), which ignores the width. The block therefore
  // stays h_ high in a narrow and a wide column alike.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int) const override { return h_; }

 private:
  int h_;
};

// Switches the process-wide reduced-motion flag on for one scope. The destructor clears it even
// when an ASSERT leaves the test early, so later tests don't inherit it.
struct Reduced {
  Reduced() { PobiMotion::setReduced(true); }
  // Sets false whatever the flag was before, so an inner guard would end the effect of an outer
  // one.
  ~Reduced() { PobiMotion::setReduced(false); }
};

// Builds the one-column or two-panel page used below. Without a field the form is a plain Block of
// 120, so the height left for the picture doesn't depend on a real input. A field passed in goes
// to the scaffold as its child.
AuthScaffold* frame(QWidget* field = nullptr, double pictureHeight = 232) {
  AuthScaffoldOptions o;
  o.title = "Sign in";
  o.subtitle = "Enter your number.";
  o.children = {field ? field : new Block(120)};
  o.picture = new SignInPicture(pictureHeight);
  // The picture and the scaffold are told the same height from one argument. The room calculation
  // would otherwise work with a height the picture was not made for.
  o.pictureHeight = pictureHeight;
  auto* go = new QPushButton("Continue");
  go->setObjectName("go");
  o.foot = {go};
  o.rise = false;
  return new AuthScaffold(o);
}

// With a viewport of 700 and a gap of 22, a rest of 420 leaves 258, so the whole 232 fits and the
// slot is 254. A rest of 500 leaves 178, so the slot is 200. A rest of 540 leaves only 138, and
// the picture goes altogether.
TEST(RoomForPictureView, PlacesThePictureAboveTheRestAtTheRuledHeight) {
  struct Case {
    int rest;
    int picture;  // picture and gap, as its slot takes them
  } cases[] = {{420, 254}, {500, 200}, {540, 0}};
  for (const auto& c : cases) {
    // The picture's slot holds the gap under it, as the page frame builds it.
    auto* picture = new Block(232 + int(PictureRoom::kGap));
    RoomForPicture room(700, 232, picture, new Block(c.rest));
    // No layout manages the room here, so the test gives it the height it asks for at this width.
    // A different height would make the positions below meaningless.
    room.resize(390, room.heightForWidth(390));
    room.show();
    // The rest starts where the slot ends, so its y is the slot's height. At 0 the rest moves
    // right up to the top and no gap stays behind.
    EXPECT_EQ(room.child(RoomSlot::rest)->y(), c.picture) << c.rest;
    EXPECT_EQ(room.heightForWidth(390), c.rest + c.picture) << c.rest;
    // isVisibleTo() looks at the hidden state between the picture and the room, so it tells a
    // picture that was hidden from one that merely got no height.
    EXPECT_EQ(picture->isVisibleTo(&room), c.picture > 0) << c.rest;
  }
}

// The widths sit on both sides of the switch to two panels at 1000. The 48 taken off is 24 of
// padding on each side of the form: at 1440 the column is 700 wide and the stage 652. At 1920 it
// is still 652, because the column has stopped growing.
TEST(AuthScaffoldView, OneColumnACentredColumnOrTwoPanels) {
  struct Case {
    int width;
    AuthScaffold::Layout layout;
    int column;  // the form column's width
  } cases[] = {
      {390, AuthScaffold::Layout::narrow, 390},
      {999, AuthScaffold::Layout::wide, 460},
      {1000, AuthScaffold::Layout::twoPanels, 520 - 48},
      {1440, AuthScaffold::Layout::twoPanels, 700 - 48},
      {1920, AuthScaffold::Layout::twoPanels, 700 - 48},
  };
  for (const auto& c : cases) {
    std::unique_ptr<AuthScaffold> f(frame());
    f->resize(c.width, 800);
    f->show();
    // Qt posts layout requests as events, so the geometry is read only after they have been
    // handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(f->currentLayout(), c.layout) << c.width;
    auto* stage = f->findChild<QWidget*>("auth-stage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->width(), c.column) << c.width;
    auto* panel = f->findChild<QWidget*>("auth-picture-panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->isVisible(), c.layout == AuthScaffold::Layout::twoPanels) << c.width;
  }
}


// Two panels read as the page does: the picture on the start side (24 from the window's edge,
// touching the form column), the form on the end side; right to left mirrors the whole.
TEST(AuthScaffoldView, TwoPanelsMirrorRightToLeft) {
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    std::unique_ptr<AuthScaffold> f(frame());
    f->setLayoutDirection(dir);
    f->resize(1280, 800);
    f->show();
    QCoreApplication::processEvents();
    auto* panel = f->findChild<QWidget*>("auth-picture-panel");
    auto* stage = f->findChild<QWidget*>("auth-stage");
    ASSERT_TRUE(panel && stage);
    const bool rtl = dir == Qt::RightToLeft;
    // geometry() is relative to the parent, so the comparisons below rely on panel and stage
    // sharing one coordinate space that starts at the window's left edge.
    const QRect p = panel->geometry(), s = stage->geometry();
    EXPECT_EQ(rtl ? p.left() > s.right() : p.right() < s.left(), true) << "the picture before the form, rtl " << rtl;
    // QRect::right() is the last pixel inside, not the one after it. Mirrored, a panel that ends
    // at pixel 1255 gives 1280 - 1 - 1255 = 24. The same inclusive edge explains the extra 1 in
    // the next check.
    EXPECT_EQ(rtl ? 1280 - 1 - p.right() : p.left(), 24) << "rtl " << rtl;
    EXPECT_EQ(rtl ? p.left() - s.right() - 1 : s.left() - p.right() - 1, 24) << "the form's own side padding, rtl " << rtl;
  }
}
TEST(AuthScaffoldView, APictureOnlyWhereThereIsRoom) {
  // The heights are read after a single processEvents(), so nothing may still be animating towards
  // its final value.
  Reduced reduced;
  struct Case {
    int height;
    bool whole;
    bool shown;
  } cases[] = {{844, true, true}, {550, false, true}, {450, false, false}};
  for (const auto& c : cases) {
    std::unique_ptr<AuthScaffold> f(frame());
    f->resize(390, c.height);
    f->show();
    QCoreApplication::processEvents();
    auto* room = f->findChild<RoomForPicture*>();
    ASSERT_NE(room, nullptr);
    // At 550 the picture must be neither whole nor gone: this check rules out 232 and the next one
    // rules out 0, which leaves a shortened picture.
    EXPECT_EQ(room->pictureShown() == 232, c.whole) << c.height << ": " << room->pictureShown();
    EXPECT_EQ(room->pictureShown() > 0, c.shown) << c.height;
  }
}

// The one-column picture leaves with its layout: a window shrunk to a phone and widened again, both
// with the page's own picture in the panel and with the standard one, keeps nothing of it on the
// window or in a window of its own.
TEST(AuthScaffoldView, APictureTakenOutOfTheColumnShowsNowhere) {
  for (const bool ownPanelPicture : {true, false}) {
    QWidget window;
    AuthScaffoldOptions o;
    o.title = "Welcome back";
    o.children = {new Block(120)};
    o.picture = new SignInPicture(236);
    o.pictureHeight = 236;
    if (ownPanelPicture) o.panelPicture = new SignInPicture(380);
    o.rise = false;
    auto* f = new AuthScaffold(o, &window);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(f);
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    // Starting from two panels, the sizes go to narrow, back to two panels, to the wide single
    // column at 820, to narrow and to two panels again. The column's picture is thus taken out and
    // put back more than once.
    for (const QSize size : {QSize(390, 844), QSize(1280, 800), QSize(820, 800), QSize(390, 844), QSize(1280, 800)}) {
      window.resize(size);
      // qWait() also delivers deferred deletions, which a bare processEvents() can leave pending.
      // A widget on its way out would otherwise still be found below.
      QTest::qWait(50);
      QStringList stray;
      // A widget without a parent is a window of its own in Qt, so a picture that was detached but
      // stayed visible would turn up in this list.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible()) stray << top->objectName() + " " + top->metaObject()->className();
      EXPECT_TRUE(stray.isEmpty()) << size.width() << ", own panel picture " << ownPanelPicture << ": "
                                   << stray.join(", ").toStdString();
      auto* slot = window.findChild<QWidget*>("auth-picture");
      const bool twoPanels = f->currentLayout() == AuthScaffold::Layout::twoPanels;
      // With two panels the slot may be missing or merely hidden, and both are accepted. In one
      // column it has to exist and be visible.
      if (twoPanels && slot) EXPECT_FALSE(slot->isVisible()) << size.width();
      if (!twoPanels) EXPECT_TRUE(slot && slot->isVisible()) << size.width();
      // Counting the rooms catches one left behind by an earlier layout as well as a second one
      // built on the way back.
      EXPECT_EQ(window.findChildren<RoomForPicture*>().size(), twoPanels ? 0 : 1) << size.width();
    }
  }
}

TEST(AuthScaffoldView, TypingInAFieldCollapsesThePicture) {
  Reduced reduced;
  auto* field = new QLineEdit;
  auto* outside = new QLineEdit;
  QWidget window;
  auto* f = frame(field);
  f->setParent(&window);
  outside->setParent(&window);
  // The second field is a sibling of the frame, not part of it, and lies below the frame's 844
  // rows so that it covers nothing. Focusing it counts as leaving the form.
  outside->move(0, 900);
  window.resize(390, 844);
  f->resize(390, 844);
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(f->pictureVisibility(), 1);
  field->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(f->focusInside());
  EXPECT_EQ(f->pictureVisibility(), 0);
  outside->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(f->pictureVisibility(), 1);
  // The focus is outside by now and the picture is back, so the 0 that follows comes from this
  // switch alone.
  f->setHidePicture(true);
  EXPECT_EQ(f->pictureVisibility(), 0);
}

TEST(AuthScaffoldView, BackButtonEscapeAndTabOrder) {
  int backs = 0;
  AuthScaffoldOptions o;
  o.title = "Title";
  auto* field = new QLineEdit;
  field->setObjectName("field");
  o.children = {field};
  o.onBack = [&] { ++backs; };
  auto* go = new QPushButton("Go");
  go->setObjectName("go");
  o.foot = {go};
  o.rise = false;
  AuthScaffold f(o);
  f.resize(390, 700);
  f.show();
  QCoreApplication::processEvents();
  auto* back = f.backButton();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->objectName(), "auth-back");
  // Qt's focus chain is a ring through all widgets of the window, including labels and containers
  // that Tab skips. The walk passes over those, and ends at its starting widget if there is no
  // other stop.
  auto nextTabStop = [](QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w && w != from && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    return w;
  };
  EXPECT_EQ(nextTabStop(back), field) << "back, then the form";
  EXPECT_EQ(nextTabStop(field), go) << "then the foot";
  static_cast<QAbstractButton*>(back)->click();
  field->setFocus();
  // The key goes to the field, not to the page, so this also shows that Escape gets from a focused
  // input to the page's back action. With the click before it that makes 2.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(backs, 2);
  f.setBackEnabled(false);
  // Called directly, so the block has to hold in goBack() itself and not just in a greyed button.
  f.goBack();
  EXPECT_EQ(backs, 2) << "a busy page does not go back";
}

TEST(AuthScaffoldView, TheSlideFollowsTheFaceSwitchAndMirrorsRightToLeft) {
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    auto* f = frame();
    AuthPageSlide slide(f, +1);
    slide.setLayoutDirection(dir);
    slide.resize(390, 844);
    slide.show();
    QCoreApplication::processEvents();
    slide.setValue(0.5);
    // The full travel is 12 pixels, so halfway the column is 6 to the right, or 6 to the left when
    // the layout is mirrored.
    const double expected = (dir == Qt::RightToLeft ? -1 : 1) * 12 * 0.5;
    EXPECT_DOUBLE_EQ(f->columnOffset().x(), expected);
    // At 390 the column fills the window and rests at x 0, so its x is the shift itself.
    EXPECT_EQ(f->findChild<QWidget*>("auth-stage")->x(), int(expected));
    slide.setValue(1);
    EXPECT_DOUBLE_EQ(f->columnOffset().x(), 0);
  }
}

TEST(AuthDoors, TextDoorsAndDiscsWithoutAnActionTakeNoTaps) {
  int taps = 0;
  AuthTextDoor door("Use a username instead", {}, Qt::black);
  door.resize(door.sizeHint());
  door.show();
  EXPECT_FALSE(door.isEnabled());
  QTest::mouseClick(&door, Qt::LeftButton);
  door.setAction([&] { ++taps; });
  QTest::mouseClick(&door, Qt::LeftButton);
  door.setFocus();
  QTest::keyClick(&door, Qt::Key_Space);
  // The click made while the door had no action isn't counted. The two are the click after
  // setAction() and the Space key.
  EXPECT_EQ(taps, 2);
  // Both identity doors are off here: the row takes no space.
  SocialRow row([] {}, [] {}, true);
  EXPECT_EQ(row.sizeHint(), QSize(0, 0));
  EXPECT_FALSE(socialDoors().any());
}

// Kept at namespace level because a Qt message handler is a plain function pointer and can't
// capture a local list.
QStringList fontWarnings;

// Takes the place of the usual handler, so other messages are dropped while it is installed. It
// should stay in place only around the painting under test.
void catchFontWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.contains("QFont")) fontWarnings << text;
}

// A narrow picture shrinks its lines to fit: they keep a real size, with no font warning.
TEST(AuthScreens, ANarrowPictureShrinksItsLinesWithoutFontWarnings) {
  fontWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(catchFontWarnings);
  for (const int width : {360, 220, 150}) {
    SignInPicture picture(380);
    picture.resize(width, 380);
    // grab() paints the widget into a pixmap without showing it, which is enough to make it choose
    // its font sizes for this width.
    picture.grab();
  }
  // The handler is process-wide, so it is put back before the check. Nothing between installing
  // and restoring it can leave the test early.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(fontWarnings.isEmpty()) << fontWarnings.join('\n').toStdString();
}

// Painted where words stay words (a PDF, a reader of what is written), the picture writes its
// words there instead of putting down the image it keeps of itself.
TEST(AuthScreens, ThePictureWritesItsWordsWhereWordsAreKept) {
  SignInPicture picture(380);
  picture.resize(360, 380);
  // Painting once to a pixmap first gives the picture a chance to keep its image, so the render
  // below has to pass that image by.
  picture.grab();
  pobitest::DrawnTextDevice device(picture.size());
  // Empty flags leave out the window background and child widgets, so the words recorded must come
  // from the picture's own painting.
  picture.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  QStringList written;
  for (const pobitest::DrawnText& d : device.drawn()) written << d.text;
  // The text may arrive in several pieces, so they are joined before looking for the name.
  EXPECT_TRUE(written.join(QLatin1Char(' ')).contains(uiTexts().pictureNameA())) << written.join(" | ").toStdString();
}

TEST(AuthScreens, PictureShots) {
  pobitest::shootVariants("sign-in-picture", [](const pobitest::ShotVariant&) {
    auto* w = new QWidget;
    auto* picture = new SignInPicture(380, w);
    picture->setGeometry(20, 20, 360, 380);
    // The second picture is made for 178, the height a picture of 232 gets beside a rest of 500,
    // so the shots show a low one under a tall one.
    auto* cut = new SignInPicture(178, w);
    cut->setGeometry(20, 420, 360, 178);
    return w;
  });
}

}  // namespace
