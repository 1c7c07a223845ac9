// The photo pages over generated pictures: fitting, turning and cropping in pixels, strokes kept in
// picture coordinates and burnt in at the picture's size, a new JPEG with the original untouched, and
// the send sheet's captions, removals, edits, sizes and mentions; with screenshots.
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/features/chat/ui/conversation/mention_picker.h"
#include "app/features/chat/ui/media_send_sheet.h"
#include "app/features/chat/ui/photo_crop_page.h"
#include "app/features/chat/ui/photo_markup_page.h"
#include "app/l10n/app_localizations.h"
#include "platform/channels/channels.h"
#include "platform/ui/navigator.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace photo_pages_test {

using namespace app;

// Four coloured quarters, so a turn or a crop shows which part went where.
QImage quarters(int w, int h) {
  // A new QImage starts with undefined pixels, so the four rectangles have to cover it whole. The
  // right and bottom ones take w - w / 2 and h - h / 2: at a width of 5 that is 2 + 3, leaving no
  // unpainted column.
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, Qt::red);
  p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
  p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
  return image;
}

// JPEG loses a little colour, so pixels read back from these bytes are compared with near() and
// not for equality. Encoding the same picture twice gives the same bytes, which the markup test
// uses to show that its original is unchanged.
QByteArray encoded(const QImage& image, const char* format = "JPG") {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The bytes are JPEG whatever the name says. The default name has two dots on purpose: the markup
// page has to hand it back as it is, without adding another extension.
PickedPhoto photo(const QImage& image, const char* name = "flat.heic.jpg") {
  return PickedPhoto{.name = QString::fromLatin1(name), .bytes = encoded(image), .mimeType = QStringLiteral("image/jpeg")};
}

// The host's JPEG encoder, as the desktop program gives it.
void encodeJpegsHere() {
  // Channels is one shared object for the whole process, so this has to run before a page's
  // finish() asks for a JPEG.
  pobi::Channels::instance().setSyncMethodHandler(QString::fromLatin1(pobi::channel::kJpeg), QStringLiteral("encode"),
                                                  [](const QVariant& args) -> QVariant {
    const QVariantMap m = args.toMap();
    const QByteArray rgba = m.value(QStringLiteral("rgba")).toByteArray();
    // This constructor wraps the bytes without copying them, so rgba must stay alive while image
    // is read. Rows are taken as width * 4 bytes with no padding, in the order red, green, blue,
    // alpha.
    const QImage image(reinterpret_cast<const uchar*>(rgba.constData()), m.value(QStringLiteral("width")).toInt(),
                       m.value(QStringLiteral("height")).toInt(), QImage::Format_RGBA8888);
    return encoded(image.copy());
  });
}

// Each channel may be off by up to 39. That absorbs JPEG loss and smoothed edges, yet keeps the
// quarters apart, since any two of them differ by 255 in at least one channel.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

TEST(PhotoGeometry, FitTurnAndCropInPixels) {
  // The smaller of the two scales wins and the rest is split evenly. 400x200 in 200x200 scales by
  // 0.5 to 200x100, leaving 50 above and below; 100x400 in 300x200 becomes 50x200 with 125 on
  // either side. The last case shows that small content is enlarged too.
  const struct {
    QSizeF content, box;
    QRectF fit;
  } fits[] = {{{400, 200}, {200, 200}, {0, 50, 200, 100}}, {{100, 400}, {300, 200}, {125, 0, 50, 200}},
              {{10, 10}, {100, 100}, {0, 0, 100, 100}}};
  for (const auto& f : fits) EXPECT_EQ(fitRectFor(f.content, f.box), f.fit);
  // The canvas keeps 24 points free around a turned picture.
  EXPECT_EQ(cropImageRect({448, 248}, {400, 200}, 0), QRectF(24, 24, 400, 200));
  // The last argument counts quarter turns. One turn makes 400x200 stand as 200x400; inside the
  // margins there are 448 - 48 = 400 points, so the scale stays 1 and the left edge is (448 - 200)
  // / 2 = 124.
  EXPECT_EQ(cropImageRect({448, 448}, {400, 200}, 1), QRectF(124, 24, 200, 400));
  // A CropRect holds left, top, right and bottom as fractions of the picture, not a width and
  // height: 10 + 0.5 * 100 = 60 for the left edge, and half of 50 for the height.
  EXPECT_EQ(cropFrameRect({10, 10, 100, 50}, CropRect{0.5, 0, 1, 0.5}), QRectF(60, 10, 50, 25));

  const QImage picture = quarters(200, 100);
  // The right half, turned a quarter clockwise: green over yellow becomes yellow left of green.
  CropEdit right{0, CropRect{0.5, 0, 1, 1}};
  const QImage half = bakeCrop(picture, right);
  EXPECT_EQ(half.size(), QSize(100, 100));
  EXPECT_TRUE(near(half.pixelColor(50, 20), Qt::green));
  // turned() carries the crop along with the picture, so the same right half is cut out. If the
  // fractions stayed put while the picture turned, another part would show and the two colours
  // would not match.
  const QImage turned = bakeCrop(picture, right.turned());
  EXPECT_EQ(turned.size(), QSize(100, 100));
  EXPECT_TRUE(near(turned.pixelColor(20, 50), Qt::yellow));
  EXPECT_TRUE(near(turned.pixelColor(80, 50), Qt::green));
  // A sliver thinner than a pixel still gives one.
  EXPECT_EQ(bakeCrop(picture, CropEdit{0, CropRect{0.3, 0.3, 0.301, 0.3001}}).size(), QSize(1, 1));
  // The cursor runs along the diagonal the corner is pulled on: "\" for top left, "/" for bottom
  // left. Without a grip it is the plain arrow.
  EXPECT_EQ(cropCursorFor(CropGrip::topLeft), Qt::SizeFDiagCursor);
  EXPECT_EQ(cropCursorFor(CropGrip::bottomLeft), Qt::SizeBDiagCursor);
  EXPECT_EQ(cropCursorFor(std::nullopt), Qt::ArrowCursor);
}

TEST(PhotoGeometry, DecodingForEditingStopsAt1600) {
  // The longer side is brought down to 1600 and the shape is kept: 3200x1000 is halved to
  // 1600x500. The smaller picture below must not be enlarged to reach the limit.
  const QImage big = pobitest::run(decodeForEditing(encoded(quarters(3200, 1000))));
  EXPECT_EQ(big.size(), QSize(1600, 500));
  const QImage small = pobitest::run(decodeForEditing(encoded(quarters(300, 200))));
  EXPECT_EQ(small.size(), QSize(300, 200));
  // Unreadable bytes end in an exception that run() lets through, not in an empty image.
  EXPECT_ANY_THROW(pobitest::run(decodeForEditing(QByteArray("not a picture"))));
}

TEST(PhotoMarkup, StrokesStayOnThePictureAndBurnInAtItsSize) {
  const QImage picture(QSize(400, 200), QImage::Format_RGB32);
  QImage white = picture;
  white.fill(Qt::white);
  // Points are fractions of the picture. On 400x200 the red line runs from (40, 100) to (360,
  // 100), and the ink stroke is the single point (200, 20).
  const QList<MarkupStroke> strokes{{MarkupPen::red, {{0.1, 0.5}, {0.9, 0.5}}}, {MarkupPen::ink, {{0.5, 0.1}}}};
  const QImage out = bakeMarkup(white, strokes);
  EXPECT_EQ(out.size(), QSize(400, 200));
  EXPECT_TRUE(near(out.pixelColor(200, 100), markupPenColor(MarkupPen::red)));
  EXPECT_TRUE(near(out.pixelColor(200, 20), markupPenColor(MarkupPen::ink))) << "a one-point stroke is a dot";
  // Between the dot at row 20 and the line at row 100 nothing may be drawn, so separate strokes
  // are not joined.
  EXPECT_TRUE(near(out.pixelColor(200, 60), Qt::white));
  // Stroke width follows the picture: 1.2 % of its longer side, so 4.8 pixels here.
  EXPECT_TRUE(near(out.pixelColor(200, 101), markupPenColor(MarkupPen::red)));
  EXPECT_TRUE(near(out.pixelColor(200, 104), Qt::white));
}

TEST(PhotoMarkup, ThePageDrawsUndoesAndMakesANewJpegLeavingTheOriginal) {
  encodeJpegsHere();
  const PickedPhoto original = photo(quarters(640, 480));
  // The outer optional tells whether the callback ran at all, the inner one whether it brought a
  // picture. A page left without a result therefore differs from one that never finished.
  std::optional<std::optional<PickedPhoto>> result;
  PhotoMarkupPage page(original);
  page.setOnDone([&](std::optional<PickedPhoto> r) { result = std::move(r); });
  page.resize(390, 844);
  page.show();
  // Decoding runs on after the page is shown. Strokes are placed by the picture's size, so the
  // test waits for it and then lets the layout settle before it measures the canvas.
  ASSERT_TRUE(pobitest::waitUntil([&] { return page.decoded(); }, 3000));
  pobitest::settleView();
  // Works out where the picture lies on the canvas, so that the points below can be given in
  // canvas coordinates, as a pointer would give them.
  const QRectF shown = fitRectFor(QSizeF(640, 480), QSizeF(page.canvas()->size()));
  EXPECT_EQ(page.normalised(shown.topLeft() - QPointF(30, 30)), QPointF(0, 0)) << "beside the picture lands on its edge";
  page.setPen(MarkupPen::brass);
  page.start(shown.center());
  page.extend(shown.center() + QPointF(40, 0));
  // A second start() opens a new stroke without any call to close the first. undo() then takes off
  // this latest stroke and leaves the brass line.
  page.start(shown.topLeft());
  ASSERT_EQ(page.strokes().size(), 2);
  EXPECT_EQ(page.strokes()[0].pen, MarkupPen::brass);
  page.undo();
  EXPECT_EQ(page.strokes().size(), 1);
  pobitest::run(page.finish());
  ASSERT_TRUE(result && *result);
  // Refers into result, which must not be assigned again while edited is in use.
  const PickedPhoto& edited = **result;
  EXPECT_EQ(edited.name, QStringLiteral("flat.heic.jpg"));
  EXPECT_EQ(edited.mimeType, QStringLiteral("image/jpeg"));
  EXPECT_NE(edited.bytes, original.bytes);
  QImage back;
  ASSERT_TRUE(back.loadFromData(edited.bytes));
  EXPECT_EQ(back.size(), QSize(640, 480));
  // The line starts at the centre, x = 320. On a canvas 390 wide the scale is at most 390 / 640,
  // so 40 points cover at least 65 picture pixels and x = 340 lies well inside the line.
  EXPECT_TRUE(near(back.pixelColor(340, 240), markupPenColor(MarkupPen::brass)));
  EXPECT_EQ(original.bytes, photo(quarters(640, 480)).bytes) << "the original stays as it was";
}

TEST(PhotoCrop, DragsHoldTheMinimumAndDoneWithoutAChangeGivesNothing) {
  std::optional<std::optional<PickedPhoto>> result;
  PhotoCropPage page(photo(quarters(800, 400)));
  page.setOnDone([&](std::optional<PickedPhoto> r) { result = std::move(r); });
  page.resize(390, 844);
  page.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return page.decoded(); }, 3000));
  pobitest::settleView();
  const QRectF frame = page.frameRect();
  // The press is 40 points off the corner in both directions, out of reach of every grip. The move
  // that follows has nothing to drag and must leave the edit unchanged.
  page.down(frame.topLeft() - QPointF(40, 40));
  EXPECT_FALSE(page.activeGrip()) << "more than 24 points outside starts nothing";
  page.move({50, 50});
  EXPECT_FALSE(page.edit().changed());
  page.down(frame.topLeft());
  ASSERT_EQ(page.activeGrip(), CropGrip::topLeft);
  // Pulls the top left corner far past the opposite one. The frame must stop at 56 points a side
  // and not collapse or turn inside out.
  page.move({1000, 1000});
  EXPECT_NEAR(page.frameRect().width(), 56, 0.01);
  EXPECT_NEAR(page.frameRect().height(), 56, 0.01);
  page.rotate();
  EXPECT_FALSE(page.activeGrip()) << "rotating ends the drag";
  // Clears the small crop left by the drag, so that the four turns are judged from an untouched
  // edit. The turn count has to wrap round to 0, or changed() would report a difference where none
  // can be seen.
  page.reset();
  for (int i = 0; i < 4; ++i) page.rotate();
  EXPECT_FALSE(page.edit().changed()) << "four turns bring the start back";
  pobitest::run(page.finish());
  // The callback must have run, but with no picture: an unchanged crop does not pass the photo
  // through a second, lossy encoding.
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
}

