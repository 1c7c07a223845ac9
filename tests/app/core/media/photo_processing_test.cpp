// Scaling and encoding of picked stills, with the host's encoder on the channel and without it.
#include "app/core/media/photo_processing.h"

#include "host/jpeg_channel.h"
#include "platform/channels/channels.h"
#include "tests/app/core/media/media_test_support.h"

#include <gtest/gtest.h>

using mediatest::decoded;
using mediatest::picture;
using mediatest::runTask;

namespace {

// Two frames of 4 x 3: red, then blue.
const QByteArray kRedThenBlueGif = QByteArray::fromRawData(
    "\x47\x49\x46\x38\x39\x61\x04\x00\x03\x00\xf0\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9\x04\x00\x00"
    "\x00\x00\x00\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00\x00\x00\x2c"
    "\x00\x00\x00\x00\x04\x00\x03\x00\x00\x02\x03\x84\x8f\x56\x00\x21\xf9\x04\x00\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x04\x00\x03\x00\x80\x00\x00\xff\x00\x00\x00\x02\x03\x84\x8f\x56\x00\x3b",
    93);

// Registers the host's JPEG encoder before each test and takes it away afterwards. The channels
// are one shared instance, so a handler left behind would reach tests that expect none.
class StillPhotoTest : public ::testing::Test {
 protected:
  void SetUp() override { host::registerJpegChannel(pobi::Channels::instance()); }
  void TearDown() override {
    pobi::Channels::instance().setMethodHandler(pobi::channel::kJpeg, QStringLiteral("encode"), nullptr);
  }
  // Runs the processing task to its end and hands back its result, with 1600 as the longest edge
  // unless a test asks for another.
  static std::optional<app::ProcessedPhoto> process(const QByteArray& bytes, std::optional<QString> type,
                                                    const QString& name, int maxEdge = 1600) {
    return runTask(app::processPickedPhoto(bytes, std::move(type), name, maxEdge));
  }
};

TEST_F(StillPhotoTest, ScalesAndEncodesByTypeAndSize) {
  // One picked picture with its declared type, name and edge limit, followed by the size, name and
  // type expected back.
  struct Case {
    const char* what;
    QByteArray bytes;
    std::optional<QString> type;
    QString name;
    int maxEdge;
    QSize size;
    const char* outName;
    const char* outType;
  };
  // The longer edge is brought down to maxEdge and the other follows in proportion: 3000 x 2001
  // gives 2001 * 1600 / 3000 = 1067.2, so 1067 rows, and 5000 x 1 gives 0.32, held at one row.
  // Pictures within the limit are never enlarged. The turned one is stored as 4000 x 3000 and
  // stands 3000 x 4000 once its orientation is applied, hence 1200 x 1600. The extension always
  // follows the type that comes out, not the one that went in.
  const Case cases[] = {
      {"big jpeg", picture(4000, 3000), "image/jpeg", "IMG_1.JPG", 1600, {1600, 1200}, "IMG_1.jpg", "image/jpeg"},
      {"odd height rounds", picture(3000, 2001), "image/jpeg", "a.jpg", 1600, {1600, 1067}, "a.jpg", "image/jpeg"},
      {"a strip keeps one row", picture(5000, 1), "image/jpeg", "s.jpg", 1600, {1600, 1}, "s.jpg", "image/jpeg"},
      {"heic within the limit", picture(1000, 750), "image/heic", "p.heic", 1600, {1000, 750}, "p.jpg", "image/jpeg"},
      {"capital type is not passed", picture(800, 600), "IMAGE/JPEG", "c.jpeg", 1600, {800, 600}, "c.jpg",
       "image/jpeg"},
      {"big png stays png", picture(2000, 1000, "PNG"), "image/png", "shot.png", 1600, {1600, 800}, "shot.png",
       "image/png"},
      {"small webp becomes png", picture(300, 200, "WEBP"), "image/webp", "w.webp", 1600, {300, 200}, "w.png",
       "image/png"},
      {"gif becomes png", kRedThenBlueGif, "image/gif", "g.gif", 1600, {4, 3}, "g.png", "image/png"},
      {"no type, png name", picture(300, 200, "PNG"), std::nullopt, "scan.PNG", 1600, {300, 200}, "scan.png",
       "image/png"},
      {"no type, jpeg name", picture(300, 200), std::nullopt, "scan.jpeg", 1600, {300, 200}, "scan.jpg",
       "image/jpeg"},
      {"avatar limit", picture(1024, 768), "image/webp", "me.webp", 512, {512, 384}, "me.png", "image/png"},
      {"upright from its orientation", picture(4000, 3000, "JPEG", QColor(200, 60, 40), true), "image/heic",
       "turned.heic", 1600, {1200, 1600}, "turned.jpg", "image/jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = process(c.bytes, c.type, c.name, c.maxEdge);
    // Ends the whole test at the first case without a result, since the lines below read from it.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->fileName, c.outName);
    EXPECT_EQ(out->mimeType, c.outType);
    const QImage image = decoded(out->bytes);
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(QImage::fromData(out->bytes, out->mimeType == "image/png" ? "PNG" : "JPEG").isNull(), false);
  }
  // Only the first frame of an animation is kept.
  const auto gif = process(kRedThenBlueGif, "image/gif", "g.gif");
  ASSERT_TRUE(gif.has_value());
  // The second frame would give blue here. The exact colour can be compared because a GIF comes
  // out as PNG, which loses nothing.
  EXPECT_EQ(decoded(gif->bytes).pixelColor(2, 1), QColor(Qt::red));
}

TEST_F(StillPhotoTest, FittingJpegsAndPngsPassUntouched) {
  // An edge of exactly 1600 still fits. The type must match in lower case: in the table above,
  // "IMAGE/JPEG" at 800 x 600 is encoded again and renamed, although it is small enough.
  for (const auto& [bytes, type, name] :
       {std::tuple{picture(1200, 800), QString("image/jpeg"), QString("x.JPG")},
        std::tuple{picture(1600, 900, "PNG"), QString("image/png"), QString("y")}}) {
    const auto out = process(bytes, type, name);
    ASSERT_TRUE(out.has_value());
    // Compares bytes, name and type together. The name is not tidied on this path, so "x.JPG"
    // keeps its capitals and "y" gains no extension.
    EXPECT_EQ(*out, (app::ProcessedPhoto{bytes, name, type}));
  }
}

TEST_F(StillPhotoTest, WithoutAnEncoderOpaquePhotosComeBackAsPng) {
  // Takes away the encoder that SetUp registered, leaving the channel without an answer for
  // "encode".
  pobi::Channels::instance().setMethodHandler(pobi::channel::kJpeg, QStringLiteral("encode"), nullptr);
  const auto out = process(picture(4000, 3000), "image/jpeg", "big.jpg");
  ASSERT_TRUE(out.has_value());
  // The name and type change along with the format, so a PNG never travels under a JPEG name.
  // Scaling does not depend on the encoder and still gives 1600 x 1200.
  EXPECT_EQ(out->fileName, "big.png");
  EXPECT_EQ(out->mimeType, "image/png");
  EXPECT_EQ(decoded(out->bytes).size(), QSize(1600, 1200));
}

TEST_F(StillPhotoTest, ABrokenPictureGivesNothing) {
  QByteArray noise;
  // A fixed pattern instead of random bytes, so a failure can be repeated. It begins 0, 131, 6,
  // 137, which is no picture header.
  for (int i = 0; i < 5000; ++i) noise.append(char((i * 131) % 256));
  // Noise, nothing at all, and a real picture cut off after 20 bytes. None may be passed through
  // on the strength of its declared type.
  for (const QByteArray& bytes : {noise, QByteArray(), picture(2000, 1500).left(20)}) {
    EXPECT_FALSE(process(bytes, "image/jpeg", "n.jpg").has_value());
  }
}

TEST(StillPhotoRules, NamesAndSeeThrough) {
  struct Name {
    const char* in;
    const char* jpg;
    const char* png;
  };
  // Only the last extension is replaced, so "a.b.heic" keeps "a.b". A leading dot belongs to the
  // name and does not start an extension, and a trailing dot is not doubled.
  for (const Name& n : {Name{"a.b.heic", "a.b.jpg", "a.b.png"}, Name{".hidden", ".hidden.jpg", ".hidden.png"},
                        Name{"plain", "plain.jpg", "plain.png"}, Name{"x.", "x.jpg", "x.png"}}) {
    EXPECT_EQ(app::jpgName(n.in), n.jpg);
    EXPECT_EQ(app::pngName(n.in), n.png);
  }
  struct SeeThrough {
    const char* name;
    std::optional<QString> type;
    bool may;
  };
  // A known image type decides over the name: "a.png" declared as image/jpeg may not be
  // see-through. With no type, or one that says nothing about pictures, the last extension
  // decides, so "a.webp.jpg" counts as a JPEG. Capitals do not matter in either.
  for (const SeeThrough& s : {SeeThrough{"a.jpg", "image/PNG", true}, SeeThrough{"a.png", "image/jpeg", false},
                              SeeThrough{"a.png", "application/octet-stream", true},
                              SeeThrough{"a.GIF", std::nullopt, true}, SeeThrough{"a.webp.jpg", std::nullopt, false},
                              SeeThrough{"a", "image/webp", true}}) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(app::maySeeThrough(s.name, s.type), s.may);
  }
}

}  // namespace