TEST(PhotoCrop, DoneCutsTheFrameIntoANewJpeg) {
  encodeJpegsHere();
  std::optional<std::optional<PickedPhoto>> result;
  PhotoCropPage page(photo(quarters(800, 400), "room"));
  page.setOnDone([&](std::optional<PickedPhoto> r) { result = std::move(r); });
  page.resize(390, 844);
  page.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return page.decoded(); }, 3000));
  pobitest::settleView();
  const QRectF frame = page.frameRect();
  page.down(QPointF(frame.left(), frame.center().y()));
  // move() takes a distance and not a position. Half the frame's width cuts away the left half;
  // the press was halfway down the left side, so that edge alone follows.
  page.move({frame.width() / 2, 0});
  page.up();
  pobitest::run(page.finish());
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->name, QStringLiteral("room.jpg")) << "a name without a dot gets the extension";
  QImage back;
  ASSERT_TRUE(back.loadFromData((*result)->bytes));
  // Half of 800 is 400, and the height stays at the full 400 because the crop is applied to the
  // decoded picture, not to its smaller image on screen. Green is the top of the remaining right
  // half.
  EXPECT_EQ(back.size(), QSize(400, 400));
  EXPECT_TRUE(near(back.pixelColor(200, 100), Qt::green));
}

MediaToSend item(const char* key, QColor color, const char* caption = "") {
  QImage image(1600, 1200, QImage::Format_RGB32);
  image.fill(color);
  // The key doubles as the file name. The empty third value, a path in the video test, makes this
  // a still photo, and the empty last value is the size, which the sheet fills in.
  return MediaToSend{QString::fromLatin1(key), photo(image, key), std::nullopt, QString::fromLatin1(caption), std::nullopt};
}

TEST(MediaSend, CaptionsStayWithTheirItemsAndRemovingMovesTheCurrentOne) {
  std::optional<std::optional<QList<MediaToSend>>> result;
  MediaSendSheet sheet({item("a.jpg", Qt::red, "first"), item("b.jpg", Qt::green), item("c.jpg", Qt::blue, "third")},
                       QStringLiteral("#riverside"));
  sheet.setOnDone([&](std::optional<QList<MediaToSend>> r) { result = std::move(r); });
  sheet.resize(390, 844);
  sheet.show();
  EXPECT_EQ(sheet.caption()->text(), QStringLiteral("first"));
  // The one caption field serves every item, so changing the item has to swap its text while each
  // item's own words are kept.
  sheet.showItem(1);
  sheet.caption()->setText(QStringLiteral(" second "));
  sheet.showItem(0);
  EXPECT_EQ(sheet.caption()->text(), QStringLiteral("first"));
  EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("media-crop")), nullptr);
  sheet.showItem(1);
  // Removing the item before the current one leaves b and c. Index 1 now means c, so the field
  // must be reloaded even though the index did not change.
  sheet.remove(0);
  EXPECT_EQ(sheet.current(), 1) << "the index stays; it now shows what was the third item";
  EXPECT_EQ(sheet.caption()->text(), QStringLiteral("third"));
  // Now the current item is itself the last in the list. Index 1 would point past the end, so it
  // drops to 0 and b's caption returns.
  sheet.remove(1);
  EXPECT_EQ(sheet.current(), 0);
  EXPECT_EQ(sheet.caption()->text(), QStringLiteral(" second "));
  // With a single item left there is nothing to choose between, so its thumbnail is hidden.
  EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("media-thumb-0"))->isVisibleTo(&sheet));
  sheet.send();
  ASSERT_TRUE(result && *result);
  ASSERT_EQ((*result)->size(), 1);
  EXPECT_EQ((*result)->first().caption, QStringLiteral(" second ")) << "captions go untrimmed";
  // 1600x1200 brought to a width of 1080 gives 1200 * 1080 / 1600 = 810.
  EXPECT_EQ((*result)->first().size, QSizeF(1080, 810)) << "the preview's decode size";
}

TEST(MediaSend, TheCaptionHoldsFourThousandCodePoints) {
  // This emoji is one code point but two QChars, so 4000 of them make a string of length 8000. A
  // limit counted in QChars would cut the caption in half.
  const QString emoji = QString::fromUtf8("😀");
  MediaSendSheet sheet({item("a.jpg", Qt::red), item("b.jpg", Qt::green)}, std::nullopt);
  sheet.resize(390, 844);
  sheet.show();
  sheet.caption()->setText(emoji.repeated(4000));
  EXPECT_EQ(sheet.caption()->text(), emoji.repeated(4000)) << "emoji count once each";
  sheet.caption()->insert(QStringLiteral("x"));
  EXPECT_EQ(sheet.caption()->text(), emoji.repeated(4000)) << "typing at the limit adds nothing";
  sheet.showItem(1);
  sheet.caption()->setText(QString(5000, 'b'));
  // Read from items() and not from the field, to show that the stored caption is cut as well.
  EXPECT_EQ(sheet.items()[1].caption, QString(4000, 'b')) << "a long paste keeps its first 4000";
  sheet.showItem(0);
  EXPECT_EQ(sheet.items()[0].caption, emoji.repeated(4000));
}

TEST(MediaSend, VideosOfferNoCropAndRemovingTheLastItemCancels) {
  std::optional<std::optional<QList<MediaToSend>>> result;
  // A video carries a path and an empty photo; the path is what sets it apart from a still.
  MediaToSend video{QStringLiteral("clip.mp4"), PickedPhoto{}, QStringLiteral("/tmp/clip.mp4"), {}, std::nullopt};
  EXPECT_FALSE(isStillPhoto(video));
  MediaSendSheet sheet({video}, std::nullopt);
  sheet.setOnDone([&](std::optional<QList<MediaToSend>> r) { result = std::move(r); });
  sheet.resize(390, 844);
  sheet.show();
  EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("media-crop")), nullptr);
  sheet.remove(0);
  // An empty list is never handed over: the callback runs once the last item goes, without a
  // value, as for a cancelled sheet.
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
}

QList<Profile> captionMembers() {
  // Two usernames begin with "ha" and one does not, so typing "@ha" has to filter the list and
  // still leave a choice.
  return {Profile::fromJson({{"id", "hannah"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Berg"},
                             {"username", "hannah"}}),
          Profile::fromJson({{"id", "harry"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Harry Cole"},
                             {"username", "harry"}}),
          Profile::fromJson({{"id", "max"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Weber"},
                             {"username", "max"}})};
}

// The rows the caption's picker shows now; empty while it is closed.
QStringList mentionRows(const MediaSendSheet& sheet) {
  QStringList rows;
  MentionOverlay* overlay = sheet.mentionOverlay();
  // The overlay is null when no members were offered and merely hidden while closed; both count as
  // no rows.
  if (!overlay || !overlay->isVisible() || !overlay->picker()) return rows;
  for (auto* row : overlay->picker()->findChildren<FrameRow*>())
    if (row->objectName().startsWith("mention-")) rows << row->objectName();
  return rows;
}

TEST(MediaSend, TheCaptionOffersMentionsAndPutsThePickInPlace) {
  struct Case {
    const char* what;
    bool showEveryone;
    QString typed;
    QStringList rows;
  };
  // The row for everyone is matched by "all", so "@al" finds it in a group but finds nobody in a
  // direct chat. An @ right after a letter, as in a mail address, must not open the picker.
  const std::vector<Case> cases{
      {"a name's start", true, "Look @ha", {"mention-hannah", "mention-harry"}},
      {"@ in a group", true, "@", {"mention-everyone", "mention-hannah", "mention-harry", "mention-max"}},
      {"@ in a direct chat", false, "@", {"mention-hannah", "mention-harry", "mention-max"}},
      {"'al' in a direct chat", false, "@al", {}},
      {"an @ glued to a word", true, "mail@ha", {}},
  };
  for (const Case& k : cases) {
    MediaSendSheet sheet({item("a.jpg", Qt::red)}, QStringLiteral("#riverside"));
    sheet.offerMentions(captionMembers(), k.showEveryone);
    sheet.resize(390, 844);
    sheet.show();
    sheet.caption()->setFocus();
    QTest::keyClicks(sheet.caption(), k.typed);
    EXPECT_EQ(mentionRows(sheet), k.rows) << k.what;
    if (!k.rows.isEmpty()) {
      // The picker's geometry is relative to the overlay, so the overlay's position is added
      // before comparing it with the caption, which is mapped to the sheet.
      const QRect card = sheet.mentionOverlay()->picker()->geometry().translated(sheet.mentionOverlay()->pos());
      EXPECT_LE(card.bottom(), sheet.caption()->mapTo(&sheet, QPoint()).y()) << k.what << ": above the caption";
      EXPECT_LE(sheet.mentionOverlay()->height(), 140) << k.what;
    }
  }

  // Choosing Harry on the second item's caption puts his username in place; the caption goes with him.
  std::optional<std::optional<QList<MediaToSend>>> result;
  MediaSendSheet sheet({item("a.jpg", Qt::red, "first"), item("b.jpg", Qt::green)}, std::nullopt);
  sheet.setOnDone([&](std::optional<QList<MediaToSend>> r) { result = std::move(r); });
  sheet.offerMentions(captionMembers(), true);
  sheet.resize(390, 844);
  sheet.show();
  sheet.showItem(1);
  sheet.caption()->setFocus();
  QTest::keyClicks(sheet.caption(), "Ask @ha");
  ASSERT_EQ(mentionRows(sheet), QStringList({"mention-hannah", "mention-harry"}));
  // Opening the picker shifts the layout; pending layout events have to run before positions are
  // measured.
  QCoreApplication::processEvents();
  const QRect card = sheet.mentionOverlay()->picker()->geometry().translated(sheet.mentionOverlay()->pos());
  auto* thumb = sheet.findChild<QWidget*>("media-thumb-1");
  EXPECT_LE(thumb->mapTo(&sheet, QPoint(0, thumb->height())).y(), card.top()) << "the picker makes room, the strip stays";
  EXPECT_LE(card.bottom(), sheet.caption()->mapTo(&sheet, QPoint()).y());
  auto* harry = sheet.mentionOverlay()->picker()->findChild<FrameRow*>("mention-harry");
  QTest::mouseClick(harry->press(), Qt::LeftButton, {}, harry->press()->rect().center());
  EXPECT_EQ(sheet.caption()->text(), "Ask @harry ");
  // The typed "@ha" is replaced, not added to, and a space follows: "Ask @harry " has 4 + 6 + 1 =
  // 11 characters. The cursor behind that space lets the next words be typed straight on.
  EXPECT_EQ(sheet.caption()->cursorPosition(), 11);
  EXPECT_TRUE(mentionRows(sheet).isEmpty()) << "the picker closes after the pick";
  QTest::keyClicks(sheet.caption(), "and @al");
  auto* everyone = sheet.mentionOverlay()->picker()->findChild<FrameRow*>("mention-everyone");
  ASSERT_TRUE(everyone);
  QTest::mouseClick(everyone->press(), Qt::LeftButton, {}, everyone->press()->rect().center());
  sheet.send();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->at(0).caption, "first");
  EXPECT_EQ((*result)->at(1).caption, "Ask @harry and @all ");

  // Without members there is no picker at all.
  MediaSendSheet alone({item("a.jpg", Qt::red)}, std::nullopt);
  // An empty member list wins over the true flag: even the row for everyone is not offered.
  alone.offerMentions({}, true);
  EXPECT_EQ(alone.mentionOverlay(), nullptr);
}

TEST(MediaSend, TheRecipientsFaceShowsItsDiscOnTheDarkBar) {
  // The conversation's face of a direct message: a dark disc, like the bar it stands on.
  auto* face = new PersonAvatar({.fill = AppTheme::colors().ink, .ink = AppTheme::colors().gold,
                                 .name = QStringLiteral("Hannah Berg"), .radius = 11});
  MediaSendSheet sheet({item("a.jpg", Qt::red)}, QStringLiteral("Hannah Berg"), face);
  sheet.resize(390, 844);
  sheet.show();
  pobitest::settleView();
  const QImage shot = sheet.grab().toImage();
  // With a radius of 11 the face is 22 wide, so (11, 0) is the middle of its upper rim. The later
  // samples lie 4 above it on the bar, and at (5, 11), inside the rim.
  const QPoint top = face->mapTo(&sheet, QPoint(11, 0));
  EXPECT_GT(qGray(shot.pixel(top)), 100) << "the disc's edge stands out from the bar";
  EXPECT_LT(qGray(shot.pixel(face->mapTo(&sheet, QPoint(11, -4)))), 60) << "the bar around it stays dark";
  EXPECT_LT(qGray(shot.pixel(face->mapTo(&sheet, QPoint(5, 11)))), 60) << "and so does the disc inside its rim";
}

TEST(MediaSend, Screenshots) {
  const PickedPhoto room = photo(quarters(1200, 900));
  pobitest::shootVariants(QStringLiteral("chat-media-send"), [&](const pobitest::ShotVariant&) {
    // A direct message: the other member's face beside their name.
    auto* face = new PersonAvatar({.fill = AppTheme::colors().ink, .ink = AppTheme::colors().gold,
                                   .name = QStringLiteral("Hannah Berg"), .radius = 11});
    return new MediaSendSheet({item("a.jpg", QColor(120, 140, 160), "Bathroom done"), MediaToSend{QStringLiteral("room.jpg"), room, std::nullopt, {}, std::nullopt}},
                              QStringLiteral("Hannah Berg"), face);
  });
  pobitest::shootVariants(QStringLiteral("chat-media-send-mention"), [&](const pobitest::ShotVariant&) {
    auto* sheet = new MediaSendSheet({item("a.jpg", QColor(120, 140, 160)), MediaToSend{QStringLiteral("room.jpg"), room, std::nullopt, {}, std::nullopt}},
                                     QStringLiteral("#riverside"));
    sheet->offerMentions(captionMembers(), true);
    return sheet;
  }, [](QWidget* w) {
    auto* sheet = static_cast<MediaSendSheet*>(w);
    sheet->caption()->setFocus();
    // The space before the @ matters, as the picker opens for an @ that starts a word.
    QTest::keyClicks(sheet->caption(), "Done, @");
    pobitest::settleView();
  });
  pobitest::shootVariants(QStringLiteral("chat-photo-markup"), [&](const pobitest::ShotVariant&) {
    return new PhotoMarkupPage(room);
  }, [](QWidget* w) {
    auto* page = static_cast<PhotoMarkupPage*>(w);
    pobitest::waitUntil([&] { return page->decoded(); }, 3000);
    pobitest::settleView();
    const QRectF r = fitRectFor(QSizeF(1200, 900), QSizeF(page->canvas()->size()));
    page->start(r.center() - QPointF(60, 0));
    // Draws a wave of 13 points from 60 left of the centre to 60 right of it, 10 apart and up to
    // 20 high; i = 3 gives 20 * sin(1.5), about 19.9.
    for (int i = 0; i <= 12; ++i) page->extend(r.center() + QPointF(-60 + 10 * i, 20 * std::sin(i / 2.0)));
    pobitest::settleView();
  });
  pobitest::shootVariants(QStringLiteral("chat-photo-crop"), [&](const pobitest::ShotVariant&) {
    return new PhotoCropPage(room);
  }, [](QWidget* w) {
    auto* page = static_cast<PhotoCropPage*>(w);
    pobitest::waitUntil([&] { return page->decoded(); }, 3000);
    pobitest::settleView();
    page->down(page->frameRect().topLeft());
    // Pulls the corner 40 in and 60 down. No up() follows, so the shot is taken with the drag
    // still going on.
    page->move({40, 60});
    pobitest::settleView();
  });
}

}  // namespace photo_pages_test
